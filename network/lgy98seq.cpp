// The configuration port sequence: a fixed start sequence, then symbol pairs
// that select one of 64 answers, read back one value per 30Dh read.
#include "network/lgy98seq.h"

#include <array>
#include <cstring>

namespace {

// Recognises a serial read request written byte by byte to offset 0Dh and plays back a stored
// answer. Writes first have to match the fixed start sequence; after that, byte pairs become
// symbols that advance all 64 candidates in parallel, and the first one completed selects the
// answer. Reads of the same offset then return it one value at a time. All progress is in seq, and
// lgy98seq_reset must run first to fill the answers.
constexpr int SEQCOUNT = 64;
constexpr int SEQLEN = 7;
constexpr int RETLEN = 17;
constexpr int IRQANSWER = 6;

constexpr UINT8 lgy98seq_base[8] = {0x0a, 0x04, 0x0c, 0x06, 0x0e, 0x06, 0x0e, 0x04};

// Sequence i: the six bits of i, most significant first, then a 1, as
// x0..x6; symbol k is 2 x x(k-1) + xk with x(-1) = 0.
constexpr std::array<std::array<UINT8, SEQLEN>, SEQCOUNT> make_list()
{
    std::array<std::array<UINT8, SEQLEN>, SEQCOUNT> l{};
    for (int i = 0; i < SEQCOUNT; i++) {
        int x[SEQLEN];
        for (int k = 0; k < 6; k++) {
            x[k] = (i >> (5 - k)) & 1;
        }
        x[6] = 1;
        int prev = 0;
        for (int k = 0; k < SEQLEN; k++) {
            // Neighbouring symbols share a bit. For i = 6 the bits 0,0,0,1,1,0,1 give the symbols
            // 0,0,0,1,3,2,1.
            l[i][k] = (UINT8)(2 * prev + x[k]);
            prev = x[k];
        }
    }
    return l;
}
constexpr auto lgy98seq_list = make_list();

// Answer position that reports each IRQ line (0: none).
constexpr UINT8 lgy98_IRQ2IDX[16] = {0, 0, 0, 16, 0, 15, 14, 0, 0, 0, 0, 0, 11, 0, 0, 0};

struct SEQSTATE {
    UINT8 mbase;            // start-sequence bytes matched, 0-8
    int codebuf;            // first byte of a pending symbol pair, -1 = none
    UINT8 mbuf[SEQCOUNT];   // progress of each candidate
    int retidx;             // answer being read, -1 = none
    int retpos;
    UINT8 retseq[RETLEN];
    UINT8 retlist[SEQCOUNT][RETLEN];
};
SEQSTATE seq = {0, -1, {}, -1, 0, {}, {}};

UINT8 lgy98_code2num(UINT8 first, UINT8 second)
{
    if (first == 0x0c && second == 0x04) {
        return 0;
    }
    if (first == 0x0c && second == 0x06) {
        return 1;
    }
    if (first == 0x0e && second == 0x04) {
        return 2;
    }
    if (first == 0x0e && second == 0x06) {
        return 3;
    }
    // Matches no list entry, as symbols are 0 to 3, so every candidate falls back to zero.
    return 0xff;
}

void lgy98_setretseq(int idx)
{
    seq.retidx = idx;
    seq.retpos = 0;
    std::memcpy(seq.retseq, seq.retlist[idx], RETLEN);
}

void lgy98_setromdata(UINT irq)
{
    for (int i = 0; i < SEQCOUNT; i++) {
        for (int p = 0; p < RETLEN; p++) {
            seq.retlist[i][p] = (i >= 9 && i <= 55 && p > 0) ? 1 : 0;
        }
    }
    std::memset(seq.retlist[IRQANSWER], 0, RETLEN);
    const UINT8 pos = lgy98_IRQ2IDX[irq & 15];
    // For IRQ 5 position 15 is set, so the sixteenth read returns 07h and the other sixteen 06h.
    seq.retlist[IRQANSWER][pos] = 1;
}

void restart(UINT8 dat)
{
    seq.mbase = (dat == lgy98seq_base[0]) ? 1 : 0;
    seq.codebuf = -1;
}

}  // namespace

void lgy98seq_reset(UINT irq)
{
    seq.retidx = -1;
    seq.mbase = 0;
    seq.codebuf = -1;
    lgy98_setromdata(irq);
}

void lgy98seq_write(UINT offset, UINT8 dat)
{
    if (offset != 0x0d) {
        return;
    }
    if (seq.mbase < sizeof(lgy98seq_base)) {
        if (dat == lgy98seq_base[seq.mbase]) {
            seq.mbase++;
            if (seq.mbase == sizeof(lgy98seq_base)) {
                // Also clears the finished candidate's count of 7, which would index past its
                // list.
                std::memset(seq.mbuf, 0, sizeof(seq.mbuf));
                seq.codebuf = -1;
            }
        } else {
            // A mismatching byte may itself open a new sequence. 0Ah occurs only at the start, so
            // no longer partial match can be lost.
            seq.mbase = (dat == lgy98seq_base[0]) ? 1 : 0;
        }
        return;
    }
    if (seq.codebuf < 0) {
        seq.codebuf = dat;
        return;
    }
    const UINT8 sym = lgy98_code2num((UINT8)seq.codebuf, dat);
    bool advanced = false;
    for (int i = 0; i < SEQCOUNT; i++) {
        // Candidates that fell back may start again later, but they trail one that has matched
        // since the start sequence.
        if (sym == lgy98seq_list[i][seq.mbuf[i]]) {
            seq.mbuf[i]++;
            advanced = true;
            if (seq.mbuf[i] == SEQLEN) {
                lgy98_setretseq(i);
                restart(dat);
                return;
            }
        } else {
            seq.mbuf[i] = 0;
        }
    }
    if (advanced) {
        seq.codebuf = -1;
    } else {
        restart(dat);
    }
}

UINT8 lgy98seq_read(UINT offset)
{
    switch (offset) {
    case 0x0a:
    case 0x0b:
    case 0x0c:
        seq.mbase = 0;
        // Reading these offsets abandons a started sequence and any answer still being read.
        seq.retidx = -1;
        return (offset == 0x0a) ? 0x00 : (offset == 0x0b) ? 0x40 : 0x26;
    case 0x0d:
        if (seq.retidx < 0) {
            return 0x0b;
        } else {
            const UINT8 v = seq.retseq[seq.retpos++] ? 0x07 : 0x06;
            // After 17 values the answer is used up, and further reads give 0Bh until another is
            // selected.
            if (seq.retpos >= RETLEN) {
                seq.retidx = -1;
            }
            return v;
        }
    default:
        return 0xff;
    }
}
