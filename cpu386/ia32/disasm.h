// Mnemonic-level disassembler: prefixes, the opcode and the ModR/M byte of
// the instruction at CS:eip; operands are not decoded.
#pragma once

#include "common/vq7types.h"

struct disasm_context_t {
    UINT32 eip;        // next byte to fetch
    UINT32 baseaddr;   // CS base
    UINT8 op32;
    UINT8 as32;
    SINT8 seg;         // segment override, -1 none
    UINT8 useseg;
    UINT8 opbyte[32];  // every byte fetched
    int nopbytes;
    UINT8 val;         // the last byte fetched
    UINT8 opcode[3];
    UINT8 modrm;
    char str[256];
    char *next;
    int remain;
    char *prefix;      // where the prefix names begin
    char pad[32];
};

// 0 when an instruction was decoded: *eip moves past its opcode and ModR/M
// bytes and ctx->str holds the mnemonic.
int disasm(UINT32 *eip, disasm_context_t *ctx);

// "sel:addr: bytes mnemonic", or an empty text (static buffer).
const char *cpu_disasm2str(UINT32 eip);

extern const char *const opcode_1byte[2][256];
extern const char *const opcode_2byte[2][256];
extern const char *const opcode_0x8x[2][2][8];
extern const char *const opcode_shift[2][2][8];
extern const char *const opcode_0xf6[2][2][8];
extern const char *const opcode_0xfe[2][2][8];
extern const char *const opcode2_g6[4][8];
