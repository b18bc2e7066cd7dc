/*
 * Keeps fixed-size items in a chain of blocks, each one allocation with its header in front of its
 * items. Appending fills the first block with room and adds another when there is none, so stored
 * items do not move. Lookups and enumeration walk the chain in that same order, which makes an
 * index count across blocks.
 */
#include "common/lstarray.h"

#include <cstdlib>
#include <cstring>

namespace {

inline UINT8 *items_of(LISTARRAY la) {
    return reinterpret_cast<UINT8 *>(la + 1);
}

}  // namespace

LISTARRAY listarray_new(UINT listsize, UINT maxitems) {
    if (maxitems == 0) {
        return nullptr;     // a block without room would chain forever
    }
    // Rounded up to a multiple of 4, so 10 becomes 12; the result must still fit the UINT
    // listsize.
    const size_t size = (static_cast<size_t>(listsize) + 3) & ~static_cast<size_t>(3);
    if (size > 0xfffffffcu || size * maxitems > (SIZE_MAX >> 1)) {
        return nullptr;
    }
    // Zeroed memory gives the new block no items and no successor.
    LISTARRAY la = static_cast<LISTARRAY>(calloc(1, sizeof(_la) + size * maxitems));
    if (la) {
        la->maxitems = maxitems;
        la->listsize = static_cast<UINT>(size);
    }
    return la;
}

void *listarray_append(LISTARRAY la, const void *item) {
    if (la == nullptr) {
        return nullptr;
    }
    // After listarray_clr the emptied blocks are found here and refilled before a new one is
    // allocated.
    while (la->items >= la->maxitems) {
        if (la->laNext == nullptr) {
            la->laNext = listarray_new(la->listsize, la->maxitems);
            if (la->laNext == nullptr) {
                return nullptr;
            }
        }
        la = la->laNext;
    }
    UINT8 *p = items_of(la) + static_cast<size_t>(la->listsize) * la->items;
    if (item) {
        memcpy(p, item, la->listsize);
    } else {
        memset(p, 0, la->listsize);
    }
    la->items++;
    return p;
}

UINT listarray_getitems(LISTARRAY la) {
    UINT ret = 0;
    for (; la; la = la->laNext) {
        ret += la->items;
    }
    return ret;
}

void *listarray_getitem(LISTARRAY la, UINT num) {
    for (; la; la = la->laNext) {
        if (num < la->items) {
            return items_of(la) + static_cast<size_t>(la->listsize) * num;
        }
        // The index becomes relative to the next block: with 4 items here, number 6 is number 2
        // there.
        num -= la->items;
    }
    return nullptr;
}

// Finds an item by address, not by content; a pointer that is not the start of a stored item gives
// -1 as UINT.
UINT listarray_getpos(LISTARRAY la, const void *item) {
    const UINT8 *p = static_cast<const UINT8 *>(item);
    UINT pos = 0;
    for (; la; la = la->laNext) {
        const UINT8 *base = items_of(la);
        for (UINT i = 0; i < la->items; i++) {
            if (base + static_cast<size_t>(la->listsize) * i == p) {
                return pos + i;
            }
        }
        pos += la->items;
    }
    return static_cast<UINT>(-1);
}

void *listarray_enum(LISTARRAY la, LISTARRAYENUMCB cb, void *arg) {
    if (cb == nullptr) {
        return nullptr;
    }
    for (; la; la = la->laNext) {
        UINT8 *p = items_of(la);
        for (UINT i = 0; i < la->items; i++, p += la->listsize) {
            // The first nonzero answer ends the walk and selects that item.
            if (cb(p, arg)) {
                return p;
            }
        }
    }
    return nullptr;
}

// Blocks stay allocated and linked for reuse.
void listarray_clr(LISTARRAY la) {
    for (; la; la = la->laNext) {
        la->items = 0;
    }
}

void listarray_destroy(LISTARRAY la) {
    while (la) {
        // The link has to be read before its block is freed.
        LISTARRAY next = la->laNext;
        free(la);
        la = next;
    }
}
