// OPL3 model, control: creation, chip reset, register writes, status and
// timers, and the save image.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "sound/ymf/ymf262_local.h"

using namespace ymf;

namespace {

// Turns port writes into the operator, routing, panning and timer state of an OPL3 chip record.
// YMF262Write latches a register number and then passes data to writereg, which hands it to the
// operator, frequency, rhythm or timer code; panning and routing are rebuilt whenever the mode or
// the four-operator flags are written. Data writes, resets and loads set vib_pm to -1 so that
// cached phase steps are not reused. Saving copies the record without its routing, and loading
// limits the copied values before the routing is rebuilt. num_lock counts live instances, which
// share one set of tables.
int num_lock;

inline bool isfourop(const OPL3* c, UINT ch) {
    return (c->OPL3_mode & 1) && c->P_CH[ch].extended;
}

// The channel whose frequency and key scaling an operator of channel ch
// follows: the first channel of its pair in four-operator mode.
inline UINT owner(const OPL3* c, UINT ch) {
    // Channel 13 gives 4, so it follows channel 10 when that one is extended; the range test comes
    // first so that ch - 3 stays valid.
    const UINT k = ch % 9;
    if (k >= 3 && k <= 5 && isfourop(c, ch - 3)) {
        return ch - 3;
    }
    return ch;
}

void status_set(Instance* inst, UINT8 flag) { ymf::status_set(&inst->chip, inst, flag); }
void status_reset(Instance* inst, UINT8 flag) { ymf::status_reset(&inst->chip, inst, flag); }
void statusmask_set(Instance* inst, UINT8 flag) { ymf::statusmask_set(&inst->chip, inst, flag); }

// Countdown of a timer in status reads.
inline UINT32 timer_reload(const OPL3* c, int n) {
    // T of 4 gives 80 reads, while the largest, 4096, gives 81920 and needs the 32-bit tcount.
    return (UINT32)c->T[n] * 20;
}

void calc_channel(OPL3* c, UINT ch) {
    OPL3_CH* own = &c->P_CH[owner(c, ch)];
    calc_slot(own, &c->P_CH[ch].SLOT[0]);
    calc_slot(own, &c->P_CH[ch].SLOT[1]);
}

void setpan(OPL3* c, UINT ch) {
    const UINT32 v = c->pan_ctrl_value[ch];
    for (int i = 0; i < 4; i++) {
        // Outside OPL3 mode all four outputs are open; in it bits 4-7 pick them, so 0x30 opens
        // only the first two.
        c->pan[ch * 4 + i] = (!(c->OPL3_mode & 1) || (v & (0x10u << i))) ? ~0u : 0u;
    }
}

// Operator routing from CON, the four-operator flags and the mode.
void route(OPL3* c, UINT ch) {
    OPL3_CH* p = &c->P_CH[ch];
    const UINT k = ch % 9;
    if (k < 3 && isfourop(c, ch)) {
        OPL3_CH* q = &c->P_CH[ch + 3];
        // The first channel's CON is the high bit. For channel 0 with CON bits 0 and 1, row 1
        // gives targets 1, 3, 1 and 6: the first and third operators modulate, the second and
        // fourth reach outputs 0 and 3.
        const UINT conn = (p->SLOT[0].CON << 1) | q->SLOT[0].CON;
        static constexpr UINT8 map[4][4] = {
            {TARGET_PM, TARGET_PM2, TARGET_PM, 3},
            {TARGET_PM, 0, TARGET_PM, 3},
            {0, TARGET_PM2, TARGET_PM, 3},
            {0, TARGET_PM2, 3, 3},
        };
        // 0 stands for the first channel's output, 3 for the partner's
        const UINT own = TARGET_CHANOUT + ch;
        const UINT partner = TARGET_CHANOUT + ch + 3;
        auto pick = [&](UINT8 m) -> UINT32 {
            return (m == 0) ? own : (m == 3) ? partner : m;
        };
        p->SLOT[0].connect = pick(map[conn][0]);
        p->SLOT[1].connect = pick(map[conn][1]);
        q->SLOT[0].connect = pick(map[conn][2]);
        q->SLOT[1].connect = pick(map[conn][3]);
        return;
    }
    if (k >= 3 && k <= 5 && isfourop(c, ch - 3)) {
        // A partner's routing depends on both channels, so the first channel sets all four
        // operators; the call cannot recurse again.
        route(c, ch - 3);
        return;
    }
    p->SLOT[0].connect = p->SLOT[0].CON ? (UINT32)(TARGET_CHANOUT + ch) : (UINT32)TARGET_PM;
    p->SLOT[1].connect = TARGET_CHANOUT + ch;
}

void route_all(OPL3* c) {
    for (UINT ch = 0; ch < 18; ch++) {
        setpan(c, ch);
        route(c, ch);
    }
}

void setslot(OPL3* c, UINT r, UINT8 v) {
    const int idx = slot_array[r & 0x1f];
    if (idx < 0) {
        return;
    }
    const UINT ch = ((r & 0x100) ? 9 : 0) + (UINT)idx / 2;
    OPL3_SLOT* s = &c->P_CH[ch].SLOT[idx & 1];
    const OPL3_CH* own = &c->P_CH[owner(c, ch)];
    if ((r & 0xe0) == 0xe0) {
        s->waveform_number = v & 7;
        // All three bits are remembered, but only four waveforms are reachable outside OPL3 mode:
        // 6 selects offset 2048 there and 6144 in it.
        s->wavetable = (UINT32)((c->OPL3_mode & 1) ? (v & 7) : (v & 3)) * 1024;
    } else {
        slot_write(own, s, r, v);
    }
}

void setfreq(OPL3* c, UINT r, UINT8 v) {
    const UINT ch = ((r & 0x100) ? 9 : 0) + (r & 0x0f);
    OPL3_CH* p = &c->P_CH[ch];
    const UINT32 bf = freq_value(p, r, v);
    const UINT k = ch % 9;
    const bool partner = (k >= 3 && k <= 5 && isfourop(c, ch - 3));
    const bool first = (k < 3 && isfourop(c, ch));
    // Keying comes before the unchanged-frequency return, so a key bit still counts when the pitch
    // stays the same. A partner's own key bit is ignored, as the first channel keys both.
    if ((r & 0xf0) == 0xb0 && !partner) {
        chan_key(p, (v & 0x20) != 0);
        if (first) {
            chan_key(&c->P_CH[ch + 3], (v & 0x20) != 0);
        }
    }
    if (p->block_fnum == bf) {
        return;
    }
    freq_set(p, c->fn_tab, bf, c->nts);
    if (partner) {
        return;
    }
    calc_channel(c, ch);
    if (first) {
        calc_channel(c, ch + 3);
    }
}

void timers(Instance* inst, UINT8 v) {
    OPL3* c = &inst->chip;
    // Bit 7 only clears both timer flags; the mask and start bits in the same write are ignored.
    if (v & 0x80) {
        status_reset(inst, 0x60);
        return;
    }
    status_reset(inst, v & 0x60);
    // A set bit takes its flag out of the mask: 0x40 leaves only 0x20.
    statusmask_set(inst, (UINT8)((~v) & 0x60));
    for (int n = 1; n >= 0; n--) {
        const UINT8 start = (v >> n) & 1;
        // An unchanged start bit must not reload a running countdown or rearm the handler's timer.
        if (c->st[n] == start) {
            continue;
        }
        c->st[n] = start;
        c->P_CH[n].tcount = timer_reload(c, n);
        c->TC[n] = (UINT8)c->P_CH[n].tcount;
        if (inst->timer_handler) {
            inst->timer_handler(inst->timer_param, n, start ? c->T[n] * c->TimerBase : 0.0);
        }
    }
}

void writereg(Instance* inst, UINT r, UINT8 v) {
    OPL3* c = &inst->chip;
    r &= 0x1ff;
    const bool bank1 = (r & 0x100) != 0;
    switch (r & 0xe0) {
    case 0x00:
        if (bank1 && (r & 0xff) == 0x04) {
            const UINT8 four[6] = {0, 1, 2, 9, 10, 11};
            for (int i = 0; i < 6; i++) {
                c->P_CH[four[i]].extended = (v >> i) & 1;
            }
            route_all(c);
            return;
        }
        if (bank1 && (r & 0xff) == 0x05) {
            c->OPL3_mode = v & 1;
            route_all(c);
            return;
        }
        switch (r & 0xff) {
        // A value of 0 gives the longest periods, 1024 here and 4096 for the second timer.
        case 0x02: c->T[0] = (256 - v) * 4; break;
        case 0x03: c->T[1] = (256 - v) * 16; break;
        case 0x04:
            if (!bank1) {
                timers(inst, v);
            }
            break;
        case 0x08:
            if (!bank1) {
                c->nts = v;
            }
            break;
        default: break;
        }
        return;
    case 0x20:
    case 0x40:
    case 0x60:
    case 0x80:
    case 0xe0:
        setslot(c, r, v);
        return;
    case 0xa0:
        if (r == 0xbd) {
            rhythm_write(c, v);
            return;
        }
        if ((r & 0x0f) > 8) {
            return;
        }
        setfreq(c, r, v);
        return;
    case 0xc0:
        if ((r & 0xf0) != 0xc0 || (r & 0x0f) > 8) {
            return;
        }
        {
            const UINT ch = (bank1 ? 9 : 0) + (r & 0x0f);
            OPL3_CH* p = &c->P_CH[ch];
            c->pan_ctrl_value[ch] = v;
            const UINT fb = (v >> 1) & 7;
            // Levels 1-7 become shifts 8-14; 0 stays 0 and turns feedback off.
            p->SLOT[0].FB = (UINT8)(fb ? fb + 7 : 0);
            p->SLOT[0].CON = v & 1;
            setpan(c, ch);
            route(c, ch);
        }
        return;
    default:
        return;
    }
}

} // namespace

Instance* YMF262Init(int clock, int rate) {
    if (num_lock++ == 0) {
        tables_build();
    }
    // Zeroed memory leaves every handler null and both timers stopped; a failed allocation gives
    // back the count taken above.
    Instance* inst = static_cast<Instance*>(std::calloc(1, sizeof(Instance)));
    if (!inst) {
        num_lock--;
        return nullptr;
    }
    OPL3* c = &inst->chip;
    c->clock = clock;
    c->rate = rate;
    // At 14318180 Hz, dividing by 288 gives about 49716 samples a second, so that output rate
    // makes freqbase close to 1.
    c->freqbase = rate ? ((double)clock / 288.0) / rate : 0.0;
    c->TimerBase = 288.0 / clock;
    rates_set(c);
    YMF262ResetChip(inst);
    return inst;
}

void YMF262Shutdown(Instance* chip) {
    if (num_lock > 0) {
        num_lock--;
    }
    std::free(chip);
}

void YMF262ResetChip(Instance* inst) {
    OPL3* c = &inst->chip;
    c->eg_timer = 0;
    c->eg_cnt = 0;
    c->noise_rng = 1;
    c->nts = 0;
    status_reset(inst, 0x60);
    writereg(inst, 0x01, 0);
    writereg(inst, 0x02, 0);
    writereg(inst, 0x03, 0);
    writereg(inst, 0x04, 0);
    for (UINT r = 0xff; r >= 0x20; r--) {
        writereg(inst, r, 0);
    }
    for (UINT r = 0x1ff; r >= 0x120; r--) {
        writereg(inst, r, 0);
    }
    // Follows the register writes so that no operator keyed earlier sounds on.
    for (auto& ch : c->P_CH) {
        for (auto& s : ch.SLOT) {
            s.volume = MAX_ATT_INDEX;
            s.state = EG_OFF;
        }
    }
    // writereg was called directly, bypassing the invalidation in YMF262Write.
    inst->vib_pm = -1;
}

int YMF262Write(Instance* inst, int a, int v) {
    OPL3* c = &inst->chip;
    v &= 0xff;
    switch (a & 3) {
    case 0:
        c->address = (UINT32)v;
        break;
    case 2:
        if (c->OPL3_mode & 1) {
            c->address = 0x100u | (UINT32)v;
        } else {
            // Only 0x105 reaches the second bank before the mode is on, so that it can be switched
            // on; other numbers land in the first bank.
            c->address = (v == 5) ? 0x105u : (UINT32)v;
        }
        break;
    default:
        // Called before the register changes, so the receiver can still generate output with the
        // old state.
        if (inst->update_handler) {
            inst->update_handler(inst->update_param, 0);
        }
        writereg(inst, c->address, (UINT8)v);
        inst->vib_pm = -1;
        break;
    }
    return c->status >> 7;
}

UINT8 YMF262Read(Instance* inst, int a) {
    if (a != 0) {
        return 0;
    }
    OPL3* c = &inst->chip;
    for (int n = 0; n < 2; n++) {
        if (!c->st[n]) {
            continue;
        }
        OPL3_CH* holder = &c->P_CH[n];
        // The read that finds 0 raises the flag and reloads, so a reload of 80 takes 81 reads.
        if (holder->tcount) {
            holder->tcount--;
        } else {
            holder->tcount = timer_reload(c, n);
            status_set(inst, n ? 0x20 : 0x40);
        }
        c->TC[n] = (UINT8)holder->tcount;
    }
    return c->status;
}

int YMF262TimerOver(Instance* inst, int c) {
    OPL3* chip = &inst->chip;
    const int n = c & 1;
    status_set(inst, n ? 0x20 : 0x40);
    if (inst->timer_handler) {
        inst->timer_handler(inst->timer_param, n, chip->T[n] * chip->TimerBase);
    }
    return chip->status >> 7;
}

UINT YMF262FlagSave(const Instance* inst, void* buf) {
    if (!inst || !buf) {
        return FLAGSAVE_SIZE;
    }
    OPL3 img;
    std::memcpy(&img, &inst->chip, sizeof(img));
    std::fill(std::begin(img.handlerwords), std::end(img.handlerwords), 0u);
    SINT32 held[18 * 2];
    for (UINT ch = 0; ch < 18; ch++) {
        for (int s = 0; s < 2; s++) {
            // The target must be looked up before connect is cleared; the value it holds now is
            // stored after the record.
            const SINT32* t = target(const_cast<OPL3*>(&inst->chip), img.P_CH[ch].SLOT[s].connect);
            held[ch * 2 + s] = t ? *t : 0;
            img.P_CH[ch].SLOT[s].connect = 0;
        }
    }
    UINT8* out = static_cast<UINT8*>(buf);
    std::memcpy(out, &img, sizeof(img));
    std::memcpy(out + sizeof(img), held, sizeof(held));
    return FLAGSAVE_SIZE;
}

UINT YMF262FlagLoad(Instance* inst, const void* buf, UINT size) {
    // Any other size leaves the chip untouched and returns 0.
    if (!inst || !buf || size != FLAGSAVE_SIZE) {
        return 0;
    }
    OPL3* c = &inst->chip;
    OPL3 img;
    std::memcpy(&img, buf, sizeof(img));
    // The rate-derived values stay the instance's own.
    img.clock = c->clock;
    img.rate = c->rate;
    img.freqbase = c->freqbase;
    img.TimerBase = c->TimerBase;
    std::memcpy(img.fn_tab, c->fn_tab, sizeof(img.fn_tab));
    img.lfo_am_inc = c->lfo_am_inc;
    img.lfo_pm_inc = c->lfo_pm_inc;
    img.noise_f = c->noise_f;
    img.eg_timer_add = c->eg_timer_add;
    img.eg_timer_overflow = c->eg_timer_overflow;
    std::fill(std::begin(img.handlerwords), std::end(img.handlerwords), 0u);

    // Everything that indexes a table or sizes a shift is brought into range;
    // levels and increments may hold any value.
    for (auto& ch : img.P_CH) {
        ch.block_fnum &= 0x1fff;
        ch.kcode &= 15;
        ch.extended &= 1;
        for (auto& s : ch.SLOT) {
            // 76 is 16 + 4 x 15, the highest rate a register can give.
            s.ar = std::min<UINT32>(s.ar, 76);
            s.dr = std::min<UINT32>(s.dr, 76);
            s.rr = std::min<UINT32>(s.rr, 76);
            s.KSR = (s.KSR == 0) ? 0 : 2;
            if (s.ksl > 2) {
                s.ksl = 31;
            }
            s.ksr &= 15;
            // Matches the register path, where shifts run from 8 to 14 and 0 is off: 3 becomes 0
            // and 20 becomes 14.
            s.FB = (s.FB < 8) ? 0 : std::min<UINT8>(s.FB, 14);
            s.CON &= 1;
            if (s.state > EG_ATT) {
                s.state = EG_OFF;
            }
            s.TL &= 0xfc;
            s.volume = std::clamp<SINT32>(s.volume, 0, MAX_ATT_INDEX);
            s.op1_out[0] = std::clamp<SINT32>(s.op1_out[0], -8192, 8192);
            s.op1_out[1] = std::clamp<SINT32>(s.op1_out[1], -8192, 8192);
            s.wavetable &= 7u << 10;
            s.waveform_number &= 7;
            calc_rates(&s);
        }
    }
    img.lfo_am_depth &= 1;
    img.lfo_pm_depth_range &= 8;
    img.lfo_am_cnt %= (210u << 24);
    img.noise_p &= 0xffff;
    img.rhythm &= 0x3f;
    img.OPL3_mode &= 1;
    img.address &= 0x1ff;
    // The limits are the longest periods the registers can set; T must be limited before
    // timer_reload uses it below.
    img.T[0] = std::clamp<SINT32>(img.T[0], 0, 1024);
    img.T[1] = std::clamp<SINT32>(img.T[1], 0, 4096);
    for (int n = 0; n < 2; n++) {
        img.st[n] &= 1;
        img.P_CH[n].tcount = std::min<UINT32>(img.P_CH[n].tcount, timer_reload(&img, n));
        img.TC[n] = (UINT8)img.P_CH[n].tcount;
    }
    *c = img;
    // The image holds no routing targets, so they are rebuilt from CON, the flags and the mode,
    // and the pan masks from pan_ctrl_value.
    route_all(c);
    inst->vib_pm = -1;
    return FLAGSAVE_SIZE;
}

// A null handler turns the timer calls off; param is handed back as the first argument.
void YMF262SetTimerHandler(Instance* chip, TIMERHANDLER handler, void* param) {
    chip->timer_handler = handler;
    chip->timer_param = param;
}

void YMF262SetIRQHandler(Instance* chip, IRQHANDLER handler, void* param) {
    chip->irq_handler = handler;
    chip->irq_param = param;
}

void YMF262SetUpdateHandler(Instance* chip, UPDATEHANDLER handler, void* param) {
    chip->update_handler = handler;
    chip->update_param = param;
}
