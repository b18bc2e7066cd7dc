// A guest program drives the built-in RS-232C through the serial back end
// onto a pseudo-terminal made here.
#include <cstdio>
#include <cstring>

#include "cpucore.h"
#include "headless.h"
#include "hostends.h"
#include "io/serial.h"
#include "tests/bios/bios_fixture.h"

namespace {

constexpr UINT32 RESULT = 0x7000;
constexpr UINT32 FLAG = 0x6FFE;
constexpr UINT16 READY = 0x1111;
constexpr UINT16 DONE = 0xD0DE;

class CommGuest : public BiosTest {
protected:
    OscfgGuard guard;

    void SetUp() override {}
    void TearDown() override
    {
        commng_destroy(cm_rs232c);
        cm_rs232c = nullptr;
        BiosTest::TearDown();
    }

    static void start(const char *name, const std::function<void(VQ7CFG &)> &tweak)
    {
        std::vector<UINT8> code;
        FILE *fp = std::fopen((std::string(VQ7_GUEST_DIR) + "/commng/" + name).c_str(), "rb");
        ASSERT_NE(fp, nullptr) << name;
        int c;
        while ((c = std::fgetc(fp)) != EOF) {
            code.push_back((UINT8)c);
        }
        std::fclose(fp);
        ASSERT_LT(code.size(), 0xDD8u);
        reset([&tweak](VQ7CFG &cfg) {
            cfg.ITF_WORK = 0;
            tweak(cfg);
        });
        std::memcpy(mem + 0xE8000, code.data(), code.size());
    }

    static bool runto(UINT16 flag, UINT frames)
    {
        for (UINT i = 0; i < frames; i++) {
            pccore_exec(TRUE);
            if (rd16(FLAG) == flag) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(CommGuest, BytesBothWaysOnAHostLine)
{
    Pty pty;
    ASSERT_GE(pty.master, 0);
    vq7oscfg.com[0].port = COMPORT_COM1;
    vq7oscfg.com[0].direct = 1;
    std::snprintf(vq7oscfg.com[0].mout, sizeof(vq7oscfg.com[0].mout), "%s", pty.name);
    start("serialline.bin", [](VQ7CFG &c) {
        c.memsw[0] = 0x7C;                           // 8 bits, even parity, one stop bit
        c.memsw[1] = (UINT8)((c.memsw[1] & 0xF0) | 8);   // 9600 bit/s
    });
    EXPECT_EQ(cm_rs232c, nullptr);   // nothing opened at reset
    ASSERT_TRUE(runto(READY, 300));
    ASSERT_NE(cm_rs232c, nullptr);
    ASSERT_EQ(cm_rs232c->connect, 2u);

    EXPECT_EQ(pty.take(4), (std::vector<UINT8>{'P', 'C', '9', '8'}));
    const struct termios t = pty.line();
    EXPECT_EQ(cfgetospeed(&t), (speed_t)B9600);
    // even parity, one stop bit (a pseudo-terminal keeps no character size
    // or parity enable of its own)
    EXPECT_EQ(t.c_cflag & (PARODD | CSTOPB), 0u);
    EXPECT_EQ(t.c_iflag & INPCK, (tcflag_t)INPCK);

    // the line has no modem lines to read: DSR reads off, carrier, ring and
    // CTS on
    EXPECT_EQ(mem[RESULT + 0] & 0x80, 0x00);
    EXPECT_EQ(mem[RESULT + 0] & 0x05, 0x05);
    EXPECT_EQ(mem[RESULT + 1] & 0xF0, 0xD0);

    pty.send({'x', 'y', 'z', 'w'});
    ASSERT_TRUE(runto(DONE, 200));
    EXPECT_EQ(mem[RESULT + 0x10], 4);
    EXPECT_EQ(std::vector<UINT8>(mem + RESULT + 0x11, mem + RESULT + 0x15),
              (std::vector<UINT8>{'x', 'y', 'z', 'w'}));
}

}  // namespace
