// A CD unit (IDE unit 2) with images written by the test into a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cpucore.h"
#include "fdd/sxsi.h"
#include "fdd/sxsicd.h"
#include "pccore.h"
#include "tests/common/testtmp.h"
#include "tests/diskimage_cd/cdbuild.h"
#include "tests/tools/headless/headless.h"

// Mounts test images on one emulated CD unit and reads them back. SetUp clears the configuration,
// resets the machine and makes the unit a CD-ROM before a test opens anything. A test then writes
// its image with file, mounts it by the same name with open, and compares user and raw, which
// return an empty vector on failure, with freshly generated sectors. The helpers below check the
// mounted track table.
class CdTest : public ::testing::Test {
protected:
    static constexpr UINT8 UNIT = 2;

    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no image is written without
        // a folder.
        ASSERT_FALSE(tmp.dir().empty());
        memset(&vq7cfg, 0, sizeof(vq7cfg));
        headless_reset();
        sxsi_initialize();
        sxsi_setdevtype(UNIT, SXSIDEV_CDROM);
    }
    void TearDown() override { sxsi_alltrash(); }

    // The string is built from a range, so zero bytes in the image do not cut it short.
    std::string file(const std::string &name, const cdbuild::Bytes &b) {
        return tmp.write(name, std::string(b.begin(), b.end()));
    }
    BOOL open(const std::string &name) { return sxsi_devopen(UNIT, tmp.path(name).c_str()); }
    SXSIDEV unit() { return sxsi_getptr(UNIT); }
    CDTRK tracks(UINT *n) { return sxsicd_gettrk(unit(), n); }

    // 2048 bytes of disc sector lba through the unit's read handler.
    cdbuild::Bytes user(FILEPOS lba, UINT8 *result = nullptr) {
        cdbuild::Bytes b(cdbuild::USER);
        UINT8 r = sxsi_read(UNIT, lba, b.data(), UINT(b.size()));
        if (result) *result = r;
        return (r == 0) ? b : cdbuild::Bytes();
    }
    cdbuild::Bytes raw(FILEPOS lba) {
        cdbuild::Bytes b(cdbuild::RAW);
        return (sxsicd_readraw(unit(), lba, b.data()) == SUCCESS) ? b : cdbuild::Bytes();
    }
    static cdbuild::Bytes expecteduser(uint32_t lba) {
        cdbuild::Bytes b(cdbuild::USER);
        for (size_t i = 0; i < b.size(); i++) b[i] = cdbuild::userbyte(lba, i);
        return b;
    }

    TestTmpDir tmp;
};

// One track's fields as the table of contents and the sizing give them.
struct TrackRow {
    UINT8 adr_ctl;
    UINT8 point;
    UINT32 pos;
    UINT32 pos0;
    UINT32 str_sec;
    UINT32 end_sec;
    UINT32 sectors;
    UINT16 sector_size;
};

// Declared ahead because expecttable calls it before its definition.
void expecttracks(CDTRK trk, UINT n, const std::vector<TrackRow> &rows, UINT32 leadout);

// The mounted disc's track table against rows and the lead-out position.
inline void expecttable(SXSIDEV s, const std::vector<TrackRow> &rows, UINT32 leadout) {
    UINT n;
    CDTRK trk = sxsicd_gettrk(s, &n);
    expecttracks(trk, n, rows, leadout);
}

inline void expecttracks(CDTRK trk, UINT n, const std::vector<TrackRow> &rows, UINT32 leadout) {
    // ASSERT leaves this helper before a null table or a short rows list is indexed; the calling
    // test still goes on.
    ASSERT_NE(trk, nullptr);
    ASSERT_EQ(n, rows.size());
    for (UINT i = 0; i < n; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(trk[i].adr_ctl, rows[i].adr_ctl);
        EXPECT_EQ(trk[i].point, rows[i].point);
        EXPECT_EQ(trk[i].pos, rows[i].pos);
        EXPECT_EQ(trk[i].pos0, rows[i].pos0);
        EXPECT_EQ(trk[i].str_sec, rows[i].str_sec);
        EXPECT_EQ(trk[i].end_sec, rows[i].end_sec);
        EXPECT_EQ(trk[i].sectors, rows[i].sectors);
        EXPECT_EQ(trk[i].sector_size, rows[i].sector_size);
    }
    // The table has one entry beyond its n tracks, the lead-out, so n itself is a valid index.
    EXPECT_EQ(trk[n].adr_ctl, 0x10);
    EXPECT_EQ(trk[n].point, 0xAA);
    EXPECT_EQ(trk[n].pos, leadout);
}
