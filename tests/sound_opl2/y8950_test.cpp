// Y8950: the delta-T unit's memory access, playback against a model of its
// decoder, end of sample, repeat, CPU feed, and the chip's ports.
#include <gtest/gtest.h>

#include <array>

#include "../sound/sound_testutil.h"
#include "opl2_testutil.h"

namespace {

// Chip clock with clock / 72 / rate = 2, so that delta-N 8000h plays exactly
// one nibble per output sample.
constexpr int RATE = 44100;
constexpr int CLOCK = 144 * RATE;

struct Y8950 : Opl2 {
    std::vector<UINT8> mem;
    explicit Y8950(size_t memsize = 0x8000, int clock = CLOCK) : Opl2(RATE, clock, true), mem(memsize, 0) {
        if (memsize) {
            Y8950SetDeltaTMemory(chip, mem.data(), (int)mem.size());
        }
    }
    // start and end in the register units of memory type 0 (4 bytes)
    void range(UINT start, UINT end) {
        w(0x09, (UINT8)start);
        w(0x0a, (UINT8)(start >> 8));
        w(0x0b, (UINT8)end);
        w(0x0c, (UINT8)(end >> 8));
    }
    void play(UINT16 delta, UINT8 level, bool repeat) {
        w(0x10, (UINT8)delta);
        w(0x11, (UINT8)(delta >> 8));
        w(0x12, level);
        w(0x07, (UINT8)(0xa0 | (repeat ? 0x10 : 0)));
    }
};

// The decoder as the chip documents it: 4-bit differences scaled by an
// adaptive step.
std::vector<SINT32> decode(const std::vector<UINT8>& bytes) {
    static const int b1[16] = {1, 3, 5, 7, 9, 11, 13, 15, -1, -3, -5, -7, -9, -11, -13, -15};
    static const int b2[8] = {57, 57, 57, 57, 77, 102, 128, 153};
    std::vector<SINT32> out;
    int acc = 0;
    int step = 127;
    for (UINT8 b : bytes) {
        for (int n : {b >> 4, b & 15}) {
            acc = std::clamp(acc + b1[n] * step / 8, -32768, 32767);
            step = std::clamp(step * b2[n & 7] / 64, 127, 24576);
            out.push_back(acc);
        }
    }
    return out;
}

TEST(Y8950, MemoryWriteThenReadBackWithEndOfSample) {
    Y8950 y;
    y.range(2, 2);   // bytes 8-11
    y.w(0x08, 0x00);
    y.w(0x07, 0x60);
    EXPECT_EQ(y.status() & 0x18, 0x08);
    const UINT8 data[4] = {0x12, 0x34, 0x56, 0x78};
    for (UINT8 b : data) {
        y.w(0x0f, b);
    }
    EXPECT_EQ(y.status() & 0x10, 0x10);   // end reached
    y.w(0x0f, 0x9a);                      // past the end: not stored
    EXPECT_EQ(y.mem[7], 0);
    EXPECT_EQ(y.mem[8], 0x12);
    EXPECT_EQ(y.mem[11], 0x78);
    EXPECT_EQ(y.mem[12], 0);

    y.w(0x04, 0x80);
    EXPECT_EQ(y.status() & 0x10, 0x00);
    y.w(0x07, 0x20);
    y.rd(0x0f);
    y.rd(0x0f);   // two dummy reads
    for (UINT8 b : data) {
        EXPECT_EQ(y.rd(0x0f), b);
    }
    EXPECT_EQ(y.status() & 0x10, 0x10);
}

TEST(Y8950, PlaybackFollowsTheDecoderAndStopsAtTheEnd) {
    Y8950 y;
    std::vector<UINT8> sample(16);
    for (size_t i = 0; i < sample.size(); i++) {
        sample[i] = (UINT8)(0x70 + i * 0x13);
    }
    std::copy(sample.begin(), sample.end(), y.mem.begin() + 16);
    const auto want = decode(sample);
    y.range(4, 7);   // bytes 16-31
    y.play(0x8000, 255, false);
    EXPECT_EQ(y.status() & 0x01, 0x01);   // busy
    const auto out = y.render((int)want.size() + 100);
    // one nibble per sample, each output the value before the last decoded
    // one (no interpolation at whole steps), level 255 of a 24-bit range
    for (size_t k = 0; k < want.size(); k++) {
        const SINT32 prev = k ? want[k - 1] : 0;
        ASSERT_EQ(out[k], (prev * 255) >> 8) << k;
    }
    for (size_t k = want.size(); k < out.size(); k++) {
        ASSERT_EQ(out[k], 0) << k;
    }
    EXPECT_EQ(y.status() & 0x11, 0x10);   // end of sample, no longer busy
}

TEST(Y8950, PlaybackPitchAndRepeat) {
    // a sample looping 8 nibbles of +/- steps at delta-N 4000h: half a nibble
    // per sample, so the loop repeats every 16 samples
    Y8950 y;
    for (int i = 0; i < 4; i++) {
        y.mem[i] = 0x77;   // rising
    }
    y.range(0, 0);
    y.play(0x4000, 128, true);
    const auto out = y.render(4410);
    EXPECT_EQ(y.status() & 0x11, 0x01);   // still playing
    EXPECT_GT(peak(out), 100);
    for (size_t i = 200; i < out.size(); i++) {
        ASSERT_EQ(out[i], out[i - 16]) << i;
    }
}

TEST(Y8950, MemoryPlaybackWithoutMemoryOrPastItStops) {
    struct Case { size_t memsize; UINT start; };
    for (const Case c : {Case{0, 0}, Case{0x100, 0x40}, Case{0x100, 0x100}}) {
        Y8950 y(c.memsize);
        y.range(c.start, c.start + 1);
        y.play(0x8000, 255, false);
        EXPECT_EQ(y.status() & 0x01, 0) << c.memsize << " " << c.start;
        EXPECT_EQ(peak(y.render(100)), 0.0);
    }
    // an end beyond the memory reads zeros, never past the buffer
    Y8950 y(0x10);
    std::fill(y.mem.begin(), y.mem.end(), 0x11);
    y.range(0, 0x100);
    y.play(0xffff, 255, false);
    y.render(5000);
    EXPECT_EQ(y.status() & 0x10, 0x10);
}

TEST(Y8950, CpuFeedRaisesBufferReadyPerByte) {
    Y8950 y(0);
    y.w(0x04, 0x80);
    y.w(0x10, 0x00);
    y.w(0x11, 0x80);
    y.w(0x12, 255);
    y.w(0x07, 0x80);
    y.w(0x0f, 0x77);
    EXPECT_EQ(y.status() & 0x08, 0);   // data taken, not yet played
    const auto out = y.render(1);
    EXPECT_EQ(out[0], 0);              // first nibble decoded, output lags one
    EXPECT_EQ(y.status() & 0x08, 0x08);
    const auto want = decode({0x77});
    EXPECT_EQ(y.render(1)[0], (want[0] * 255) >> 8);
}

struct Ports {
    UINT8 kw = 0, pw = 0;
    static void kwrite(void* p, UINT8 v) { static_cast<Ports*>(p)->kw = v; }
    static UINT8 kread(void*) { return 0x5a; }
    static void pwrite(void* p, UINT8 v) { static_cast<Ports*>(p)->pw = v; }
    static UINT8 pread(void*) { return 0x0c; }
};

TEST(Y8950, KeyboardAndIoPortsAndStatus) {
    Y8950 y;
    Ports ports;
    Y8950SetKeyboardHandler(y.chip, Ports::kwrite, Ports::kread, &ports);
    Y8950SetPortHandler(y.chip, Ports::pwrite, Ports::pread, &ports);
    y.w(0x06, 0x42);
    EXPECT_EQ(ports.kw, 0x42);
    EXPECT_EQ(y.rd(0x05), 0x5a);
    y.w(0x18, 0x05);
    y.w(0x19, 0xff);
    EXPECT_EQ(ports.pw, 0x05);   // only the output lines
    EXPECT_EQ(y.rd(0x19), 0x0c);
    EXPECT_EQ(y.rd(0x1a), 0x80);
    EXPECT_EQ(y.rd(0x20), 0xff);
    // bits 1-2 set, buffer ready after reset
    EXPECT_EQ(y.status() & 0x0e, 0x0e);
    y.w(0x04, 0x80);   // keeps buffer ready
    EXPECT_EQ(y.status() & 0x08, 0x08);
    y.w(0x04, 0x08);   // hides it
    EXPECT_EQ(y.status() & 0x08, 0x00);
}

} // namespace
