// Relay click inside the emulated sound stream: one mixer track with its own
// host-time end, and the built-in click sample.
#include <array>
#include <cstdlib>
#include <cstring>

#include "pccore.h"
#include "sound/pcmmix.h"
#include "sound/sound.h"
#include "wab/wab.h"
#include "x/vq7.h"

namespace {

// 16-bit mono, 22050 Hz: a short decaying burst.
constexpr UINT RELAY1_SIZE = 4954;
// What remains after the 44-byte header: 4910 bytes, or 2455 samples, about 111 ms.
constexpr UINT RELAY1_DATA = RELAY1_SIZE - 44;

// Runs at compile time, so the image is ready before any start-up code. The noise generator has a
// fixed seed, which makes the click the same each time.
constexpr std::array<UINT8, RELAY1_SIZE> make_relay1()
{
    std::array<UINT8, RELAY1_SIZE> w{};
    auto put = [&w](UINT at, UINT32 v, UINT n) {
        for (UINT i = 0; i < n; i++) {
            w[at + i] = (UINT8)(v >> (8 * i));
        }
    };
    const char tags[] = "RIFF....WAVEfmt ";
    for (UINT i = 0; i < 16; i++) {
        w[i] = (UINT8)tags[i];
    }
    // RIFF counts the bytes after this field, 4954 - 8 = 4946; this overwrites the first dots of
    // the tag string.
    put(4, RELAY1_SIZE - 8, 4);
    put(16, 16, 4);
    put(20, 1, 2);           // PCM
    put(22, 1, 2);           // mono
    put(24, 22050, 4);
    put(28, 22050 * 2, 4);
    put(32, 2, 2);
    put(34, 16, 2);
    w[36] = 'd';
    w[37] = 'a';
    w[38] = 't';
    w[39] = 'a';
    put(40, RELAY1_DATA, 4);
    UINT32 seed = 0x1234567;
    SINT32 level = 24000;
    for (UINT i = 0; i < RELAY1_DATA / 2; i++) {
        seed = seed * 1103515245u + 12345u;
        // Takes 15 bits of the generator and centres them: -16384 to 16383.
        const SINT32 noise = (SINT32)((seed >> 16) & 0x7fff) - 0x4000;
        const SINT32 v = (SINT32)((long long)noise * level / 0x4000);
        put(44 + i * 2, (UINT32)(SINT16)v, 2);
        // Loses 1/96 per sample, 24000 to 23750 at first. Below 96 the integer division gives 0,
        // so the level stays at 95 and a faint tail remains.
        level -= level / 96;
    }
    return w;
}

constexpr std::array<UINT8, RELAY1_SIZE> relay1_image = make_relay1();

// wabrlysnd_bind registers only the address of hdr, so keep trk directly behind it.
struct RLYSND {
    UINT enable;
    PMIXHDR hdr;
    PMIXTRK trk;
};

// curevent is 0 when idle and 100 while a click sounds; nextevent is the host tick at which it
// ends.
struct WABRLY {
    UINT8 head[4];
    UINT nextevent;
    UINT8 curevent;
};

RLYSND rlysnd;
WABRLY wabrly;

void click_start(void)
{
    wabrlysnd_play(0, 1);
}

void click_stop(void)
{
    wabrlysnd_play(0, 0);
}

}  // namespace

const UINT8 *const relay1 = relay1_image.data();
const UINT relay1_size = RELAY1_SIZE;

void wabrlysnd_initialize(UINT rate)
{
    // Frees the sample of an earlier call before the memset wipes its pointer. At zero volume
    // enable stays 0, and wabrlysnd_bind and wabrlysnd_play then do nothing.
    std::free(rlysnd.trk.data.sample);
    std::memset(&rlysnd, 0, sizeof(rlysnd));
    if (vq7cfg.MOTORVOL == 0) {
        return;
    }
    rlysnd.enable = 1;
    rlysnd.hdr.enable = 3;
    // On failure the track stays enabled without a sample, which wabrlysnd_play checks for.
    if (pcmmix_regist(&rlysnd.trk.data, relay1, relay1_size, rate) != 0) {
        rlysnd.trk.data.sample = nullptr;
        rlysnd.trk.data.samples = 0;
    }
    rlysnd.trk.flag = PMIXFLAG_L | PMIXFLAG_R | PMIXFLAG_LOOP;
    // Percent to a scale where 4096 is full volume: 50 gives 2048.
    rlysnd.trk.volume = (SINT32)(vq7cfg.MOTORVOL * 4096 / 100);
}

void wabrlysnd_bind(void)
{
    if (rlysnd.enable) {
        sound_streamregist(&rlysnd.hdr, pcmmix_getpcm);
    }
}

void wabrlysnd_deinitialize(void)
{
    std::free(rlysnd.trk.data.sample);
    // The null pointer keeps a later wabrlysnd_initialize from freeing the sample twice and makes
    // wabrlysnd_play skip the start.
    rlysnd.trk.data.sample = nullptr;
    rlysnd.trk.data.samples = 0;
    rlysnd.hdr.playing = 0;
}

void wabrlysnd_play(UINT ch, UINT play)
{
    if (ch != 0 || !rlysnd.enable) {
        return;
    }
    // Brings the sound stream up to the present first, so the change does not apply to time
    // already past.
    sound_sync();
    if (play) {
        if (rlysnd.trk.data.sample != nullptr) {
            rlysnd.trk.pcm = rlysnd.trk.data.sample;
            rlysnd.trk.remain = rlysnd.trk.data.samples;
            rlysnd.hdr.playing |= 1;
        }
    } else {
        rlysnd.hdr.playing &= ~1u;
    }
}

void wabrly_initialize(void)
{
    click_stop();
    wabrly.nextevent = 0;
    wabrly.curevent = 0;
    std::memcpy(wabrly.head, "****", 4);
}

void wabrly_switch(void)
{
    if (vq7cfg.wabasw) {
        return;
    }
    // A click still sounding is stopped and begun again from its first sample, with a new end
    // time.
    if (wabrly.curevent == 100) {
        click_stop();
    }
    click_start();
    wabrly.curevent = 100;
    // At tick 1000 the click is due to end at 1030. The track is set to loop, so it relies on
    // wabrly_callback to stop it.
    wabrly.nextevent = gettick() + 30;
}

void wabrly_callback(UINT32 ms)
{
    // ms has to come from the same clock as gettick, since it is compared with the end time stored
    // by wabrly_switch.
    if (wabrly.curevent != 0 && ms >= wabrly.nextevent) {
        if (wabrly.curevent == 100) {
            click_stop();
        }
        wabrly.curevent = 0;
    }
}
