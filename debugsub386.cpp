// Processor state files for diagnosis.

#include "debugsub386.h"

#if defined(VQ7_IA32)

#include <cstdio>

#include "cpucore.h"
#include "cpu386/ia32/debug.h"
#include "io/mouseif.h"
#include "io/pic.h"
#include "io/sysport.h"
#include "x/fileaccess.h"

// {clear, set} for bits 15 down to 0 of the flags
static const char *const flagstr[16][2] = {
    {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr},
    {"NV", "OV"},       {"UP", "DN"},       {"DI", "EI"},       {nullptr, nullptr},
    {"PL", "NG"},       {"NZ", "ZR"},       {nullptr, nullptr}, {"NA", "AC"},
    {nullptr, nullptr}, {"PO", "PE"},       {nullptr, nullptr}, {"NC", "CY"},
};

// Entry i of flagstr stands for bit 15 - i, and bits without a name are passed over. 0246h gives
// "NV UP EI PL ZR NA PE NC". Eight names need 23 characters, so the buffer has room; the next call
// overwrites the text.
const char *debugsub_flags(UINT16 flags) {
    static char buf[128];
    size_t len = 0;
    buf[0] = '\0';
    for (int i = 0; i < 16; i++) {
        const char *text = flagstr[i][(flags >> (15 - i)) & 1];
        if (!text) continue;
        len += (size_t)snprintf(buf + len, sizeof(buf) - len, "%s%s", len ? " " : "", text);
    }
    return buf;
}

const char *debugsub_regs() {
    static char buf[256];
    const int n = snprintf(buf, sizeof(buf),
                           "EAX=%.8x  EBX=%.8x  ECX=%.8x  EDX=%.8x\n"
                           "ESP=%.8x  EBP=%.8x  ESI=%.8x  EDI=%.8x\n"
                           "DS=%.4x  ES=%.4x  SS=%.4x  CS=%.4x  EIP=%.8x  \n",
                           CPU_EAX, CPU_EBX, CPU_ECX, CPU_EDX, CPU_ESP, CPU_EBP, CPU_ESI, CPU_EDI, CPU_DS, CPU_ES,
                           CPU_SS, CPU_CS, CPU_EIP);
    // Appends at n, the length of the part above; both parts together come to 185 characters,
    // inside the 256.
    snprintf(buf + n, sizeof(buf) - n, "%s\n", debugsub_flags((UINT16)cpu_flags_image()));
    return buf;
}

static void write_text(FILEH fh, const char *text) {
    size_t n = 0;
    while (text[n]) n++;
    file_write(fh, text, (UINT)n);
}

void debugwriteseg(const char *fname, const descriptor_t *sd, UINT32 offset, UINT32 size) {
    const UINT32 limit = sd->u.seg.limit;
    if (offset >= limit || size == 0) return;
    FILEH fh = file_create_c(fname);
    if (!fh) return;
    // left is the number of bytes to write minus one, since the limit is the offset of the last
    // byte; a plain count would wrap to 0 for a 4 GB segment. Limit ffffh, offset 0 and size
    // 10000h give left = ffffh, written as 16 pieces of 1000h.
    UINT32 left = size - 1 < limit - offset ? size - 1 : limit - offset;
    UINT32 addr = sd->u.seg.segbase + offset;
    UINT8 buf[0x1000];
    for (;;) {
        const UINT n = left >= sizeof(buf) - 1 ? (UINT)sizeof(buf) : (UINT)left + 1;
        debug_read_linear(addr, buf, n);
        file_write(fh, buf, n);
        // The last piece has n = left + 1, so the loop ends before the subtraction could go below
        // zero.
        if (left < n) break;
        left -= n;
        addr += n;
    }
    file_close(fh);
}

void debugsub_status() {
    static UINT count;
    char name[32];
    // The five files of a call share this number, which moves on even if one could not be created.
    snprintf(name, sizeof(name), "i386reg.%.3u", count);
    FILEH fh = file_create_c(name);
    if (fh) {
        char text[256];
        write_text(fh, debugsub_regs());
        snprintf(text, sizeof(text), "PIC0=%.2x:%.2x:%.2x\nPIC1=%.2x:%.2x:%.2x\n8255PORTC = %.2x / system-port = %.2x\n",
                 pic.pi[0].imr, pic.pi[0].irr, pic.pi[0].isr, pic.pi[1].imr, pic.pi[1].irr, pic.pi[1].isr,
                 mouseif.upd8255.portc, sysport.c);
        write_text(fh, text);
        snprintf(text, sizeof(text), "CS = %.8x:%.8x\n", CPU_STAT_SREGBASE(CPU_CS_INDEX),
                 CPU_STAT_SREGLIMIT(CPU_CS_INDEX));
        write_text(fh, text);
        file_close(fh);
    }
    snprintf(name, sizeof(name), "i386_cs.%.3u", count);
    // Code and stack are dumped from the 64 KB window that holds EIP or ESP: EIP = 00123456h
    // writes from offset 00120000h. DS and ES start at 0.
    debugwriteseg(name, &CPU_STAT_SREG(CPU_CS_INDEX), CPU_EIP & 0xffff0000, 0x10000);
    snprintf(name, sizeof(name), "i386_ds.%.3u", count);
    debugwriteseg(name, &CPU_STAT_SREG(CPU_DS_INDEX), 0, 0x10000);
    snprintf(name, sizeof(name), "i386_es.%.3u", count);
    debugwriteseg(name, &CPU_STAT_SREG(CPU_ES_INDEX), 0, 0x10000);
    snprintf(name, sizeof(name), "i386_ss.%.3u", count);
    debugwriteseg(name, &CPU_STAT_SREG(CPU_SS_INDEX), CPU_ESP & 0xffff0000, 0x10000);
    count++;
}

static FILEH memorydump_open() {
    FILEH fh = file_create_c("memory.bin");
    if (!fh) return nullptr;
    // This makes 34 pieces of 32 KB. The file is handed back open so that the caller can append to
    // it, and the caller must close it.
    for (UINT32 a = 0; a < 0x110000; a += 0x8000) file_write(fh, mem + a, 0x8000);
    return fh;
}

void debugsub_memorydump() {
    FILEH fh = memorydump_open();
    if (fh) file_close(fh);
}

void debugsub_memorydumpall() {
    FILEH fh = memorydump_open();
    if (!fh) return;
    // The first 64 KB of extended memory, 100000h to 10ffffh, are already written, so file offsets
    // go on matching addresses.
    if (CPU_EXTMEMSIZE > 0x10000) file_write(fh, CPU_EXTMEM + 0x10000, CPU_EXTMEMSIZE - 0x10000);
    file_close(fh);
}

#endif
