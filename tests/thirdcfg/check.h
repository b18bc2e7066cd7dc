// A small test runner for the cross-built programs (no test library exists
// for the target): TEST(group, name) blocks, CHECK_* macros that report and
// count failures, and a main that runs every block.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace check {

// The strings come from literals in the TEST macro, so the bare pointers stay valid for the whole
// run.
struct Test {
    const char *group;
    const char *name;
    void (*fn)(void);
};

inline std::vector<Test> &tests(void)
{
    // Built on first use, so the list exists even when a Register object in any source file runs
    // before other statics are set up. Being inline, the function shares one list across the
    // program.
    static std::vector<Test> t;
    return t;
}

// Hands out a reference, so fail() can raise the count and main can read the same one.
inline int &failures(void)
{
    static int n = 0;
    return n;
}

// Exists for its constructor, which adds a block to the list before main starts. Within one source
// file the blocks run in the order they are written.
struct Register {
    Register(const char *g, const char *n, void (*f)(void))
    {
        tests().push_back({g, n, f});
    }
};

inline bool fail(const char *file, int line, const char *what)
{
    // the first failures are enough to see a pattern
    if (failures()++ < 40) {
        std::printf("%s:%d: %s\n", file, line, what);
    }
    return false;
}

} // namespace check

// Declares the function, registers it and then opens its definition, so the braces after the macro
// become the body. TEST(Sasi, Errors) makes test_Sasi_Errors; using the same pair twice in a file
// does not compile.
#define TEST(group, name)                                                                \
    static void test_##group##_##name(void);                                             \
    static check::Register reg_##group##_##name(#group, #name, test_##group##_##name);   \
    static void test_##group##_##name(void)

// Compares two integers; the message carries both values and a context text.
#define CHECK_EQ_MSG(a, b, ctx)                                                          \
    do {                                                                                 \
        const long long va_ = static_cast<long long>(a);                                 \
        const long long vb_ = static_cast<long long>(b);                                 \
        if (va_ != vb_) {                                                                \
            char m_[512];                                                                \
            std::snprintf(m_, sizeof(m_), "%s == %s: %llX vs %llX %s", #a, #b,           \
                          static_cast<unsigned long long>(va_),                          \
                          static_cast<unsigned long long>(vb_), ctx);                    \
            check::fail(__FILE__, __LINE__, m_);                                         \
        }                                                                                \
    } while (0)
// Each argument is evaluated once, which matters for port reads that change the controller's
// state. Both sides are widened to long long, so 1u equals 1, but a byte of 0xff is 255 and does
// not equal -1.
#define CHECK_EQ(a, b) CHECK_EQ_MSG(a, b, "")
// A failure is reported and the block carries on, so code that depends on the condition needs its
// own test and return.
#define CHECK(c)                                                                         \
    do {                                                                                 \
        if (!(c)) {                                                                      \
            check::fail(__FILE__, __LINE__, #c);                                         \
        }                                                                                \
    } while (0)
// Both sides must have n readable bytes. The message does not say which byte differs.
#define CHECK_MEM(a, b, n)                                                               \
    do {                                                                                 \
        if (std::memcmp((a), (b), (n)) != 0) {                                           \
            check::fail(__FILE__, __LINE__, "bytes differ: " #a " vs " #b);              \
        }                                                                                \
    } while (0)

// Programs that need arguments read them from here.
inline int check_argc;
// Set by main before the first block runs, so blocks can read it but static constructors cannot.
inline char **check_argv;

// Use once per program. A block is marked FAIL if the failure count moved while it ran. The exit
// code is 1 and not the count, since a count of 256 would be cut to 0 on systems that keep only
// the low eight bits.
#define CHECK_MAIN                                                                       \
    int main(int argc, char **argv)                                                      \
    {                                                                                    \
        check_argc = argc;                                                               \
        check_argv = argv;                                                               \
        for (const check::Test &t : check::tests()) {                                    \
            const int before = check::failures();                                        \
            t.fn();                                                                      \
            std::printf("%s %s.%s\n", check::failures() == before ? "ok  " : "FAIL",    \
                        t.group, t.name);                                                \
        }                                                                                \
        std::printf("%d failure(s)\n", check::failures());                               \
        return check::failures() ? 1 : 0;                                                \
    }
