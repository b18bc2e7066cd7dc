// The SASI controller's phases by port and by DMA, its errors and its ROM,
// over two in-memory disk units. argv[1] is a scratch folder for ROM files.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "check.h"
#include "fdd/sxsi.h"
#include "io/dmac.h"
#include "io/iocore.h"
#include "io/pic.h"
#include "pccore.h"
#include "thirdcfg/cbus/sasiio.h"
#include "thirdcfg/i286a.h"
#include "x/fileaccess.h"

// ---- the neighbours, as little of them as the controller uses ---------------------

PCCORE pccore;
// The controller and the tests share this: dmac_attach fills in the channel's procedures, and the
// tests watch the channel's ready flag and call those procedures in place of a DMA controller.
_DMAC dmac;

namespace {

// One recorded nevent_set call. No clock runs here, so a scheduled event stays in the list until
// complete() fires it by hand.
struct Event {
    NEVENTID id;
    SINT32 clock;
    NEVENTCB proc;
    NEVENTPOSITION pos;
};
std::vector<Event> events;
std::vector<UINT8> irqs;
std::vector<std::pair<UINT8, UINT8>> attached;
int dmachecks;
IOOUT outs[0x100];
IOINP inps[0x100];

struct Unit {
    bool present;
    _SXSIDEV dev;
    std::vector<UINT8> data;    // 64 sectors of 256 bytes
    // The default of -1 matches no sector, since negative positions are refused before the
    // comparison counts.
    long failat = -1;           // sector whose access fails
    // Sector positions in the order they were written; refused writes are not added.
    std::vector<long> written;
};
Unit units[2];

} // namespace

// Besides recording the call, this wires the three SASI procedures into the channel, so a test can
// move bytes through dmach[0].proc.
void dmac_attach(UINT8 device, UINT8 channel)
{
    attached.push_back({device, channel});
    if (device == DMADEV_SASI) {
        dmac.dmach[channel].proc = {sasi_datawrite, sasi_dataread, sasi_dmafunc};
    }
}

// Only counts calls. No transfer starts by itself; the DMA test pulls and pushes each byte.
void dmac_check(void)
{
    dmachecks++;
}

void nevent_set(NEVENTID id, SINT32 eventclock, NEVENTCB proc, NEVENTPOSITION absolute)
{
    events.push_back({id, eventclock, proc, absolute});
}

void pic_setirq(UINT8 irq)
{
    irqs.push_back(irq);
}

// The mask keeps the port number inside the 0x100 entries of the table.
int iocore_attachout(UINT port, IOOUT func)
{
    outs[port & 0xff] = func;
    return 0;
}

int iocore_attachinp(UINT port, IOINP func)
{
    inps[port & 0xff] = func;
    return 0;
}

SXSIDEV sxsi_getptr(UINT8 drv)
{
    return (drv < 2 && units[drv].present) ? &units[drv].dev : nullptr;
}

// Anything but one whole 256-byte sector in the range 0 to 63 is an error, and the buffer is then
// left untouched. The drive number indexes units directly, so it must be 0 or 1.
UINT8 sxsi_read(UINT8 drv, FILEPOS pos, UINT8 *buf, UINT size)
{
    Unit &u = units[drv];
    if (pos < 0 || pos >= 64 || pos == u.failat || size != 256) {
        return 0xd0;
    }
    std::memcpy(buf, &u.data[pos * 256], 256);
    return 0;
}

UINT8 sxsi_write(UINT8 drv, FILEPOS pos, const UINT8 *buf, UINT size)
{
    Unit &u = units[drv];
    if (pos < 0 || pos >= 64 || pos == u.failat || size != 256) {
        return 0x70;
    }
    std::memcpy(&u.data[pos * 256], buf, 256);
    u.written.push_back(static_cast<long>(pos));
    return 0;
}

// Only judges the position and leaves the data as it was.
UINT8 sxsi_format(UINT8 drv, FILEPOS pos)
{
    return (drv < 2 && units[drv].present && pos < 64) ? 0 : 0x60;
}

namespace {

// Brings stubs, disks, machine memory and controller back to a known state. hddif has to be set
// before the reset and bind calls, because they act on it, and the current folder must be chosen
// before setup, because a sasi.rom there is picked up.
void setup(UINT8 hddif = PCHDD_SASI)
{
    events.clear();
    irqs.clear();
    attached.clear();
    dmachecks = 0;
    std::memset(outs, 0, sizeof(outs));
    std::memset(inps, 0, sizeof(inps));
    dmac = {};
    pccore = {};
    pccore.hddif = hddif;
    for (UINT i = 0; i < 2; i++) {
        units[i] = Unit{};
        units[i].present = true;
        units[i].dev.size = 256;
        units[i].dev.mediatype = static_cast<UINT8>(i ? 5 : 3);
        units[i].data.resize(64 * 256);
        for (size_t k = 0; k < units[i].data.size(); k++) {
            // 256 * 7 is 0 in a byte, so without the k >> 8 term every sector would look the same.
            // Sector 5 of unit 0 starts at k = 1280 and its first byte is 5; on unit 1 it is 0x45.
            // A wrong sector or unit therefore shows up.
            units[i].data[k] = static_cast<UINT8>(k * 7 + (k >> 8) + i * 0x40);
        }
    }
    i286a_initialize();
    sasiio_reset(nullptr);
    sasiio_bind();
}

void o80(UINT8 v)
{
    sasiio_o80(0x80, v);
}

void o82(UINT8 v)
{
    sasiio_o82(0x82, v);
}

UINT8 i80(void)
{
    return sasiio_i80(0x80);
}

UINT8 i82(void)
{
    return sasiio_i82(0x82);
}

// The leading 0x01 takes the idle controller into its command phase, and the bytes that follow are
// the command itself.
void command(std::initializer_list<UINT8> bytes)
{
    o80(0x01);
    for (UINT8 b : bytes) {
        o80(b);
    }
}

// The completion event: 4000 clocks from now, then fired.
void complete(void)
{
    CHECK_EQ(events.size(), 1u);
    if (events.empty()) {
        return;
    }
    CHECK_EQ(events[0].id, NEVENT_SASIIO);
    CHECK_EQ(events[0].clock, 4000);
    CHECK_EQ(events[0].pos, NEVENT_ABSOLUTE);
    NEVENTCB cb = events[0].proc;
    // The callback is copied out first because clear() destroys the entry. Clearing before the
    // call keeps any event that the callback schedules for the next check.
    events.clear();
    _NEVENTITEM item{};
    item.flag = NEVENT_SETEVENT;
    cb(&item);
}

// Status and message phases; returns the status byte.
UINT8 finish(void)
{
    const UINT8 status = i80();
    // Bit 0 is masked because it depends on whether the caller has already read port 0x82 since
    // completion. The order of reads matters: the first i80 takes the status and moves on to the
    // message phase, the second takes the message and leaves the controller idle.
    CHECK_EQ(i82() & 0xfe, 0xbc);
    CHECK_EQ(i80(), 0x00);
    CHECK_EQ(i82(), 0x00);
    return status;
}

// Runs a request sense and returns its four bytes, an error code and then the sector from high to
// low byte. Bit 6 of port 0x82 must already be set, or i82 gives drive types instead of the phase.
// The completion event appears only once data has been read.
std::vector<UINT8> sense(void)
{
    command({0x03, 0x00, 0x00, 0x00, 0x00, 0x00});
    CHECK_EQ(i82(), 0xa4);
    CHECK(events.empty());
    std::vector<UINT8> s;
    for (int i = 0; i < 4; i++) {
        s.push_back(i80());
    }
    complete();
    CHECK_EQ(finish(), 0x00);
    return s;
}

} // namespace

TEST(Sasi, ResetBindAndBuiltinRom)
{
    i286a_initialize();
    i286acore.s.ram_d0 = 0xffff;
    // A folder that does not exist means no ROM file is found, so the built-in image is used.
    file_setcd("/nonexistent/");
    setup();
    CHECK_EQ(attached.size(), 1u);
    CHECK_EQ(attached[0].first, DMADEV_SASI);
    CHECK_EQ(attached[0].second, 0);
    CHECK(outs[0x80] == sasiio_o80 && outs[0x82] == sasiio_o82);
    CHECK(inps[0x80] == sasiio_i80 && inps[0x82] == sasiio_i82);
    const UINT8 *rom = i286acore.m + 0xd0000;
    const UINT8 head[] = {0xcb, 0x90, 0x90, 0xcb, 0x90, 0x90, 0xcb, 0x90, 0x90, 0x55, 0xaa, 0x02, 0xeb, 0x22};
    CHECK_MEM(rom, head, sizeof(head));
    CHECK_MEM(rom + 0xcf, "sasibios", 8);
    CHECK_EQ(rom[0x9d], 0x50);     // IRQ 9 handler: push ax
    // The eight letters start at 0xcf, which is 207, so 215 is the byte right after them.
    CHECK_EQ(rom[215], 0);

    // Starts again from fresh memory, so that the ROM from the first half cannot be mistaken for
    // one installed with hddif at 0.
    i286a_initialize();
    i286acore.s.ram_d0 = 0xffff;
    events.clear();
    pccore.hddif = 0;
    std::memset(outs, 0, sizeof(outs));
    attached.clear();
    sasiio_reset(nullptr);
    sasiio_bind();
    CHECK(attached.empty());
    CHECK(outs[0x80] == nullptr);
    CHECK_EQ(i286acore.s.ram_d0, 0xffff);
    // Offset 9 held 0x55 in the first half, so a zero here shows that no ROM was copied.
    CHECK_EQ(i286acore.m[0xd0009], 0);
}

TEST(Sasi, RomFileOnlyWhenComplete)
{
    if (check_argc < 2) {
        CHECK(!"no scratch folder given");
        return;
    }
    std::string dir = std::string(check_argv[1]) + "/";
    mkdir(check_argv[1], 0755);
    file_setcd(dir.c_str());
    std::vector<UINT8> image(4096);
    for (size_t i = 0; i < image.size(); i++) {
        image[i] = static_cast<UINT8>(i ^ 0x5a);
    }
    FILE *f = std::fopen((dir + "sasi.rom").c_str(), "wb");
    CHECK(f != nullptr);
    if (!f) {
        return;
    }
    std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
    setup();
    CHECK_MEM(i286acore.m + 0xd0000, image.data(), 4096);
    // a short file leaves the built-in ROM and nothing of the file
    f = std::fopen((dir + "sasi.rom").c_str(), "wb");
    std::fwrite(image.data(), 1, 1000, f);
    std::fclose(f);
    setup();
    CHECK_MEM(i286acore.m + 0xd0000, sasiio_builtinrom, sizeof(sasiio_builtinrom));
    // Offset 500 lies within the 1000 bytes of the short file, where the image holds 0xf4 ^ 0x5a =
    // 0xae. A zero shows that no part of the file stayed in memory.
    CHECK_EQ(i286acore.m[0xd0000 + 500], 0);
    // The file and the folder setting would outlast this test, and later setups would load them.
    std::remove((dir + "sasi.rom").c_str());
    file_setcd("/nonexistent/");
}

TEST(Sasi, OneSectorByPort)
{
    setup();
    CHECK_EQ(i82(), (3 << 3) | 5);     // drive types while bit 6 is clear
    o82(0x41);                          // status view, interrupt enabled
    CHECK_EQ(i82(), 0x00);
    o80(0x01);
    CHECK_EQ(i82(), 0xa8);
    // Five of the six bytes: read, unit 0, sector 0x000005, one sector. The phase must stay at
    // 0xa8 until the sixth arrives.
    for (UINT8 b : {0x08, 0x00, 0x00, 0x05, 0x01}) {
        o80(b);
    }
    CHECK_EQ(i82(), 0xa8);
    o80(0x00);
    CHECK_EQ(i82(), 0xa4);
    CHECK_EQ(dmac.dmach[0].ready, 0);
    for (int i = 0; i < 256; i++) {
        CHECK_EQ(i80(), units[0].data[5 * 256 + i]);
        // Completion may be scheduled by the 256th byte only, so the last pass is left out.
        if (i < 255) {
            CHECK(events.empty());
        }
    }
    // bytes read past the sector before the completion fires are 0
    CHECK_EQ(i80(), 0);
    CHECK_EQ(i80(), 0);
    CHECK(irqs.empty());
    complete();
    CHECK_EQ(irqs.size(), 1u);
    // A failed check does not stop the test, so an empty list must not be indexed.
    CHECK_EQ(irqs.empty() ? 0 : irqs[0], 9);
    CHECK_EQ(i82(), 0xad);
    // The first read of the port dropped bit 0, so the second gives 0xac.
    CHECK_EQ(i82(), 0xac);
    CHECK_EQ(finish(), 0x00);
}

TEST(Sasi, NoInterruptWithoutBit0)
{
    setup();
    // Bit 0 of the control byte holds back only the interrupt; the status still shows bit 0 after
    // completion.
    o82(0x40);
    command({0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    complete();
    CHECK(irqs.empty());
    CHECK_EQ(i82(), 0xad);
    CHECK_EQ(finish(), 0x00);
}

TEST(Sasi, Errors)
{
    struct Row {
        const char *what;
        std::initializer_list<UINT8> cmd;
        // Expected first sense byte. Bit 5 of the second command byte picks unit 1, which this
        // test removes.
        UINT8 sense0;
    };
    setup();
    units[1].present = false;
    o82(0x40);
    const Row rows[] = {
        {"read of 0 sectors", {0x08, 0x00, 0x12, 0x34, 0x00, 0x00}, 0x0f},
        {"format drive", {0x04, 0x00, 0x00, 0x00, 0x00, 0x00}, 0x0f},
        {"test drive ready, no unit", {0x00, 0x20, 0x00, 0x00, 0x00, 0x00}, 0x7f},
        {"recalibrate, no unit", {0x01, 0x20, 0x00, 0x00, 0x00, 0x00}, 0x7f},
        {"read, no unit", {0x08, 0x20, 0x00, 0x00, 0x01, 0x00}, 0x0f},
        {"read, failing sector", {0x08, 0x00, 0x00, 0x09, 0x01, 0x00}, 0x0f},
        {"write, failing sector", {0x0a, 0x00, 0x00, 0x09, 0x01, 0x00}, 0x0f},
    };
    units[0].failat = 9;
    for (const Row &r : rows) {
        command(r.cmd);
        complete();
        CHECK_EQ_MSG(finish(), 0x02, r.what);
        // Each row ends with a sense command, which itself succeeds and leaves the controller idle
        // for the next row.
        const std::vector<UINT8> s = sense();
        CHECK_EQ_MSG(s[0], r.sense0, r.what);
    }
    // request sense reports the sector the failed command left, and sense
    // bytes read past the fourth are 0
    command({0x08, 0x01, 0x23, 0x45, 0x00, 0x00});
    complete();
    finish();
    command({0x03, 0x00, 0x00, 0x00, 0x00, 0x00});
    const UINT8 want[] = {0x0f, 0x01, 0x23, 0x45};
    for (UINT8 w : want) {
        CHECK_EQ(i80(), w);
    }
    CHECK_EQ(i80(), 0);
    complete();
    finish();
    // a unit with other than 256-byte sectors is not usable
    units[0].dev.size = 512;
    // Sector 1 with a count of 1 is otherwise a good read, so the sector size alone makes it fail.
    command({0x08, 0x00, 0x00, 0x01, 0x01, 0x00});
    complete();
    CHECK_EQ(finish(), 0x02);
}

TEST(Sasi, ParameterBytesAndOtherCommands)
{
    setup();
    o82(0x40);
    command({0xc2, 0x00, 0x00, 0x00, 0x00, 0x00});
    CHECK_EQ(i82(), 0xa0);
    // This command takes ten parameter bytes: nine must schedule nothing, and the tenth brings the
    // completion event.
    for (int i = 0; i < 9; i++) {
        o80(0xff);
    }
    CHECK(events.empty());
    o80(0xff);
    complete();
    CHECK_EQ(finish(), 0x00);
    // seek and format track succeed; an unknown command completes
    command({0x0b, 0x00, 0x00, 0x10, 0x00, 0x00});
    complete();
    CHECK_EQ(finish(), 0x00);
    command({0x06, 0x00, 0x00, 0x10, 0x00, 0x00});
    complete();
    CHECK_EQ(finish(), 0x00);
    command({0x06, 0x00, 0x01, 0x00, 0x00, 0x00});     // beyond the disk
    complete();
    CHECK_EQ(finish(), 0x02);
    command({0x55, 0x00, 0x00, 0x00, 0x00, 0x00});
    complete();
    CHECK_EQ(finish(), 0x00);
    // bytes sent while a command waits for completion are dropped
    command({0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    // Twenty bytes would be enough for further commands, yet complete() must still find exactly
    // one event.
    for (int i = 0; i < 20; i++) {
        o80(0x08);
    }
    complete();
    CHECK_EQ(finish(), 0x00);
}

TEST(Sasi, ControllerResetAborts)
{
    setup();
    o82(0x48);
    command({0x08, 0x00, 0x00, 0x02, 0x02, 0x00});
    CHECK_EQ(i82(), 0xa4);
    // Bit 3 going from 1 to 0 resets the controller in the middle of the data phase. The next data
    // read gives 0, not 2, the first byte of sector 2.
    o82(0x40);
    CHECK_EQ(i82(), 0x00);
    CHECK_EQ(i80(), 0x00);
    CHECK_EQ(dmac.dmach[0].ready, 0);
}

TEST(Sasi, WriteByPortTwoSectors)
{
    setup();
    o82(0x40);
    command({0x0a, 0x00, 0x00, 0x20, 0x02, 0x00});
    CHECK_EQ(i82(), 0xa0);
    for (int i = 0; i < 512; i++) {
        o80(static_cast<UINT8>(i ^ 0xc3));
    }
    // further bytes write no sector beyond the count
    for (int i = 0; i < 300; i++) {
        o80(0x11);
    }
    complete();
    CHECK_EQ(finish(), 0x00);
    CHECK_EQ(units[0].written.size(), 2u);
    for (int i = 0; i < 512; i++) {
        CHECK_EQ(units[0].data[0x20 * 256 + i], static_cast<UINT8>(i ^ 0xc3));
    }
    // Sector 0x22 must still start with its setup pattern, 0x22, and not with 0x11.
    CHECK_EQ(units[0].data[0x22 * 256], static_cast<UINT8>(0x22 * 256 * 7 + 0x22));
}

TEST(Sasi, ReadAndWriteByDma)
{
    setup();
    o82(0x43);      // status view, DMA, interrupt
    command({0x08, 0x20, 0x00, 0x03, 0x02, 0x00});
    CHECK_EQ(dmac.dmach[0].ready, 1);
    CHECK(dmachecks > 0);
    CHECK_EQ(dmac.dmach[0].proc.extproc(DMAEXT_START), 1);
    std::vector<UINT8> got;
    // The loop ends when the channel stops being ready after 512 bytes; the limit of 600 ends it
    // if that never happens.
    while (dmac.dmach[0].ready && got.size() < 600) {
        got.push_back(dmac.dmach[0].proc.inproc());
        if (!events.empty()) {
            complete();
        }
    }
    CHECK_EQ(got.size(), 512u);
    CHECK(std::memcmp(got.data(), &units[1].data[3 * 256], 512) == 0);
    CHECK_EQ(dmac.dmach[0].proc.extproc(DMAEXT_END), 0);
    CHECK_EQ(dmac.dmach[0].proc.extproc(DMAEXT_BREAK), 0);
    CHECK_EQ(i82(), 0xad);
    CHECK_EQ(finish(), 0x00);
    // outside a data phase the procedures move nothing
    CHECK_EQ(dmac.dmach[0].proc.inproc(), 0);
    dmac.dmach[0].proc.outproc(0x12);
    CHECK(events.empty());

    command({0x0a, 0x00, 0x00, 0x07, 0x01, 0x00});
    CHECK_EQ(dmac.dmach[0].ready, 1);
    for (int i = 0; i < 256; i++) {
        dmac.dmach[0].proc.outproc(static_cast<UINT8>(0xff - i));
    }
    complete();
    CHECK_EQ(dmac.dmach[0].ready, 0);
    CHECK_EQ(finish(), 0x00);
    CHECK_EQ(units[0].written.size(), 1u);
    CHECK_EQ(units[0].data[7 * 256 + 1], 0xfe);
    // without bit 1 the channel is not made ready
    o82(0x41);
    command({0x08, 0x00, 0x00, 0x03, 0x01, 0x00});
    CHECK_EQ(dmac.dmach[0].ready, 0);
    // Setting bit 1 during a data phase makes the channel ready at once, with no new command.
    o82(0x43);
    CHECK_EQ(dmac.dmach[0].ready, 1);
}

CHECK_MAIN
