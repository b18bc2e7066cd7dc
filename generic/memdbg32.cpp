// Memory map view. With paging on the picture is made from the guest's page
// tables at every paint, since the guest may change them at any time.
#include "generic/memdbg32.h"

#if defined(VQ7_IA32)

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "cpucore.h"
#include "pccore.h"

// Paints a grid of 4096 cells, one per page of the first 16 MB. With paging on, memdbg32_paint has
// mappages walk the guest's page tables; otherwise memorypages fills the map from the configured
// memory size. Both work on a zeroed map of colour indexes, which the paint turns into cells
// through the palette held in memdbg32. That global also keeps the mode and colour depth of the
// last paint, and memdbg32_initialize must run first to give the view its size.
MEMDBG32 memdbg32;

namespace {

enum {
    MD32_NONE = 0,      // neither shown memory nor mapped
    MD32_BG = 1,
    MD32_MAIN = 2,      // the first 1 MB and the top 384 KB below 16 MB
    MD32_EXT = 3,
    MD32_MAPPED = 4,
    MD32_ACCESSED = 5,
    MD32_TEXT = 6,
    MD32_COLORS = 7
};

constexpr RGB32 md32pal[MD32_COLORS] = {
    {0x333333}, {0x000000}, {0xffaa00}, {0xff0000}, {0x118811}, {0x00ff00}, {0xffffff},
};

constexpr const char *modestr[3] = {"Real Mode", "Protected Mode", "Virtual86"};

constexpr UINT PAGES_SHOWN = 4096;              // 16 MB
// Extended memory starts at page 256 and may fill up to 4096 pages, so the fill can end at 4352;
// the paint reads the first 4096.
constexpr UINT PAGES_MAP = PAGES_SHOWN + 256;   // room for the tail of the extended-memory fill
constexpr UINT32 PTE_PRESENT = 0x01;
constexpr UINT32 PTE_ACCESSED = 0x20;
constexpr UINT32 FRAME_MASK = 0xfffff000;

void convertpal(const CMNVRAM *vram, CMNPALCNV cnv)
{
    cnv(memdbg32.pal, md32pal, MD32_COLORS, static_cast<UINT>(vram->bpp));
    memdbg32.bpp = vram->bpp;
}

void mappages(std::array<UINT8, PAGES_MAP> &map)
{
    std::array<UINT32, 1024> pde;
    UINT count = 0;
    for (UINT i = 0; i < 1024; i++) {
        const UINT32 e = memp_read32(CPU_STAT_PDE_BASE + i * 4);
        if (!(e & PTE_PRESENT)) {
            continue;
        }
        UINT k = 0;
        // Directory entries that point at the same table are merged, so a table mapped many times
        // is read once. Their accessed bits are combined, since one used path is enough to mark
        // its pages.
        while (k < count && ((pde[k] ^ e) & FRAME_MASK) != 0) {
            k++;
        }
        if (k < count) {
            pde[k] |= e & PTE_ACCESSED;
        } else {
            pde[count++] = e;
        }
    }
    for (UINT k = 0; k < count; k++) {
        const UINT32 table = pde[k] & FRAME_MASK;
        for (UINT i = 0; i < 1024; i++) {
            const UINT32 pte = memp_read32(table + i * 4);
            // Comparing the whole entry with 00FFFFFFh drops frames at or above 16 MB, which keeps
            // pte >> 12 within 0 to 4095.
            if (pte > 0x00ffffff || !(pte & PTE_PRESENT)) {
                continue;
            }
            UINT8 &page = map[pte >> 12];
            // A page counts as accessed when both levels have the bit set. A later mapping of the
            // same frame does not take that back.
            if (pde[k] & pte & PTE_ACCESSED) {
                page = MD32_ACCESSED;
            } else if (page == MD32_NONE) {
                page = MD32_MAPPED;
            }
        }
    }
}

void memorypages(std::array<UINT8, PAGES_MAP> &map)
{
    std::fill(map.begin(), map.begin() + 256, MD32_MAIN);
    std::fill(map.begin() + 4000, map.begin() + PAGES_SHOWN, MD32_MAIN);
    if (memdbg32.mode != 0 && pccore.extmem != 0) {
        const UINT pages = std::min<UINT>(pccore.extmem * 256u, PAGES_SHOWN);
        std::fill(map.begin() + 256, map.begin() + 256 + pages, MD32_EXT);
    }
}

}  // namespace

void memdbg32_initialize(void)
{
    memdbg32 = MEMDBG32{};
    memdbg32.width = 392;
    memdbg32.height = 200;
}

void memdbg32_getsize(int *width, int *height)
{
    if (width) {
        *width = memdbg32.width;
    }
    if (height) {
        *height = memdbg32.height;
    }
}

BOOL memdbg32_process(void)
{
    return TRUE;
}

BOOL memdbg32_paint(const CMNVRAM *vram, CMNPALCNV cnv, BOOL redraw)
{
    const UINT mode = CPU_STAT_VM86 ? 2 : CPU_STAT_PM ? 1 : 0;
    if (mode != memdbg32.mode) {
        memdbg32.mode = mode;
        redraw = TRUE;
    }
    if (vram == nullptr) {
        return FALSE;
    }
    if (redraw) {
        if (cnv == nullptr) {
            return FALSE;
        }
        convertpal(vram, cnv);
    } else {
        // Without paging the map is redrawn just on request or after a mode change.
        if (!CPU_STAT_PAGING) {
            return FALSE;
        }
        if (vram->bpp != memdbg32.bpp) {
            if (cnv == nullptr) {
                return FALSE;
            }
            convertpal(vram, cnv);
        }
    }
    // the primitives do not clip
    if (vram->width < memdbg32.width || vram->height < memdbg32.height) {
        return FALSE;
    }
    cmndraw_fill(vram, 0, 0, memdbg32.width, memdbg32.height, memdbg32.pal[MD32_BG]);
    std::array<UINT8, PAGES_MAP> map{};
    if (CPU_STAT_PAGING) {
        mappages(map);
    } else {
        memorypages(map);
    }
    for (UINT r = 0; r < 32; r++) {
        for (UINT c = 0; c < 128; c++) {
            const UINT8 color = map[r * 128 + c];
            cmndraw_fill(vram, 8 + 3 * static_cast<int>(c), 6 * static_cast<int>(r), 2, 5, memdbg32.pal[color]);
        }
    }
    // Two rows of 128 pages make 1 MB, so labels 12 pixels apart count megabytes.
    for (int i = 0; i < 16; i++) {
        char label[4];
        std::snprintf(label, sizeof(label), "%x", i);
        cmddraw_text8(vram, 0, 12 * i, label, memdbg32.pal[MD32_TEXT]);
    }
    cmddraw_text8(vram, 0, memdbg32.height - 8, modestr[memdbg32.mode], memdbg32.pal[MD32_TEXT]);
    return TRUE;
}

#endif
