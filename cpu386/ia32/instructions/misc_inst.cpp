// LEA, the BIOS-trap NOP, UD2, XLAT, CPUID, SALC, LOADALL, the prefixes and
// the two- and three-byte escapes.

#include <cstdio>
#include <cstring>

#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/instructions/handlers.h"
#include "cpu386/ia32/interface.h"
#include "pccore.h"

// Holds instructions that mostly work on decoder state or processor identity. The prefix handlers
// only record a segment, size or repeat choice; later handlers read it, and the escape handlers
// also use it to choose an opcode table before they fetch and call the real instruction. CPUID
// answers from the configured i386cpuid record, and forms this processor does not have raise #UD.
void LEA_GwM() {
    const UINT32 op = fetch_b();
    // From 0xc0 up the operand is a register, which has no address to load. The code below relies
    // on EXCEPTION not returning.
    if (op >= 0xc0) EXCEPTION(UD_EXCEPTION, 0);
    CPU_WORKCLOCK(2);
    *reg16_b53[op] = (UINT16)calc_ea_dst(op);
}

void LEA_GdM() {
    const UINT32 op = fetch_b();
    if (op >= 0xc0) EXCEPTION(UD_EXCEPTION, 0);
    CPU_WORKCLOCK(2);
    *reg32_b53[op] = calc_ea_dst(op);
}

void _NOP() { ia32_bioscall(); }

void UD2() { EXCEPTION(UD_EXCEPTION, 0); }

void XLAT() {
    CPU_WORKCLOCK(5);
    const int seg = cpu_default_segreg();
    // With 16-bit addressing the sum wraps within 64K: BX = 0xFFFF and AL = 2 give offset 1.
    const UINT32 off = CPU_INST_AS32 ? CPU_EBX + CPU_AL : (UINT16)(CPU_BX + CPU_AL);
    CPU_AL = cpu_vmemoryread_b(seg, off);
}

void SALC() {
    CPU_WORKCLOCK(2);
    CPU_AL = (CPU_FLAGL & C_FLAG) ? 0xff : 0x00;
}

// The LOADALL forms exist only on the 80286 and 80386; later processors, and
// this one, answer them with #UD.
void LOADALL286() { EXCEPTION(UD_EXCEPTION, 0); }
void LOADALL() { EXCEPTION(UD_EXCEPTION, 0); }

// ---- CPUID ---------------------------------------------------------------------------

static inline UINT32 text4(const char *p) {
    // Going through UINT8 stops a char above 0x7F from sign-extending over the other bytes. The
    // first character lands in the low byte, so "Auth" becomes 0x68747541.
    return (UINT32)(UINT8)p[0] | ((UINT32)(UINT8)p[1] << 8) | ((UINT32)(UINT8)p[2] << 16) |
           ((UINT32)(UINT8)p[3] << 24);
}

static bool vendor_is_amd() { return memcmp(i386cpuid.cpu_vendor, "AuthenticAMD", 12) == 0; }

void _CPUID() {
    const I386CPUID &id = i386cpuid;
    switch (CPU_EAX) {
    case 0:
        CPU_EAX = 1;
        CPU_EBX = text4(id.cpu_vendor);
        CPU_EDX = text4(id.cpu_vendor + 4);
        CPU_ECX = text4(id.cpu_vendor + 8);
        break;
    case 1:
        // The low nibbles of model and family go in the classic fields and the high parts in the
        // extended ones: family 6, model 0x1A, stepping 5 gives 0x106A5.
        CPU_EAX = (id.cpu_stepping & 0x0f) | ((id.cpu_model & 0x0f) << 4) | ((id.cpu_family & 0x0f) << 8) |
                  (((id.cpu_model >> 4) & 0x0f) << 16) | (((id.cpu_family >> 4) & 0xff) << 20);
        CPU_EBX = id.cpu_brandid;
        // The masks here and below limit what the guest can see: a configured feature bit outside
        // them is never reported.
        CPU_ECX = id.cpu_feature_ecx & 0x00980201;
        CPU_EDX = id.cpu_feature & 0x07888913;
        break;
    case 2:
        if (id.cpu_family > 5) {
            CPU_EAX = 1;
            CPU_EBX = 0;
            CPU_ECX = 0;
            CPU_EDX = 0x43;
        } else {
            CPU_EAX = CPU_EBX = CPU_ECX = CPU_EDX = 0;
        }
        break;
    case 0x80000000: {
        const bool amd = vendor_is_amd();
        CPU_EAX = 0x80000004;
        CPU_EBX = amd ? text4(id.cpu_vendor) : 0;
        CPU_EDX = amd ? text4(id.cpu_vendor + 4) : 0;
        CPU_ECX = amd ? text4(id.cpu_vendor + 8) : 0;
        break;
    }
    case 0x80000001: {
        UINT32 eax = 0;
        if (vendor_is_amd()) {
            UINT32 f = id.cpu_family;
            // For these models the extended leaf reports a family one higher than leaf 1: family
            // 6, model 8, stepping 1 gives 0x781.
            if (id.cpu_family > 5 || (id.cpu_family == 5 && id.cpu_model > 5)) f++;
            eax = id.cpu_stepping + 16 * id.cpu_model + 256 * f;
        }
        CPU_EAX = eax;
        CPU_EBX = 0;
        CPU_ECX = id.cpu_feature_ex_ecx & 0x40;
        CPU_EDX = id.cpu_feature_ex & 0xc0000000;
        break;
    }
    case 0x80000002:
    case 0x80000003:
    case 0x80000004: {
        // "%s%u MHz" of the brand and the clock, cut to 63 characters
        char brand[64] = {};
        // Stopping at 63 characters keeps the final zero, which strncat needs to find the end.
        const size_t len = strnlen(id.cpu_brandstring, sizeof(brand) - 1);
        memcpy(brand, id.cpu_brandstring, len);
        char mhz[16];
        snprintf(mhz, sizeof(mhz), "%u MHz", (unsigned)(pccore.realclock / 1000000));
        strncat(brand, mhz, sizeof(brand) - 1 - len);
        // The leaf number must be used before EAX is overwritten. Each leaf returns 16 bytes, so
        // 0x80000003 starts at offset 16, and the three together cover the first 48.
        const char *p = brand + (CPU_EAX - 0x80000002) * 16;
        CPU_EAX = text4(p);
        CPU_EBX = text4(p + 4);
        CPU_ECX = text4(p + 8);
        CPU_EDX = text4(p + 12);
        break;
    }
    default:
        break;
    }
}

// ---- prefixes ------------------------------------------------------------------------

#define PREFIX_SEG(name, idx)             \
    void name() {                         \
        CPU_INST_SEGUSE = 1;              \
        CPU_INST_SEGREG_INDEX = (idx);    \
    }
// Each prefix overwrites the index, so the last of several segment prefixes wins.
PREFIX_SEG(Prefix_ES, CPU_ES_INDEX)
PREFIX_SEG(Prefix_CS, CPU_CS_INDEX)
PREFIX_SEG(Prefix_SS, CPU_SS_INDEX)
PREFIX_SEG(Prefix_DS, CPU_DS_INDEX)
PREFIX_SEG(Prefix_FS, CPU_FS_INDEX)
PREFIX_SEG(Prefix_GS, CPU_GS_INDEX)

void OpSize() { CPU_INST_OP32 = !CPU_INST_OP32_DEFAULT; }
// The size is derived from the default and not toggled, so repeating the prefix changes nothing.
void AddrSize() { CPU_INST_AS32 = !CPU_INST_AS32_DEFAULT; }
void _REPNE() { CPU_INST_REPUSE = 0xf2; }
void _REPE() { CPU_INST_REPUSE = 0xf3; }
void _LOCK() {}

// ---- escapes ---------------------------------------------------------------------------

static inline bool opsize_prefix() { return CPU_INST_OP32 != CPU_INST_OP32_DEFAULT; }

static inline void escape_2byte(int row) {
    const UINT32 op = fetch_b();
    INSTFN f;
    // The operand-size prefix is tried before the repeat prefixes, and a null entry falls through
    // to the next choice. The final table is called without a null test, so it needs a handler for
    // every opcode in both rows.
    if (opsize_prefix() && (f = insttable_2byte660F_32[op]) != nullptr) {
        f();
    } else if (CPU_INST_REPUSE == 0xf2 && (f = insttable_2byteF20F_32[op]) != nullptr) {
        f();
    } else if (CPU_INST_REPUSE == 0xf3 && (f = insttable_2byteF30F_32[op]) != nullptr) {
        f();
    } else {
        insttable_2byte[row][op]();
    }
}

void _2byte_ESC16() { escape_2byte(0); }
void _2byte_ESC32() { escape_2byte(1); }

static inline void escape_38(INSTFN *f2table) {
    if (!(i386cpuid.cpu_feature_ecx & CPU_FEATURE_ECX_SSSE3)) EXCEPTION(UD_EXCEPTION, 0);
    const UINT32 op = fetch_b();
    INSTFN f;
    // Unlike the two-byte escape, an opcode with no entry in any table ends in #UD here.
    if (opsize_prefix() && (f = insttable_3byte660F38_32[op]) != nullptr) f();
    else if (CPU_INST_REPUSE == 0xf2 && (f = f2table[op]) != nullptr) f();
    else if ((f = insttable_2byte0F38_32[op]) != nullptr) f();
    else EXCEPTION(UD_EXCEPTION, 0);
}

// The operand size matters only for the F2 table; the other tables are shared by both entry
// points.
void _3byte_38ESC_16() { escape_38(insttable_3byteF20F38_16); }
void _3byte_38ESC() { escape_38(insttable_3byteF20F38_32); }

void _3byte_3AESC() {
    if (!(i386cpuid.cpu_feature_ecx & CPU_FEATURE_ECX_SSSE3)) EXCEPTION(UD_EXCEPTION, 0);
    const UINT32 op = fetch_b();
    INSTFN f;
    if (opsize_prefix() && (f = insttable_3byte660F3A_32[op]) != nullptr) f();
    else if ((f = insttable_2byte0F3A_32[op]) != nullptr) f();
    else EXCEPTION(UD_EXCEPTION, 0);
}

// ---- HLT -------------------------------------------------------------------------------

// The HLT runs again at every slice until an external interrupt steps past it.
void HLT() {
    // Outside ring 0 in protected mode the fault comes before any state changes, so the processor
    // is not left halted.
    if (CPU_STAT_PM && CPU_STAT_CPL != 0) EXCEPTION(GP_EXCEPTION, 0);
    CPU_EIP = CPU_PREV_EIP;
    CPU_STAT_HLT = 1;
    // Gives up what is left of the current slice, so that a halted processor does not spin through
    // it.
    CPU_REMAINCLOCK = -1;
}
