// YM2608: the OPNA base with its rhythm section played from six WAVE samples.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/qolstr.h"
#include "sound/altfm/fileio.h"
#include "sound/altfm/opna.h"

namespace FM {

// Adds six sampled drums to the FM, PSG and ADPCM parts of the base chip. Init loads the WAVE
// files, allocates the ADPCM memory and sets rates and volumes. Register writes then start or stop
// drums, and Mix runs the four sound sources over one stereo buffer. Drum positions count in
// 1/1024 of a sample, so files of different rates can be played at the output rate. The drum
// samples belong to this object and are freed on reload or destruction.
OPNA::OPNA() : rhythm{}, rhythmtl(0), rhythmtvol(0), rhythmkey(0) {
    for (auto& r : rhythm) {
        r.pos = ~0u;
    }
}

OPNA::~OPNA() {
    FreeRhythm();
}

// The null sample marks a drum as absent for RhythmMix, and a size of 0 leaves nothing to play.
void OPNA::FreeRhythm() {
    for (auto& r : rhythm) {
        std::free(r.sample);
        r.sample = nullptr;
        r.pos = ~0u;
        r.size = 0;
    }
}

bool OPNA::Init(uint c, uint r, bool ipflag, const char* path) {
    // A provisional rate, so that LoadRhythmSample has a divisor for the steps; SetRate below
    // works them out again for r.
    rate = 8000;
    // The result is not used: without drum files the chip still starts, only with no rhythm sound.
    LoadRhythmSample(path);
    // A repeated Init keeps the memory and its contents. It comes from calloc because the base
    // destructor releases it with free.
    if (!adpcmbuf) {
        adpcmbuf = static_cast<uint8*>(std::calloc(1, ADPCM_MEMSIZE));
        if (!adpcmbuf) {
            return false;
        }
    }
    if (!SetRate(c, r, ipflag)) {
        return false;
    }
    if (!OPNABase::Init(c, r, ipflag)) {
        return false;
    }
    Reset();
    SetVolumeADPCM(0);
    SetVolumeRhythmTotal(0);
    for (int i = 0; i < 6; i++) {
        SetVolumeRhythm(i, 0);
    }
    return true;
}

bool OPNA::SetRate(uint c, uint r, bool ipflag) {
    // The base refuses r == 0, so the division below has a nonzero divisor.
    if (!OPNABase::SetRate(c, r, ipflag)) {
        return false;
    }
    for (auto& d : rhythm) {
        // A 44100 Hz drum at 48000 Hz output gives 44100 * 1024 / 48000 = 940, a little under one
        // sample per output frame. The 64-bit product cannot overflow before the limit is applied.
        d.step = (uint)std::min<uint64_t>((uint64_t)d.rate * 1024 / r, 0xffffffffu);
    }
    return true;
}

void OPNA::Reset() {
    // Bit 7 is clear, so FMMix leaves out the upper three FM channels until register 0x29 sets it.
    reg29 = 0x1f;
    rhythmkey = 0;
    limitaddr = 0x3ffff;
    OPNABase::Reset();
}

namespace {

// One drum file: a 16-bit mono PCM WAVE; the samples are allocated here.
bool readdrum(const char* name, int16** sample, uint* samples, uint* rate) {
    FileIO file;
    if (!file.Open(name, FileIO::readonly)) {
        return false;
    }
    // Starts behind the RIFF header and the first chunk's name, at the size field of the format
    // chunk.
    file.Seek(0x10, FileIO::begin);
    uint8 fmt[24];
    if (file.Read(fmt, sizeof(fmt)) != (int32_t)sizeof(fmt)) {
        return false;
    }
    auto le32 = [](const uint8* p) { return (uint32)p[0] | (uint32)p[1] << 8 | (uint32)p[2] << 16 | (uint32)p[3] << 24; };
    const uint32 fmtsize = le32(fmt);
    const uint32 tag = le32(fmt + 4);
    const uint32 wavrate = le32(fmt + 8);
    // The tag joins format 1 (PCM) in the low half with one channel in the high half. The size
    // limits keep the seek below between -4 and 65516; a size of 16 steps back 4 bytes, from 0x28
    // to 0x24, where the next chunk begins.
    if (tag != 0x00010001 || wavrate == 0 || fmtsize < 16 || fmtsize > 0x10000) {
        return false;
    }
    // the 24 bytes hold the size, 16 bytes of format and 4 beyond it
    file.Seek((int32_t)fmtsize - 20, FileIO::current);
    uint8 chunk[8];
    // Skips other chunks until the data chunk; at the end of the file the 8-byte read falls short
    // and the load fails.
    for (;;) {
        if (file.Read(chunk, 8) != 8) {
            return false;
        }
        const uint32 size = le32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            // At most 1048575 samples remain, and times 1024 that still fits the 32-bit size and
            // position.
            if (size > 0x1fffff) {
                return false;
            }
            const uint n = size / 2;
            if (n == 0) {
                return false;
            }
            int16* s = static_cast<int16*>(std::malloc(n * sizeof(int16)));
            if (!s) {
                return false;
            }
            uint8* raw = reinterpret_cast<uint8*>(s);
            if (file.Read(raw, (int32_t)(n * 2)) != (int32_t)(n * 2)) {
                std::free(s);
                return false;
            }
            // Converts little-endian bytes in place. Both bytes of a sample are read before that
            // same slot is written, so no unread byte is lost.
            for (uint i = 0; i < n; i++) {
                s[i] = (int16)(raw[i * 2] | raw[i * 2 + 1] << 8);
            }
            *sample = s;
            *samples = n;
            *rate = wavrate;
            // The outputs are set only on success, and the caller then has to free the samples.
            return true;
        }
        if (size > 0x7fffffff || !file.Seek((int32_t)size, FileIO::current)) {
            return false;
        }
    }
}

} // namespace

bool OPNA::LoadRhythmSample(const char* path) {
    static const char* const names[6] = {"BD", "SD", "TOP", "HH", "TOM", "RIM"};
    // The old set goes first, and any failure below drops the new one too, so either six drums are
    // loaded or none.
    FreeRhythm();
    for (int i = 0; i < 6; i++) {
        char name[MAX_PATH];
        // Joins path, prefix and drum name without adding a separator, so a directory must end
        // with its own.
        auto makename = [&](const char* drum) {
            qolutf8_ncpy(name, path ? path : "", sizeof(name));
            qolutf8_ncat(name, "2608_", sizeof(name));
            qolutf8_ncat(name, drum, sizeof(name));
            qolutf8_ncat(name, ".WAV", sizeof(name));
        };
        makename(names[i]);
        uint samples = 0;
        uint wavrate = 0;
        bool ok = readdrum(name, &rhythm[i].sample, &samples, &wavrate);
        // Only the last drum has a second file name to try.
        if (!ok && i == 5) {
            makename("RYM");
            ok = readdrum(name, &rhythm[i].sample, &samples, &wavrate);
        }
        if (!ok) {
            FreeRhythm();
            return false;
        }
        rhythm[i].rate = wavrate;
        rhythm[i].step = rate ? (uint)std::min<uint64_t>((uint64_t)wavrate * 1024 / rate, 0xffffffffu) : 0;
        rhythm[i].size = samples * 1024;
        // Position at the end means silent; a key-on sets it to 0.
        rhythm[i].pos = rhythm[i].size;
    }
    return true;
}

void OPNA::SetVolumeRhythmTotal(int db) {
    db = std::min(db, 20);
    // Turns decibels into attenuation steps for tltable: 20 becomes -13, a boost, and -192 becomes
    // 128, which RhythmMix treats as silence.
    rhythmtvol = -(db * 2 / 3);
}

void OPNA::SetVolumeRhythm(int index, int db) {
    db = std::min(db, 20);
    rhythm[(uint)index % 6].volume = -(db * 2 / 3);
}

void OPNA::SetReg(uint addr, uint data) {
    addr &= 0x1ff;
    switch (addr) {
    case 0x10:
        // With bit 7 clear, set bits start drums from their first sample, even ones still playing.
        // With it set, they stop: 0x05 starts drums 0 and 2, 0x85 stops them.
        if (!(data & 0x80)) {
            rhythmkey |= data & 0x3f;
            for (int i = 0; i < 6; i++) {
                if (data & (1u << i)) {
                    rhythm[i].pos = 0;
                }
            }
        } else {
            rhythmkey &= ~data;
        }
        break;
    case 0x11:
        // The register holds loudness and the field attenuation, so 63 is stored as 0 and 0 as 63.
        rhythmtl = (int8)(~data & 63);
        break;
    case 0x18: case 0x19: case 0x1a: case 0x1b: case 0x1c: case 0x1d:
        rhythm[addr & 7].pan = (data >> 6) & 3;
        rhythm[addr & 7].level = (int8)(~data & 31);
        break;
    case 0x29:
        reg29 = data;
        break;
    default:
        OPNABase::SetReg(addr, data);
        break;
    }
}

uint OPNA::GetReg(uint addr) {
    if (addr < 0x10) {
        return psg.GetReg(addr);
    }
    // Reads are delayed by two: with 0x2211 buffered and 0x33 coming from memory, this returns
    // 0x11 and leaves 0x3322.
    if (addr == 0x108) {
        const uint data = adpcmreadbuf & 0xff;
        adpcmreadbuf >>= 8;
        if ((control1 & 0x60) == 0x20) {
            adpcmreadbuf |= ReadRAM() << 8;
        }
        return data;
    }
    if (addr == 0xff) {
        return 1;
    }
    return 0;
}

void OPNA::RhythmMix(Sample* buffer, uint count) {
    // Testing the first drum is enough, since loading is all or nothing.
    if (rhythmtvol >= 128 || !rhythm[0].sample || !(rhythmkey & 0x3f)) {
        return;
    }
    for (int i = 0; i < 6; i++) {
        Rhythm& r = rhythm[i];
        if (!(rhythmkey & (1 << i)) || !r.sample) {
            continue;
        }
        // The limits give table indexes 1 to 159. A sum of 0 reads 65535, so vol is 4095 and the
        // shift by 12 below nearly keeps the sample's level; 8 steps more halve it.
        const int db = std::clamp(rhythmtl + rhythmtvol + r.level + r.volume, -31, 127);
        const int vol = tltable[db + 32] >> 4;
        // An all-ones or zero mask switches a side without a branch in the loop. A masked drum
        // still moves on, so it is in time when unmasked.
        const int maskl = (r.pan & 2) && !(rhythmmask_ & (1 << i)) ? -1 : 0;
        const int maskr = (r.pan & 1) && !(rhythmmask_ & (1 << i)) ? -1 : 0;
        Sample* dest = buffer;
        for (uint n = 0; n < count && r.pos < r.size; n++) {
            const int sample = (vol * r.sample[r.pos / 1024]) >> 12;
            r.pos += r.step;
            dest[0] += sample & maskl;
            dest[1] += sample & maskr;
            dest += 2;
        }
    }
}

void OPNA::Mix(Sample* buffer, int nsamples) {
    if (nsamples <= 0) {
        return;
    }
    // The FM and rhythm parts add to what the buffer holds, so the caller must fill it with a
    // start value, two entries per frame.
    FMMix(buffer, nsamples);
    psg.Mix(buffer, nsamples);
    ADPCMBMix(buffer, (uint)nsamples);
    RhythmMix(buffer, (uint)nsamples);
}

void OPNA::DataSave(void* record) const {
    // Field order and padding form the record layout; DataLoad has to read in the same order.
    RecWriter w{static_cast<uint8_t*>(record)};
    OPNABase::DataSave(w);
    for (const auto& r : rhythm) {
        w.u8(r.pan);
        w.u8((uint8)r.level);
        w.pad(2);
        w.i32(r.volume);
        w.u32(0);   // the sample memory is never stored
        w.u32(r.size);
        w.u32(r.pos);
        w.u32(r.step);
        w.u32(r.rate);
    }
    w.u8((uint8)rhythmtl);
    w.pad(3);
    w.i32(rhythmtvol);
    w.u8(rhythmkey);
    w.pad(3);
}

// The drum samples in memory stay, with their size, step and rate; the mixer
// reads only below the size.
void OPNA::DataLoad(const void* record) {
    // Pan, level and volumes are limited here because they take part in the mixer's masks and
    // level sum.
    RecReader r{static_cast<const uint8_t*>(record)};
    OPNABase::DataLoad(r);
    for (auto& d : rhythm) {
        d.pan = r.u8() & 3;
        d.level = (int8)(r.u8() & 31);
        r.skip(2);
        d.volume = std::clamp(r.i32(), -1024, 1024);
        r.skip(4 * 2);
        d.pos = r.u32();
        r.skip(4 * 2);
    }
    rhythmtl = (int8)(r.u8() & 63);
    r.skip(3);
    rhythmtvol = std::clamp(r.i32(), -1024, 1024);
    rhythmkey = r.u8() & 0x3f;
    r.skip(3);
}

} // namespace FM
