// ATAPI packet commands of the IDE CD-ROM drive (unit 2, channel 1 master)
// on a CUE disc with a data track and an audio track: INQUIRY, TEST UNIT
// READY after a disc change, READ TOC, READ(10), READ CD formats, PLAY AUDIO
// with its samples, and the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cbus/atapicmd.h"
#include "cbus/ideio.h"
#include "cbus/ideio_local.h"
#include "cpucore.h"
#include "fdd/sxsi.h"
#include "nevent.h"
#include "sound/sound.h"
#include "tests/ide/machine_fixture.h"

using hdimage::Bytes;

namespace {

constexpr UINT DATASECTORS = 300;   // track 1, MODE1/2352, 00:00:00
constexpr UINT AUDIOSECTORS = 150;  // track 2, AUDIO, 00:04:00
constexpr UINT TOTAL = DATASECTORS + AUDIOSECTORS;

// The CD-ROM EDC: reflected CRC-32 of polynomial D8018001h, start 0.
UINT32 edc(const UINT8 *p, size_t n) {
    UINT32 crc = 0;
    for (size_t i = 0; i < n; i++) {
        crc ^= p[i];
        for (int b = 0; b < 8; b++) crc = (crc & 1) ? (crc >> 1) ^ 0xd8018001u : (crc >> 1);
    }
    return crc;
}

UINT8 bcd(UINT v) {
    return UINT8(((v / 10) << 4) | (v % 10));
}

// A Mode 1 sector: sync, header, user data (byte i = s + i), EDC, then the
// rest of the sector numbered so that each field can be told apart.
Bytes datasector(UINT s) {
    Bytes r(2352);
    r[0] = 0;
    for (int i = 1; i <= 10; i++) r[i] = 0xff;
    r[11] = 0;
    const UINT p = s + 150;
    r[12] = bcd(p / 4500);
    r[13] = bcd((p / 75) % 60);
    r[14] = bcd(p % 75);
    r[15] = 0x01;
    for (UINT i = 16; i < 2064; i++) r[i] = UINT8(s + i);
    const UINT32 e = edc(r.data(), 2064);
    for (int i = 0; i < 4; i++) r[2064 + i] = UINT8(e >> (8 * i));
    for (UINT i = 2068; i < 2352; i++) r[i] = UINT8(i * 3 + s);
    return r;
}

// Left k x 7905, right -k x 7905, k = (sample + s) mod 9 - 4: every value
// scales exactly by 31 x 128 / 7905.
SINT16 audiosample(UINT s, UINT i, UINT ch) {
    const int k = int((i + s) % 9) - 4;
    return SINT16((ch ? -k : k) * 7905);
}

Bytes audiosector(UINT s) {
    Bytes r(2352);
    for (UINT i = 0; i < 588; i++) {
        for (UINT ch = 0; ch < 2; ch++) {
            const UINT16 v = UINT16(audiosample(s, i, ch));
            r[i * 4 + ch * 2] = UINT8(v);
            r[i * 4 + ch * 2 + 1] = UINT8(v >> 8);
        }
    }
    return r;
}

struct Reply {
    UINT8 status;
    UINT8 error;
    UINT8 reason;
    Bytes data;
};

}  // namespace

class AtapiTest : public IdeMachineTest {
protected:
    void SetUp() override {
        IdeMachineTest::SetUp();
        Bytes bin;
        for (UINT s = 0; s < DATASECTORS; s++) {
            Bytes d = datasector(s);
            bin.insert(bin.end(), d.begin(), d.end());
        }
        for (UINT s = DATASECTORS; s < TOTAL; s++) {
            Bytes d = audiosector(s);
            bin.insert(bin.end(), d.begin(), d.end());
        }
        file("disc.bin", bin);
        const std::string cue =
            "FILE \"disc.bin\" BINARY\n"
            "  TRACK 01 MODE1/2352\n"
            "    INDEX 01 00:00:00\n"
            "  TRACK 02 AUDIO\n"
            "    INDEX 01 00:04:00\n";
        cuepath = file("disc.cue", Bytes(cue.begin(), cue.end()));
        mount(cuepath);
    }

    void mount(const std::string &cue) {
        reset([&](VQ7CFG &c) { snprintf(c.idecd[2], sizeof(c.idecd[2]), "%s", cue.c_str()); });
        ASSERT_EQ(sxsi_getdevtype(2), SXSIDEV_CDROM);
        ASSERT_TRUE(sxsi_getptr(2)->flag & SXSIFLAG_READY);
        mediachangeflag = 0;
        out8(0x432, 1);
        out8(0x64c, 0xa0);
    }

    // Sends a packet and takes every data phase until the command ends.
    static Reply packet(std::vector<UINT8> cdb) {
        cdb.resize(12);
        out8(0x64e, 0xa0);
        EXPECT_EQ(in8(0x74c) & 0x88, 0x08);
        for (UINT i = 0; i < 12; i += 2) out16(0x640, UINT16(cdb[i] | (cdb[i + 1] << 8)));
        Reply r;
        for (int guard = 0; guard < 1000 && (in8(0x74c) & 0x08); guard++) {
            const UINT n = in8(0x648) | (in8(0x64a) << 8);
            EXPECT_EQ(in8(0x644), 0x02);
            for (UINT i = 0; i < n; i += 2) {
                const UINT16 w = in16(0x640);
                r.data.push_back(UINT8(w));
                if (i + 1 < n) r.data.push_back(UINT8(w >> 8));
            }
        }
        r.status = in8(0x64e);
        r.error = in8(0x642);
        r.reason = in8(0x644);
        return r;
    }

    static std::vector<UINT8> sense(void) {
        Reply r = packet({0x03, 0, 0, 0, 18});
        EXPECT_EQ(r.data.size(), 18u);
        return {r.data[2], r.data[12], r.data[13]};
    }

    static bool good(const Reply &r) { return (r.status & 0x01) == 0 && r.reason == 0x03; }

    std::string cuepath;
};

TEST_F(AtapiTest, Inquiry) {
    const UINT8 want[36] = {0x05, 0x80, 0x00, 0x21, 0x1f, 0x00, 0x00, 0x00, 'N', 'E', 'C', ' ', ' ', ' ', ' ', ' ',
                            'C',  'D',  '-',  'R',  'O',  'M',  ' ',  'D',  'R', 'I', 'V', 'E', ':', '9', '8', ' ',
                            '1',  '.',  '0',  ' '};
    Reply r = packet({0x12, 0, 0, 0, 255});
    EXPECT_TRUE(good(r));
    ASSERT_EQ(r.data.size(), 36u);
    EXPECT_EQ(memcmp(r.data.data(), want, 36), 0);
    r = packet({0x12, 0, 0, 0, 5});
    EXPECT_EQ(r.data, Bytes(want, want + 5));
    // IDENTIFY PACKET DEVICE
    out8(0x64e, 0xa1);
    std::vector<UINT16> w(256);
    for (auto &v : w) v = in16(0x640);
    EXPECT_EQ(w[0], 0x8580);
    EXPECT_EQ(w[12], 0x0032);
    EXPECT_EQ(w[27], UINT16(('N' << 8) | 'E'));
    EXPECT_EQ(w[82], 0x0214);
    EXPECT_EQ(w[93], 0x407b);
}

TEST_F(AtapiTest, TestUnitReadyAfterDiscChange) {
    // the disc mounted at reset counts as changed
    Reply r = packet({0x00});
    EXPECT_EQ(r.status & 0x01, 0x01);
    EXPECT_EQ(r.error >> 4, 0x02);
    EXPECT_EQ(sense(), (std::vector<UINT8>{0x02, 0x3a, 0x00}));
    r = packet({0x00});
    EXPECT_EQ(sense(), (std::vector<UINT8>{0x02, 0x04, 0x02}));
    EXPECT_TRUE(good(packet({0x00})));
    EXPECT_EQ(sense(), (std::vector<UINT8>{0x00, 0x00, 0x00}));

    // a second disc parks: the tray is empty until the change is brought
    // forward by the seventh poll of the empty drive
    ASSERT_EQ(sxsi_devopen(2, cuepath.c_str()), FAILURE);
    EXPECT_TRUE(nevent_iswork(NEVENT_CDWAIT));
    for (int poll = 0; poll < 6; poll++) {
        packet({0x00});
        EXPECT_EQ(sense(), (std::vector<UINT8>{0x02, 0x3a, 0x00})) << poll;
    }
    EXPECT_EQ(mediachangeflag, 6);
    EXPECT_GT(nevent_getremain(NEVENT_CDWAIT), 10000);
    packet({0x00});
    EXPECT_LE(nevent_getremain(NEVENT_CDWAIT), 500);
    advance(1000);
    EXPECT_TRUE(sxsi_getptr(2)->flag & SXSIFLAG_READY);
    r = packet({0x00});
    EXPECT_EQ(sense(), (std::vector<UINT8>{0x02, 0x04, 0x02}));  // the count is already 6
    EXPECT_TRUE(good(packet({0x00})));
}

TEST_F(AtapiTest, ReadToc) {
    struct Case {
        UINT8 msf;
        UINT8 first;
        UINT8 format;
        Bytes want;
    };
    const Case cases[] = {
        {0, 0, 0, {0x00, 0x1a, 0x01, 0x02, 0, 0x14, 0x01, 0, 0, 0, 0, 0, 0, 0x10, 0x02, 0, 0, 0, 0x01, 0x2c,
                   0, 0x10, 0xaa, 0, 0, 0, 0x01, 0xc2}},
        {2, 1, 0, {0x00, 0x1a, 0x01, 0x02, 0, 0x14, 0x01, 0, 0, 0, 2, 0, 0, 0x10, 0x02, 0, 0, 0, 6, 0, 0, 0x10,
                   0xaa, 0, 0, 0, 8, 0}},
        {0, 2, 0, {0x00, 0x12, 0x01, 0x02, 0, 0x10, 0x02, 0, 0, 0, 0x01, 0x2c, 0, 0x10, 0xaa, 0, 0, 0, 0x01, 0xc2}},
        {0, 9, 0, {0x00, 0x0a, 0x01, 0x02, 0, 0x10, 0xaa, 0, 0, 0, 0x01, 0xc2}},
        {0, 0, 1, {0x00, 0x0a, 0x01, 0x01, 0, 0x14, 0x01, 0, 0, 0, 0, 0}},
        {2, 0, 1, {0x00, 0x0a, 0x01, 0x01, 0, 0x14, 0x01, 0, 0, 0, 2, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.msf) << " " << int(c.first) << " " << int(c.format));
        Reply r = packet({0x43, c.msf, 0, 0, 0, 0, c.first, 0x01, 0x00, UINT8(c.format << 6)});
        EXPECT_TRUE(good(r));
        EXPECT_EQ(r.data, c.want);
    }
    // the allocation length cuts; an unknown format is refused
    EXPECT_EQ(packet({0x43, 0, 0, 0, 0, 0, 0, 0x00, 0x06}).data.size(), 6u);
    EXPECT_EQ(packet({0x43, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x80}).status & 0x01, 0x01);
}

TEST_F(AtapiTest, ReadAndReadCdFormats) {
    // READ(10): user data of sectors 10-11
    Reply r = packet({0x28, 0, 0, 0, 0, 10, 0, 0, 2});
    EXPECT_TRUE(good(r));
    ASSERT_EQ(r.data.size(), 4096u);
    for (UINT i = 0; i < 4096; i++) {
        const UINT s = 10 + i / 2048;
        ASSERT_EQ(r.data[i], datasector(s)[16 + i % 2048]) << i;
    }
    // a transfer length of 0 is an aborted command
    r = packet({0x28, 0, 0, 0, 0, 10, 0, 0, 0});
    EXPECT_EQ(r.status & 0x01, 0x01);
    EXPECT_EQ(r.error, 0xb4);
    EXPECT_EQ(sense()[0], 0x0b);

    struct Field {
        UINT from, size;
    };
    struct Case {
        UINT8 select;
        std::vector<Field> fields;
    };
    const Case cases[] = {
        {0xf0, {{0, 16}, {24, 2048}}},
        {0xf8, {{0, 16}, {24, 2048}, {2072, 280}}},
        {0x10, {{24, 2048}}},
        {0x20, {{12, 4}}},
        {0xa0, {{0, 16}}},
        {0x08, {{2072, 280}}},
        {0x50, {{24, 2048}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.select));
        // two sectors: each in the same form
        r = packet({0xbe, 0, 0, 0, 0, 40, 0, 0, 2, c.select});
        EXPECT_TRUE(good(r));
        Bytes want;
        for (UINT s = 40; s < 42; s++) {
            const Bytes raw = datasector(s);
            for (const Field &f : c.fields) want.insert(want.end(), raw.begin() + f.from, raw.begin() + f.from + f.size);
        }
        EXPECT_EQ(r.data, want);
    }
    // the subheader alone: 8 zero bytes
    r = packet({0xbe, 0, 0, 0, 0, 40, 0, 0, 1, 0x40});
    EXPECT_EQ(r.data, Bytes(8, 0));
    // an audio sector is always whole
    r = packet({0xbe, 0, 0, 0, 0x01, 0x40, 0, 0, 1, 0x10});
    EXPECT_EQ(r.data, audiosector(320));
    // READ CD MSF of 00:06:10-00:06:11: sector 310 (audio)
    r = packet({0xb9, 0, 0, 0, 6, 10, 0, 6, 11, 0x10});
    EXPECT_EQ(r.data, audiosector(310));
    // past the disc: illegal request, LBA out of range
    r = packet({0xbe, 0, 0, 0, 0x10, 0x00, 0, 0, 1, 0x10});
    EXPECT_EQ(r.status & 0x01, 0x01);
    EXPECT_EQ(sense(), (std::vector<UINT8>{0x05, 0x21, 0x00}));
}

TEST_F(AtapiTest, BadEdcIsMediumError) {
    Bytes bin = hdimage::readfile(path("disc.bin"));
    bin[5 * 2352 + 2064] ^= 0x01;
    file("disc.bin", bin);
    mount(cuepath);
    Reply r = packet({0x28, 0, 0, 0, 0, 5, 0, 0, 1});
    EXPECT_EQ(r.status & 0x01, 0x01);
    EXPECT_EQ(sense(), (std::vector<UINT8>{0x03, 0x11, 0x00}));
    EXPECT_TRUE(good(packet({0x28, 0, 0, 0, 0, 6, 0, 0, 1})));
}

TEST_F(AtapiTest, PlayAudioSamples) {
    soundcfg.rate = 44100;
    // PLAY AUDIO(10) takes the length in bytes 7-8
    EXPECT_TRUE(good(packet({0x45, 0, 0, 0, 0x01, 0x2c, 0, 0x01, 0x00})));
    IDEDRV drv = &ideio.dev[1].drv[0];
    EXPECT_EQ(drv->dacurpos, 300u);
    EXPECT_EQ(drv->dalength, 256u);
    EXPECT_EQ(ideio.daplaying, 0x04);
    // PLAY AUDIO MSF 00:06:02-00:06:05: sectors 302-304
    EXPECT_TRUE(good(packet({0x47, 0, 0, 0, 6, 2, 0, 6, 5})));
    EXPECT_EQ(drv->dacurpos, 302u);
    EXPECT_EQ(drv->dalength, 3u);

    // one sector's worth of frames at 44100 Hz: sample x 31 x 128 / 7905
    std::vector<SINT32> pcm(588 * 2 * 3 + 2, 0);
    ideio_playaudio(&ideio, pcm.data(), 588 * 3);
    for (UINT s = 0; s < 3; s++) {
        for (UINT i = 0; i < 588; i++) {
            for (UINT ch = 0; ch < 2; ch++) {
                const SINT32 want = audiosample(302 + s, i, ch) * 31 * 128 / 7905;
                ASSERT_EQ(pcm[(s * 588 + i) * 2 + ch], want) << s << " " << i << " " << ch;
            }
        }
    }
    // the length ran out: completed on the next fill, nothing added
    ideio_playaudio(&ideio, pcm.data() + 588 * 6, 1);
    EXPECT_EQ(pcm[588 * 6], 0);
    EXPECT_EQ(drv->daflag, UINT(IDEDA_COMPLETED));
    EXPECT_EQ(ideio.daplaying, 0);

    // READ SUB-CHANNEL while playing: track 2 and both positions
    EXPECT_TRUE(good(packet({0x47, 0, 0, 0, 6, 20, 0, 7, 0})));
    Reply r = packet({0x42, 0, 0x40, 0x01, 0, 0, 0, 0, 16});
    const Bytes want = {0, 0x11, 0x00, 0x12, 0x01, 0x10, 0x02, 0x01, 0, 0, 6, 20, 0, 0, 0, 20};
    EXPECT_EQ(r.data, want);
    // PAUSE, RESUME and STOP
    EXPECT_TRUE(good(packet({0x4b, 0, 0, 0, 0, 0, 0, 0, 0})));
    EXPECT_EQ(drv->daflag, UINT(IDEDA_PAUSED));
    EXPECT_EQ(ideio.daplaying, 0);
    EXPECT_TRUE(good(packet({0x4b, 0, 0, 0, 0, 0, 0, 0, 1})));
    EXPECT_EQ(ideio.daplaying, 0x04);
    EXPECT_TRUE(good(packet({0x1b, 0, 0, 0, 0})));
    EXPECT_EQ(drv->daflag, UINT(IDEDA_COMPLETED));
    EXPECT_EQ(ideio.daplaying, 0);
    // a restored record with a sample count past the sector starts afresh
    EXPECT_TRUE(good(packet({0x47, 0, 0, 0, 6, 2, 0, 6, 3})));
    drv->dabufrem = 100000;
    std::fill(pcm.begin(), pcm.end(), 0);
    ideio_playaudio(&ideio, pcm.data(), 2);
    EXPECT_EQ(pcm[0], audiosample(302, 0, 0) * 31 * 128 / 7905);
}

TEST_F(AtapiTest, ModeSenseAndRefusals) {
    // page 2Ah, then page 0Fh with its computed bytes; 24 bytes or more
    // switch MSF reports to BCD
    Reply r = packet({0x5a, 0, 0x2a, 0, 0, 0, 0, 0, 28});
    const Bytes cap = {0x2a, 0x12, 0x00, 0x00, 0x71, 0x65, 0x29, 0x07, 0x02, 0xc2,
                       0x00, 0xff, 0x00, 0x80, 0x02, 0xc2, 0x00, 0x00, 0x00, 0x00};
    ASSERT_EQ(r.data.size(), 28u);
    EXPECT_EQ(r.data[1], 26);
    EXPECT_EQ(r.data[2], 0x03);     // data and audio
    EXPECT_EQ(Bytes(r.data.begin() + 8, r.data.end()), cap);
    r = packet({0x5a, 0, 0x0f, 0, 0, 0, 0, 0, 24});
    ASSERT_EQ(r.data.size(), 24u);
    EXPECT_EQ(r.data[12], 0x11);
    EXPECT_EQ(r.data[13], 0x18);
    EXPECT_EQ(ideio.dev[1].drv[0].damsfbcd, 1);
    r = packet({0x43, 0x02, 0, 0, 0, 0, 2, 0x01, 0x00});
    EXPECT_EQ(r.data[10], 0x06);    // 00:06:00 in BCD is the same
    EXPECT_EQ(packet({0x5a, 0, 0x3f, 0, 0, 0, 0, 0x01, 0}).data.size(), 60u);
    EXPECT_EQ(packet({0x5a, 0, 0x05, 0, 0, 0, 0, 0, 40}).status & 0x01, 0x01);
    EXPECT_EQ(sense(), (std::vector<UINT8>{0x05, 0x24, 0x00}));
    // an unknown operation code: aborted command with ABRT
    r = packet({0xa8});
    EXPECT_EQ(r.error, 0xb4);
    EXPECT_EQ(sense()[0], 0x0b);
    // READ SUB-CHANNEL with format 02h: check condition without new sense
    r = packet({0x42, 0, 0x40, 0x02, 0, 0, 0, 0, 16});
    EXPECT_EQ(r.status & 0x01, 0x01);
    EXPECT_EQ(sense()[0], 0x00);
    // READ CAPACITY: the sector count and 2048
    r = packet({0x25});
    EXPECT_EQ(r.data, (Bytes{0, 0, 0x01, 0xc2, 0, 0, 0x08, 0}));
}
