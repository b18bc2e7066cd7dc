// Host sound buffer lists and the driver setting's text form.
#include "x/sndbuf.h"

#include <cstdlib>
#include <cstring>

#include "common/qolstr.h"

// last points into q itself, so the structure must not be copied or moved afterwards. No buffer
// exists until sndbufq_alloc succeeds.
void sndbufq_init(SNDBUFQ *q, void (*lock)(void), void (*unlock)(void))
{
    std::memset(q, 0, sizeof(*q));
    q->last = &q->first;
    q->lock = lock;
    q->unlock = unlock;
}

// Takes no lock itself; sndbufq_alloc calls it with the lock held. Queued sound is dropped.
// Counting down puts buffer[0] at the head of the free list.
void sndbufq_clear(SNDBUFQ *q)
{
    q->first = nullptr;
    q->last = &q->first;
    q->freelist = nullptr;
    for (UINT i = SNDBUF_COUNT; i-- > 0;) {
        sndbuf_t *sb = &q->buffer[i];
        if (sb->buf != nullptr) {
            std::memset(sb->buf, 0, q->frame);
        }
        sb->size = q->frame;
        sb->remain = q->frame;
        sb->next = q->freelist;
        q->freelist = sb;
    }
}

void sndbufq_free(SNDBUFQ *q)
{
    q->lock();
    for (sndbuf_t &sb : q->buffer) {
        std::free(sb.buf);
        sb.buf = nullptr;
        sb.next = nullptr;
    }
    q->first = nullptr;
    q->last = &q->first;
    q->freelist = nullptr;
    q->unlock();
}

// Either every buffer gets the new size or none is kept: a failed malloc frees those already made
// and leaves both lists empty, so sndbufq_takefree then returns null.
int sndbufq_alloc(SNDBUFQ *q, UINT frame)
{
    q->lock();
    bool ok = true;
    for (sndbuf_t &sb : q->buffer) {
        std::free(sb.buf);
        sb.buf = nullptr;
    }
    for (sndbuf_t &sb : q->buffer) {
        sb.buf = static_cast<UINT8 *>(std::malloc(frame));
        if (sb.buf == nullptr) {
            ok = false;
            break;
        }
    }
    if (ok) {
        q->frame = frame;
        sndbufq_clear(q);
    } else {
        for (sndbuf_t &sb : q->buffer) {
            std::free(sb.buf);
            sb.buf = nullptr;
        }
        q->first = nullptr;
        q->last = &q->first;
        q->freelist = nullptr;
    }
    q->unlock();
    return ok ? SUCCESS : FAILURE;
}

sndbuf_t *sndbufq_takefree(SNDBUFQ *q)
{
    q->lock();
    sndbuf_t *sb = q->freelist;
    if (sb != nullptr) {
        q->freelist = sb->next;
        sb->next = nullptr;
    }
    q->unlock();
    return sb;
}

void sndbufq_queue(SNDBUFQ *q, sndbuf_t *sb)
{
    sb->remain = sb->size;
    sb->next = nullptr;
    q->lock();
    *q->last = sb;
    // last holds the address of the final next field, or of first when the queue is empty, so
    // appending needs no special case.
    q->last = &sb->next;
    q->unlock();
}

namespace {

// Caller holds the lock.
sndbuf_t *unlinkfirst(SNDBUFQ *q)
{
    sndbuf_t *sb = q->first;
    q->first = sb->next;
    if (q->first == nullptr) {
        q->last = &q->first;
    }
    sb->next = nullptr;
    return sb;
}

void pushfree(SNDBUFQ *q, sndbuf_t *sb)
{
    sb->next = q->freelist;
    q->freelist = sb;
}

}  // namespace

// With len 1000 and 600 then 800 bytes queued, the first buffer is mixed whole at 128, then 400
// bytes of the second at lastvolume, leaving 400 for the next call. If the queue runs out, the
// rest of stream is left untouched.
void sndbufq_drain(SNDBUFQ *q, UINT8 *stream, UINT len, int lastvolume, SNDMIXFN mix)
{
    q->lock();
    while (q->first != nullptr && q->first->remain < len) {
        sndbuf_t *sb = unlinkfirst(q);
        // The buffer is on neither list now, so it can be mixed without the lock.
        q->unlock();
        mix(stream, sb->buf + (sb->size - sb->remain), sb->remain, 128);
        stream += sb->remain;
        len -= sb->remain;
        sb->remain = 0;
        q->lock();
        pushfree(q, sb);
    }
    if (q->first == nullptr || len == 0) {
        q->unlock();
        return;
    }
    sndbuf_t *sb = q->first;
    const bool exact = (sb->remain == len);
    if (exact) {
        unlinkfirst(q);
        q->unlock();
    }
    // A partly used buffer stays first in the queue and is mixed with the lock held; an exactly
    // used one was unlinked and is mixed without it.
    mix(stream, sb->buf + (sb->size - sb->remain), len, lastvolume);
    sb->remain -= len;
    if (exact) {
        q->lock();
        pushfree(q, sb);
    }
    q->unlock();
}

UINT soundmng_samples(UINT rate, UINT bufmsec)
{
    switch (rate) {
        case 11025:
        case 22050:
        case 44100:
        case 48000:
        case 88200:
        case 96000:
        case 176400:
        case 192000:
            break;
        default:
            return 0;
    }
    if (bufmsec < 20) {
        bufmsec = 20;
    } else if (bufmsec > 1000) {
        bufmsec = 1000;
    }
    // Half of bufmsec, rounded up to a power of two: 44100 at 100 ms gives 2205, then 4096.
    const UINT samples = rate * bufmsec / 2000;
    UINT pow2 = 32;
    while (pow2 < samples) {
        pow2 <<= 1;
    }
    return pow2;
}

UINT8 snddrv_drv2num(const char *cfgstring)
{
    // Any other text becomes 0, which snddrv_num2drv turns into "nosound".
    return (qolutf8_cmp(cfgstring, "SDL") == 0) ? 1 : 0;
}

const char *snddrv_num2drv(UINT8 num)
{
    return (num == 1) ? "SDL" : "nosound";
}
