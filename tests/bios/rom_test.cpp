// The built-in BIOS area: the stub's fixed points, the ITF image's patch
// points, the layout that bios_initialize builds, "bios.rom" and the traps
// that set the machine up.
#include <algorithm>
#include <cstring>

#include "bios/bios.h"
#include "bios/biosrom.h"
#include "bios_fixture.h"
#include "cpucore.h"

namespace {

// Target of the short or near JMP at stub offset off.
UINT jmptarget(UINT off)
{
    const UINT8 *p = biosfd80_data + off;
    if (p[0] == 0xEB) {
        // The displacement is signed and counts from the next instruction, two bytes on for a
        // short JMP and three for a near one. At 081h that is 083h - 51h = 032h.
        return (off + 2 + (SINT8)p[1]) & 0xFFFF;
    }
    if (p[0] == 0xE9) {
        return (off + 3 + (SINT16)(p[1] | (p[2] << 8))) & 0xFFFF;
    }
    // The masked targets stay within 16 bits, so this value can't be mistaken for one of them.
    return 0xFFFFFFFF;
}

UINT16 stubword(UINT off)
{
    return (UINT16)(biosfd80_data[off] | (biosfd80_data[off + 1] << 8));
}

// Adds the bytes at even and odd distances from start separately, modulo 256. The range must have
// an even length, because each step reads a pair.
void sums(UINT32 start, UINT32 end, UINT8 *even, UINT8 *odd)
{
    *even = 0;
    *odd = 0;
    for (UINT32 a = start; a < end; a += 2) {
        *even += mem[a];
        *odd += mem[a + 1];
    }
}

// Runs real-mode code at cs:ip for one slice (it ends at its HLT).
void runguest(UINT16 cs, UINT16 ip)
{
    CPU_CS = cs;
    // The registers are written directly, without a segment load, so the base has to be set along
    // with the selector.
    CPU_CS_BASE = (UINT32)cs << 4;
    CPU_EIP = ip;
    // The clock budget also bounds the run if the code never reaches its HLT.
    CPU_REMAINCLOCK = 10000;
    CPU_BASECLOCK = 10000;
    CPU_EXEC();
}

}  // namespace

TEST(BiosRom, ImagesHaveTheirSizes)
{
    // The layout tests use these constants as compare lengths, so they must match the arrays.
    EXPECT_EQ(biosfd80_size, BIOSFD80_SIZE);
    EXPECT_EQ(nosyscode_size, NOSYSCODE_SIZE);
    EXPECT_EQ(itfrom_size, ITFROM_SIZE);
}

TEST(BiosRom, StubEntryAndTrapPoints)
{
    // reset entries and the jumps between the fixed points
    EXPECT_EQ(jmptarget(0x000), 0x017u);
    EXPECT_EQ(jmptarget(0x002), 0x008u);
    EXPECT_EQ(jmptarget(0x081), 0x032u);
    EXPECT_EQ(jmptarget(0x085), 0x0B9u);
    EXPECT_EQ(jmptarget(0x0B7), 0x084u);
    // the call of the initialise trap returns to FD832h
    EXPECT_EQ(biosfd80_data[0x02F], 0xE8);
    // The near CALL at 02Fh counts from 032h, so a displacement of 4Eh reaches the trap at 080h.
    EXPECT_EQ((0x032 + stubword(0x030)) & 0xFFFF, 0x080u);
    EXPECT_EQ(biosfd80_data[0x032], 0x72);  // JC to the cold path
    // The trap at 080h is followed by a jump to this JC, so the carry flag the trap leaves picks
    // the path: 034h - 2Ch = 008h.
    EXPECT_EQ((0x034 + (SINT8)biosfd80_data[0x033]) & 0xFFFF, 0x008);

    struct TRAP {
        UINT off;
        UINT8 next[3];
        UINT len;
    };
    // Each trap is a NOP at a fixed offset, and the byte after it decides how the guest goes on:
    // C3h is RET, CFh IRET, EBh a short JMP and 90h another NOP.
    const TRAP traps[] = {
        {0x088, {0xC3}, 1}, {0x08C, {0xCF}, 1}, {0x08E, {0x90}, 1},       {0x090, {0xCF}, 1},
        {0x094, {0xCF}, 1}, {0x098, {0xCF}, 1}, {0x09C, {0xCF}, 1},       {0x0A0, {0xC3}, 1},
        {0x0A4, {0xC3}, 1}, {0x0A8, {0xCF}, 1}, {0x0AC, {0xCF}, 1},       {0x0B0, {0xCF}, 1},
        {0x0B4, {0xCF}, 1}, {0x080, {0xEB}, 1}, {0x084, {0xEB}, 1},
    };
    for (const TRAP &t : traps) {
        SCOPED_TRACE(t.off);
        EXPECT_EQ(biosfd80_data[t.off], 0x90);
        EXPECT_EQ(0, std::memcmp(biosfd80_data + t.off + 1, t.next, t.len));
    }
    // INT 18h enters with STI, CLC in front of its trap
    EXPECT_EQ(biosfd80_data[0x096], 0xFB);
    EXPECT_EQ(biosfd80_data[0x097], 0xF8);
    // This STI runs into the JMP at 0B7h, which goes to the trap at 084h. The jump behind that
    // trap leads back to 0B9h.
    EXPECT_EQ(biosfd80_data[0x0B6], 0xFB);

    EXPECT_STREQ((const char *)biosfd80_data + 0x18A, "PARITY ERROR - BASE MEMORY");
    EXPECT_STREQ((const char *)biosfd80_data + 0x1A5, "PARITY ERROR - EXTENDED MEMORY");
    // protected-mode switch: JMP FAR 0038:039F lands on the stub's own code
    const UINT8 farjmp[5] = {0xEA, 0x9F, 0x03, 0x38, 0x00};
    // std::search returns the end of the range when it finds nothing. The range stops at 39Fh, the
    // very offset the jump names.
    EXPECT_NE(std::search(biosfd80_data + 0x32D, biosfd80_data + 0x39F, farjmp, farjmp + 5),
              biosfd80_data + 0x39F);
    // the boot call FFFE:0008 at FD927h
    const UINT8 bootcall[5] = {0x9A, 0x08, 0x00, 0xFE, 0xFF};
    // FFFE:0008 is linear FFFE8h, where the built-in layout places a NOP and a RETF.
    EXPECT_EQ(0, std::memcmp(biosfd80_data + 0x127, bootcall, 5));
}

TEST(BiosRom, VectorTable)
{
    // handlers as linear addresses F0000h + handler; offsets are from FD800h
    struct ROW {
        UINT first;
        UINT last;
        UINT16 handler;
    };
    // The rows cover vectors 00h to 1Fh without a gap, so each table entry is checked once.
    const ROW rows[] = {
        {0x00, 0x01, 0xD966}, {0x02, 0x02, 0xD9C4}, {0x03, 0x07, 0xD966}, {0x08, 0x08, 0xD9FC},
        {0x09, 0x09, 0xDA2B}, {0x0A, 0x0B, 0xD961}, {0x0C, 0x0C, 0xD88C}, {0x0D, 0x11, 0xD961},
        {0x12, 0x12, 0xD890}, {0x13, 0x13, 0xDA75}, {0x14, 0x17, 0xD961}, {0x18, 0x18, 0xD896},
        {0x19, 0x19, 0xD89C}, {0x1A, 0x1A, 0xDAFD}, {0x1B, 0x1B, 0xD8A8}, {0x1C, 0x1C, 0xD8AC},
        {0x1D, 0x1D, 0xD966}, {0x1E, 0x1E, 0xD800}, {0x1F, 0x1F, 0xD8B0},
    };
    for (const ROW &r : rows) {
        for (UINT v = r.first; v <= r.last; v++) {
            SCOPED_TRACE(v);
            // Entries are words from 040h on. INT 18h is at 040h + 30h = 070h and holds 096h, the
            // STI in front of the trap at 098h.
            EXPECT_EQ(stubword(0x040 + v * 2), r.handler - 0xD800);
        }
    }
}

TEST(BiosRom, ItfEntriesAndPatchPoints)
{
    const UINT8 *itf = itfrom_data;
    // The three entries lie four bytes apart, and the ITF reset vector picks one by its offset: 0,
    // 4 or 8.
    for (UINT mode = 0; mode < 3; mode++) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(itf[mode * 4], 0xB0);  // MOV AL, mode
        EXPECT_EQ(itf[mode * 4 + 1], mode);
    }
    EXPECT_EQ(itf[0x15B1], 4);
    // The loop count starts at 128. The memory check speed multiplies it when the image is
    // patched.
    EXPECT_EQ(itf[0x16FE] | (itf[0x16FF] << 8), 0x0080);
    const UINT8 dec[3] = {0xFF, 0x4E, 0x06};  // DEC WORD [BP+6]
    EXPECT_EQ(0, std::memcmp(itf + 0x1724, dec, 3));
    // The JNZ depends on the zero flag, so whatever takes the place of the DEC at 1724h must set
    // that flag too.
    EXPECT_EQ(itf[0x1727], 0x75);  // JNZ back to the loop
    const UINT8 clamp[12] = {0x83, 0xF8, 0x80, 0x72, 0x03, 0xB8, 0x80, 0x00, 0xB9, 0x06, 0x00, 0xE8};
    EXPECT_EQ(0, std::memcmp(itf + 0x17A7, clamp, sizeof(clamp)));
}

class BiosLayout : public BiosTest {};

TEST_F(BiosLayout, BuiltInImage)
{
    // With replay on, the bytes after some traps are patched and the stub would not compare equal
    // to its source array.
    reset([](VQ7CFG &c) { c.biosioemu = 0; });
    EXPECT_EQ(0, std::memcmp(mem + 0xE8000, nosyscode_data, NOSYSCODE_SIZE));
    EXPECT_EQ(0, std::memcmp(mem + 0xE8DD8, "Copyright (C) 1983 by NEC Corporation", 37));
    EXPECT_EQ(0, std::memcmp(mem + 0xF538E, itfrom_data + 0x1CE3, 39));
    const UINT8 sysinfo[6] = {0x98, 0x21, 0x1F, 0x20, 0x2C, 0xB0};
    EXPECT_EQ(0, std::memcmp(mem + 0xF8E80, sysinfo, 6));
    EXPECT_EQ(0, std::memcmp(mem + 0xFD800, biosfd80_data, BIOSFD80_SIZE));
    EXPECT_EQ(0, std::memcmp(mem + 0xFE600, keytable, sizeof(keytable)));
    EXPECT_EQ(0, std::memcmp(mem + 0xFF2B7, fdfmt2hd, 32));
    EXPECT_EQ(0, std::memcmp(mem + 0xFF2DF, fdfmt2dd, 32));
    EXPECT_EQ(0, std::memcmp(mem + 0xFF180, fdfmt144, 32));
    for (UINT i = 0; i < 4; i++) {
        // The pointers are offsets from FD800h: 1AB7h gives FF2B7h, 1ADFh gives FF2DFh and 1980h
        // gives FF180h, the addresses of the three format tables above.
        EXPECT_EQ(rd16(0xFF2AF + 2 * i), 0x1AB7);
        EXPECT_EQ(rd16(0xFF2D7 + 2 * i), 0x1ADF);
        EXPECT_EQ(rd16(0xFFB61 + 2 * i), 0x1980);
    }
    const UINT8 trap[2] = {0x90, 0xCB};  // NOP, RETF
    EXPECT_EQ(0, std::memcmp(mem + 0xFFFE8, trap, 2));
    EXPECT_EQ(0, std::memcmp(mem + 0xFFFEC, trap, 2));
    // JMP FAR FD80:0000, the stub's first reset entry.
    const UINT8 reset[5] = {0xEA, 0x00, 0x00, 0x80, 0xFD};
    EXPECT_EQ(0, std::memcmp(mem + 0xFFFF0, reset, 5));
    EXPECT_EQ(0, std::memcmp(mem + 0x1F8000, itfrom_data, ITFROM_SIZE));
    EXPECT_EQ(mem[0x1FA430], 0);
    // The whole 32 KB bank is compared, so a patch made to the ITF image after this copy would
    // show up here.
    EXPECT_EQ(0, std::memcmp(mem + 0x1C0000, mem + 0x1F8000, 0x8000));
    EXPECT_EQ(0, std::memcmp(mem + 0x1E8000, mem + 0xE8000, 0x10000));
    EXPECT_EQ(pccore.rom & PCROM_BIOS, 0);
}

TEST_F(BiosLayout, ChecksumsAreZero)
{
    // also with the replay stubs and the mode-X hook patched in
    for (const char *model : {"VX", "EPSON"}) {
        SCOPED_TRACE(model);
        reset([model](VQ7CFG &c) {
            std::strcpy(c.model, model);
            c.biosioemu = 1;
            c.usemodex = 1;
        });
        UINT8 even;
        UINT8 odd;
        // The two ranges must each come to zero on their own, for even and odd bytes alike. A byte
        // changed later breaks its sum unless another byte of the same parity in that range makes
        // up for it.
        sums(0xE8000, 0xF8000, &even, &odd);
        EXPECT_EQ(even, 0);
        EXPECT_EQ(odd, 0);
        sums(0xF8000, 0x100000, &even, &odd);
        EXPECT_EQ(even, 0);
        EXPECT_EQ(odd, 0);
    }
}

TEST_F(BiosLayout, ModelDependentParts)
{
    struct CASE {
        const char *model;
        UINT8 entry;
        BOOL nec;
    };
    const CASE cases[] = {{"VX", 0x00, TRUE}, {"VM", 0x08, TRUE}, {"EPSON", 0x04, FALSE}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.model);
        reset([&c](VQ7CFG &cfg) { std::strcpy(cfg.model, c.model); });
        // JMP FAR F800:entry, where the entry is four times the ITF mode: 0 for VX, 1 for EPSON
        // and 2 for VM.
        const UINT8 vector[5] = {0xEA, c.entry, 0x00, 0x00, 0xF8};
        EXPECT_EQ(0, std::memcmp(mem + 0x1FFFF0, vector, 5));
        EXPECT_EQ(std::memcmp(mem + 0xE8DD8, "Copyright", 9) == 0, c.nec);
    }
}

TEST_F(BiosLayout, BiosRomFileOfExactSizeReplacesTheBuiltInImage)
{
    // 18000h bytes fill E8000h to FFFFFh exactly.
    std::vector<UINT8> rom(0x18000, 0x5A);
    std::memcpy(rom.data() + 0x8010, "$PnP", 4);  // F0010h
    writefile("bios.rom", rom);
    reset([](VQ7CFG &c) { c.biosioemu = 0; });
    EXPECT_TRUE(pccore.rom & PCROM_BIOS);
    EXPECT_EQ(mem[0xE8000], 0x5A);
    // The first and third letters have changed places, so a scan for the Plug and Play signature
    // no longer matches here.
    EXPECT_EQ(0, std::memcmp(mem + 0xF0010, "nP$P", 4));
    // the stub and the tables are laid over the file
    EXPECT_EQ(0, std::memcmp(mem + 0xFD800, biosfd80_data, BIOSFD80_SIZE));
    EXPECT_EQ(0, std::memcmp(mem + 0xFE600, keytable, sizeof(keytable)));
}

TEST_F(BiosLayout, BiosRomFileOfAnyOtherSizeIsIgnored)
{
    // One byte short and one byte long: only the exact size counts as a BIOS image.
    for (size_t size : {(size_t)0x17FFF, (size_t)0x18001}) {
        SCOPED_TRACE(size);
        writefile("bios.rom", std::vector<UINT8>(size, 0x5A));
        reset();
        EXPECT_FALSE(pccore.rom & PCROM_BIOS);
        EXPECT_EQ(0, std::memcmp(mem + 0xE8000, nosyscode_data, NOSYSCODE_SIZE));
        // nothing of the file is left underneath the built-in image
        EXPECT_NE(mem[0xE9000], 0x5A);
        EXPECT_NE(mem[0xF0000], 0x5A);
    }
}

TEST_F(BiosLayout, ItfPatchesFromTheConfiguration)
{
    reset([](VQ7CFG &c) {
        c.memcheckspeed = 4;
        c.EXTMEM = 300;
    });
    const UINT8 *itf = mem + 0x1F8000;
    // The first byte of the DEC becomes a NOP, which serves as the counter trap.
    EXPECT_EQ(itf[0x1724], 0x90);
    // The count grows to 512 and the trap takes off 4 at a time, so the loop still makes 128
    // passes.
    EXPECT_EQ(itf[0x16FE] | (itf[0x16FF] << 8), 4 * 128);
    // CMP AX,0F92h; JB +3; MOV AX,0F92h; MOV CX,0606h; NOP; NOP
    const UINT8 clamp[14] = {0x81, 0xF8, 0x92, 0x0F, 0x72, 0x03, 0xB8, 0x92, 0x0F, 0xB9, 0x06, 0x06, 0x90, 0x90};
    // The built-in clamp takes eleven bytes and the near CALL behind it three. The longer CMP and
    // the two NOPs fill the same fourteen, so the code that follows stays in place.
    EXPECT_EQ(0, std::memcmp(itf + 0x17A7, clamp, sizeof(clamp)));
    // the bank copy follows the patched image
    EXPECT_EQ(mem[0x1C1724], 0x90);
}

TEST_F(BiosLayout, StartBeepLength)
{
    struct CASE {
        UINT8 len;
        UINT8 adj;
        UINT multiple;
        UINT8 expect;
    };
    // A length of 0 means the default of 4. With the adjustment on, the length is scaled by
    // multiple / 10 and kept within 1 to 255: 7 * 30 / 10 = 21, 200 * 20 / 10 = 400 gives 255, and
    // 1 * 5 / 10 gives 1.
    const CASE cases[] = {
        {0, 0, 20, 4}, {7, 0, 20, 7}, {0, 1, 20, 8}, {7, 1, 30, 21}, {200, 1, 20, 255}, {1, 1, 5, 1},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.len << " " << (int)c.adj << " " << c.multiple);
        reset([&c](VQ7CFG &cfg) {
            cfg.sbeeplen = c.len;
            cfg.sbeepadj = c.adj;
            cfg.multiple = c.multiple;
        });
        EXPECT_EQ(mem[0x1F8000 + 0x15B1], c.expect);
    }
}

TEST_F(BiosLayout, ReplayStubsAndModeX)
{
    reset([](VQ7CFG &c) {
        c.biosioemu = 1;
        c.usemodex = 1;
    });
    for (UINT32 trap : {0xFD898u, 0xFD8A8u, 0xFD8ACu}) {
        // First trap, OUT DX,AL, second trap, IRET. The second trap can step IP back to the OUT
        // for the next queued write, and without replay the IRET directly follows the first trap.
        const UINT8 stub[4] = {0x90, 0xEE, 0x90, 0xCF};
        EXPECT_EQ(0, std::memcmp(mem + trap, stub, 4));
    }
    EXPECT_EQ(mem[0xFD88F], 0xCF);
    // FD860h is the table entry of INT 10h, 040h + 2 * 10h. Mode X points it at the trap at 08Eh
    // and turns the NOP behind that trap into an IRET.
    EXPECT_EQ(rd16(0xFD860), 0x008E);

    reset([](VQ7CFG &c) {
        c.biosioemu = 0;
        c.usemodex = 0;
    });
    EXPECT_EQ(mem[0xFD899], 0xCF);
    EXPECT_EQ(mem[0xFD88F], 0x90);
    EXPECT_EQ(rd16(0xFD860), 0x0161);  // FD961h, the default handler
}

TEST_F(BiosLayout, InitialiseTrapSetsVectorsAndStartsTheFirmware)
{
    // Carry is set beforehand so that finding it clear proves the trap cleared it.
    CPU_FLAG |= C_FLAG;
    biosfunc(BIOS_TRAP_INIT);
    for (UINT v = 0; v < 0x20; v++) {
        SCOPED_TRACE(v);
        // Vector 1Eh is the exception: it points to E800:0000 and not to the stub offset in the
        // table.
        if (v == 0x1E) {
            EXPECT_EQ(rd16(v * 4), 0x0000);
            EXPECT_EQ(rd16(v * 4 + 2), 0xE800);
        } else {
            EXPECT_EQ(rd16(v * 4), stubword(0x040 + v * 2));
            EXPECT_EQ(rd16(v * 4 + 2), 0xFD80);
        }
    }
    EXPECT_EQ(CPU_AL, 0x10);
    EXPECT_EQ(CPU_DX, 0x043D);
    // OUT DX,AL with the values above selects the ITF bank, and JMP FAR FFFF:0000 then starts at
    // that bank's reset vector. Both run from low RAM, outside the area being switched.
    const UINT8 jump[6] = {0xEE, 0xEA, 0x00, 0x00, 0xFF, 0xFF};
    EXPECT_EQ(0, std::memcmp(mem + 0x04F8, jump, 6));
    EXPECT_FALSE(CPU_FLAG & C_FLAG);

    reset([](VQ7CFG &c) {
        c.ITF_WORK = 0;
        c.memsw[0] = 0x11;
    });
    biosfunc(BIOS_TRAP_INIT);
    // Without the ITF the carry stays set, and the stub's JC takes the cold path.
    EXPECT_TRUE(CPU_FLAG & C_FLAG);
    for (UINT i = 0; i < 8; i++) {
        // The eight memory switches lie four bytes apart, from A3FE2h to A3FFEh.
        EXPECT_EQ(mem[0xA3FE2 + 4 * i], msw_default[i]);
    }
}

TEST_F(BiosLayout, ItfCounterTrap)
{
    reset([](VQ7CFG &c) { c.memcheckspeed = 4; });
    struct CASE {
        UINT16 count;
        UINT16 left;
        BOOL zero;
    };
    // Each call takes off 4 but stops at zero, so 3 ends at 0 and does not wrap round to a huge
    // count.
    const CASE cases[] = {{10, 6, FALSE}, {4, 0, TRUE}, {3, 0, TRUE}, {0, 0, TRUE}};
    CPU_ITFBANK = 1;
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.count);
        CPU_SS = 0x0030;
        CPU_SS_BASE = 0x300;
        CPU_BP = 0x00F0;
        // The counter is the word at BP+6, and 00F0h + 6 = 00F6h.
        memr_write16(0x0030, 0x00F6, c.count);
        CPU_CS = 0xF800;
        CPU_IP = 0x1725;
        EXPECT_EQ(biosfunc(BIOS_TRAP_ITFCOUNT), 0u);
        EXPECT_EQ(memr_read16(0x0030, 0x00F6), c.left);
        EXPECT_EQ((CPU_FLAG & Z_FLAG) != 0, c.zero);
        // IP skips the two bytes left over from the DEC and lands on the JNZ, which reads the zero
        // flag set by the trap.
        EXPECT_EQ(CPU_IP, 0x1727);
    }
    // with the BIOS bank the address serves nothing
    CPU_ITFBANK = 0;
    memr_write16(0x0030, 0x00F6, 10);
    CPU_IP = 0x1725;
    EXPECT_EQ(biosfunc(BIOS_TRAP_ITFCOUNT), 0u);
    EXPECT_EQ(memr_read16(0x0030, 0x00F6), 10);
    EXPECT_EQ(CPU_IP, 0x1725);
}

TEST_F(BiosLayout, ShiftCodeRoutineRunsFromItsCopy)
{
    // the 39 bytes copied to F538Eh store the terminal shift codes and jump
    // to the byte after them
    for (UINT8 bit : {0x00, 0x10}) {
        SCOPED_TRACE((int)bit);
        std::memcpy(mem + 0x20000, mem + 0xF538E, 39);
        mem[0x20000 + 39] = 0xF4;  // HLT
        // ES:DI points to this byte, and its bit 4 decides which of the two code sets is stored.
        mem[0x30000] = bit;
        CPU_ES = 0x3000;
        CPU_ES_BASE = 0x30000;
        CPU_DI = 0;
        CPU_DS = 0x4000;
        CPU_DS_BASE = 0x40000;
        // Cleared on each pass, so the codes of the first run can't satisfy the check of the
        // second.
        std::memset(mem + 0x409D6, 0, 3);
        runguest(0x2000, 0x0000);
        const UINT8 expect[2][3] = {{0x1B, 0x4B, 0x48}, {0x1A, 0x70, 0x71}};
        EXPECT_EQ(0, std::memcmp(mem + 0x409D6, expect[bit ? 1 : 0], 3));
        // IP may rest on the HLT or just behind it, so both addresses are accepted.
        EXPECT_GE(CPU_CS_BASE + CPU_IP, 0x20000u + 39);  // at or past the HLT
        EXPECT_LE(CPU_CS_BASE + CPU_IP, 0x20000u + 40);
    }
}
