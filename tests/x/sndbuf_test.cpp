// Host sound buffers: hand-over from the main thread and mixing on the
// audio side, buffer sizes, the driver setting's text form.
#include <gtest/gtest.h>

#include <vector>

#include "x/sndbuf.h"

namespace {

int locks;
int depth;

void lock(void)
{
    locks++;
    depth++;
    ASSERT_EQ(depth, 1) << "the lock is taken twice";
}

void unlock(void)
{
    depth--;
}

struct Mixed {
    UINT len;
    int volume;
    UINT8 first;
};
std::vector<Mixed> mixes;

// Records each piece; the stream gets the source bytes.
void mix(UINT8 *dst, const UINT8 *src, UINT len, int volume)
{
    mixes.push_back({len, volume, len ? src[0] : (UINT8)0});
    for (UINT i = 0; i < len; i++) {
        dst[i] = src[i];
    }
}

class SoundBuffers : public ::testing::Test {
protected:
    void SetUp() override
    {
        locks = 0;
        depth = 0;
        mixes.clear();
        sndbufq_init(&q, lock, unlock);
        ASSERT_EQ(sndbufq_alloc(&q, FRAME), SUCCESS);
    }

    void TearDown() override
    {
        sndbufq_free(&q);
        EXPECT_EQ(depth, 0);
    }

    // Fills a free buffer with one byte value and queues it.
    bool handover(UINT8 value)
    {
        sndbuf_t *sb = sndbufq_takefree(&q);
        if (sb == nullptr) {
            return false;
        }
        for (UINT i = 0; i < sb->size; i++) {
            sb->buf[i] = value;
        }
        sndbufq_queue(&q, sb);
        return true;
    }

    UINT freecount(void)
    {
        UINT n = 0;
        for (sndbuf_t *p = q.freelist; p; p = p->next) {
            n++;
        }
        return n;
    }

    static constexpr UINT FRAME = 64;
    SNDBUFQ q;
};

TEST_F(SoundBuffers, FourBuffersThenTheHandOverTakesNothing)
{
    for (UINT8 v = 1; v <= 4; v++) {
        EXPECT_TRUE(handover(v));
    }
    EXPECT_FALSE(handover(5));
    EXPECT_EQ(freecount(), 0u);
}

TEST_F(SoundBuffers, AskingForMoreThanIsQueuedTakesEverything)
{
    handover(1);
    handover(2);
    std::vector<UINT8> stream(3 * FRAME, 0xee);
    sndbufq_drain(&q, stream.data(), 3 * FRAME, 100, mix);
    ASSERT_EQ(mixes.size(), 2u);
    EXPECT_EQ(mixes[0].first, 1);
    EXPECT_EQ(mixes[1].first, 2);
    EXPECT_EQ(mixes[0].volume, 128);    // whole buffers at full gain
    EXPECT_EQ(stream[FRAME - 1], 1);
    EXPECT_EQ(stream[2 * FRAME - 1], 2);
    EXPECT_EQ(stream[2 * FRAME], 0xee);     // the rest gets nothing
    EXPECT_EQ(freecount(), 4u);
    EXPECT_EQ(q.first, nullptr);
}

TEST_F(SoundBuffers, ExactAndPartialRequests)
{
    handover(1);
    handover(2);
    std::vector<UINT8> stream(FRAME);
    // fewer bytes than the first buffer holds: it stays first, read on
    sndbufq_drain(&q, stream.data(), FRAME / 4, 100, mix);
    EXPECT_EQ(q.first->remain, FRAME - FRAME / 4);
    EXPECT_EQ(freecount(), 2u);
    EXPECT_EQ(mixes.back().volume, 100);
    // exactly what is left: the buffer goes back to the free list
    sndbufq_drain(&q, stream.data(), FRAME - FRAME / 4, 90, mix);
    EXPECT_EQ(mixes.back().len, FRAME - FRAME / 4);
    EXPECT_EQ(freecount(), 3u);
    EXPECT_EQ(q.first->buf[0], 2);
    // and the queue stays usable
    EXPECT_TRUE(handover(3));
    EXPECT_TRUE(handover(4));
    EXPECT_TRUE(handover(5));
    EXPECT_FALSE(handover(6));
}

TEST_F(SoundBuffers, ClearingEmptiesTheQueue)
{
    handover(7);
    handover(8);
    q.lock();
    sndbufq_clear(&q);
    q.unlock();
    EXPECT_EQ(q.first, nullptr);
    EXPECT_EQ(freecount(), 4u);
    EXPECT_EQ(q.freelist, &q.buffer[0]);
    EXPECT_EQ(q.buffer[0].buf[0], 0);
    std::vector<UINT8> stream(FRAME, 0xee);
    sndbufq_drain(&q, stream.data(), FRAME, 100, mix);
    EXPECT_TRUE(mixes.empty());
}

TEST(SoundOutput, SamplesPerBuffer)
{
    struct Case {
        UINT rate;
        UINT ms;
        UINT samples;
    };
    const Case cases[] = {
        {44100, 150, 4096}, {11025, 5, 128}, {48000, 5000, 32768}, {32000, 150, 0},
        {22050, 100, 2048}, {192000, 20, 2048}, {0, 100, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(soundmng_samples(c.rate, c.ms), c.samples) << c.rate << " Hz, " << c.ms << " ms";
    }
}

TEST(SoundOutput, DriverNames)
{
    EXPECT_EQ(snddrv_drv2num("SDL"), 1);
    EXPECT_EQ(snddrv_drv2num("sdl"), 1);
    EXPECT_EQ(snddrv_drv2num("alsa"), 0);
    EXPECT_STREQ(snddrv_num2drv(1), "SDL");
    EXPECT_STREQ(snddrv_num2drv(0), "nosound");
    EXPECT_STREQ(snddrv_num2drv(2), "nosound");
}

}  // namespace
