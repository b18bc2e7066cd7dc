// The disassembler: prefixes by the decoder's attribute table, then the
// mnemonic of the one-byte, two-byte or group table.

#include "cpu386/ia32/disasm.h"

#include <cstdio>
#include <cstring>

#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/debug.h"

namespace {

// Reads through the debug view, so a page that is not present yields FFh instead of a page fault.
// The position advances even once opbyte is full.
UINT8 fetch(disasm_context_t *ctx) {
    const UINT8 v = debug_read_linear8(ctx->baseaddr + ctx->eip);
    ctx->eip++;
    if (ctx->nopbytes < (int)sizeof(ctx->opbyte)) ctx->opbyte[ctx->nopbytes++] = v;
    ctx->val = v;
    return v;
}

// snprintf returns the length it wanted, so the advance is clamped: with 3 characters left, "movl"
// moves next by 3. The extra byte in the size is the terminator, which remain leaves out.
void append(disasm_context_t *ctx, const char *text) {
    const int n = snprintf(ctx->next, (size_t)ctx->remain + 1, "%s", text);
    const int used = n < ctx->remain ? n : ctx->remain;
    ctx->next += used;
    ctx->remain -= used;
}

// Bit 0 of the opcode picks byte or full size and the reg field picks the operation: 83 E8 has reg
// 5, giving subl with 32-bit operands.
const char *group_mnemonic(disasm_context_t *ctx, UINT8 op) {
    const int size = ctx->op32 ? 1 : 0;
    const char *const (*table)[2][8];
    switch (op) {
    case 0x80: case 0x81: case 0x82: case 0x83:
        table = opcode_0x8x;
        break;
    case 0xc0: case 0xc1: case 0xd0: case 0xd1: case 0xd2: case 0xd3:
        table = opcode_shift;
        break;
    case 0xf6: case 0xf7:
        table = opcode_0xf6;
        break;
    case 0xfe: case 0xff:
        table = opcode_0xfe;
        break;
    default:
        return nullptr;
    }
    // Fetched only once the opcode is known to be a group, so an unknown opcode consumes nothing
    // more.
    ctx->modrm = fetch(ctx);
    return table[size][op & 1][(ctx->modrm >> 3) & 7];
}

const char *twobyte_mnemonic(disasm_context_t *ctx) {
    const UINT8 op = fetch(ctx);
    ctx->opcode[1] = op;
    const char *m = opcode_2byte[ctx->op32 ? 1 : 0][op];
    // A null entry means either a reg-field group or an undefined opcode; the switch separates
    // them.
    if (m) return m;
    int g;
    switch (op) {
    case 0x00: g = 0; break;
    case 0x01: g = 1; break;
    case 0xba: g = 2; break;
    case 0xc7: g = 3; break;
    default: return nullptr;
    }
    ctx->modrm = fetch(ctx);
    return opcode2_g6[g][(ctx->modrm >> 3) & 7];
}

}  // namespace

// On failure it returns 1 and leaves *eip alone, though ctx may be partly filled.
int disasm(UINT32 *eip, disasm_context_t *ctx) {
    memset(ctx, 0, sizeof(*ctx));
    ctx->eip = *eip;
    ctx->baseaddr = CPU_STAT_SREGBASE(CPU_CS_INDEX);
    ctx->op32 = CPU_INST_OP32_DEFAULT;
    ctx->as32 = CPU_INST_AS32_DEFAULT;
    ctx->seg = -1;
    ctx->next = ctx->str;
    ctx->remain = (int)sizeof(ctx->str) - 1;
    ctx->prefix = ctx->str;
    if (!CPU_STAT_SREG(CPU_CS_INDEX).valid) return 1;

    UINT8 prefixes[7];
    int nprefix = 0;
    UINT8 op;
    for (;;) {
        op = fetch(ctx);
        if (!(insttable_info[op] & INST_PREFIX)) break;
        // An eighth prefix ends the attempt.
        if (nprefix == (int)sizeof(prefixes)) return 1;
        prefixes[nprefix++] = op;
        switch (op) {
        case 0x26: case 0x2e: case 0x36: case 0x3e:
            // 26h, 2Eh, 36h and 3Eh give 0 to 3 (ES, CS, SS, DS); 64h and 65h below give 4 and 5.
            ctx->seg = (SINT8)((op >> 3) & 3);
            ctx->useseg = 1;
            break;
        case 0x64: case 0x65:
            ctx->seg = (SINT8)(op - 0x60);
            ctx->useseg = 1;
            break;
        case 0x66:
            // Set from the default rather than toggled, so a repeated 66h changes nothing.
            ctx->op32 = !CPU_INST_OP32_DEFAULT;
            break;
        case 0x67:
            ctx->as32 = !CPU_INST_AS32_DEFAULT;
            break;
        default:
            break;
        }
    }
    ctx->opcode[0] = op;
    // Named only after the scan, when the operand size is final. Segment and size prefixes have
    // null entries and add no text.
    for (int i = 0; i < nprefix; i++) {
        const char *p = opcode_1byte[ctx->op32 ? 1 : 0][prefixes[i]];
        if (p) {
            append(ctx, p);
            append(ctx, " ");
        }
    }
    const char *m = opcode_1byte[ctx->op32 ? 1 : 0][op];
    if (!m) m = op == 0x0f ? twobyte_mnemonic(ctx) : group_mnemonic(ctx, op);
    if (!m) return 1;
    append(ctx, m);
    *eip = ctx->eip;
    return 0;
}

const char *cpu_disasm2str(UINT32 eip) {
    static char buf[2048];
    disasm_context_t ctx;
    // A copy takes the advance, so the address printed below is still the start.
    UINT32 e = eip;
    buf[0] = '\0';
    if (disasm(&e, &ctx)) return buf;

    char bytes[8 * 3 + 1];
    int pos = 0;
    for (int i = 0; i < 8; i++) {
        // Missing bytes are padded with blanks to keep the mnemonics in one column.
        if (i < ctx.nopbytes) pos += snprintf(bytes + pos, sizeof(bytes) - pos, "%02x ", ctx.opbyte[i]);
        else pos += snprintf(bytes + pos, sizeof(bytes) - pos, "   ");
    }
    size_t len = (size_t)snprintf(buf, sizeof(buf), "%04x:%08x: %s%s", CPU_CS, eip, bytes, ctx.str);
    // Seven prefixes, two opcode bytes and a ModR/M byte make ten at most, so one continuation
    // line is enough.
    for (int i = 8; i < ctx.nopbytes && len < sizeof(buf); i += 8) {
        char line[8 * 3 + 1];
        int lp = 0;
        for (int j = i; j < i + 8 && j < ctx.nopbytes; j++) lp += snprintf(line + lp, sizeof(line) - lp, "%02x ", ctx.opbyte[j]);
        len += (size_t)snprintf(buf + len, sizeof(buf) - len, "\n             : %s", line);
    }
    return buf;
}
