// The generated bitmap and the stamp of its source. The stamp, a line in
// "font.tmp.stamp" beside it, names the font file with its size and
// modification time (or "none" when there was no file); a bitmap whose stamp
// no longer matches is drawn again, so a font added or replaced later is used
// at the next start.
#include "font/fonttmp.h"

#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "common/vq7types.h"
#include "font/makepc98bmp.h"
#include "x/fileaccess.h"
#include "x/fontmng.h"

namespace {

constexpr char STAMPEXT[] = ".stamp";

bool stamppath(char (&out)[MAX_PATH], const char *path)
{
    const int n = std::snprintf(out, sizeof(out), "%s%s", path, STAMPEXT);
    return n > 0 && (size_t)n < sizeof(out);
}

// The stamp of the font file in use; its length, 0 when it does not fit.
UINT stamptext(char (&out)[MAX_PATH + 64])
{
    const char *font = fontmng_getdeffontname();
    struct stat sb;
    int n;
    if (stat(font, &sb) == 0) {
        n = std::snprintf(out, sizeof(out), "%lld %lld.%09ld %s\n", (long long)sb.st_size,
                          (long long)sb.st_mtim.tv_sec, (long)sb.st_mtim.tv_nsec, font);
    } else {
        n = std::snprintf(out, sizeof(out), "none %s\n", font);
    }
    return (n > 0 && (size_t)n < sizeof(out)) ? (UINT)n : 0;
}

}  // namespace

bool fonttmp_current(const char *path)
{
    char spath[MAX_PATH];
    char expect[MAX_PATH + 64];
    const UINT len = stamptext(expect);
    if (file_attr(path) == -1 || !stamppath(spath, path) || len == 0) {
        return false;
    }
    FILEH fh = file_open_rb(spath);
    if (fh == nullptr) {
        return false;
    }
    char got[sizeof(expect)];
    // one byte more than expected tells a longer stamp from a matching one
    const UINT n = file_read(fh, got, len + 1);
    file_close(fh);
    return n == len && std::memcmp(got, expect, len) == 0;
}

void fonttmp_make(const char *path)
{
    char spath[MAX_PATH];
    char text[MAX_PATH + 64];
    // taken before drawing: a font changed meanwhile is drawn again next time
    const UINT len = stamptext(text);
    const bool stamped = stamppath(spath, path);
    if (stamped) {
        file_delete(spath);
    }
    if (!makepc98bmp(path) || !stamped || len == 0) {
        return;
    }
    FILEH fh = file_create(spath);
    if (fh == nullptr) {
        return;
    }
    const bool ok = file_write(fh, text, len) == len && std::fflush(fh) == 0;
    file_close(fh);
    if (!ok) {
        file_delete(spath);
    }
}
