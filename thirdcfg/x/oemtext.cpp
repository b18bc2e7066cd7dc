// Shift-JIS and UTF-8 conversion through iconv; a conversion stops at the
// first sequence it cannot convert and keeps what came before.
#include "thirdcfg/x/oemtext.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace {

// Converts text between CP932 and UTF-8, or just counts the bytes the result needs. Both public
// calls go through convert, which opens a fresh iconv descriptor, runs oemtext_iconv and closes
// it, so no conversion state passes from one call to the next. A null source or an unavailable
// conversion gives 0.
SINT32 oemtext_iconv(iconv_t cd, char *dst, SINT32 dcnv, const char *src, SINT32 scnv)
{
    if (!src) {
        return 0;
    }
    const bool terminate = scnv < 0;
    const size_t srclen = terminate ? std::strlen(src) : static_cast<size_t>(scnv);
    char *in = const_cast<char *>(src);
    size_t inleft = srclen;

    if (dcnv <= 0 || !dst) {
        // counting: converted a piece at a time into a scratch area
        char scratch[256];
        size_t total = 0;
        while (inleft > 0) {
            char *out = scratch;
            size_t outleft = sizeof(scratch);
            const size_t r = iconv(cd, &in, &inleft, &out, &outleft);
            total += sizeof(scratch) - outleft;
            // A full scratch area (E2BIG) just starts the next piece; E2BIG with nothing written
            // would repeat forever, so it stops the count as other errors do.
            if (r == static_cast<size_t>(-1) && (errno != E2BIG || outleft == sizeof(scratch))) {
                break;
            }
        }
        return static_cast<SINT32>(total + (terminate ? 1 : 0));
    }

    // Keeps a byte back for the terminator: a dcnv of 10 leaves 9 for text.
    const size_t room = static_cast<size_t>(dcnv) - (terminate ? 1 : 0);
    char *out = dst;
    size_t outleft = room;
    while (inleft > 0 && outleft > 0) {
        // Also ends here when the next character does not fit, so no character is cut in half.
        if (iconv(cd, &in, &inleft, &out, &outleft) == static_cast<size_t>(-1)) {
            break;
        }
    }
    const size_t written = room - outleft;
    if (terminate) {
        *out = '\0';
        return static_cast<SINT32>(written + 1);
    }
    // With an explicit source length the NUL is added only when room remains, and it is not
    // counted.
    if (outleft > 0) {
        *out = '\0';
    }
    return static_cast<SINT32>(written);
}

SINT32 convert(const char *to, const char *from, char *dst, SINT32 dcnv, const char *src, SINT32 scnv)
{
    const iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return 0;
    }
    const SINT32 r = oemtext_iconv(cd, dst, dcnv, src, scnv);
    iconv_close(cd);
    return r;
}

} // namespace

SINT32 oemtext_sjistoutf8(char *dst, SINT32 dcnv, const char *src, SINT32 scnv)
{
    return convert("UTF-8", "CP932", dst, dcnv, src, scnv);
}

SINT32 oemtext_utf8tosjis(char *dst, SINT32 dcnv, const char *src, SINT32 scnv)
{
    return convert("CP932", "UTF-8", dst, dcnv, src, scnv);
}
