// Synthesizer configuration file and patch reader: the lines and options of
// the configuration language, ${basedir}, nesting, and refused patches.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "patchfixture.h"
#include "sound/morvelle/midimod.h"

namespace {

// Each configuration line carries one rule of the parser, and the checks read the parsed tables
// directly, without loading a patch.
TEST(SynthConfig, ToneLinesAndOptions) {
    SynthFolder f("vq7_synth_cfg");
    f.write("timidity.cfg",
            "5 early\n"
            "bank 0\n"
            "0 acpiano amp=120 pan=-50\n"
            "1 loud.pat amp=999 note=128\n"
            "2 \"two words\" pan=right # comment pan=left\n"
            "3 many o1 o2 o3 o4 o5 o6 o7 o8 o9 o10 o11 o12 o13 o14 pan=left\n"
            "4 side PAN=Left strip=tail\n"
            "drumset 0\n"
            "35 kick\n"
            "36 snare keep=loop\n"
            "37 hat keep=env\n"
            "bank 200\n"
            "38 stillindrums\n"
            "dir \"${BASEDIR}/my patches\"\n"
            "default something\n");
    MIDIMOD mod = midimod_create(44100);
    ASSERT_NE(mod, nullptr);
    // Banks and drumsets alternate in tonecfg: bank 0 is entry 0, drumset 0 entry 1 and bank 1
    // entry 2.
    TONECFG bank = mod->tonecfg[0];
    TONECFG drums = mod->tonecfg[1];
    // The tone line stands before the first bank line, so it has no table to go into and is
    // dropped.
    EXPECT_EQ(bank[5].name, nullptr);
    ASSERT_NE(bank[0].name, nullptr);
    EXPECT_STREQ(bank[0].name, "acpiano");
    EXPECT_EQ(bank[0].amp, 120);
    // Pan -100 to 100 maps onto 0 to 127: -50 gives (-6350 + 12800) / 200 = 32 in integer
    // division.
    EXPECT_EQ(bank[0].pan, (-50 * 127 + 12800) / 200);
    EXPECT_EQ(bank[0].note, 255);
    EXPECT_EQ(bank[0].flag, TONECFG_EXIST);
    // An amp above the limit is clamped to 400, while note 128 is out of range and leaves 255, the
    // value of a tone without a note option.
    EXPECT_EQ(bank[1].amp, 400);
    EXPECT_EQ(bank[1].note, 255);
    EXPECT_STREQ(bank[2].name, "two words");
    EXPECT_EQ(bank[2].pan, 127);
    EXPECT_EQ(bank[3].pan, TONECFG_VARIABLE);   // the 17th token is dropped
    EXPECT_EQ(bank[3].amp, TONECFG_AUTOAMP);
    EXPECT_EQ(bank[4].pan, 0);
    // Option names and values match in any case, since PAN=Left gives 0.
    EXPECT_EQ(bank[4].flag, TONECFG_EXIST | TONECFG_NOTAIL);
    // A drum without a note option gets its own key number, and drums start with loop and envelope
    // off. The keep options undo these one at a time.
    EXPECT_EQ(drums[35].note, 35);
    EXPECT_EQ(drums[35].flag, TONECFG_EXIST | TONECFG_NOLOOP | TONECFG_NOENV);
    EXPECT_EQ(drums[36].flag, TONECFG_EXIST | TONECFG_NOENV);
    EXPECT_EQ(drums[37].flag, TONECFG_EXIST | TONECFG_NOLOOP | TONECFG_KEEPENV);
    // Bank 200 is out of range and does not change the current table, so tone 38 still lands in
    // the drumset.
    EXPECT_NE(drums[38].name, nullptr);
    // the newest search path comes first
    ASSERT_NE(mod->pathlist, nullptr);
    EXPECT_EQ(std::string(mod->pathlist->path), f.dir.string() + "/my patches/");
    midimod_destroy(mod);
}

TEST(SynthConfig, MissingFileGivesNoModule) {
    SynthFolder f("vq7_synth_none");
    EXPECT_EQ(midimod_create(44100), nullptr);
}

TEST(SynthConfig, NestingStopsAtTheDepthLimit) {
    SynthFolder f("vq7_synth_nest");
    f.write("timidity.cfg", "source self.cfg\n");
    // The file sources itself, so only the depth limit ends the load. Reaching it must not fail
    // the module or lose the tones already read.
    f.write("self.cfg", "bank 1\n7 deep\nsource self.cfg\n");
    MIDIMOD mod = midimod_create(44100);
    ASSERT_NE(mod, nullptr);
    ASSERT_NE(mod->tonecfg[2], nullptr);
    EXPECT_STREQ(mod->tonecfg[2][7].name, "deep");
    midimod_destroy(mod);
}

TEST(SynthConfig, BasedirExpansionStaysWithinAPath) {
    // a configuration folder of more than 3000 bytes: a line of 1024 bytes
    // can then name a folder longer than a path
    SynthFolder top("vq7_synth_long");
    std::filesystem::path deep = top.dir;
    // 13 folders of 240 characters plus separators make 3133 bytes, and each name stays below the
    // usual 255-byte limit for one component.
    for (int i = 0; i < 13; i++) {
        deep /= std::string(240, 'b');
    }
    std::filesystem::create_directories(deep);
    file_setcd((deep.string() + "/x").c_str());
    // The first line is 1015 bytes, within the line limit, but expands past 4096. It must be
    // dropped whole, not cut short, and the next line must still be read.
    std::ofstream(deep / "timidity.cfg") << "dir ${basedir}/" << std::string(1000, 'a') << "\ndir ${basedir}/ok\n";
    MIDIMOD mod = midimod_create(44100);
    ASSERT_NE(mod, nullptr);
    ASSERT_NE(mod->pathlist, nullptr);
    EXPECT_EQ(std::string(mod->pathlist->path), deep.string() + "/ok/");
    for (PATHLIST p = mod->pathlist; p; p = p->next) {
        EXPECT_EQ(std::strstr(p->path, "aaaa"), nullptr);
    }
    midimod_destroy(mod);
}

TEST(SynthPatch, RefusedHeadersAndWaves) {
    SynthFolder f("vq7_synth_patch");
    f.write("timidity.cfg", "bank 0\n0 test\n");
    MIDIMOD mod = midimod_create(44100);
    ASSERT_NE(mod, nullptr);
    PatchWave good;
    // 200 samples of 16 bits, so 400 bytes of wave data. Each refused case below changes one thing
    // from this accepted patch.
    good.samples = sine(50, 4);
    PatchWave noroot = good;
    noroot.freqroot = 0;
    PatchWave norate = good;
    norate.samprate = 0;
    PatchWave huge = good;
    huge.datasize = 0x7ffffff0;   // beyond what positions in 1/4096 sample can hold
    PatchWave empty = good;
    empty.datasize = 0;
    PatchWave shortdata = good;
    // Claims 4000 bytes where the file holds 400.
    shortdata.datasize = 4000;
    PatchHead badsig;
    badsig.sig = "GF1PATCH120";
    PatchHead badid;
    badid.id = "ID#000003";
    PatchHead twoinst;
    twoinst.instruments = 2;
    PatchHead twolayers;
    twolayers.layers = 2;
    struct { const char* what; std::vector<UINT8> file; bool ok; } cases[] = {
        {"good", makepatch({good}), true},
        {"signature", makepatch({good}, badsig), false},
        {"id", makepatch({good}, badid), false},
        {"two instruments", makepatch({good}, twoinst), false},
        {"two layers", makepatch({good}, twolayers), false},
        {"no waves", makepatch({}), false},
        {"root 0", makepatch({noroot}), false},
        {"rate 0", makepatch({norate}), false},
        {"huge size", makepatch({huge}), false},
        {"size 0", makepatch({empty}), false},
        {"short data", makepatch({shortdata}), false},
        {"second wave bad", makepatch({good, noroot}), false},
    };
    for (auto& c : cases) {
        f.write("test.pat", c.file);
        INSTRUMENT inst = inst_create(mod, &mod->tonecfg[0][0]);
        EXPECT_EQ(inst != nullptr, c.ok) << c.what;
        // For refused patches this passes null, which inst_destroy has to accept.
        inst_destroy(inst);
    }
    // a truncated header
    auto file = makepatch({good});
    // The fixed headers take 239 bytes, so the cut falls inside them, just after the wave count at
    // offset 198.
    file.resize(200);
    f.write("test.pat", file);
    EXPECT_EQ(inst_create(mod, &mod->tonecfg[0][0]), nullptr);
    midimod_destroy(mod);
}

TEST(SynthPatch, LayerFromTheWave) {
    SynthFolder f("vq7_synth_layer");
    // The tone names test.wav but the file written is test.pat, so the lookup has to replace the
    // extension.
    f.write("timidity.cfg", "bank 0\n0 test.wav amp=50\n");
    MIDIMOD mod = midimod_create(44100);
    ASSERT_NE(mod, nullptr);
    PatchWave w;
    w.samples = sine(50, 4);
    w.mode = 0x05 | 0x10;   // reversed: loop points mirrored, looping
    f.write("test.pat", makepatch({w}));
    INSTRUMENT inst = inst_create(mod, &mod->tonecfg[0][0]);
    ASSERT_NE(inst, nullptr);
    INSTLAYER l = inst_layer(inst);
    // Sizes and loop points count 1/4096 samples: 400 bytes are 200 samples, or 819200.
    EXPECT_EQ(l->datasize, 200 * 4096);
    EXPECT_EQ(l->loopstart, 0);
    EXPECT_EQ(l->loopend, 200 * 4096);
    // The data is turned round while loading, so the reverse flag must be gone or it would be
    // reversed twice.
    EXPECT_EQ(l->mode & (MODE_REVERSE | MODE_LOOPING), MODE_LOOPING);
    EXPECT_EQ(l->volume, 50 * 128 / 100);
    EXPECT_EQ(l->panpot, (7 * 8 + 4) & 0x7f);
    // One zero sample follows the data, at the index just past the end.
    EXPECT_EQ(l->data[200], 0);
    EXPECT_EQ(l->data[0], w.samples[199]);
    EXPECT_EQ(l->data[199], w.samples[0]);
    inst_destroy(inst);
    midimod_destroy(mod);
}

TEST(SynthTables, NoteFrequencies) {
    // Millihertz, truncated and not rounded: note 0 is 8175.799 and note 127 is 12543853.95.
    EXPECT_EQ(ver_freq_table[0], 8175);
    EXPECT_EQ(ver_freq_table[69], 440000);
    EXPECT_EQ(ver_freq_table[127], 12543853);
}

} // namespace
