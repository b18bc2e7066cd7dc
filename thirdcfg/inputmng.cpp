// Key bindings: a short table searched in order.
#include "thirdcfg/inputmng.h"

#include <cstring>

// Keeps the bindings packed in the first count entries, where binding and lookup search linearly.
// inputmng_init discards earlier bindings and loads the defaults.
INPMNG inpmng;

namespace {

// Cursor keys, RETURN, ESCAPE and TAB.
constexpr INPMNGKEY keybind[] = {
    {273, 0x10}, {274, 0x20}, {276, 0x40}, {275, 0x80}, {13, 0x01}, {27, 0x02}, {9, 0x04},
};

constexpr UINT32 MAXBINDS = sizeof(inpmng.kb) / sizeof(inpmng.kb[0]);

} // namespace

void inputmng_init(void)
{
    std::memset(&inpmng, 0, sizeof(inpmng));
    for (const INPMNGKEY &k : keybind) {
        inpmng.kb[inpmng.count++] = k;
    }
}

// Rebinding overwrites the entry in place, so a key appears once. A new key is silently dropped
// when the table is full.
void inputmng_keybind(SINT16 key, UINT32 bits)
{
    for (UINT32 i = 0; i < inpmng.count; i++) {
        if (inpmng.kb[i].key == key) {
            inpmng.kb[i].bits = bits;
            return;
        }
    }
    if (inpmng.count < MAXBINDS) {
        inpmng.kb[inpmng.count++] = {key, bits};
    }
}

UINT32 inputmng_getkey(SINT16 key)
{
    for (UINT32 i = 0; i < inpmng.count; i++) {
        if (inpmng.kb[i].key == key) {
            return inpmng.kb[i].bits;
        }
    }
    // An unbound key yields no bits.
    return 0;
}
