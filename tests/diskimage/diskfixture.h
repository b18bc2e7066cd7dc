// A drive table with images written by the test into a scratch folder, and
// the controller fields the image operations take their addressing from.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "diskimage/fddfile.h"
#include "io/fdc.h"
#include "tests/common/testtmp.h"
#include "tests/diskimage/imgbuild.h"

class DiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(tmp.dir().empty());
        fddfile_initialize();
        memset(&fdc, 0, sizeof(fdc));
        fdc.ctrlfd = 2;
        fdc.chgreg = 3;
        fdc.mf = 0xff;
        fddlasterror = 0;
    }
    void TearDown() override {
        for (UINT d = 0; d < 4; d++) {
            fdd_eject(d);
        }
    }

    std::string file(const std::string &name, const imgbuild::Bytes &b) {
        return tmp.write(name, std::string(b.begin(), b.end()));
    }
    imgbuild::Bytes contents(const std::string &name) {
        std::string s = tmp.read(name);
        return imgbuild::Bytes(s.begin(), s.end());
    }
    BOOL mount(UINT drv, const std::string &name, const imgbuild::Bytes &b, UINT32 ftype = FTYPE_NONE, int ro = 0) {
        return fdd_set(drv, file(name, b).c_str(), ftype, ro);
    }

    // Drive mode: ctrlfd 2 (2HD) or 1 (2DD), rotation 0 (360 rpm) or 1.
    void mode(UINT ctrlfd, UINT rpm = 0, UINT drv = 0) {
        fdc.us = static_cast<UINT8>(drv);
        fdc.ctrlfd = static_cast<UINT8>(ctrlfd);
        fdc.rpm[drv] = static_cast<UINT8>(rpm);
    }
    void at(UINT cyl, UINT hd) {
        fdc.treg[fdc.us] = static_cast<UINT8>(cyl);
        fdc.hd = static_cast<UINT8>(hd);
    }
    void chrn(UINT c, UINT h, UINT r, UINT n) {
        fdc.C = static_cast<UINT8>(c);
        fdc.H = static_cast<UINT8>(h);
        fdc.R = static_cast<UINT8>(r);
        fdc.N = static_cast<UINT8>(n);
    }
    // Reads sector C/H/R/N of cylinder c head h; empty when the read fails.
    imgbuild::Bytes read(UINT c, UINT h, UINT r, UINT n) {
        at(c, h);
        chrn(c, h, r, n);
        if (fdd_read() != SUCCESS) {
            return {};
        }
        return imgbuild::Bytes(fdc.buf, fdc.buf + fdc.bufcnt);
    }
    BOOL write(UINT c, UINT h, UINT r, UINT n, const imgbuild::Bytes &data) {
        at(c, h);
        chrn(c, h, r, n);
        memcpy(fdc.buf, data.data(), data.size());
        return fdd_write();
    }

    TestTmpDir tmp;
};
