// Segment type and limit checks of the access layer, on hand-made descriptor
// caches. A refused check raises its exception, which the real-mode vector
// table delivers, so the fixture sees the vector.

#include "cpu_fixture.h"

namespace {

// Builds descriptor caches by hand and passes them straight to the checks, so no descriptor table
// has to be set up.
class SegCheckTest : public CpuTest {
protected:
    // Describes a present data segment. The type value must agree with the separate fields: 2 for
    // writable, 4 for expand-down. big sets the 32-bit size bit, which decides the upper bound of
    // an expand-down segment.
    static descriptor_t data(UINT32 limit, bool writable, bool down = false, bool big = false) {
        descriptor_t d{};
        d.u.seg.limit = limit;
        d.u.seg.wr = writable;
        d.u.seg.ec = down;
        d.valid = d.p = d.s = 1;
        d.d = big;
        d.type = (UINT8)((writable ? 2 : 0) | (down ? 4 : 0));
        return d;
    }
    static descriptor_t code_seg(UINT32 limit, bool readable) {
        descriptor_t d{};
        d.u.seg.limit = limit;
        d.u.seg.c = 1;
        // For code segments the same wr field means readable; 8 in the type marks code.
        d.u.seg.wr = readable;
        d.valid = d.p = d.s = 1;
        d.type = (UINT8)(8 | (readable ? 2 : 0));
        return d;
    }
    // Runs f; returns the vector it raised, or -1.
    template <typename F> int raised(F f) {
        // An earlier exception leaves CS:EIP at its handler. Both are reset first, so that
        // vector_taken() judges this call alone.
        CPU_EIP = 0x100;
        CPU_PREV_EIP = 0x100;
        load_segreg_idx(CPU_CS_INDEX, kCodeSeg, GP_EXCEPTION);
        // A raised exception jumps back here with a nonzero value and skips the rest of f. The
        // jump runs no destructors, so f must not hold objects that need them.
        if (sigsetjmp(exec_1step_jmpbuf, 1) == 0) {
            f();
            return -1;
        }
        return vector_taken();
    }
};

}  // namespace

TEST_F(SegCheckTest, ExpandUpLimits) {
    descriptor_t d = data(0x0fff, true);
    EXPECT_EQ(raised([&] { cpu_memoryread_check(&d, 0x0fff, 1, GP_EXCEPTION); }), -1);
    // A passed check records its result in the cache's flag field. The later calls reuse this
    // descriptor, so they also show that limits are still enforced with the flag set.
    EXPECT_EQ(d.flag & CPU_DESC_FLAG_READABLE, CPU_DESC_FLAG_READABLE);
    EXPECT_EQ(raised([&] { cpu_memoryread_check(&d, 0x1000, 1, SS_EXCEPTION); }), SS_EXCEPTION);
    // The first byte fits but the second, at 1000h, does not.
    EXPECT_EQ(raised([&] { cpu_memoryread_check(&d, 0x0fff, 2, GP_EXCEPTION); }), GP_EXCEPTION);
    EXPECT_EQ(raised([&] { cpu_memoryread_check(&d, 0xffffffff, 2, GP_EXCEPTION); }), GP_EXCEPTION);  // wraps

    descriptor_t flat = data(0xffffffff, true);
    EXPECT_EQ(raised([&] { cpu_memorywrite_check(&flat, 0xfffffff0, 4, GP_EXCEPTION); }), -1);
    // One successful write check on a 4 GB segment marks it readable, writable and free of limits
    // at once.
    EXPECT_EQ(flat.flag, CPU_DESC_FLAG_READABLE | CPU_DESC_FLAG_WRITABLE | CPU_DESC_FLAG_WHOLEADR);
}

TEST_F(SegCheckTest, Types) {
    descriptor_t ro = data(0xffff, false);
    EXPECT_EQ(raised([&] { cpu_memorywrite_check(&ro, 0, 1, GP_EXCEPTION); }), GP_EXCEPTION);
    descriptor_t xo = code_seg(0xffff, false);
    EXPECT_EQ(raised([&] { cpu_memoryread_check(&xo, 0, 1, GP_EXCEPTION); }), GP_EXCEPTION);
    descriptor_t rx = code_seg(0xffff, true);
    EXPECT_EQ(raised([&] { cpu_memoryread_check(&rx, 0, 1, GP_EXCEPTION); }), -1);
    // an invalid cache is #GP even for the stack vector
    descriptor_t none{};
    EXPECT_EQ(raised([&] { cpu_memoryread_check(&none, 0, 1, SS_EXCEPTION); }), GP_EXCEPTION);
}

TEST_F(SegCheckTest, ExpandDownLimits) {
    descriptor_t d = data(0x1000, true, true);
    // Expand-down turns the limit into a lower bound: 1000h is accepted and 0FFFh refused.
    EXPECT_EQ(raised([&] { cpu_memoryread_check(&d, 0x1000, 2, GP_EXCEPTION); }), -1);
    EXPECT_EQ(raised([&] { cpu_memoryread_check(&d, 0x0fff, 1, GP_EXCEPTION); }), GP_EXCEPTION);
    EXPECT_EQ(raised([&] { cpu_memoryread_check(&d, 0xffff, 2, GP_EXCEPTION); }), GP_EXCEPTION);  // past FFFFh
    descriptor_t big = data(0x1000, true, true, true);
    // The size bit lifts the upper bound above FFFFh, so a word that crosses it is accepted.
    EXPECT_EQ(raised([&] { cpu_memoryread_check(&big, 0xffff, 2, GP_EXCEPTION); }), -1);
}

TEST_F(SegCheckTest, StackChecks) {
    // expand-down 16-bit stack with limit 0 takes a push at SP = 0
    descriptor_t down = data(0, true, true);
    EXPECT_EQ(raised([&] { cpu_stack_push_check(0x23, &down, 0, 2, FALSE); }), -1);
    descriptor_t up = data(0x0fff, true);
    // A push writes below the given SP: four bytes from 1000h occupy 0FFCh to 0FFFh, right up to
    // the limit. From 1002h they would reach 1001h.
    EXPECT_EQ(raised([&] { cpu_stack_push_check(0x23, &up, 0x1000, 4, FALSE); }), -1);
    EXPECT_EQ(raised([&] { cpu_stack_push_check(0x23, &up, 0x1002, 4, FALSE); }), SS_EXCEPTION);
    EXPECT_EQ(raised([&] { cpu_stack_push_check(0x23, &up, 0x0002, 4, FALSE); }), SS_EXCEPTION);  // wraps
    // A pop reads upwards from SP, so a word at 0FFEh just fits and one at 0FFFh does not.
    EXPECT_EQ(raised([&] { cpu_stack_pop_check(0x23, &up, 0x0ffe, 2, FALSE); }), -1);
    EXPECT_EQ(raised([&] { cpu_stack_pop_check(0x23, &up, 0x0fff, 2, FALSE); }), SS_EXCEPTION);
    descriptor_t ro = data(0xffff, false);
    // The limit would allow this push, but a stack must be writable.
    EXPECT_EQ(raised([&] { cpu_stack_push_check(0x23, &ro, 0x100, 2, FALSE); }), SS_EXCEPTION);
}
