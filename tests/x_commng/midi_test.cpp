// MIDI back end on a FIFO standing in for the output device: message
// assembly, the channel records and their saved block, the reset, pacing,
// and a device that stops taking bytes; and on the software synthesizer of
// the host sound manager.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "hostends.h"
#include "stream.h"
#include "tests/sound_synth/patchfixture.h"
#include "x/cmmidi.h"
#include "x/soundmng.h"

namespace {

using Bytes = std::vector<UINT8>;

// Each test points the MPU98II port at the FIFO, opens it with open(), feeds it through results()
// and compares both the return values and what fifo.drain() finds on the far side.
class MidiPort : public ::testing::Test {
protected:
    // Built before SetUp() runs, so it copies the host record before the test changes it, and puts
    // it back when the fixture is destroyed.
    OscfgGuard guard;
    Fifo fifo;

    void SetUp() override
    {
        ASSERT_GE(fifo.rd, 0);
        commng_initialize();
        // No pacing unless a test asks for it, so the reset test's 80 ms cannot come from the
        // per-byte wait.
        vq7oscfg.MIDIWAIT = 0;
        // Entry 0 is the output path and entry 1 the input path. An empty path leaves that
        // direction unopened.
        std::snprintf(vq7oscfg.MIDIDEV[0], sizeof(vq7oscfg.MIDIDEV[0]), "%s", fifo.path.c_str());
        vq7oscfg.MIDIDEV[1][0] = '\0';
        vq7oscfg.mpu.port = COMPORT_MIDI;
        // The odd capitals are deliberate: other tests write "MIDI-OUT device", and the port has
        // to open with this spelling too.
        std::snprintf(vq7oscfg.mpu.mout, sizeof(vq7oscfg.mpu.mout), "midi-out DEVICE");
        vq7oscfg.mpu.min[0] = '\0';
        vq7oscfg.mpu.mdl[0] = '\0';
    }

    // The module name has to be in the record before the port is created, because the reset
    // message depends on it. The caller destroys the returned port.
    COMMNG open(const char *module = "")
    {
        std::snprintf(vq7oscfg.mpu.mdl, sizeof(vq7oscfg.mpu.mdl), "%s", module);
        COMMNG cm = commng_create(COMCREATE_MPU98II, FALSE);
        EXPECT_EQ(cm->connect, (UINT)COMCONNECT_MIDI);
        return cm;
    }

    // Writes one byte at a time and keeps each return value: 0 while a message is incomplete, its
    // length on the byte that completes it.
    static Bytes results(COMMNG cm, const Bytes &in)
    {
        Bytes r;
        for (UINT8 b : in) {
            r.push_back((UINT8)cm->write(cm, b));
        }
        return r;
    }

    // COMMSG_GETFLAG hands over a heap block as an integer. It belongs to the caller, so it is
    // copied and freed here; a null result becomes an empty vector.
    static Bytes block(COMMNG cm)
    {
        UINT8 *p = reinterpret_cast<UINT8 *>(cm->msg(cm, COMMSG_GETFLAG, 0));
        if (p == nullptr) {
            return {};
        }
        Bytes b(p, p + CMMIDI_FLAGSIZE);
        std::free(p);
        return b;
    }
};

// Builds a message of length bytes, F0h and F7h included; length must be at least 2, as 0 would
// wrap in length - 1. The filler is masked to 7 bits so that no byte looks like a status:
// exclusive(20) is F0h, 01h to 12h, F7h.
Bytes exclusive(size_t length)
{
    Bytes b = {0xF0};
    while (b.size() < length - 1) {
        b.push_back((UINT8)(b.size() & 0x7f));
    }
    b.push_back(0xF7);
    return b;
}

TEST_F(MidiPort, MessageAssembly)
{
    struct CASE {
        const char *what;
        Bytes in;
        Bytes results;      // write's result per byte
        Bytes out;          // bytes on the device
    };
    Bytes longex = {0xF0};
    // F0h plus 1023 data bytes. All 1024 return 0 and none reaches the device, yet the note after
    // them must be parsed as a fresh message.
    longex.resize(1024, 0x11);
    Bytes longres(1024, 0);
    longex.insert(longex.end(), {0x90, 0x3C, 0x64});
    longres.insert(longres.end(), {0, 0, 3});
    const Bytes ex20 = exclusive(20);
    Bytes ex20res(19, 0);
    ex20res.push_back(20);
    // The result and the output are separate checks. Under running status the two bytes 3Ch 00h
    // return 3, since the status counts and is sent again. Real-time bytes return 1 but are not
    // passed on. A status byte in a data position loses its top bit, so 80h goes out as 00h.
    const CASE cases[] = {
        {"note and running status", {0x90, 0x3C, 0x64, 0x3C, 0x00}, {0, 0, 3, 0, 3},
         {0x90, 0x3C, 0x64, 0x90, 0x3C, 0x00}},
        {"running status starts at 80h", {0x40, 0x7F}, {0, 3}, {0x80, 0x40, 0x7F}},
        {"program change, then its running status", {0xC5, 0x10, 0x11}, {0, 2, 2}, {0xC5, 0x10, 0xC5, 0x11}},
        {"channel pressure", {0xD3, 0x40, 0x41}, {0, 2, 2}, {0xD3, 0x40, 0xD3, 0x41}},
        {"real-time bytes inside a note", {0x90, 0xFE, 0x3C, 0xF8, 0x64}, {0, 1, 0, 1, 3}, {0x90, 0x3C, 0x64}},
        {"all real-time bytes", {0xF8, 0xFA, 0xFB, 0xFC, 0xFE, 0xFF}, {1, 1, 1, 1, 1, 1}, {}},
        {"a status byte as data", {0x90, 0x3C, 0x80}, {0, 0, 3}, {0x90, 0x3C, 0x00}},
        {"exclusive of 20 bytes", ex20, ex20res, ex20},
        {"exclusive that never ends", longex, longres, {0x90, 0x3C, 0x64}},
        {"song position", {0xF2, 0x01, 0x02}, {0, 0, 3}, {}},
        {"song select", {0xF3, 0x05}, {0, 2}, {}},
        {"tune request", {0xF6}, {1}, {}},
        {"undefined and stray end", {0xF4, 0xF5, 0xF7, 0xF9, 0xFD}, {1, 1, 1, 1, 1}, {}},
        {"time code", {0xF1, 0x10, 0x40, 0x7F}, {0, 2, 0, 3}, {0x80, 0x40, 0x7F}},
        {"time code turned exclusive", {0xF1, 0x7F, 0x01, 0xF7}, {0, 0, 0, 4}, {0xF1, 0x7F, 0x01, 0xF7}},
        {"pitch bend", {0xE0, 0x00, 0x40}, {0, 0, 3}, {0xE0, 0x00, 0x40}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        // A new port for each case, since running status left by one case would change how the
        // next one is parsed.
        COMMNG cm = open();
        EXPECT_EQ(results(cm, c.in), c.results);
        EXPECT_EQ(fifo.drain(), c.out);
        commng_destroy(cm);
    }
}

TEST_F(MidiPort, ChannelRecordsInTheSavedBlock)
{
    COMMNG cm = open();
    Bytes want(CMMIDI_FLAGSIZE, 0xFF);
    // The first two bytes are the block size, low byte first: 0210h = 528 = 16 bytes of head + 16
    // channels x 32. After the head, FFh marks a value not recorded yet.
    const UINT8 head[16] = {0x10, 0x02, 0, 0, 'M', 'I', 'D', 'I', 0, 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(want.data(), head, 16);
    EXPECT_EQ(block(cm), want);

    // Returns a reference into want, so the lines below edit the expected block. In a channel's
    // record offset 0 is the program, 1 the pressure, 2 and 3 the bend, and the controller slots
    // start at 4. at(5, 0) is byte 16 + 5 * 32 = 176.
    auto at = [&](UINT ch, UINT offset) -> UINT8 & { return want[16 + ch * 32 + offset]; };
    results(cm, {0xB0, 0x07, 0x64});   // volume: slot 4
    at(0, 4 + 4) = 0x64;
    results(cm, {0xB0, 0x00, 0x09});   // bank select: slot 1
    results(cm, {0xB0, 0x20, 0x05});   // its LSB shares the slot
    at(0, 4 + 1) = 0x05;
    results(cm, {0xB0, 0x4A, 0x33});   // the last tracked controller: slot 18
    at(0, 4 + 18) = 0x33;
    results(cm, {0xB0, 0x10, 0x22});   // untracked: slot 0
    at(0, 4 + 0) = 0x22;
    results(cm, {0xC5, 0x10});
    at(5, 0) = 0x10;
    results(cm, {0xE2, 0x11, 0x22});
    at(2, 2) = 0x11;
    at(2, 3) = 0x22;
    results(cm, {0x91, 0x3C, 0x64, 0xA1, 0x3C, 0x20, 0xD1, 0x30});   // recorded nowhere
    // all notes off puts the performance controllers back
    results(cm, {0xB3, 0x7B, 0x00});
    // Only the fields listed here change. Volume and bank stay FFh, and 7Bh itself does not land
    // in slot 0 as the untracked 10h did. The bend bytes 00h 40h are the centre, low byte first.
    at(3, 1) = 0x00;
    at(3, 2) = 0x00;
    at(3, 3) = 0x40;
    at(3, 4 + 2) = 0;     // modulation
    at(3, 4 + 6) = 127;   // expression
    at(3, 4 + 7) = 0;     // hold
    at(3, 4 + 8) = 0;     // portamento
    at(3, 4 + 9) = 0;     // sostenuto
    at(3, 4 + 10) = 0;    // soft
    // Comparing the whole block also catches a write into a wrong slot or another channel.
    EXPECT_EQ(block(cm), want);
    fifo.drain();
    commng_destroy(cm);
}

TEST_F(MidiPort, RestoredBlockIsPlayedToTheDevice)
{
    Bytes blk(CMMIDI_FLAGSIZE, 0xFF);
    const UINT8 head[16] = {0x10, 0x02, 0, 0, 'M', 'I', 'D', 'I', 0, 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(blk.data(), head, 16);
    // Skips the head and the record of channel 0.
    UINT8 *ch1 = blk.data() + 16 + 32;
    ch1[0] = 0x05;         // program
    ch1[1] = 0x20;         // pressure
    ch1[2] = 0x00;         // bend centre
    ch1[3] = 0x40;
    ch1[4 + 4] = 0x64;     // volume
    ch1[4 + 2] = 0x85;     // a value no data byte can carry: sent as 05h
    UINT8 *ch15 = blk.data() + 16 + 15 * 32;
    ch15[0] = 0x7F;

    COMMNG cm = open();
    // Three bad inputs, each wrong in one way: the size, the signature, and a null pointer. Each
    // must return 0, and the single drain afterwards shows that none of them sent anything.
    Bytes shortblk = blk;
    shortblk[0] = 0x0F;    // 527
    EXPECT_EQ(cm->msg(cm, COMMSG_SETFLAG, (intptr_t)shortblk.data()), 0);
    Bytes othersig = blk;
    othersig[4] = 'C';
    EXPECT_EQ(cm->msg(cm, COMMSG_SETFLAG, (intptr_t)othersig.data()), 0);
    EXPECT_EQ(cm->msg(cm, COMMSG_SETFLAG, 0), 0);
    EXPECT_EQ(fifo.drain(), Bytes{});

    EXPECT_EQ(cm->msg(cm, COMMSG_SETFLAG, (intptr_t)blk.data()), 1);
    // The order within a channel is pressure, bend, controllers by slot, then program. Fields left
    // at FFh are skipped, so the last channel sends its program alone.
    EXPECT_EQ(fifo.drain(), (Bytes{0xA1, 0x20, 0x00, 0xE1, 0x00, 0x40, 0xB1, 0x01, 0x05, 0xB1, 0x07, 0x64, 0xC1,
                                   0x05, 0xCF, 0x7F}));
    // Modulation is still 85h in the block although 05h was sent: the mask applies to the output,
    // not to the record.
    EXPECT_EQ(block(cm), blk);
    commng_destroy(cm);
}

TEST_F(MidiPort, ResetMessagesOfTheModules)
{
    // The 41h before F7h is the checksum of the address and data: 40h + 00h + 7Fh + 00h = BFh, its
    // low 7 bits are 3Fh, and 80h - 3Fh = 41h.
    const Bytes gs = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
    const Bytes gm = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    const Bytes mt = {0xFE, 0xFE, 0xFE};
    const Bytes xg = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
    Bytes notesoff;
    // All notes off on all 16 channels follows every reset, and is sent alone when the module has
    // no reset message.
    for (UINT8 n = 0; n < 16; n++) {
        notesoff.insert(notesoff.end(), {(UINT8)(0xB0 | n), 0x7B, 0x00});
    }
    struct CASE {
        const char *module;
        Bytes reset;
    };
    const CASE cases[] = {
        {"SC-88", gs}, {"sc88pro", gs}, {"CM-500(GS)", gs}, {"GS", gs}, {"GM", gm},
        {"MT-32", mt}, {"CM-500(LA)", mt}, {"LA", mt}, {"XG", xg}, {"Other", {}}, {"", {}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.module);
        COMMNG cm = open(c.module);
        // The clock covers only the msg call, so the module's wait has to happen inside it, before
        // it returns.
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(cm->msg(cm, COMMSG_MIDIRESET, 0), 1);
        const double ms = elapsedms(t0);
        Bytes want = c.reset;
        want.insert(want.end(), notesoff.begin(), notesoff.end());
        EXPECT_EQ(fifo.drain(), want);
        if (!c.reset.empty()) {
            EXPECT_GE(ms, 80.0);   // the module's reset time before the next byte
        }
        commng_destroy(cm);
    }
}

TEST_F(MidiPort, BytesArePacedByTheConfiguredWait)
{
    vq7oscfg.MIDIWAIT = 2000;   // 2 ms per byte
    COMMNG cm = open();
    const auto t0 = std::chrono::steady_clock::now();
    // Seven bytes in, nine out: the second and third notes use running status, and the port puts
    // the 90h back in front of each.
    results(cm, {0x90, 0x3C, 0x64, 0x3E, 0x64, 0x40, 0x64});
    // the third message waits for the six bytes before it
    EXPECT_GE(elapsedms(t0), 12.0);
    EXPECT_EQ(fifo.drain().size(), 9u);
    commng_destroy(cm);
}

TEST_F(MidiPort, ADeviceThatStopsTakingBytesIsLetGo)
{
    // The loop sends up to 12000 bytes, which a default Linux pipe of 64 KiB would swallow whole.
    // With 4096 bytes it is full after about 1365 messages, and the port has to cope with a
    // blocked device.
    fcntl(fifo.rd, F_SETPIPE_SZ, 4096);
    COMMNG cm = open();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 4000; i++) {
        // The results must not change when the device is dropped midway; the emulated side sees no
        // difference.
        ASSERT_EQ(results(cm, {0x90, 0x3C, 0x64}), (Bytes{0, 0, 3}));
    }
    EXPECT_LT(elapsedms(t0), 3000.0);   // a bounded wait, once
    EXPECT_EQ(reinterpret_cast<CMMIDI>(cm)->opened & CMMIDI_MIDIOUT, 0);
    const size_t got = fifo.drain().size();
    EXPECT_GE(got, 3u);
    EXPECT_LT(got, 12000u);
    // the port carries on as the null device's output
    EXPECT_EQ(results(cm, {0x90, 0x3C, 0x64}), (Bytes{0, 0, 3}));
    EXPECT_EQ(cm->msg(cm, COMMSG_MIDIRESET, 0), 1);
    // The drain above made room in the pipe again, so silence here means the port does not return
    // to a device it has let go.
    EXPECT_EQ(fifo.drain(), Bytes{});
    commng_destroy(cm);
}

TEST_F(MidiPort, PortsThatOpenNothing)
{
    std::snprintf(vq7oscfg.MIDIDEV[0], sizeof(vq7oscfg.MIDIDEV[0]), "/nonexistent/midi");
    testing::internal::CaptureStderr();
    COMMNG cm = commng_create(COMCREATE_MPU98II, FALSE);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(cm->connect, (UINT)COMCONNECT_OFF);
    // Equal first and last positions mean the name is logged at most once. Both are npos when it
    // is missing, so the next check is needed as well.
    EXPECT_EQ(err.find("getmidiout"), err.rfind("getmidiout"));
    EXPECT_NE(err.find("getmidiout"), std::string::npos);

    // without a synthesizer the synthesizer choice opens nothing
    std::snprintf(vq7oscfg.mpu.mout, sizeof(vq7oscfg.mpu.mout), "MORVELLE");
    EXPECT_EQ(commng_create(COMCREATE_MPU98II, FALSE)->connect, (UINT)COMCONNECT_OFF);
    // the printer and the serial channels have no MIDI device paths
    vq7oscfg.com[1].port = COMPORT_MIDI;
    std::snprintf(vq7oscfg.com[1].mout, sizeof(vq7oscfg.com[1].mout), "MIDI-OUT device");
    EXPECT_EQ(commng_create(COMCREATE_PC9861K1, FALSE)->connect, (UINT)COMCONNECT_OFF);
}

TEST_F(MidiPort, InputOnlyPortParsesAndSendsNothing)
{
    Fifo in;
    ASSERT_GE(in.rd, 0);
    // The :: is needed because the fixture's own open() hides the system call. A non-blocking open
    // for writing fails on a FIFO without a reader, so in has to hold its read end first.
    int wr = ::open(in.path.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(wr, 0);
    std::snprintf(vq7oscfg.MIDIDEVA[1], sizeof(vq7oscfg.MIDIDEVA[1]), "%s", in.path.c_str());
    vq7oscfg.MIDIDEVA[0][0] = '\0';
    vq7oscfg.smpuA.port = COMPORT_MIDI;
    std::snprintf(vq7oscfg.smpuA.mout, sizeof(vq7oscfg.smpuA.mout), "MIDI-OUT device");
    std::snprintf(vq7oscfg.smpuA.min, sizeof(vq7oscfg.smpuA.min), "MIDI-IN device");
    COMMNG cm = commng_create(COMCREATE_SMPU98_A, FALSE);
    ASSERT_EQ(cm->connect, (UINT)COMCONNECT_MIDI);
    EXPECT_EQ(reinterpret_cast<CMMIDI>(cm)->opened, CMMIDI_MIDIIN);
    // With no output open, messages are still parsed and recorded: the program lands in byte 16,
    // the first of channel 0's record.
    EXPECT_EQ(results(cm, {0xC0, 0x01}), (Bytes{0, 2}));
    EXPECT_EQ(block(cm)[16], 0x01);
    // A byte is really waiting in the FIFO, so the zero from read below is not just an empty pipe.
    const UINT8 b = 0x90;
    (void)!write(wr, &b, 1);
    UINT8 got = 0;
    EXPECT_EQ(cm->read(cm, &got), 0u);     // nothing is ever received
    EXPECT_EQ(cm->getstat(cm), 0u);
    EXPECT_EQ(cm->msg(cm, COMMSG_MIMPIDEFEN, 1), 0);
    commng_destroy(cm);
    close(wr);
}

// A port whose output is the synthesizer: the host sound manager finds the
// configuration written here when the sound stream opens.
class MidiSynthPort : public SoundStream {
protected:
    OscfgGuard guard;
    SynthFolder folder{"vq7_midisynth"};

    void SetUp() override
    {
        // a 441 Hz sine recorded at 22050 Hz, looping, full sustain
        PatchWave w;
        // 22050 / 441 = 50 samples to a cycle.
        w.samples = sine(50, 40);
        folder.write("sine.pat", makepatch({w}));
        // Maps program 0 of bank 0 to sine.pat. The tests send no program change, so this is the
        // instrument they play.
        folder.write("timidity.cfg", "bank 0\n0 sine\n");
        SoundStream::SetUp();
        commng_initialize();
        vq7oscfg.mpu.port = COMPORT_MIDI;
        std::snprintf(vq7oscfg.mpu.mout, sizeof(vq7oscfg.mpu.mout), "morvelle");
        vq7oscfg.mpu.min[0] = '\0';
        vq7oscfg.mpu.mdl[0] = '\0';
    }

    static void send(COMMNG cm, std::initializer_list<UINT8> bytes)
    {
        for (UINT8 b : bytes) {
            cm->write(cm, b);
        }
    }
    // The next buffer, one buffer length of emulated time later.
    static std::vector<SINT32> next()
    {
        CPU_CLOCK += clockof((UINT)frames());
        return take();
    }
    // Frequency of the left channel from its first and last rising zero
    // crossings (interpolated between samples); 0 without two of them.
    static double frequency(const std::vector<SINT32> &pcm)
    {
        // Negative means no crossing yet; a real position is never below 0.
        double first = -1;
        double last = -1;
        int rises = 0;
        for (size_t i = 1; i < pcm.size() / 2; i++) {
            const double a = pcm[(i - 1) * 2];
            const double b = pcm[i * 2];
            // A sample of exactly 0 counts once: in -5, 0, 5 only the first pair is a rise. As a
            // is below 0 and b is not, a - b cannot be 0.
            if (a < 0 && b >= 0) {
                // With a = -30 and b = 10 the crossing lies -30 / -40 = 0.75 of the way to sample
                // i.
                const double t = (double)(i - 1) + a / (a - b);
                if (first < 0) {
                    first = t;
                }
                last = t;
                rises++;
            }
        }
        // Rises bound whole cycles, so there is one cycle fewer than rises: 3 rises spanning 200
        // samples at a rate of 44100 give 2 * 44100 / 200 = 441 Hz.
        return (rises < 2) ? 0 : (rises - 1) * (double)RATE / (last - first);
    }
    static bool silent(const std::vector<SINT32> &pcm)
    {
        for (SINT32 s : pcm) {
            if (s != 0) {
                return false;
            }
        }
        return true;
    }
};

TEST_F(MidiSynthPort, NotesSoundAtTheirPitchInTheStream)
{
    ASSERT_NE(morvelle_module, nullptr);
    struct CASE {
        UINT8 note;
        double hz;          // 440 Hz x 2^((note - 69) / 12)
    };
    const CASE cases[] = {{69, 440.0}, {57, 220.0}, {81, 880.0}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.note);
        COMMNG cm = commng_create(COMCREATE_MPU98II, FALSE);
        ASSERT_EQ(cm->connect, (UINT)COMCONNECT_MIDI);
        // An exact match: the synthesizer is the only thing opened, with no device in either
        // direction.
        EXPECT_EQ(reinterpret_cast<CMMIDI>(cm)->opened, CMMIDI_MORVELLE);
        EXPECT_TRUE(silent(next()));
        send(cm, {0x90, c.note, 0x7F});
        next();                     // the attack
        const std::vector<SINT32> pcm = next();
        // The tolerance is tighter than the 1 Hz between the 441 Hz recording and note 69, so
        // playing the sample without retuning it fails.
        EXPECT_NEAR(frequency(pcm), c.hz, 0.5);
        // a released port leaves the stream (the sanitizer build also
        // catches a stream still calling into the freed output)
        commng_destroy(cm);
        EXPECT_TRUE(silent(next()));
    }
}

TEST_F(MidiSynthPort, ExclusiveMessagesReachTheSynthesizer)
{
    ASSERT_NE(morvelle_module, nullptr);
    COMMNG cm = commng_create(COMCREATE_MPU98II, FALSE);
    ASSERT_EQ(cm->connect, (UINT)COMCONNECT_MIDI);
    // The note is never released, so the silence below can only come from the volume, and the
    // sound has to return without a new note.
    send(cm, {0x90, 69, 0x7F});
    next();
    EXPECT_FALSE(silent(next()));
    // master volume 0, then back to full
    send(cm, {0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x00, 0xF7});
    // The buffer in which the volume changes is thrown away; only the one after it has to be
    // silent throughout.
    next();
    EXPECT_TRUE(silent(next()));
    send(cm, {0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x7F, 0x7F, 0xF7});
    next();
    // Silence would give a frequency of 0, so this shows both that the note is back and that its
    // pitch is unchanged.
    EXPECT_NEAR(frequency(next()), 440.0, 0.5);
    commng_destroy(cm);
}

}  // namespace
