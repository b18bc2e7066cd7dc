// Instruments from Gravis Ultrasound patch files, and the per-set loaders.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/qolstr.h"
#include "sound/morvelle/midimod.h"
#include "x/fileaccess.h"

namespace {

constexpr UINT GUSHEAD_SIZE = 239;
constexpr UINT GUSWAVE_SIZE = 96;
// positions are kept in 1/4096 sample in an int
constexpr int MAX_SAMPLES = 0x7fffffff / 4096 - 1;

// The cast before the shift keeps a top byte of 0x80 or more from being shifted into the sign of
// an int.
UINT32 le32(const UINT8* p) {
    return (UINT32)p[0] | (UINT32)p[1] << 8 | (UINT32)p[2] << 16 | (UINT32)p[3] << 24;
}

UINT le16(const UINT8* p) {
    return (UINT)p[0] | (UINT)p[1] << 8;
}

// built must include a layer whose reading failed, since it may already own its data. Layers that
// never got any hold null from calloc, which free accepts.
void freelayers(INSTRUMENT inst, int built) {
    INSTLAYER layer = inst_layer(inst);
    for (int i = 0; i < built; i++) {
        std::free(layer[i].data);
    }
    std::free(inst);
}

// Converts a non-looping wave once for a fixed note at the output rate.
void resample_fixed(INSTLAYER layer, int v) {
    // v is the output length per source length in 1/512, and the length is rounded up: 1001
    // samples at v = 256 give 501. When the early exits are taken the layer stays as it was, with
    // its own rate.
    const int src = layer->datasize >> 12;
    const int64_t dst64 = ((int64_t)v * src + 511) / 512;
    if (dst64 <= 0 || dst64 > MAX_SAMPLES) {
        return;
    }
    const int dst = (int)dst64;
    SAMPLE out = static_cast<SAMPLE>(std::malloc((size_t)(dst + 1) * sizeof(_SAMPLE)));
    if (!out) {
        return;
    }
    const SAMPLE in = layer->data;
    if (v < 512) {
        // each output sample averages the source samples it covers
        for (int i = 0; i < dst; i++) {
            int a = (int)((int64_t)i * 512 / v);
            int b = (int)((int64_t)(i + 1) * 512 / v);
            a = std::min(a, src - 1);
            // Forces at least one sample into the range, so the division below never meets a zero.
            // At v = 256, output i averages samples 2i and 2i + 1.
            b = std::clamp(b, a + 1, src);
            int64_t sum = 0;
            for (int k = a; k < b; k++) {
                sum += in[k];
            }
            out[i] = (_SAMPLE)(sum / (b - a));
        }
    } else {
        for (int i = 0; i < dst; i++) {
            // The source position in 1/4096 sample, in 64 bits because the product outgrows an
            // int. At v = 1024, output 3 is at 6144: sample 1 and a fraction of 2048, halfway to
            // sample 2.
            const int64_t pos = (int64_t)i * 512 * 4096 / v;
            const int k = (int)(pos >> 12);
            const int f = (int)(pos & 4095);
            const int s0 = in[std::min(k, src - 1)];
            // Index src is valid, because readwave stores one zero sample behind the data.
            const int s1 = in[std::min(k + 1, src)];
            out[i] = (_SAMPLE)(s0 + ((f * (s1 - s0)) >> 12));
        }
    }
    out[dst] = 0;
    std::free(layer->data);
    layer->data = out;
    layer->datasize = dst << 12;
    layer->loopend = dst << 12;
    layer->loopstart = 0;
    // readwave refuses a file rate of 0, so 0 can serve as the mark of a wave already converted to
    // its fixed note.
    layer->samprate = 0;
}

// Header and samples are read in sequence, so on success the file stands at the next layer. On
// failure layer->data may be set already and is left to the caller to free.
bool readwave(FILEH fh, MIDIMOD mod, const _tonecfg* cfg, int freq, INSTLAYER layer) {
    UINT8 w[GUSWAVE_SIZE];
    if (file_read(fh, w, sizeof(w)) != sizeof(w)) {
        return false;
    }
    const UINT rate = mod->samprate;
    const UINT32 bytes = le32(w + 8);
    const UINT32 freqroot = le32(w + 30);
    layer->samprate = (int)le16(w + 20);
    layer->freqlow = (int)le32(w + 22);
    layer->freqhigh = (int)le32(w + 26);
    // a root or a rate of 0 would divide by zero when the note is pitched
    if (layer->samprate == 0 || freqroot == 0 || freqroot > 0x7fffffff || rate == 0) {
        return false;
    }
    layer->freqroot = (int)freqroot;
    // The file's 0 to 15 is spread over the MIDI range, so 7 becomes 60.
    layer->panpot = (UINT8)((cfg->pan == TONECFG_VARIABLE ? w[36] * 8 + 4 : cfg->pan) & 0x7f);

    UINT8 mode = w[55];
    if (mode & MODE_LOOPING) {
        mode |= MODE_SUSTAIN;
    }
    if (cfg->flag & TONECFG_NOLOOP) {
        mode &= (UINT8)~(MODE_LOOPING | MODE_PINGPONG | MODE_REVERSE | MODE_SUSTAIN);
    }
    // NOENV drops the envelope and KEEPENV leaves it as the file has it. Otherwise it survives
    // only in a looping, sustained wave, and not if all six rates are 0x3f or the last position is
    // 100 or more, in which case it is dropped.
    if (cfg->flag & TONECFG_NOENV) {
        mode &= (UINT8)~MODE_ENVELOPE;
    } else if (!(cfg->flag & TONECFG_KEEPENV)) {
        if (!(mode & (MODE_LOOPING | MODE_PINGPONG | MODE_REVERSE))) {
            mode &= (UINT8)~(MODE_SUSTAIN | MODE_ENVELOPE);
        } else if (mode & MODE_SUSTAIN) {
            bool allfast = true;
            for (int i = 0; i < 6; i++) {
                allfast = allfast && w[37 + i] == 0x3f;
            }
            if (allfast || w[43 + 5] >= 100) {
                mode &= (UINT8)~MODE_ENVELOPE;
            }
        } else {
            mode &= (UINT8)~MODE_ENVELOPE;
        }
    }
    for (int i = 0; i < 6; i++) {
        const UINT r = w[37 + i];
        // The top two bits of a rate byte choose a shift of 9, 6, 3 or 0 for the low six. At 44100
        // Hz, 0x3f gives 63 << 9 = 32256, times 352 = 11354112. Low output rates make this larger,
        // hence the 64 bits and the cap.
        const int64_t v = ((int64_t)((r & 0x3f) << (3 * (3 - (r >> 6)))) * 44100 / rate) * 352;
        layer->envratetbl[i] = (int)std::min<int64_t>(v, 0x7fffffff);
        layer->envpostbl[i] = w[43 + i] << 16;
    }
    const UINT tre_sweep = w[49], tre_rate = w[50], tre_depth = w[51];
    const UINT vib_sweep = w[52], vib_rate = w[53], vib_depth = w[54];
    // If either value is 0 the fields keep the zeros from calloc. Testing the rate also guards the
    // divisions for vibrato below, and a sweep of 0 is caught separately.
    if (tre_rate && tre_depth) {
        layer->tremolo_step = (int)((int64_t)tre_rate * 360448 / ((int64_t)rate * 38));
        layer->tremolo_sweep = tre_sweep ? (int)(54788096 / ((int64_t)rate * tre_sweep)) : 0;
        layer->tremolo_depth = (UINT8)tre_depth;
    }
    if (vib_rate && vib_depth) {
        // Here a faster vibrato gives a smaller number: at 44100 Hz a rate of 10 gives 1675800 /
        // 640 = 2618.
        layer->vibrate_rate = (int)((int64_t)rate * 38 / (vib_rate * 64));
        layer->vibrate_sweep = vib_sweep ? (int)(94633984 / (vib_rate * vib_sweep * 64)) : 0;
        layer->vibrate_depth = (UINT8)vib_depth;
    }

    const bool wide = (mode & MODE_16BIT) != 0;
    const UINT32 samples32 = wide ? bytes / 2 : bytes;
    if (bytes == 0 || samples32 == 0 || samples32 > (UINT32)MAX_SAMPLES) {
        return false;
    }
    const int samples = (int)samples32;
    // The extra sample ends the data with a zero for interpolation, and also takes the odd last
    // byte of a 16-bit wave: 5 bytes are 2 samples in a 6-byte buffer.
    SAMPLE data = static_cast<SAMPLE>(std::malloc(((size_t)samples + 1) * sizeof(_SAMPLE)));
    if (!data) {
        return false;
    }
    // Stored before the read, so that inst_create frees the buffer if the read fails.
    layer->data = data;
    UINT8* raw = reinterpret_cast<UINT8*>(data);
    if (file_read(fh, raw, bytes) != bytes) {
        return false;
    }
    if (wide) {
        for (int i = 0; i < samples; i++) {
            data[i] = (_SAMPLE)le16(raw + i * 2);
        }
    } else {
        // The bytes are widened in the same buffer, so this runs from the end: sample i covers
        // bytes 2i and 2i + 1, and going upwards would overwrite bytes not yet read. Times 257
        // repeats the byte, so 0xab becomes 0xabab.
        for (int i = samples - 1; i >= 0; i--) {
            data[i] = (_SAMPLE)(raw[i] * 257);
        }
    }
    data[samples] = 0;
    // Comes after the widening, so one subtraction serves both widths: 0 becomes -32768 and 65535
    // becomes 32767.
    if (mode & MODE_UNSIGNED) {
        for (int i = 0; i < samples; i++) {
            data[i] = (_SAMPLE)(data[i] - 32768);
        }
    }
    if (mode & MODE_REVERSE) {
        std::reverse(data, data + samples);
    }
    // The peak is only meaningful on the final signed samples. A peak of 32767 gives 128, the same
    // as amp 100, and the floor of 8192 limits the gain of quiet waves to 512.
    if (cfg->amp == TONECFG_AUTOAMP) {
        int top = 8192;
        for (int i = 0; i < samples; i++) {
            top = std::max(top, std::abs((int)data[i]));
        }
        layer->volume = 4194304 / top;
    } else {
        layer->volume = cfg->amp * 128 / 100;
    }

    UINT32 loopstart = le32(w + 12);
    UINT32 loopend = le32(w + 16);
    // Loop points are byte offsets in the file, so 16-bit waves need them halved.
    if (wide) {
        loopstart >>= 1;
        loopend >>= 1;
    }
    const int64_t size = (int64_t)samples << 12;
    layer->datasize = (int)size;
    // The low nibble of w[7] adds sixteenths of a sample to the start, the high one to the end.
    // Sample 100 with nibble 8 is 409600 + 2048. Both are held to the end of the data.
    layer->loopstart = (int)std::min<int64_t>(size, ((int64_t)loopstart << 12) + (w[7] & 15) * 256);
    layer->loopend = (int)std::min<int64_t>(size, ((int64_t)loopend << 12) + (w[7] >> 4) * 256);
    // The samples were reversed above, so the loop is mirrored: 200..300 of 1000 becomes 700..800.
    // The old start is saved because it is overwritten before the end is computed.
    if (mode & MODE_REVERSE) {
        const int ls = layer->loopstart;
        layer->loopstart = layer->datasize - layer->loopend;
        layer->loopend = layer->datasize - ls;
        mode = (UINT8)((mode & ~MODE_REVERSE) | MODE_LOOPING);
    } else if (freq && !(mode & MODE_LOOPING)) {
        // The length factor for resample_fixed: a 22050 Hz wave played at its root on a 44100 Hz
        // output gives 1024, twice the samples. At 512 the data already fits and only the mark is
        // set.
        const int v = (int)((float)(rate * 512) / layer->samprate * layer->freqroot / freq);
        if (v == 512) {
            layer->samprate = 0;
        } else if (v > 0) {
            resample_fixed(layer, v);
        }
    }
    // a loop without length would never move the position back
    if (layer->loopend <= layer->loopstart) {
        mode &= (UINT8)~(MODE_LOOPING | MODE_PINGPONG);
    }
    layer->mode = mode;
    if (cfg->flag & TONECFG_NOTAIL) {
        layer->datasize = layer->loopend;
    }
    return true;
}

} // namespace

INSTRUMENT inst_create(MIDIMOD mod, const _tonecfg* cfg) {
    if (!cfg || !cfg->name) {
        return nullptr;
    }
    char name[MAX_PATH];
    qolutf8_ncpy(name, cfg->name, sizeof(name));
    file_cutext(name);
    qolutf8_ncat(name, ".pat", sizeof(name));
    char path[MAX_PATH];
    if (midimod_getfile(mod, name, path, sizeof(path)) != SUCCESS) {
        return nullptr;
    }
    FILEH fh = file_open_rb(path);
    if (!fh) {
        return nullptr;
    }
    INSTRUMENT inst = nullptr;
    UINT8 h[GUSHEAD_SIZE];
    int built = 0;
    // Each check runs only if the earlier ones passed, so a short read never leads to a look at
    // unread bytes of h.
    bool ok = file_read(fh, h, sizeof(h)) == sizeof(h);
    // The lengths include the terminating zero of the strings, which must be present in the file
    // as well.
    ok = ok && (std::memcmp(h, "GF1PATCH100", 12) == 0 || std::memcmp(h, "GF1PATCH110", 12) == 0);
    ok = ok && std::memcmp(h + 12, "ID#000002", 10) == 0;
    ok = ok && h[82] <= 1 && h[151] <= 1 && h[198] != 0;
    if (ok) {
        const int layers = h[198];
        inst = static_cast<INSTRUMENT>(std::calloc(1, INST_HEADSIZE + layers * sizeof(INSTLAYER_REC)));
        ok = inst != nullptr;
        if (ok) {
            inst->layers = layers;
            // A fixed note gives its table frequency and allows the one-time conversion in
            // readwave. Without one freq is 0 and the wave keeps its rate.
            inst->freq = cfg->note < 128 ? ver_freq_table[cfg->note] : 0;
            INSTLAYER layer = inst_layer(inst);
            // The count also rises after a failed readwave, so freelayers reaches the data of that
            // layer.
            for (; ok && built < layers; built++) {
                ok = readwave(fh, mod, cfg, inst->freq, layer + built);
            }
        }
    }
    file_close(fh);
    if (!ok) {
        if (inst) {
            freelayers(inst, built);
        }
        return nullptr;
    }
    return inst;
}

void inst_destroy(INSTRUMENT inst) {
    if (inst) {
        freelayers(inst, inst->layers);
    }
}

namespace {
INSTRUMENT* bankarray(MIDIMOD mod, UINT set) {
    if (!mod->tone[set]) {
        mod->tone[set] = static_cast<INSTRUMENT*>(std::calloc(128, sizeof(INSTRUMENT)));
    }
    return mod->tone[set];
}
} // namespace

int inst_singleload(MIDIMOD mod, UINT set, UINT num) {
    set &= 0xff;
    num &= 0x7f;
    TONECFG cfg = mod->tonecfg[set];
    if (!cfg) {
        return MIDIOUT_FAILURE;
    }
    INSTRUMENT* bank = bankarray(mod, set);
    if (!bank) {
        return MIDIOUT_FAILURE;
    }
    // A loaded tone is kept and counts as success, so repeated calls cost nothing and existing
    // pointers stay valid.
    if (bank[num]) {
        return MIDIOUT_SUCCESS;
    }
    if (!cfg[num].name) {
        return MIDIOUT_FAILURE;
    }
    bank[num] = inst_create(mod, &cfg[num]);
    return bank[num] ? MIDIOUT_SUCCESS : MIDIOUT_FAILURE;
}

int inst_bankloadex(MIDIMOD mod, UINT set, FNMIDIOUTLAEXCB cb, MIDIMODLOADPARAM* param) {
    set &= 0xff;
    TONECFG cfg = mod->tonecfg[set];
    if (!cfg) {
        return MIDIOUT_FAILURE;
    }
    INSTRUMENT* bank = bankarray(mod, set);
    if (!bank) {
        return MIDIOUT_FAILURE;
    }
    for (UINT num = 0; num < 128; num++) {
        if (!cfg[num].name || bank[num]) {
            continue;
        }
        if (cb && param) {
            param->num = num;
            // A nonzero result aborts, but tones loaded so far stay. A later call skips them and
            // goes on with the rest.
            if (cb(param)) {
                return MIDIOUT_ABORT;
            }
            param->progress++;
        }
        // A patch that fails to load leaves its slot null and does not change the result; the next
        // call tries it again.
        bank[num] = inst_create(mod, &cfg[num]);
    }
    return MIDIOUT_SUCCESS;
}

int inst_bankload(MIDIMOD mod, UINT set) {
    return inst_bankloadex(mod, set, nullptr, nullptr);
}

void inst_bankfree(MIDIMOD mod, UINT set) {
    set &= 0xff;
    INSTRUMENT* bank = mod->tone[set];
    if (!bank) {
        return;
    }
    for (UINT num = 0; num < 128; num++) {
        inst_destroy(bank[num]);
        bank[num] = nullptr;
    }
    // Sets 0 and 1 keep their emptied array, so pointers to it stay valid; the arrays of the other
    // sets go and are made anew by bankarray.
    if (set >= 2) {
        std::free(bank);
        mod->tone[set] = nullptr;
    }
}

UINT inst_gettones(MIDIMOD mod, UINT set) {
    set &= 0xff;
    TONECFG cfg = mod->tonecfg[set];
    if (!cfg) {
        return 0;
    }
    INSTRUMENT* bank = mod->tone[set];
    UINT n = 0;
    for (UINT num = 0; num < 128; num++) {
        // The same test as in inst_bankloadex, so this is the number of tones it would try. Tones
        // that failed before are counted again.
        if (cfg[num].name && !(bank && bank[num])) {
            n++;
        }
    }
    return n;
}
