// Reading a state file: its sections are staged and checked, and its
// extended memory read into a block of its own, before the machine changes;
// a load that still fails puts back what was there.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "cpucore.h"
#include "cpumem.h"
#include "pccore.h"
#include "statsave_stage.h"
#include "cbus/cbuscore.h"
#include "cbus/mpu98ii.h"
#include "cbus/pc9861k.h"
#include "cbus/smpu98.h"
#include "common/qolstr.h"
#include "diskimage/imgio.h"
#include "fdd/fdd_mtr.h"
#include "fdd/sxsi.h"
#include "io/cgrom.h"
#include "io/gdc.h"
#include "io/emsio.h"
#include "io/iocore.h"
#include "io/mouseif.h"
#include "io/pit.h"
#include "io/serial.h"
#include "network/lgy98.h"
#include "network/net.h"
#include "sound/beep.h"
#include "sound/cs4231.h"
#include "sound/fmboard.h"
#include "sound/opngen.h"
#include "sound/psggen.h"
#include "sound/rhythm.h"
#include "sound/sound.h"
#include "vram/maketext.h"
#include "vram/vram.h"
#include "wab/cirrus_vga_extern.h"
#include "wab/wab.h"
#include "x/soundmng.h"
#if !defined(VQ7_I286)
#include "cpu386/ia32/instructions/fpu/fpu.h"
#include "io/pci/pcidev.h"
#endif

// Built by the writer; a load that fails restores this image.
int statsave_build(std::vector<UINT8> &out);
extern const VQ7FHDR vq7flagdef;

namespace {

bool s_redraw;     // a load waits for the next frame to mark the display

// Every section but extended memory together stays well below this; each
// section also counts its record, so a file of many tiny sections is bounded.
constexpr UINT64 HELDMAX = 0x4000000;

// Where a state is read from: its file, or the image a load falls back on.
struct SOURCE {
    FILEH fh;                           // null: image
    const std::vector<UINT8> *image;
    UINT64 size;
};

// Opens only a regular file, and that without blocking, so a FIFO or a
// device at the path can neither stall the load nor be read as a state.
FILEH openstate(const char *filename, UINT64 &size, int &why)
{
    FILEH fh = file_open_regular(filename, FILEREG_READ, &why);
    if (fh != nullptr) {
        size = (UINT64)file_getsize64(fh);
    }
    return fh;
}

bool readat(const SOURCE &src, UINT64 pos, void *buf, UINT64 size)
{
    if (pos > src.size || size > src.size - pos) {
        return false;
    }
    UINT8 *p = static_cast<UINT8 *>(buf);
    if (src.fh == nullptr) {
        std::memcpy(p, src.image->data() + pos, (size_t)size);
        return true;
    }
    if (file_seek64(src.fh, (SINT64)pos, SEEK_SET) != (SINT64)pos) {
        return false;
    }
    for (UINT64 done = 0; done < size;) {
        const UINT piece = (UINT)std::min<UINT64>(size - done, 0x40000000);
        if (file_read(src.fh, p + done, piece) != piece) {
            return false;
        }
        done += piece;
    }
    return true;
}

// Whether the checks read the section's data: extended memory is checked
// by its size alone and read only to be loaded, unknown names are skipped.
bool held(const STATSECTION &sec)
{
    return sec.row != nullptr && (sec.row->e.type & STATFLAG_MASK) != STATFLAG_EXT;
}

// Cuts the file into sections, then reads the data of those the checks
// need; the first must be the machine record and the last the end mark.
int parse(STATSTAGE &st, const SOURCE &src)
{
    VQ7FHDR head;
    if (!readat(src, 0, &head, sizeof(head)) || std::memcmp(&head, &vq7flagdef, sizeof(head)) != 0) {
        statsave_note(st, "not a state file of this program and version");
        return STATFLAG_FAILURE;
    }
    UINT64 budget = HELDMAX;
    UINT64 pos = sizeof(VQ7FHDR);
    size_t total = 0;
    while (true) {
        STATSECTION sec{};
        if (src.size - pos < sizeof(VQ7FENT) || !readat(src, pos, &sec.hdr, sizeof(sec.hdr))) {
            statsave_note(st, "the file ends before its end mark");
            return STATFLAG_FAILURE;
        }
        pos += sizeof(VQ7FENT);
        // the last section may lack its padding
        if (sec.hdr.size > src.size - pos) {
            statsave_note(st, "a section runs past the end of the file");
            return STATFLAG_FAILURE;
        }
        sec.offset = pos;
        pos += std::min<UINT64>(((UINT64)sec.hdr.size + 15) & ~(UINT64)15, src.size - pos);
        sec.row = statsave_findrow(sec.hdr.index, st.sections.empty() ? 0 : 1);
        if (st.sections.empty() && sec.row != &statsave_rows[0]) {
            statsave_note(st, "the first section is not the machine record");
            return STATFLAG_FAILURE;
        }
        const UINT64 data = held(sec) ? sec.hdr.size : 0;
        if (sizeof(sec) + data > budget) {
            statsave_note(st, "the sections are larger than any state of this program");
            return STATFLAG_FAILURE;
        }
        budget -= sizeof(sec) + data;
        total += (size_t)data;
        st.sections.push_back(sec);
        if (sec.row != nullptr && (sec.row->e.type & STATFLAG_MASK) == STATFLAG_TERM) {
            break;
        }
    }
    st.held.resize(total);
    UINT8 *p = st.held.data();
    for (STATSECTION &sec : st.sections) {
        if (!held(sec)) {
            continue;
        }
        if (!readat(src, sec.offset, p, sec.hdr.size)) {
            statsave_note(st, "the file cannot be read");
            return STATFLAG_FAILURE;
        }
        sec.data = p;
        p += sec.hdr.size;
    }
    return 0;
}

// The machine record as the reset would accept it.
int stagecore(STATSTAGE &st)
{
    const STATSECTION &sec = st.sections[0];
    if (sec.hdr.ver != sec.row->e.ver || statsave_kinds[STATFLAG_BIN].check(st, sec) < 0) {
        statsave_note(st, "PCCORE: size or version does not fit");
        return STATFLAG_FAILURE;
    }
    std::memset(&st.core, 0, sizeof(st.core));
    std::memcpy(&st.core, sec.data, std::min<UINT>(sec.hdr.size, sizeof(st.core)));
    const PCCORE &c = st.core;
    if ((c.baseclock != PCBASECLOCK20 && c.baseclock != PCBASECLOCK25) || c.multiple < 1 ||
        c.multiple > PCCORE_MAXMULTIPLE || c.maxmultiple > PCCORE_MAXMULTIPLE ||
        c.extmem > statsave_maxextmem()) {
        statsave_note(st, "PCCORE: clock or memory size out of range");
        return STATFLAG_FAILURE;
    }
    return 0;
}

// The memory the machine record asks for comes with the file: main memory,
// and extended memory whenever the record has some (its size is checked
// with the section), so a load never allocates what the file does not fill.
// The machine's own image hands its block back instead.
int checkmemory(STATSTAGE &st)
{
    bool mainmem = false;
    bool extmem = false;
    for (const STATSECTION &sec : st.sections) {
        if (sec.row == nullptr) {
            continue;
        }
        const UINT kind = sec.row->e.type & STATFLAG_MASK;
        mainmem = mainmem || kind == STATFLAG_MEM;
        extmem = extmem || kind == STATFLAG_EXT;
    }
    if (!mainmem) {
        statsave_note(st, "MEMORY: missing");
        return STATFLAG_FAILURE;
    }
    if (st.core.extmem != 0 && !extmem && !st.trusted) {
        statsave_note(st, "EXTMEM: missing for the machine record's extended memory");
        return STATFLAG_FAILURE;
    }
    return 0;
}

int check(STATSTAGE &st, const SOURCE &src)
{
    int ret = parse(st, src);
    if (ret < 0) {
        return ret;
    }
    ret = stagecore(st);
    if (ret >= 0) {
        ret = checkmemory(st);
    }
    if (ret < 0) {
        return ret;
    }
    st.events = false;
    for (size_t i = 1; i < st.sections.size(); i++) {
        const STATSECTION &sec = st.sections[i];
        if (sec.row == nullptr) {
            ret |= STATFLAG_WARNING;
            continue;
        }
        if (sec.hdr.ver != sec.row->e.ver) {
            char line[64];
            std::snprintf(line, sizeof(line), "%.10s: version does not fit", sec.hdr.index);
            statsave_note(st, line);
            return STATFLAG_FAILURE;
        }
        const UINT kind = sec.row->e.type & STATFLAG_MASK;
        if (kind == STATFLAG_TERM) {
            break;
        }
        const int r = statsave_kinds[kind].check(st, sec);
        if (r < 0) {
            return r;
        }
        ret |= r;
    }
    return ret;
}

// Extended memory is read from the file into a block of its own before
// anything changes; the last stored block is the one loaded.
bool readext(STATSTAGE &st, const SOURCE &src)
{
    const UINT32 size = (UINT32)st.core.extmem << 20;
    if (size == 0) {
        return true;
    }
    const STATSECTION *last = nullptr;
    for (const STATSECTION &sec : st.sections) {
        if (sec.row != nullptr && (sec.row->e.type & STATFLAG_MASK) == STATFLAG_EXT) {
            last = &sec;
        }
    }
    if (last == nullptr || last->hdr.size != size) {
        return false;
    }
    st.ext.p = extblock_alloc(size);
    if (st.ext.p == nullptr) {
        statsave_note(st, "EXTMEM: no memory for the block");
        return false;
    }
    st.ext.size = size;
    if (!readat(src, last->offset, st.ext.p, size)) {
        statsave_note(st, "EXTMEM: the file cannot be read");
        return false;
    }
    return true;
}

void setvolumes(void)
{
    const UINT master = vq7cfg.vol_master;
    UINT fm;
    UINT ssg;
    UINT rhythm;
    if (pccore.sound == SOUNDID_WAVESTAR) {
        const UINT d = cs4231.devvolume[255];
        fm = master * (vq7cfg.vol_fm * d / 15) / 100;
        ssg = master * (vq7cfg.vol_ssg * d / 15) / 100;
        rhythm = master * (vq7cfg.vol_rhythm * d / 15) / 100;
    } else {
        fm = vq7cfg.vol_fm * master / 100;
        ssg = vq7cfg.vol_ssg * master / 100;
        rhythm = vq7cfg.vol_rhythm * master / 100;
    }
    opngen_setvol(fm);
    psggen_setvol(ssg);
    rhythm_setvol(rhythm);
}

// The IDE units in order, then every free entry the last other unit.
void rebuildunits(void)
{
    UINT n = 0;
    UINT8 other = 0;
    for (UINT8 i = 0; i < 4; i++) {
        if (sxsi_getdevtype(i) == SXSIDEV_HDD) {
            sxsi_unittbl[n++] = i;
        } else {
            other = i;
        }
    }
    while (n < 4) {
        sxsi_unittbl[n++] = other;
    }
}

// Attaches the machine to the restored records.
void bind(const STATSTAGE &st)
{
    // binding may schedule events and so move the slice; the file's stand
    const SINT32 remain = CPU_REMAINCLOCK;
    const SINT32 base = CPU_BASECLOCK;
    const UINT32 clock = CPU_CLOCK;
    // the saved stream's position: the beeper's log holds it while empty
    const bool beeplogempty = g_beep.events == 0;
    const UINT32 streamclock = g_beep.clock;

    if (pccore.maxmultiple == 0) {
        pccore.maxmultiple = pccore.multiple;
    }
    // what the devices derive from their records, and the limits they keep
    emsio_restore();
    rs232c_restore();
    mouseif_restore();
    memm_arch((pccore.model & PCMODEL_EPSON) ? 1 : 0);
    iocore_build();
    iocore_bind();
    cbuscore_bind();
    fmboard_bind();
    if (pccore.hddif & PCHDD_IDE) {
        rebuildunits();
    }
#if !defined(VQ7_I286)
    pcidev_bind();
    // the restored set's handlers, with the restored registers
    fpu_install();
#endif
    vq7net_reset(&vq7cfg);
    vq7net_bind();
    lgy98_bind();
    vq7wab_bind();
    pc98_cirrus_vga_bind();
    pc98_cirrus_vga_load();
    setvolumes();
    for (OPNA &opna : g_opna) {
        rhythm_update(&opna.rhythm);
    }
    s_redraw = true;
    memm_vram(vramop.operate);
    fddmtr_reset();
    soundmng_play();
    pit_setrs232cspeed(pit.ch[2].value);
    rs232c_vfast_setrs232cspeed(rs232cfifo.vfast);

    statsave_restoreevents(st);
    CPU_REMAINCLOCK = remain;
    CPU_BASECLOCK = base;
    CPU_CLOCK = clock;
    sound_resume(beeplogempty ? streamclock : CPU_CLOCKCOUNT);
}

int apply(STATSTAGE &st)
{
    soundmng_stop();
    rs232c_midipanic();
    mpu98ii_midipanic();
    smpu98_midipanic();
    pc9861k_midipanic();
    sxsi_alltrash();

    statsave_kinds[STATFLAG_BIN].load(st, st.sections[0], nullptr);
    CPU_RESET();
    // the block read beforehand goes in; the machine's own is kept to fall back on
    CPU_SWAPEXT(st.ext.p, st.ext.size);
    nevent_allreset();
    sound_changeclock();
    beep_changeclock();
    sound_reset();
    fddmtrsnd_bind();
    wabrlysnd_bind();
    iocore_reset(&vq7cfg);
    cbuscore_reset(&vq7cfg);
    fmboard_reset(&vq7cfg, pccore.sound);

    int ret = 0;
    SFFILEH sf;
    std::memset(&sf, 0, sizeof(sf));
    for (size_t i = 1; i < st.sections.size() && ret >= 0; i++) {
        const STATSECTION &sec = st.sections[i];
        if (sec.row == nullptr) {
            ret |= STATFLAG_WARNING;
            continue;
        }
        const UINT kind = sec.row->e.type & STATFLAG_MASK;
        if (kind == STATFLAG_TERM) {
            break;
        }
        sf.sfh.hdr = sec.hdr;
        sf.sfh.pos = 0;
        sf.in = sec.data;
        ret |= statsave_kinds[kind].load(st, sec, &sf);
    }
    bind(st);
    return ret;
}

void report(const char *filename, const char *msg)
{
    if (msg[0] != '\0') {
        std::fprintf(stderr, "%s: %s", filename, msg);
    }
}

}  // namespace

UINT statsave_maxextmem(void)
{
    return PCCORE_MAXEXTMEM;
}

// The display is marked for a full redraw and the accelerator relay set up
// again when the next frame starts, not at the load itself, so that a
// state saved straight after a load equals the file loaded.
void statsave_redraw(void)
{
    if (!s_redraw) {
        return;
    }
    s_redraw = false;
    gdcs.palchange = 1;
    gdcs.textdisp |= 0x4c;
    gdcs.grphdisp |= 0x4c;
    tramflag.renewal = 1;
    cgwindow.writable |= 0x80;

    const UINT8 wabasw = vq7cfg.wabasw;
    vq7cfg.wabasw = 1;
    vq7wab.relay = 0;
    vq7wab_setRelayState((UINT8)(vq7wab.relaystateext | vq7wab.relaystateint));
    vq7wab.realWidth = vq7wab.wndWidth;
    vq7wab.realHeight = vq7wab.wndHeight;
    vq7wab.lastWidth = 0;
    vq7wab.lastHeight = 0;
    vq7wab_setScreenSize(vq7wab.wndWidth, vq7wab.wndHeight);
    vq7cfg.wabasw = wabasw;
}

void statsave_note(STATSTAGE &st, const char *text)
{
    if (st.msg == nullptr || st.msgsize == 0) {
        return;
    }
    qolutf8_ncat(st.msg, text, st.msgsize);
    qolutf8_ncat(st.msg, "\n", st.msgsize);
}

void statsave_restoreevents(const STATSTAGE &st)
{
    if (!st.events) {
        return;
    }
    const _NEVENT now = g_nevent;
    bool infile[NEVENT_MAXEVENTS];
    std::memcpy(infile, st.dropped, sizeof(infile));
    for (const STATEVENT &e : st.ready) {
        infile[e.id] = true;
    }
    for (const STATEVENT &e : st.wait) {
        infile[e.id] = true;
    }
    g_nevent.readyevents = 0;
    g_nevent.waitevents = 0;
    for (const STATEVENT &e : st.ready) {
        g_nevent.level[g_nevent.readyevents++] = e.id;
    }
    for (const STATEVENT &e : st.wait) {
        g_nevent.waitevent[g_nevent.waitevents++] = e.id;
    }
    // the wait list's entries come second, as the file lists them
    for (const std::vector<STATEVENT> *list : {&st.ready, &st.wait}) {
        for (const STATEVENT &e : *list) {
            _NEVENTITEM &item = g_nevent.item[e.id];
            item.clock = e.clock;
            item.flag = e.flag;
            item.proc = e.proc;
            // the user datum is not in the file: what the devices bound stays
        }
    }
    // what the devices scheduled of their own and the file does not hold
    for (UINT i = 0; i < now.readyevents; i++) {
        const NEVENTID id = now.level[i];
        if (infile[id]) {
            continue;
        }
        g_nevent.item[id] = now.item[id];
        UINT pos = 0;
        while (pos < g_nevent.readyevents && g_nevent.item[g_nevent.level[pos]].clock <= now.item[id].clock) {
            pos++;
        }
        std::memmove(&g_nevent.level[pos + 1], &g_nevent.level[pos],
                     (g_nevent.readyevents - pos) * sizeof(g_nevent.level[0]));
        g_nevent.level[pos] = id;
        g_nevent.readyevents++;
    }
    for (UINT i = 0; i < now.waitevents; i++) {
        const NEVENTID id = now.waitevent[i];
        if (!infile[id] && g_nevent.waitevents < NEVENT_MAXEVENTS) {
            g_nevent.item[id] = now.item[id];
            g_nevent.waitevent[g_nevent.waitevents++] = id;
        }
    }
}

int statsave_check(const char *filename, char *buf, UINT size)
{
    STATSTAGE st{};
    st.msg = (size != 0) ? buf : nullptr;
    st.msgsize = (buf != nullptr) ? size : 0;
    if (st.msg != nullptr) {
        st.msg[0] = '\0';
    }
    SOURCE src{nullptr, nullptr, 0};
    int why;
    IMGFILE file((filename != nullptr) ? openstate(filename, src.size, why) : nullptr);
    src.fh = file.get();
    if (src.fh == nullptr) {
        return STATFLAG_FAILURE;
    }
    return check(st, src);
}

int statsave_load_d(void)
{
    std::vector<char> findings(STATSAVE_FINDINGS, '\0');
    char *const msg = findings.data();
    STATSTAGE st{};
    st.msg = msg;
    st.msgsize = STATSAVE_FINDINGS;
    st.loading = true;
    int checked;
    {
        SOURCE src{nullptr, nullptr, 0};
        int why;
        IMGFILE file(openstate(m_strStateFilename, src.size, why));
        src.fh = file.get();
        if (src.fh == nullptr) {
            std::fprintf(stderr, "%s: cannot read the state file: %s\n", m_strStateFilename,
                         (why == FILEREG_NOTFILE) ? "not a regular file" : std::strerror(errno));
            return STATFLAG_FAILURE;
        }
        checked = check(st, src);
        if (checked < 0 || !readext(st, src)) {
            report(m_strStateFilename, msg);
            return STATFLAG_FAILURE;
        }
    }
    // what a failed load puts back, but for extended memory: the machine's
    // block itself is kept aside by the load
    std::vector<UINT8> backup;
    if (statsave_build(backup) < 0) {
        std::fprintf(stderr, "%s: the running machine cannot be kept, not loaded\n", m_strStateFilename);
        return STATFLAG_FAILURE;
    }
    const int ret = apply(st);
    if (ret >= 0) {
        // the images found missing or changed
        report(m_strStateFilename, msg);
        return ret | checked;
    }
    report(m_strStateFilename, "a section could not be restored\n");
    STATSTAGE back{};
    back.msg = nullptr;
    back.msgsize = 0;
    back.trusted = true;
    back.loading = true;
    std::swap(back.ext.p, st.ext.p);
    std::swap(back.ext.size, st.ext.size);
    const SOURCE image{nullptr, &backup, backup.size()};
    if (check(back, image) >= 0) {
        apply(back);
    }
    return STATFLAG_FAILURE;
}
