// Set selection, the handler prologue, the data pointer and the processor
// identity's FPU wiring.

#include "../cpu386/cpu_fixture.h"
#include "cpu386/ia32/instructions/fpu/fpu.h"

namespace {

// Checks which handlers the dispatch tables hold for a CPU identity, and how those handlers treat
// clocks, pending exceptions, the data pointer and the MMX flag. Tests write the identity into
// i386cpuid, or a preset into vq7cfg, and then call fpu_initialize or pccore_reset, which fills
// the tables from it. They plant state directly in the global FPU structures, run a few
// instruction bytes from guest memory and read the same structures back. Because that state is
// global, a test starts each case by setting it up again.
struct SetRow {
    UINT32 feature;
    UINT8 fpu_type;
    INSTFN esc0, esc7, group;
};

// Bit 0 of the feature word decides first: with it clear, type 0 and type 1 both give the
// no-coprocessor handlers. The type counts only once the bit is set.
const SetRow kSets[] = {
    {0, 0, NOFPU_ESC0, NOFPU_ESC7, NOFPU_FPU_FXSAVERSTOR},
    {0, 1, NOFPU_ESC0, NOFPU_ESC7, NOFPU_FPU_FXSAVERSTOR},
    {1, 0, SF_ESC0, SF_ESC7, SF_FPU_FXSAVERSTOR},
    {1, 1, DB_ESC0, DB_ESC7, DB_FPU_FXSAVERSTOR},
    {1, 2, DB2_ESC0, DB2_ESC7, DB2_FPU_FXSAVERSTOR},
    {1, 7, SF_ESC0, SF_ESC7, SF_FPU_FXSAVERSTOR},  // an unknown type is the 80-bit set
};

// Both accessors return references into the live processor state, so an assignment through them
// changes what the next instruction sees.
FPU_STAT_S &fst() { return i386core.s.fpu_stat; }
FPU_REGS_S &freg() { return i386core.s.fpu_regs; }

class X87Test : public CpuTest {
protected:
    // A fresh processor with the computing set of the type.
    void use_set(UINT8 type) {
        // The identity must be written after the fixture's SetUp and before fpu_initialize, which
        // picks the handlers from it.
        SetUp();
        i386cpuid.cpu_feature = 1;
        i386cpuid.fpu_type = type;
        fpu_initialize();
    }
};

}  // namespace

TEST_F(X87Test, X87SetSelectionWritesEighteenSlots) {
    for (const SetRow &r : kSets) {
        SCOPED_TRACE(testing::Message() << "feature " << r.feature << " type " << (int)r.fpu_type);
        i386cpuid.cpu_feature = r.feature;
        i386cpuid.fpu_type = r.fpu_type;
        fpu_initialize();
        // D8 and DF are the two ends of the escape range, and AE in the two-byte table is the
        // FXSAVE group. Both table rows must agree.
        for (int row = 0; row < 2; row++) {
            EXPECT_EQ(insttable_1byte[row][0xd8], r.esc0);
            EXPECT_EQ(insttable_1byte[row][0xdf], r.esc7);
            EXPECT_EQ(insttable_2byte[row][0xae], r.group);
        }
    }
}

TEST_F(X87Test, X87ResetAndInstallWithoutReset) {
    for (UINT8 type : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "type " << (int)type);
        use_set(type);
        // a loaded state: registers, tags, words and the exact copies
        freg().control = 0x0c7f;
        // TOP sits in bits 11-13, so 3821h holds 7 and agrees with the separate top field set
        // next. Its low bits are raised exception flags, but control 0C7Fh masks all six, so the
        // later FRNDINT runs without #MF.
        freg().status = 0x3821;
        fst().top = 7;
        fst().tag[7] = TAG_Valid;
        fst().tag[8] = TAG_Empty;
        fst().reg[7].d.low = 0x8000000000000000ULL;
        fst().reg[7].d.high = 0x3fff;
        // Byte 12 lies past the ten bytes of the 80-bit value, so this marker shows whether a
        // reset clears whole slots or just the values.
        reinterpret_cast<UINT8 *>(&fst().reg[3])[12] = 0x77;
        fst().int_regvalid[7] = 1;
        fst().round = ROUND_Chop;
        fpu_install();
        EXPECT_EQ(freg().control, 0x0c7f);
        EXPECT_EQ(freg().status, 0x3821);
        EXPECT_EQ(fst().top, 7);
        EXPECT_EQ(fst().tag[7], TAG_Valid);
        EXPECT_EQ(fst().reg[7].d.high, 0x3fff);
        EXPECT_EQ(fst().int_regvalid[7], 1);
        EXPECT_EQ(fst().round, ROUND_Chop);
        // the loaded rounding control is in force: FRNDINT of 2.5 chops
        if (type == 0) {
            // 2.5 is 1.25 * 2^1: significand A000000000000000h with exponent 3FFFh + 1. The
            // expected 2 keeps the exponent and has only the top significand bit.
            fst().reg[7].d.low = 0xa000000000000000ULL;
            fst().reg[7].d.high = 0x4000;
        } else {
            // The host-double sets compute on the d64 member, so the operand is planted there as a
            // plain double.
            fst().reg[7].d64 = 2.5;
        }
        code({0xd9, 0xfc});
        run_to_hlt();
        if (type == 0) {
            EXPECT_EQ(fst().reg[7].d.low, 0x8000000000000000ULL);
            EXPECT_EQ(fst().reg[7].d.high, 0x4000);
        } else {
            EXPECT_EQ(fst().reg[7].d64, 2.0);
        }

        fpu_initialize();
        EXPECT_EQ(freg().control, 0x037f);
        EXPECT_EQ(freg().status, 0);
        EXPECT_EQ(fst().top, 0);
        EXPECT_EQ(fst().round, ROUND_Nearest);
        for (int i = 0; i < 8; i++) EXPECT_EQ(fst().tag[i], TAG_Empty);
        // The ninth tag was set to Empty above, so finding Valid here proves the reset wrote it.
        EXPECT_EQ(fst().tag[8], TAG_Valid);
        EXPECT_EQ(fst().reg[7].d.low, 0u);
        EXPECT_EQ(fst().reg[7].d.high, 0);
        EXPECT_EQ(reinterpret_cast<UINT8 *>(&fst().reg[3])[12], 0x77);  // bytes 10-15 are left
        // Only type 2 is held to clearing the exact-copy flag; for the other types the test leaves
        // it open.
        if (type == 2) {
            EXPECT_EQ(fst().int_regvalid[7], 0);
        }
    }
}

// Every computing-set form charges 6 clocks; the no-coprocessor set none.
TEST_F(X87Test, X87ClocksAndDataPointer) {
    for (UINT8 type : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "type " << (int)type);
        use_set(type);
        CPU_BX = 0x40;
        // FLD dword [ES:BX]; FLDCW [SI]; FADD ST0,ST0
        code({0x26, 0xd9, 0x07, 0xd9, 0x2c, 0xd8, 0xc0});
        EXPECT_EQ(step(), 6);
        EXPECT_EQ(freg().data.seg, CPU_ES_INDEX);
        EXPECT_EQ(freg().data.offset, 0x40u);
        EXPECT_EQ(step(), 6);
        // [SI] defaults to DS, so a recorded FLDCW operand would have replaced the ES segment left
        // by the FLD.
        EXPECT_EQ(freg().data.seg, CPU_ES_INDEX);  // FLDCW records nothing
        EXPECT_EQ(freg().data.offset, 0x40u);
        EXPECT_EQ(step(), 6);
    }
    SetUp();
    i386cpuid.cpu_feature = 0;
    fpu_initialize();
    code({0xdb, 0xe3});
    EXPECT_EQ(step(), 0);
}

// #NM comes before #MF; FNCLEX keeps C0-C3 and TOP.
TEST_F(X87Test, X87CheckOrderAndClex) {
    for (UINT8 type : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "type " << (int)type);
        use_set(type);
        // 037Bh is the reset control word 037Fh with bit 2, the zero-divide mask, cleared. Status
        // 0004h raises that same flag, so an #MF is pending when TS also calls for #NM.
        freg().control = 0x037b;
        freg().status = 0x0004;
        CPU_CR0 |= CPU_CR0_TS;
        code({0xd8, 0xc0});
        run_to_hlt();
        EXPECT_EQ(vector_taken(), NM_EXCEPTION);

        SetUp();
        fpu_initialize();
        freg().status = 0xffff;
        code({0xdb, 0xe2});
        run_to_hlt();
        EXPECT_EQ(vector_taken(), -1);
        // From FFFFh, FNCLEX drops the low byte and the busy bit 15. Bits 8-14, which hold C0-C3
        // and TOP, remain as 7F00h.
        EXPECT_EQ(freg().status, 0x7f00);
    }
}

// Presets with an FPU report it in CPUID and CR0.ET and get a computing set.
TEST_F(X87Test, X87PresetIdentities) {
    struct Preset {
        UINT index;
        bool fpu;
    };
    const Preset presets[] = {{1, false}, {2, false}, {3, true},  {4, true},  {5, true},  {6, true},
                              {7, true},  {8, true},  {9, true},  {10, true}, {15, true}, {16, true},
                              {17, true}, {18, true}, {255, true}};
    // SetCpuTypeIndex works on the global configuration, so each preset starts from this copy, and
    // the final restore and reset keep the last preset from reaching later tests.
    const VQ7CFG saved = vq7cfg;
    for (const Preset &p : presets) {
        SCOPED_TRACE(testing::Message() << "preset " << p.index);
        vq7cfg = saved;
        ASSERT_EQ(SetCpuTypeIndex(p.index), (int)p.index);
        vq7cfg.fpu_type = 1;
        pccore_reset();
        EXPECT_EQ((i386cpuid.cpu_feature & 1) != 0, p.fpu);
        // Both values have CD and NW set (60000000h). With an FPU only ET (10h) joins them;
        // without one, NE (20h) and EM (4h) do.
        EXPECT_EQ(CPU_CR0, p.fpu ? 0x60000010u : 0x60000024u);
        EXPECT_EQ(insttable_1byte[1][0xd9], p.fpu ? DB_ESC1 : NOFPU_ESC1);
    }
    vq7cfg = saved;
    pccore_reset();
}

// The 80-bit set leaves MMX state at every pop, FFREE and FNINIT; the
// host-double sets never touch the flag.
TEST_F(X87Test, X87MmxStateFlag) {
    // In order: FSTP ST0, FFREE ST1, FNINIT and FFREEP ST1.
    const std::vector<UINT8> forms[] = {{0xdd, 0xd8}, {0xdd, 0xc1}, {0xdb, 0xe3}, {0xdf, 0xc1}};
    for (UINT8 type : {0, 1, 2}) {
        for (const auto &form : forms) {
            SCOPED_TRACE(testing::Message() << "type " << (int)type << " form " << std::hex << (int)form[1]);
            use_set(type);
            // Set after use_set, so its reset cannot disturb the flag and only the tested form can
            // change it.
            fst().mmxenable = 1;
            code({form[0], form[1]});
            run_to_hlt();
            EXPECT_EQ(vector_taken(), -1);
            EXPECT_EQ(fst().mmxenable, type == 0 ? 0 : 1);
        }
    }
}

// With an unmasked flag pending, the control and state forms run and every
// other form raises #MF first.
TEST_F(X87Test, X87PendingExceptionForms) {
    struct Form {
        const char *name;
        std::vector<UINT8> bytes;
        bool mf;
    };
    // Encodings without a usual mnemonic go by their bytes. DB E0 belongs with the control forms,
    // while D9 /1, DD /5 and DF E1 check for the pending exception like arithmetic.
    const Form forms[] = {
        {"FNSTCW", {0xd9, 0x3e, 0x00, 0x02}, false}, {"FNSTENV", {0xd9, 0x36, 0x00, 0x02}, false},
        {"FLDENV", {0xd9, 0x26, 0x00, 0x02}, false}, {"FLDCW", {0xd9, 0x2e, 0x00, 0x02}, false},
        {"FNSTSW m16", {0xdd, 0x3e, 0x00, 0x02}, false}, {"FNSTSW AX", {0xdf, 0xe0}, false},
        {"FNCLEX", {0xdb, 0xe2}, false}, {"FNINIT", {0xdb, 0xe3}, false},
        {"FNSAVE", {0xdd, 0x36, 0x00, 0x02}, false}, {"FRSTOR", {0xdd, 0x26, 0x00, 0x02}, false},
        {"DB E0", {0xdb, 0xe0}, false}, {"FADD", {0xd8, 0xc0}, true},
        {"FLD m32", {0xd9, 0x06, 0x00, 0x02}, true}, {"FST m32", {0xd9, 0x16, 0x00, 0x02}, true},
        {"DF E1", {0xdf, 0xe1}, true}, {"FNOP", {0xd9, 0xd0}, true},
        {"D9 /1", {0xd9, 0x0e, 0x00, 0x02}, true}, {"DD /5", {0xdd, 0x2e, 0x00, 0x02}, true},
        {"FUCOMI", {0xdb, 0xe9}, true}, {"FFREE", {0xdd, 0xc1}, true},
    };
    for (UINT8 type : {0, 1, 2}) {
        for (const Form &f : forms) {
            SCOPED_TRACE(testing::Message() << "type " << (int)type << " " << f.name);
            use_set(type);
            freg().control = 0x037b;
            freg().status = 0x0004;
            // The forms differ in length, so the bytes are copied one by one and closed with HLT
            // (F4h). HLT is no x87 instruction, so a flag still pending after a control form
            // raises nothing there.
            UINT32 a = lin(CPU_CS, CPU_EIP);
            for (UINT8 b : f.bytes) mem[a++] = b;
            mem[a] = 0xf4;
            run_to_hlt();
            EXPECT_EQ(vector_taken(), f.mf ? MF_EXCEPTION : -1);
        }
    }
}
