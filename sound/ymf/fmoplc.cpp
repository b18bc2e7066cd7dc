// OPL2/Y8950 model, control: creation, chip reset, register writes, status,
// timers and the Y8950's ports.
#include <cstdlib>

#include "sound/ymf/fmopl_local.h"

using namespace fmopl;
using ymf::calc_slot;
using ymf::chan_key;
using ymf::freq_set;
using ymf::freq_value;
using ymf::keyoff;
using ymf::keyon;
using ymf::rhythm_write;
using ymf::slot_write;

namespace {

// Creates and resets the chip record, decodes register writes and reports status and timer events.
// The YM3812 and Y8950 entry points share the same internal functions, which branch on the type
// flags. A register write takes two calls, address then data, and writereg passes the data on to
// the operator, channel, timer or delta-T code. Status flags go through a mask, and the first one
// raised or last one cleared drives the interrupt handler. num_lock counts live chips, so the
// tables are built when the count leaves zero.
int num_lock;

// The chip is passed twice because the shared helper takes the record and the holder of the
// interrupt handler separately; here they are the same object.
void status_set(FM_OPL* c, UINT8 flag) { ymf::status_set(c, c, flag); }
void status_reset(FM_OPL* c, UINT8 flag) { ymf::status_reset(c, c, flag); }
void statusmask_set(FM_OPL* c, UINT8 flag) { ymf::statusmask_set(c, c, flag); }

// Installed in the delta-T unit by reset, so its flags pass through the same mask and interrupt
// logic as the timer flags.
void deltat_status_set(void* chip, UINT8 bits) { status_set(static_cast<FM_OPL*>(chip), bits); }
void deltat_status_reset(void* chip, UINT8 bits) { status_reset(static_cast<FM_OPL*>(chip), bits); }

void setslot(FM_OPL* c, UINT r, UINT8 v) {
    const int idx = ymf::slot_array[r & 0x1f];
    if (idx < 0 || idx >= 18) {
        return;
    }
    // Operators are numbered in pairs: idx 7 is the second operator of channel 3.
    OPL_CH* ch = &c->P_CH[idx / 2];
    OPL_SLOT* s = &ch->SLOT[idx & 1];
    if ((r & 0xe0) != 0xe0) {
        slot_write(ch, s, r, v);
    } else if (c->wavesel) {
        // Each waveform takes 1024 table entries, so value 2 selects offset 2048. While wave
        // select is off the write is dropped.
        s->wavetable = (UINT32)(v & 3) * 1024;
    }
}

void setfreq(FM_OPL* c, UINT r, UINT8 v) {
    OPL_CH* p = &c->P_CH[r & 0x0f];
    const UINT32 bf = freq_value(p, r, v);
    // The key bit is not part of the value freq_value returns, so it must be handled before the
    // early return below; otherwise a key-on at an unchanged pitch would be lost.
    if ((r & 0xf0) == 0xb0) {
        chan_key(p, (v & 0x20) != 0);
    }
    if (p->block_fnum == bf) {
        return;
    }
    freq_set(p, c->fn_tab, bf, c->mode);
    // Both operators derive their increment, rate scaling and level from the channel values that
    // freq_set has just stored, so this has to come after it.
    calc_slot(p, &p->SLOT[0]);
    calc_slot(p, &p->SLOT[1]);
}

void timers(FM_OPL* c, UINT8 v) {
    // With bit 7 set the write only clears flags; the mask and the running timers stay as they
    // are.
    if (v & 0x80) {
        status_reset(c, 0x77);
        return;
    }
    status_reset(c, v & 0x70);
    // A set bit in v masks its flag. Writing 41h clears flag 40h, leaves the mask at 38h and
    // starts timer 0.
    statusmask_set(c, (UINT8)((~v) & 0x78));
    for (int n = 1; n >= 0; n--) {
        const UINT8 start = (v >> n) & 1;
        // The handler hears only of changes, so writing a start bit again does not restart a
        // running timer. A period of 0 means stop.
        if (c->st[n] == start) {
            continue;
        }
        c->st[n] = start;
        if (c->timer_handler) {
            c->timer_handler(c->timer_param, n, start ? c->T[n] * c->TimerBase : 0.0);
        }
    }
}

void writereg(FM_OPL* c, UINT r, UINT8 v) {
    r &= 0xff;
    const bool y8950 = (c->type & OPL_TYPE_ADPCM) && c->deltat;
    switch (r & 0xe0) {
    case 0x00:
        switch (r) {
        case 0x01:
            if (c->type & OPL_TYPE_WAVESEL) {
                c->wavesel = v & 0x20;
            }
            break;
        // Counts are in units of 72 clocks: FFh gives 4 units and 00h gives 1024. A new value is
        // used at the next start or expiry, not for the period already under way.
        case 0x02: c->T[0] = (256 - v) * 4; break;
        case 0x03: c->T[1] = (256 - v) * 16; break;
        case 0x04: timers(c, v); break;
        case 0x06:
            if ((c->type & OPL_TYPE_KEYBOARD) && c->keyboardhandler_w) {
                c->keyboardhandler_w(c->keyboard_param, v);
            }
            break;
        case 0x07:
            if (y8950) {
                YM_DELTAT_ADPCM_Write(c->deltat, 0, v);
            }
            break;
        case 0x08:
            // Kept for both chip kinds: setfreq uses bit 6 for the key code and timerover uses bit
            // 7 for CSM. A changed bit 6 reaches a channel only when its frequency next changes.
            c->mode = v;
            if (y8950) {
                YM_DELTAT_ADPCM_Write(c->deltat, 1, v & 0x0f);
            }
            break;
        case 0x09: case 0x0a: case 0x0b: case 0x0c: case 0x0d: case 0x0e:
        case 0x0f: case 0x10: case 0x11: case 0x12:
            if (y8950) {
                // Registers 09h to 12h become delta-T registers 2 to 11, following on from 07h and
                // 08h as 0 and 1.
                YM_DELTAT_ADPCM_Write(c->deltat, (int)r - 7, v);
            }
            break;
        case 0x18:
            if (c->type & OPL_TYPE_IO) {
                c->portDirection = v & 0x0f;
            }
            break;
        case 0x19:
            if (c->type & OPL_TYPE_IO) {
                c->portLatch = v;
                if (c->porthandler_w) {
                    // Only the bits set as outputs reach the handler, while the latch keeps the
                    // whole value.
                    c->porthandler_w(c->port_param, v & c->portDirection);
                }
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
        } else if ((r & 0x0f) <= 8) {
            setfreq(c, r, v);
        }
        return;
    case 0xc0:
        if ((r & 0xf0) == 0xc0 && (r & 0x0f) <= 8) {
            OPL_SLOT* s = &c->P_CH[r & 0x0f].SLOT[0];
            const UINT fb = (v >> 1) & 7;
            // Settings 1 to 7 become shifts of 8 to 14, which put the feedback sum directly on the
            // 16.16 phase scale.
            s->FB = (UINT8)(fb ? fb + 7 : 0);
            s->CON = v & 1;
        }
        return;
    default:
        return;
    }
}

FM_OPL* create(UINT8 type, int clock, int rate) {
    if (num_lock++ == 0) {
        tables_build();
    }
    // The delta-T unit sits directly behind the chip in one zeroed block, so a single free
    // releases both and all handlers start out null.
    const size_t size = sizeof(FM_OPL) + ((type & OPL_TYPE_ADPCM) ? sizeof(YM_DELTAT) : 0);
    FM_OPL* c = static_cast<FM_OPL*>(std::calloc(1, size));
    if (!c) {
        // Undoes the count so that a later creation still builds the tables.
        num_lock--;
        return nullptr;
    }
    if (type & OPL_TYPE_ADPCM) {
        c->deltat = reinterpret_cast<YM_DELTAT*>(c + 1);
    }
    c->type = type;
    c->clock = clock;
    c->rate = rate;
    // A chip without a clock or an output rate stays silent instead of
    // dividing by zero.
    c->freqbase = (rate > 0 && clock > 0) ? ((double)clock / 72.0) / rate : 0.0;
    c->TimerBase = (clock > 0) ? 72.0 / clock : 0.0;
    // Needs freqbase, from which the frequency table and the LFO, noise and envelope steps are
    // computed.
    ymf::rates_set(c);
    return c;
}

void destroy(FM_OPL* c) {
    if (num_lock > 0) {
        num_lock--;
    }
    std::free(c);
}

void reset(FM_OPL* c) {
    c->eg_timer = 0;
    c->eg_cnt = 0;
    c->noise_rng = 1;
    c->mode = 0;
    status_reset(c, 0x7f);
    writereg(c, 0x01, 0);
    writereg(c, 0x02, 0);
    writereg(c, 0x03, 0);
    // Zero opens the mask to 78h and reports a stop for each timer still running.
    writereg(c, 0x04, 0);
    for (UINT r = 0xff; r >= 0x20; r--) {
        writereg(c, r, 0);
    }
    for (auto& ch : c->P_CH) {
        for (auto& s : ch.SLOT) {
            // The zero writes above only move keyed operators into release, so they are silenced
            // outright here.
            s.volume = ymf::MAX_ATT_INDEX;
            s.state = ymf::EG_OFF;
            s.wavetable = 0;   // the E0h writes above are ignored without wave select
        }
    }
    if (c->deltat) {
        YM_DELTAT* d = c->deltat;
        d->status_set_handler = deltat_status_set;
        d->status_reset_handler = deltat_status_reset;
        d->status_change_which_chip = c;
        // Both delta-T bits lie within the mask 78h set above, so they can raise the interrupt
        // after a reset.
        d->status_change_EOS_bit = 0x10;
        d->status_change_BRDY_bit = 0x08;
        d->output_pointer = c->deltat_out;
        d->portshift = 5;
        d->output_range = 1 << 23;
        d->freqbase = c->freqbase;
        YM_DELTAT_ADPCM_Reset(d, 0, 0);
    }
}

int write(FM_OPL* c, int a, int v) {
    if (a & 1) {
        if (c->update_handler) {
            // Called before the register changes, so samples rendered from this handler still use
            // the old settings.
            c->update_handler(c->update_param, 0);
        }
        writereg(c, c->address, (UINT8)v);
    } else {
        c->address = (UINT8)v;
    }
    return c->status >> 7;
}

UINT8 read(FM_OPL* c, int a) {
    const bool y8950 = (c->type & OPL_TYPE_ADPCM) && c->deltat;
    if (!(a & 1)) {
        // A flag may remain latched after it has been masked, so the mask is applied again on
        // reading; bit 7 passes through.
        UINT8 st = c->status & (c->statusmask | 0x80);
        if (y8950) {
            // Bits 1 and 2 read as ones, and bit 0 follows the same portstate bit that makes
            // update run the delta-T unit.
            st |= 0x06 | ((c->deltat->portstate & 0x80) ? 0x01 : 0x00);
        }
        return st;
    }
    switch (c->address) {
    case 0x05:
        if ((c->type & OPL_TYPE_KEYBOARD) && c->keyboardhandler_r) {
            return c->keyboardhandler_r(c->keyboard_param);
        }
        return 0;
    case 0x0f:
        return y8950 ? YM_DELTAT_ADPCM_Read(c->deltat) : 0xff;
    case 0x19:
        if (c->type & OPL_TYPE_IO) {
            return c->porthandler_r ? c->porthandler_r(c->port_param) : 0;
        }
        return 0xff;
    case 0x1a:
        return y8950 ? 0x80 : 0x00;
    default:
        return 0xff;
    }
}

int timerover(FM_OPL* c, int n) {
    n &= 1;
    if (n) {
        status_set(c, 0x20);
    } else {
        status_set(c, 0x40);
        if (c->mode & 0x80) {
            // CSM: every operator keyed on and straight off again
            for (auto& ch : c->P_CH) {
                for (auto& s : ch.SLOT) {
                    // Key bit 4 is separate from the channel and rhythm keys, so a held note is
                    // neither restarted nor released. An idle operator restarts its phase and goes
                    // into release from its present level.
                    keyon(&s, 4);
                    keyoff(&s, 4);
                }
            }
        }
    }
    if (c->timer_handler) {
        // Arms the timer again with the current count, which makes it periodic until register 04h
        // stops it.
        c->timer_handler(c->timer_param, n, c->T[n] * c->TimerBase);
    }
    return c->status >> 7;
}

} // namespace

FM_OPL* YM3812Init(int clock, int rate) {
    FM_OPL* c = create(OPL_TYPE_YM3812, clock, rate);
    if (c) {
        reset(c);
    }
    return c;
}

void YM3812Shutdown(FM_OPL* chip) { destroy(chip); }
void YM3812ResetChip(FM_OPL* chip) { reset(chip); }
int YM3812Write(FM_OPL* chip, int a, int v) { return write(chip, a, v & 0xff); }
// Bits 1 and 2 are forced on for reads of either port.
UINT8 YM3812Read(FM_OPL* chip, int a) { return read(chip, a) | 0x06; }
int YM3812TimerOver(FM_OPL* chip, int c) { return timerover(chip, c); }

// Handlers survive a chip reset. The reset inside YM3812Init runs before one can be set, so
// creation triggers no callbacks.
void YM3812SetTimerHandler(FM_OPL* chip, TIMERHANDLER handler, void* param) {
    chip->timer_handler = handler;
    chip->timer_param = param;
}

void YM3812SetIRQHandler(FM_OPL* chip, IRQHANDLER handler, void* param) {
    chip->irq_handler = handler;
    chip->irq_param = param;
}

void YM3812SetUpdateHandler(FM_OPL* chip, UPDATEHANDLER handler, void* param) {
    chip->update_handler = handler;
    chip->update_param = param;
}

FM_OPL* Y8950Init(int clock, int rate) {
    FM_OPL* c = create(OPL_TYPE_Y8950, clock, rate);
    if (c) {
        reset(c);
    }
    return c;
}

void Y8950Shutdown(FM_OPL* chip) { destroy(chip); }
void Y8950ResetChip(FM_OPL* chip) { reset(chip); }
int Y8950Write(FM_OPL* chip, int a, int v) { return write(chip, a, v & 0xff); }
UINT8 Y8950Read(FM_OPL* chip, int a) { return read(chip, a); }
int Y8950TimerOver(FM_OPL* chip, int c) { return timerover(chip, c); }
void Y8950SetTimerHandler(FM_OPL* chip, TIMERHANDLER handler, void* param) { YM3812SetTimerHandler(chip, handler, param); }
void Y8950SetIRQHandler(FM_OPL* chip, IRQHANDLER handler, void* param) { YM3812SetIRQHandler(chip, handler, param); }
void Y8950SetUpdateHandler(FM_OPL* chip, UPDATEHANDLER handler, void* param) { YM3812SetUpdateHandler(chip, handler, param); }

void Y8950SetPortHandler(FM_OPL* chip, PORTWRITE w, PORTREAD r, void* param) {
    chip->porthandler_w = w;
    chip->porthandler_r = r;
    chip->port_param = param;
}

void Y8950SetKeyboardHandler(FM_OPL* chip, PORTWRITE w, PORTREAD r, void* param) {
    chip->keyboardhandler_w = w;
    chip->keyboardhandler_r = r;
    chip->keyboard_param = param;
}

void Y8950SetDeltaTMemory(FM_OPL* chip, void* memory, int size) {
    if (!chip->deltat) {
        return;
    }
    // The chip borrows this memory: destroy does not free it, so it must outlive its use here. A
    // null pointer or a size of zero or less leaves the unit with size 0.
    chip->deltat->memory = static_cast<UINT8*>(memory);
    chip->deltat->memory_size = (memory && size > 0) ? (UINT32)size : 0;
}
