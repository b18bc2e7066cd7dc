// A machine state that says the alternative generator was in use, loaded
// where no generator exists: the record is passed over and the built-in
// generators play.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "headless.h"
#include "keystat.h"
#include "pccore.h"
#include "sound/altfm/opna_flat.h"
#include "sound/fmboard.h"
#include "statsave.h"
#include "x/ext/opna.h"

namespace {

const std::string dir = std::string(VQ7_BINARY_DIR) + "/sound_altfm_test";

int save(const std::string& path) {
    statsave_save(path.c_str());
    g_u8ControlState = 0;
    return statsave_save_d();
}

int load(const std::string& path) {
    statsave_load(path.c_str());
    g_u8ControlState = 0;
    return statsave_load_d();
}

TEST(AltfmState, FlagLoadedWithoutAGenerator) {
    mkdir(dir.c_str(), 0755);
    headless_reset();
    keystat_initialize();
    vq7cfg = vq7cfg_default;
    vq7cfg.usealtfm = 1;
    pccore_init();
    pccore_reset();
    ASSERT_EQ(enable_altfm, 1);
    ASSERT_NE(g_opna[0].altfm, nullptr);
    for (int f = 0; f < 10; f++) {
        pccore_exec(TRUE);
    }
    const std::string path = dir + "/altfm.sav";
    ASSERT_EQ(save(path), 0);

    // a machine whose generator was never created
    vq7cfg.usealtfm = 0;
    pccore_reset();
    opnalist_clear();
    OPNA_Destruct(g_opna[0].altfm);
    g_opna[0].altfm = nullptr;
    ASSERT_EQ(enable_altfm, 0);

    EXPECT_EQ(load(path), STATFLAG_SUCCESS);
    EXPECT_EQ(enable_altfm, 1);
    EXPECT_EQ(g_opna[0].altfm, nullptr);
    // register writes and the stream run on the built-in generators
    opna_writeRegister(&g_opna[0], 0x28, 0xf0);
    for (int f = 0; f < 10; f++) {
        pccore_exec(TRUE);
    }
    pccore_term();
}

} // namespace
