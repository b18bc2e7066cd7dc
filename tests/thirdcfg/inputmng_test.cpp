// The key-binding table.
#include "check.h"
#include "thirdcfg/inputmng.h"

// A lookup returns the bits bound to a key, or 0 for a key without a binding, as the last two rows
// expect.
TEST(InputMng, DefaultBindings)
{
    inputmng_init();
    CHECK_EQ(inpmng.count, 7u);
    const struct {
        SINT16 key;
        UINT32 bits;
    } rows[] = {{273, 0x10}, {274, 0x20}, {276, 0x40}, {275, 0x80}, {13, 0x01}, {27, 0x02}, {9, 0x04},
                {32, 0}, {-1, 0}};
    for (const auto &r : rows) {
        CHECK_EQ(inputmng_getkey(r.key), r.bits);
    }
}

TEST(InputMng, BindUpToThirtyTwo)
{
    inputmng_init();
    inputmng_keybind(13, 0x100);
    CHECK_EQ(inputmng_getkey(13), 0x100u);
    CHECK_EQ(inpmng.count, 7u);
    // Seven defaults plus 25 new keys, 1000 to 1024, fill all 32 places; key 2000 is then dropped.
    for (SINT16 k = 0; k < 25; k++) {
        inputmng_keybind(static_cast<SINT16>(1000 + k), 0x1000u + k);
    }
    CHECK_EQ(inpmng.count, 32u);
    inputmng_keybind(2000, 0x55);
    CHECK_EQ(inpmng.count, 32u);
    CHECK_EQ(inputmng_getkey(2000), 0u);
    // Keys already bound can still be changed when the table is full.
    inputmng_keybind(1024, 0x77);
    CHECK_EQ(inputmng_getkey(1024), 0x77u);
    inputmng_keybind(273, 0x99);
    CHECK_EQ(inputmng_getkey(273), 0x99u);
    inputmng_init();
    CHECK_EQ(inputmng_getkey(1000), 0u);
    CHECK_EQ(inputmng_getkey(273), 0x10u);
}

CHECK_MAIN
