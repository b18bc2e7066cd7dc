#include "mem/extblock.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>

namespace {

size_t pagesize(void)
{
    return (size_t)sysconf(_SC_PAGESIZE);
}

// The block and its spare bytes to whole pages, and a page after them that
// may not be touched, so that a run past the block faults at once.
size_t usable(UINT32 size)
{
    const size_t page = pagesize();
    return ((size_t)size + 16 + page - 1) / page * page;
}

}  // namespace

UINT8 *extblock_alloc(UINT32 size)
{
    if (size == 0) {
        return nullptr;
    }
    const size_t len = usable(size);
    void *p = mmap(nullptr, len + pagesize(), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
        return nullptr;
    }
    UINT8 *block = static_cast<UINT8 *>(p);
    if (mprotect(block + len, pagesize(), PROT_NONE) != 0) {
        munmap(p, len + pagesize());
        return nullptr;
    }
    return block;
}

void extblock_free(UINT8 *block, UINT32 size)
{
    if (block != nullptr) {
        munmap(block, usable(size) + pagesize());
    }
}
