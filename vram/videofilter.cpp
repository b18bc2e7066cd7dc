// Video filter: palette colours of the graphic plane through a short chain
// of image filters (negative, depth reduction, grey tint, gamma, hue
// rotation, HSV or RGB smoothing).
#include "vram/videofilter.h"

#include <cmath>
#include <cstring>
#include <new>

#include "vram/palettes.h"
#include "vram/scrndraw.h"

// Turns an 8-bit palette plane, or dots set directly, into a filtered 32-bit picture. The manager
// owns two frames in one allocation, and a flag says which is the source and which the
// destination; swapping the flag exchanges them without copying. The usual order is to import the
// plane with its line flags, run the calculation, then read the destination. While an import is
// pending, filters read the plane through a cached palette and can skip clean lines; each filter
// ends the import when it is done. Settings must be loaded from the outside in: profile count,
// then filter count, then filter parameters.
h_VideoFilterMng hVFMng1;

namespace {

constexpr int VF_PROFILES = 3;
constexpr int VF_FILTERS = 3;
constexpr int VF_CURVE = 90;

// The byte order makes the 32-bit view 0x00RRGGBB on a little-endian host, which the negative
// filter and the 32-bit output depend on.
struct VF_Dot_t {
    UINT8 b;
    UINT8 g;
    UINT8 r;
    UINT8 u8Z;
};

// Shares its four bytes with the RGB form. Hue needs 16 bits because it runs to 359, while
// saturation and value run from 0 to 255.
struct VF_HSV_t {
    UINT8 v;
    UINT8 s;
    UINT16 h;
};

union VF_WorkDot_t {
    VF_Dot_t rgb;
    VF_HSV_t hsv;
    UINT32 d;
};
static_assert(sizeof(VF_WorkDot_t) == 4);

// Eight 32-bit words, in the same order as the parameter array that the load and save functions
// exchange with the caller.
struct VFE_t {
    BOOL bEnable;
    UINT32 tType;
    UINT32 param[6];
};
static_assert(sizeof(VFE_t) == 32);

struct VF_Profile_t {
    UINT8 u8FilterCount;
    VFE_t atFilters[VF_FILTERS];
    // Index of the last filter to run, inclusive: 0 runs just the first one.
    UINT8 u8OutputNo;
};

// Both forms of a palette colour are worked out at import, so smoothing a plane needs no HSV
// conversion for each dot it reads.
struct VF_Palette_t {
    VF_WorkDot_t rgb;
    VF_WorkDot_t hsv;
};

// One sample of the smoothing window: its column and row in the window and its weight, 255 being
// full strength.
struct VF_CalcSample_t {
    UINT32 u32X;
    UINT32 u32Y;
    UINT8 u8Weight;
};

}  // namespace

struct VF_Mng_t {
    BOOL bEnable;
    UINT8 u8ProfileCount;
    VF_Profile_t atProfile[VF_PROFILES];
    // The profile in use. It follows u8SetProfileNo only inside VideoFilter_Calc, which needs to
    // see the difference to know that the profile has changed.
    UINT8 u8ProfileNo;
    UINT8 u8SetProfileNo;
    UINT16 u16MaxWidth;
    UINT16 u16MaxHeight;
    UINT16 u16Width;
    UINT16 u16Height;
    UINT8 u8MaxRadius;
    BOOL bBufferMain;
    // Two frames back to back. The second starts after width times height dots of the current
    // size, not of the maximum.
    VF_WorkDot_t *ptBuffer;
    // Non-null only while an import is pending. The plane belongs to the caller and must stay
    // valid until the calculation has read it.
    const UINT8 *pu8VRAM;
    UINT8 *pu8Dirty;
    // The caller's own line flags. Smoothing and profile changes write to them, to report lines
    // that change although their plane data did not.
    UINT8 *pu8DirtyOrg;
    UINT32 u32Pallet;
    UINT8 u8WorkSize;
    VF_WorkDot_t *ptWork;
    // Scratch table shared by two filters: the gamma curve uses all 256 entries, the smoothing
    // weights the first VF_CURVE. Each filter refills it before use.
    UINT32 au32WorkFF[256];
    BOOL bWorkHSV;
    UINT8 u8MaxSample;
    VF_CalcSample_t *ptCalcSample;
    VF_Palette_t m_atPalette[256];
};

namespace {

VF_WorkDot_t RGBtoHSV_d(int r, int g, int b) {
    VF_WorkDot_t o;
    o.d = 0;
    // Greys leave here with hue and saturation 0. This also keeps the divisions below from seeing
    // a zero spread or a zero maximum, as for black.
    if (r == g && g == b) {
        o.hsv.v = (UINT8)r;
        return o;
    }
    int mx;
    int mn;
    int h;
    if (r >= g && r >= b) {
        mx = r;
        mn = (g < b) ? g : b;
        const int c = mx - mn;
        // The hue is an offset of up to 60 degrees either side of the strongest component's own
        // angle. For 255, 128, 0 it is 128 * 60 / 255 = 30; for 255, 0, 128 it is -30, which is
        // wrapped to 330 below.
        h = (g - b) * 60 / c;
    } else if (g > b) {
        mx = g;
        mn = (r < b) ? r : b;
        const int c = mx - mn;
        h = (b - r) * 60 / c + 120;
    } else if (b > g) {
        mx = b;
        mn = (r < g) ? r : g;
        const int c = mx - mn;
        h = (r - g) * 60 / c + 240;
    } else {
        // green and blue tie above red
        mx = g;
        mn = r;
        const int c = mx - mn;
        h = (b - r) * 60 / c + 120;
    }
    if (h < 0) {
        h += 360;
    }
    o.hsv.v = (UINT8)mx;
    o.hsv.s = (UINT8)((mx - mn) * 255 / mx);
    o.hsv.h = (UINT16)h;
    return o;
}

VF_WorkDot_t HSVtoRGB_d(int h, int s, int v) {
    h %= 360;
    if (h < 0) {
        h += 360;
    }
    // m is the weakest component and c the spread above it; each 60 degree sector ramps one
    // component between them. Integer division rounds down, so hue 30 at full saturation and value
    // gives green 127, and a colour of 255, 128, 0 does not survive the round trip exactly.
    const int m = v - (s * v) / 255;
    const int c = v - m;
    int r;
    int g;
    int b;
    if (h < 60) {
        r = v, g = m + c * h / 60, b = m;
    } else if (h < 120) {
        r = m + c * (120 - h) / 60, g = v, b = m;
    } else if (h < 180) {
        r = m, g = v, b = m + c * (h - 120) / 60;
    } else if (h < 240) {
        r = m, g = m + c * (240 - h) / 60, b = v;
    } else if (h < 300) {
        r = m + c * (h - 240) / 60, g = m, b = v;
    } else {
        r = v, g = m, b = m + c * (360 - h) / 60;
    }
    VF_WorkDot_t o;
    o.rgb.r = (UINT8)r;
    o.rgb.g = (UINT8)g;
    o.rgb.b = (UINT8)b;
    o.rgb.u8Z = 0;
    return o;
}

inline VF_WorkDot_t tohsv(VF_WorkDot_t c) {
    return RGBtoHSV_d(c.rgb.r, c.rgb.g, c.rgb.b);
}

inline VF_WorkDot_t *buffer(VF_Mng_t *m, bool main) {
    const bool which = main ? m->bBufferMain : !m->bBufferMain;
    return m->ptBuffer + (which ? (size_t)m->u16Width * m->u16Height : 0);
}

inline VF_WorkDot_t *srcbuf(VF_Mng_t *m) {
    return buffer(m, true);
}

inline VF_WorkDot_t *dstbuf(VF_Mng_t *m) {
    return buffer(m, false);
}

// Without a plane there are no line flags to go by, so every line counts as used.
inline bool line_used(VF_Mng_t *m, UINT y) {
    return !m->pu8VRAM || m->pu8Dirty[y];
}

inline VF_WorkDot_t src_rgb(VF_Mng_t *m, UINT x, UINT y) {
    if (m->pu8VRAM) {
        // The plane has a fixed pitch of SURFACE_WIDTH, whereas the frames are packed to the
        // current width.
        return m->m_atPalette[m->pu8VRAM[y * SURFACE_WIDTH + x]].rgb;
    }
    return srcbuf(m)[y * m->u16Width + x];
}

inline VF_WorkDot_t src_hsv(VF_Mng_t *m, UINT x, UINT y) {
    if (m->pu8VRAM) {
        return m->m_atPalette[m->pu8VRAM[y * SURFACE_WIDTH + x]].hsv;
    }
    return tohsv(srcbuf(m)[y * m->u16Width + x]);
}

void drop_import(VF_Mng_t *m) {
    m->pu8VRAM = nullptr;
}

void swap_buffers(VF_Mng_t *m) {
    m->bBufferMain = !m->bBufferMain;
}

void setalldirty(VF_Mng_t *m) {
    std::memset(m->pu8Dirty, 1, m->u16MaxHeight);
}

// Per-dot filters from the source into the destination.
template <typename FN>
void filter_dots(VF_Mng_t *m, FN fn) {
    VF_WorkDot_t *dst = dstbuf(m);
    for (UINT y = 0; y < m->u16Height; y++) {
        // A clean line is left as it stands in the destination frame.
        if (!line_used(m, y)) {
            continue;
        }
        for (UINT x = 0; x < m->u16Width; x++) {
            dst[y * m->u16Width + x] = fn(src_rgb(m, x, y));
        }
    }
    // Must follow the loop, because src_rgb reads the plane for as long as the pointer is set.
    drop_import(m);
}

void filter_np(VF_Mng_t *m) {
    filter_dots(m, [](VF_WorkDot_t c) {
        // Inverts the three colours in one step; the mask keeps the fourth byte zero.
        c.d = ~c.d & 0x00ffffff;
        return c;
    });
}

void filter_ddown(VF_Mng_t *m, UINT s) {
    auto conv = [s](UINT c) -> UINT8 {
        if (s <= 7) {
            // Keeps the top 8 - s bits and stretches them back over 0 to 255. With s = 4, 200
            // becomes 12 and then 12 * 255 / 15 = 204. At s = 8 no bits are left and everything
            // turns 255; larger values give 0.
            return (UINT8)(((c >> s) * 255) / ((1u << (8 - s)) - 1));
        }
        return (s == 8) ? 255 : 0;
    };
    filter_dots(m, [&](VF_WorkDot_t c) {
        c.rgb.r = conv(c.rgb.r);
        c.rgb.g = conv(c.rgb.g);
        c.rgb.b = conv(c.rgb.b);
        return c;
    });
}

void filter_grey(VF_Mng_t *m, UINT hue, UINT sat, UINT val) {
    VF_WorkDot_t *dst = dstbuf(m);
    const UINT w = m->u16Width;
    for (UINT y = 0; y < m->u16Height; y++) {
        if (m->pu8VRAM && !m->pu8Dirty[y]) {
            continue;
        }
        for (UINT x = 0; x < w; x++) {
            const VF_WorkDot_t c = m->pu8VRAM ? src_rgb(m, x, y) : dst[y * w + x];
            // The average is stored as a plain number across the whole dot, not as a colour; the
            // second loop reads it back the same way.
            dst[y * w + x].d = ((UINT)c.rgb.r + c.rgb.g + c.rgb.b) / 3;
        }
    }
    // The grey frame becomes the source, so the tinted result can go to the other frame. The two
    // frames have therefore changed roles when this filter returns.
    swap_buffers(m);
    const VF_WorkDot_t tint = HSVtoRGB_d((int)(hue % 360), (int)sat, (int)val);
    const VF_WorkDot_t *grey = srcbuf(m);
    VF_WorkDot_t *out = dstbuf(m);
    const size_t dots = (size_t)w * m->u16Height;
    for (size_t i = 0; i < dots; i++) {
        const UINT g = grey[i].d;
        // The tint scales each component: grey 150 with a tint red of 128 gives 150 * 128 / 255 =
        // 75.
        out[i].rgb.r = (UINT8)(g * tint.rgb.r / 255);
        out[i].rgb.g = (UINT8)(g * tint.rgb.g / 255);
        out[i].rgb.b = (UINT8)(g * tint.rgb.b / 255);
    }
    drop_import(m);
}

void filter_gamma(VF_Mng_t *m, UINT gamma) {
    // Gamma comes in tenths, so 22 means 2.2. Zero is taken as 1 to keep the exponent below
    // finite.
    const double g = (gamma ? gamma : 1) / 10.0;
    for (int x = 0; x < 256; x++) {
        // Above 1.0 the curve brightens: with gamma 20, value 128 maps to 180. It is applied to
        // the HSV value only, so hue and saturation stay as they were apart from rounding.
        m->au32WorkFF[x] = (UINT32)(std::pow(x / 255.0, 1.0 / g) * 255.0);
    }
    filter_dots(m, [m](VF_WorkDot_t c) {
        const VF_WorkDot_t hsv = tohsv(c);
        return HSVtoRGB_d(hsv.hsv.h, hsv.hsv.s, (int)(m->au32WorkFF[hsv.hsv.v] & 0xff));
    });
}

void filter_rotateh(VF_Mng_t *m, UINT rotate) {
    const int add = (int)(rotate % 360);
    filter_dots(m, [add](VF_WorkDot_t c) {
        const VF_WorkDot_t hsv = tohsv(c);
        return HSVtoRGB_d((hsv.hsv.h + add) % 360, hsv.hsv.s, hsv.hsv.v);
    });
}

// ---- smoothing

struct Smooth {
    int n;
    int samples;
    int th[3];    // hue / red, saturation / green, value / blue
    bool hsv;
};

// Component j of a work dot: HSV (hue, saturation, value) or RGB (r, g, b).
inline int comp(const VF_WorkDot_t &d, bool hsv, int j) {
    if (hsv) {
        return (j == 0) ? d.hsv.h : (j == 1) ? d.hsv.s : d.hsv.v;
    }
    return (j == 0) ? d.rgb.r : (j == 1) ? d.rgb.g : d.rgb.b;
}

// Turns the parameter bytes into a window size, a k by k grid of sample positions and a weight for
// each. The radius is held to 5 to 25, which gives windows of 1 to 5 dots a side.
void smooth_setup(VF_Mng_t *m, Smooth &sm, const UINT8 *p) {
    UINT radius = p[0];
    if (radius > 25) {
        radius = 25;
    }
    if (radius < 5) {
        radius = 5;
    }
    sm.n = (int)(radius / 5);
    int k = p[1];
    if (k > 10) {
        k = 10;
    }
    // The sample array was allocated for u8MaxSample squared entries, so a larger grid would run
    // past its end.
    if (k > m->u8MaxSample) {
        k = m->u8MaxSample;
    }
    if (!k) {
        k = 1;
    }
    sm.samples = k * k;
    for (int i = 0; i < VF_CURVE; i++) {
        // Weight by distance from the centre: 1 falls in a straight line from 255 to 2, 2 follows
        // a cosine over 0 to 89 degrees, and other values weigh all samples alike.
        switch (p[5]) {
        case 1:
            m->au32WorkFF[i] = (UINT32)((22950 - 255 * i) / 90);
            break;
        case 2:
            m->au32WorkFF[i] = (UINT32)(std::cos(i * 3.141592 / 180.0) * 255.0);
            break;
        default:
            m->au32WorkFF[i] = 255;
            break;
        }
    }
    const int r10 = (int)radius * 10;
    // Positions are in hundredths of a dot. h is half the side of the square that fits inside the
    // circle of radius r10, so the grid's corners lie on its edge: radius 15 gives r10 = 150 and h
    // = 106.
    const int h = (int)(r10 / 1.414);
    // Spreads k positions evenly over 0 to 2 * h. A single sample is handled apart, since k - 1
    // would be a zero divisor.
    auto pos = [&](int j) { return (k == 1) ? -1 : j * 2 * h / (k - 1); };
    for (int j = 0; j < k; j++) {
        for (int l = 0; l < k; l++) {
            const int tj = pos(j);
            const int tl = pos(l);
            // positions past the window's last column or row are kept inside it
            int col = (r10 - h + tl) / 100;
            int row = (r10 - h + tj) / 100;
            // Rounding the window size down makes this necessary: radius 7 gives one column, but
            // its last sample works out as (70 - 49 + 98) / 100 = 1.
            col = (col < 0) ? 0 : (col >= sm.n ? sm.n - 1 : col);
            row = (row < 0) ? 0 : (row >= sm.n ? sm.n - 1 : row);
            const double dist = std::sqrt((double)(tj - h) * (tj - h) + (double)(tl - h) * (tl - h));
            // Scales the distance to the curve's index, the full radius being VF_CURVE. A single
            // sample with radius 15 has distance 151 and index 90, one past the end, hence the
            // limit below.
            int wi = (int)dist * VF_CURVE / r10;
            if (wi >= VF_CURVE) {
                wi = VF_CURVE - 1;
            }
            VF_CalcSample_t &s = m->ptCalcSample[j * k + l];
            s.u32X = (UINT32)col;
            s.u32Y = (UINT32)row;
            s.u8Weight = (UINT8)m->au32WorkFF[wi];
        }
    }
    m->u8WorkSize = (UINT8)sm.n;
    m->bWorkHSV = sm.hsv;
}

// Dots beyond the picture come back as a marker that smooth_dot leaves out of the average, so
// edges are not darkened.
inline VF_WorkDot_t fetch(VF_Mng_t *m, int x, int y, bool hsv) {
    if (x < 0 || y < 0 || x >= m->u16Width || y >= m->u16Height) {
        VF_WorkDot_t o;
        o.d = VF_COLOR_OUTOFRANGE;
        return o;
    }
    return hsv ? src_hsv(m, (UINT)x, (UINT)y) : src_rgb(m, (UINT)x, (UINT)y);
}

// Averages the samples that resemble the centre dot and ignores the rest, which smooths gentle
// shades but keeps hard edges. ptWork must already hold the window around the dot, in the colour
// form sm.hsv names. The result is always RGB.
VF_WorkDot_t smooth_dot(VF_Mng_t *m, const Smooth &sm) {
    const int n = sm.n;
    const VF_WorkDot_t c = m->ptWork[(n / 2) + n * (n / 2)];
    int sum[3] = {0, 0, 0};
    int count = 0;
    for (int i = 0; i < sm.samples; i++) {
        const VF_CalcSample_t &s = m->ptCalcSample[i];
        const VF_WorkDot_t d = m->ptWork[s.u32X + (UINT32)n * s.u32Y];
        if (d.d == c.d) {
            for (int j = 0; j < 3; j++) {
                sum[j] += comp(c, sm.hsv, j);
            }
            count++;
            continue;
        }
        if (d.d == VF_COLOR_OUTOFRANGE) {
            continue;
        }
        int diff[3];
        for (int j = 0; j < 3; j++) {
            diff[j] = comp(d, sm.hsv, j) - comp(c, sm.hsv, j);
        }
        bool ok;
        if (sm.hsv) {
            // Takes the short way round the hue circle: from 350 to 10 the difference is -340,
            // which becomes 20.
            if (diff[0] > 180) {
                diff[0] -= 360;
            } else if (diff[0] < -180) {
                diff[0] += 360;
            }
            bool testhue = true;
            bool testsat = true;
            // A sample without saturation has no real hue, and a black one has neither hue nor
            // saturation, so those components must not decide whether it is accepted.
            if (d.hsv.s == 0) {
                diff[0] = 0;
                testhue = false;
            }
            if (d.hsv.v == 0) {
                testhue = false;
                testsat = false;
            }
            ok = (!testhue || (diff[0] >= -sm.th[0] && diff[0] <= sm.th[0])) &&
                 (!testsat || (diff[1] >= -sm.th[1] && diff[1] <= sm.th[1])) &&
                 (diff[2] >= -sm.th[2] && diff[2] <= sm.th[2]);
        } else {
            ok = true;
            for (int j = 0; j < 3; j++) {
                ok = ok && diff[j] >= -sm.th[j] && diff[j] <= sm.th[j];
            }
        }
        if (!ok) {
            continue;
        }
        for (int j = 0; j < 3; j++) {
            // The sample pulls the average only by its weighted difference. At weight 127, a
            // difference of 20 adds the centre's value plus 9.
            sum[j] += comp(c, sm.hsv, j) + (int)s.u8Weight * diff[j] / 255;
        }
        count++;
    }
    if (!count) {
        // nothing counted: the dot keeps its colour
        return sm.hsv ? HSVtoRGB_d(c.hsv.h, c.hsv.s, c.hsv.v) : c;
    }
    if (sm.hsv) {
        while (sum[0] < 0) {
            sum[0] += 360;
        }
        int h = sum[0] / count;
        if (h > 360) {
            h %= 360;
        }
        return HSVtoRGB_d(h, sum[1] / count, sum[2] / count);
    }
    VF_WorkDot_t o;
    o.rgb.r = (UINT8)(sum[0] / count);
    o.rgb.g = (UINT8)(sum[1] / count);
    o.rgb.b = (UINT8)(sum[2] / count);
    o.rgb.u8Z = 0;
    return o;
}

void filter_smooth(VF_Mng_t *m, const UINT32 *param, bool hsv) {
    UINT8 p[6];
    for (int i = 0; i < 6; i++) {
        p[i] = (UINT8)param[i];
    }
    Smooth sm;
    sm.hsv = hsv;
    if (hsv) {
        // No hue difference exceeds 180 once the short way round is taken, so a limit of 180
        // accepts every hue.
        sm.th[0] = (p[2] > 180) ? 180 : p[2];
        sm.th[1] = (p[3] > 128) ? 128 : p[3];
        sm.th[2] = (p[4] > 128) ? 128 : p[4];
    } else {
        for (int j = 0; j < 3; j++) {
            sm.th[j] = (p[2 + j] > 128) ? 128 : p[2 + j];
        }
    }
    smooth_setup(m, sm, p);
    const int n = sm.n;
    const int half = n / 2;
    VF_WorkDot_t *dst = dstbuf(m);
    for (int y = 0; y < m->u16Height; y++) {
        if (m->pu8VRAM) {
            bool near = false;
            for (int q = y - half; q <= y + half && !near; q++) {
                // A line must be redone when any line its window can reach has changed, not just
                // when it is dirty itself.
                near = q >= 0 && q < m->u16Height && m->pu8Dirty[q];
            }
            if (!near) {
                continue;
            }
            for (int q = y - half; q <= y + half; q++) {
                if (q >= 0 && q < m->u16Height && q < (int)SURFACE_HEIGHT && m->pu8DirtyOrg) {
                    // Goes to the caller's flags and not to pu8Dirty. Marking the private copy
                    // while scanning would make each following line look dirty and spread the work
                    // down the picture.
                    m->pu8DirtyOrg[q] = 1;
                }
            }
        }
        // the window slides right one column per dot
        for (int col = 0; col < n; col++) {
            for (int row = 0; row < n; row++) {
                m->ptWork[col + n * row] = fetch(m, col - half, y - half + row, hsv);
            }
        }
        for (int x = 0; x < m->u16Width; x++) {
            if (x) {
                // Moves the window's columns left and fetches just the new right-hand one, so a
                // dot costs n reads and not n * n. This relies on x rising by one each time and on
                // the full load before the loop.
                for (int row = 0; row < n; row++) {
                    for (int col = 0; col + 1 < n; col++) {
                        m->ptWork[col + n * row] = m->ptWork[col + 1 + n * row];
                    }
                    m->ptWork[n - 1 + n * row] = fetch(m, x - half + n - 1, y - half + row, hsv);
                }
            }
            dst[y * m->u16Width + x] = smooth_dot(m, sm);
        }
    }
    drop_import(m);
}

// Parameters are cut to the width each filter expects; the rotation keeps 16 bits because its
// angle can exceed 255. An unknown type draws nothing but still ends the import.
void run_filter(VF_Mng_t *m, const VFE_t &f) {
    switch (f.tType) {
    case VFE_TYPE_NP:
        filter_np(m);
        break;
    case VFE_TYPE_DDOWN:
        filter_ddown(m, f.param[0] & 0xff);
        break;
    case VFE_TYPE_GREY:
        filter_grey(m, f.param[1] & 0xff, f.param[2] & 0xff, f.param[3] & 0xff);
        break;
    case VFE_TYPE_GAMMA:
        filter_gamma(m, f.param[0] & 0xff);
        break;
    case VFE_TYPE_ROTATEH:
        filter_rotateh(m, f.param[0] & 0xffff);
        break;
    case VFE_TYPE_HSVSMOOTH:
        filter_smooth(m, f.param, true);
        break;
    case VFE_TYPE_RGBSMOOTH:
        filter_smooth(m, f.param, false);
        break;
    default:
        drop_import(m);
        break;
    }
}

inline bool inside(const VF_Mng_t *m, UINT x, UINT y) {
    return x < m->u16Width && y < m->u16Height;
}

// Three-byte output is in red, green, blue order, while four bytes follow the dot's own blue,
// green, red layout. Two bytes are packed 5-6-5: 255, 128, 0 becomes 0xfc00. Copying with memcpy
// lets out be unaligned, and other sizes write nothing.
void putdot(const VF_WorkDot_t &c, void *out, UINT bytes) {
    UINT8 *o = static_cast<UINT8 *>(out);
    switch (bytes) {
    case 2: {
        const UINT16 v = (UINT16)(((c.rgb.r / 8) << 11) | ((c.rgb.g / 4) << 5) | (c.rgb.b >> 3));
        std::memcpy(o, &v, 2);
        break;
    }
    case 3:
        o[0] = c.rgb.r;
        o[1] = c.rgb.g;
        o[2] = c.rgb.b;
        break;
    case 4:
        std::memcpy(o, &c.d, 4);
        break;
    }
}

}  // namespace

h_VideoFilterMng VideoFilter_Init(UINT16 maxWidth, UINT16 maxHeight, UINT8 maxRadius, UINT8 maxSample) {
    if (maxRadius <= 4 || maxWidth < 640 || maxHeight == 0 || maxSample == 0) {
        return nullptr;
    }
    // The parentheses zero every field, so VideoFilter_Deinit can release a partly built manager:
    // the arrays not yet allocated are null.
    VF_Mng_t *m = new (std::nothrow) VF_Mng_t();
    if (!m) {
        return nullptr;
    }
    const size_t dots = (size_t)maxWidth * maxHeight;
    const size_t work = (size_t)(2 * maxRadius) * (2 * maxRadius);
    m->ptBuffer = new (std::nothrow) VF_WorkDot_t[dots * 2]();
    m->pu8Dirty = new (std::nothrow) UINT8[maxHeight]();
    m->ptWork = new (std::nothrow) VF_WorkDot_t[work]();
    m->ptCalcSample = new (std::nothrow) VF_CalcSample_t[(size_t)maxSample * maxSample]();
    if (!m->ptBuffer || !m->pu8Dirty || !m->ptWork || !m->ptCalcSample) {
        VideoFilter_Deinit(m);
        return nullptr;
    }
    // The limits must be in place before VideoFilter_SetSize, which checks against them and would
    // otherwise refuse the size.
    m->u16MaxWidth = maxWidth;
    m->u16MaxHeight = maxHeight;
    m->u8MaxRadius = maxRadius;
    m->u8MaxSample = maxSample;
    m->u8WorkSize = (UINT8)(2 * maxRadius);
    VideoFilter_SetSize(m, 640, 480);
    return m;
}

void VideoFilter_Deinit(h_VideoFilterMng h) {
    if (!h) {
        return;
    }
    delete[] h->ptBuffer;
    delete[] h->pu8Dirty;
    delete[] h->ptWork;
    delete[] h->ptCalcSample;
    delete h;
}

// A size above the limits is ignored and the old one stays. A new size also moves the start of the
// second frame, so old contents no longer line up and all lines are marked for redrawing.
void VideoFilter_SetSize(h_VideoFilterMng h, UINT16 width, UINT16 height) {
    if (!h || width > h->u16MaxWidth || height > h->u16MaxHeight) {
        return;
    }
    h->u16Width = width;
    h->u16Height = height;
    std::memset(h->ptBuffer, 0, (size_t)h->u16MaxWidth * h->u16MaxHeight * sizeof(VF_WorkDot_t));
    setalldirty(h);
}

// Has to come before the profiles are loaded, because they are checked against the count set here,
// which is 0 in a new manager. An out-of-range profile number falls back to 0.
void VideoFilterMng_LoadSetting(h_VideoFilterMng h, BOOL enable, UINT8 profileCount, UINT8 profileNo) {
    if (!h || !profileCount) {
        return;
    }
    h->u8ProfileCount = (profileCount > VF_PROFILES) ? VF_PROFILES : profileCount;
    h->bEnable = enable ? TRUE : FALSE;
    h->u8SetProfileNo = (profileNo < h->u8ProfileCount) ? profileNo : 0;
    h->u8WorkSize = 0;
    h->bWorkHSV = FALSE;
    if (h->u16MaxWidth >= 640 && h->u16MaxHeight >= 480) {
        VideoFilter_SetSize(h, 640, 480);
    }
}

// Must precede VideoFilter_LoadFilter for the same profile, which rejects filter numbers at or
// above the count stored here.
void VideoFilter_LoadProfile(h_VideoFilterMng h, UINT8 profileNo, UINT8 filterCount, UINT8 outputNo) {
    if (!h || profileNo >= h->u8ProfileCount) {
        return;
    }
    VF_Profile_t &p = h->atProfile[profileNo];
    p.u8FilterCount = (filterCount > VF_FILTERS) ? VF_FILTERS : filterCount;
    p.u8OutputNo = (outputNo < p.u8FilterCount) ? outputNo : 0;
}

void VideoFilter_LoadFilter(h_VideoFilterMng h, UINT8 profileNo, UINT8 filterNo, const UINT32 *params) {
    if (!h || !params || profileNo >= h->u8ProfileCount || filterNo >= h->atProfile[profileNo].u8FilterCount) {
        return;
    }
    VFE_t &f = h->atProfile[profileNo].atFilters[filterNo];
    f.bEnable = params[0] ? TRUE : FALSE;
    f.tType = params[1];
    for (int i = 0; i < 6; i++) {
        f.param[i] = params[2 + i];
    }
}

// Reports the profile in use, so a number just requested shows up only after the next
// VideoFilter_Calc.
void VideoFilterMng_SaveSetting(h_VideoFilterMng h, BOOL *enable, UINT8 *profileCount, UINT8 *profileNo) {
    if (!h || !enable || !profileCount || !profileNo) {
        return;
    }
    *enable = h->bEnable;
    *profileCount = h->u8ProfileCount;
    *profileNo = h->u8ProfileNo;
}

void VideoFilter_SaveProfile(h_VideoFilterMng h, UINT8 *filterCount, UINT8 *outputNo, UINT8 profileNo) {
    if (!h || !filterCount || !outputNo || profileNo >= h->u8ProfileCount) {
        return;
    }
    *filterCount = h->atProfile[profileNo].u8FilterCount;
    *outputNo = h->atProfile[profileNo].u8OutputNo;
}

void VideoFilter_SaveFilter(h_VideoFilterMng h, UINT32 *params, UINT8 profileNo, UINT8 filterNo) {
    if (!h || !params || profileNo >= h->u8ProfileCount || filterNo >= h->atProfile[profileNo].u8FilterCount) {
        return;
    }
    const VFE_t &f = h->atProfile[profileNo].atFilters[filterNo];
    params[0] = f.bEnable;
    params[1] = f.tType;
    for (int i = 0; i < 6; i++) {
        params[2 + i] = f.param[i];
    }
}

BOOL VideoFilter_GetEnable(h_VideoFilterMng h) {
    return h ? h->bEnable : FALSE;
}

void VideoFilter_SetEnable(h_VideoFilterMng h, BOOL enable) {
    if (h) {
        h->bEnable = enable ? TRUE : FALSE;
    }
}

void VideoFilter_SetProfileNo(h_VideoFilterMng h, UINT8 profileNo) {
    if (h && profileNo < h->u8ProfileCount) {
        h->u8SetProfileNo = profileNo;
    }
}

// Answers just whether the requested profile is other than 0; it does not return the number.
BOOL VideoFilter_GetProfileNo(h_VideoFilterMng h) {
    return (h && h->u8SetProfileNo != 0) ? TRUE : FALSE;
}

// Copies the palette and the line flags but keeps only pointers to the plane and the caller's
// flags. Palette changes made after this call do not reach the pending calculation.
void VideoFilter_Import98(h_VideoFilterMng h, const UINT8 *plane, UINT8 *lineFlags, BOOL pal256) {
    if (!h || !plane || !lineFlags) {
        return;
    }
    h->pu8VRAM = plane;
    h->u32Pallet = pal256 ? VQ7PAL_GRPHEX : VQ7PAL_GRPH;
    for (int i = 0; i < 256; i++) {
        const RGB32 &c = vq7_pal32[h->u32Pallet + i];
        VF_WorkDot_t rgb;
        rgb.rgb.b = c.p.b;
        rgb.rgb.g = c.p.g;
        rgb.rgb.r = c.p.r;
        rgb.rgb.u8Z = 0;
        h->m_atPalette[i].rgb = rgb;
        h->m_atPalette[i].hsv = tohsv(rgb);
    }
    const UINT lines = (h->u16Height < SURFACE_HEIGHT) ? h->u16Height : SURFACE_HEIGHT;
    std::memcpy(h->pu8Dirty, lineFlags, lines);
    h->pu8DirtyOrg = lineFlags;
}

void VideoFilter_Calc(h_VideoFilterMng h) {
    if (!h) {
        return;
    }
    if (h->u8SetProfileNo != h->u8ProfileNo) {
        // Clean lines still hold the old profile's result, so a switch has to redo the whole
        // picture and tell the caller that every line has changed.
        setalldirty(h);
        if (h->pu8VRAM && h->pu8DirtyOrg) {
            std::memset(h->pu8DirtyOrg, 1, SURFACE_HEIGHT);
        }
        h->u8ProfileNo = h->u8SetProfileNo;
    }
    const VF_Profile_t &prof = h->atProfile[h->u8ProfileNo % VF_PROFILES];
    // The first filter also acts as a switch for its profile: when it is off, later filters are
    // not run even if enabled.
    if (h->bEnable && prof.u8FilterCount && prof.atFilters[0].bEnable) {
        for (UINT i = 0; i <= prof.u8OutputNo && i < prof.u8FilterCount && i < VF_FILTERS; i++) {
            if (prof.atFilters[i].bEnable) {
                run_filter(h, prof.atFilters[i]);
            }
        }
        return;
    }
    if (h->pu8VRAM) {
        VF_WorkDot_t *src = srcbuf(h);
        for (UINT y = 0; y < h->u16Height; y++) {
            if (!h->pu8Dirty[y]) {
                continue;
            }
            for (UINT x = 0; x < h->u16Width; x++) {
                src[y * h->u16Width + x] = h->m_atPalette[h->pu8VRAM[y * SURFACE_WIDTH + x]].rgb;
            }
        }
    }
    // The unfiltered picture was written to the source frame; swapping makes it the destination,
    // where the output functions look.
    swap_buffers(h);
    drop_import(h);
}

void VideoFilter_PutDest(h_VideoFilterMng h, void *out, UINT x, UINT y, UINT bytesPerDot) {
    if (h && out && inside(h, x, y)) {
        putdot(dstbuf(h)[y * h->u16Width + x], out, bytesPerDot);
    }
}

void VideoFilter_PutSrc(h_VideoFilterMng h, void *out, UINT x, UINT y, UINT bytesPerDot) {
    if (h && out && inside(h, x, y)) {
        putdot(srcbuf(h)[y * h->u16Width + x], out, bytesPerDot);
    }
}

void VideoFilter_ExportDest(h_VideoFilterMng h, void *buf, UINT bytesPerDot, UINT rowBytes) {
    if (!h || !buf) {
        return;
    }
    UINT8 *p = static_cast<UINT8 *>(buf);
    for (UINT y = 0; y < h->u16Height; y++) {
        for (UINT x = 0; x < h->u16Width; x++) {
            VideoFilter_PutDest(h, p + (size_t)y * rowBytes + (size_t)x * bytesPerDot, x, y, bytesPerDot);
        }
    }
}

// Gives direct access to the manager's own frame, at four bytes a dot and without padding between
// rows. Fetch the pointer again after a calculation or a size change, since either can move the
// destination.
const void *VideoFilter_GetDest(h_VideoFilterMng h) {
    return h ? dstbuf(h) : nullptr;
}

void VideoFilter_Import(h_VideoFilterMng h, const void *buf, UINT bitsPerDot, UINT rowBytes) {
    if (!h || !buf) {
        return;
    }
    const UINT step = bitsPerDot / 8;
    VF_WorkDot_t *dst = dstbuf(h);
    for (UINT y = 0; y < h->u16Height; y++) {
        // Each row starts from rowBytes, so padding at the end of the caller's rows is skipped.
        const UINT8 *s = static_cast<const UINT8 *>(buf) + (size_t)y * rowBytes;
        for (UINT x = 0; x < h->u16Width; x++, s += step) {
            VF_WorkDot_t &d = dst[y * h->u16Width + x];
            switch (bitsPerDot) {
            case 16: {
                const UINT16 v = (UINT16)(s[0] | (s[1] << 8));
                d.rgb.r = (UINT8)((v >> 11) & 31);
                d.rgb.g = (UINT8)((v >> 5) & 63);
                d.rgb.b = (UINT8)(v & 31);
                break;
            }
            case 24:
                d.rgb.r = s[0];
                d.rgb.g = s[1];
                d.rgb.b = s[2];
                break;
            case 32:
                std::memcpy(&d.d, s, 4);
                break;
            }
        }
    }
}

void VideoFilter_SetSrcRGB_d(h_VideoFilterMng h, UINT x, UINT y, UINT8 r, UINT8 g, UINT8 b) {
    if (!h || !inside(h, x, y)) {
        return;
    }
    VF_WorkDot_t &d = srcbuf(h)[y * h->u16Width + x];
    d.rgb.r = r;
    d.rgb.g = g;
    d.rgb.b = b;
}

// Takes 0xRRGGBB: 0xff8000 sets red 255, green 128 and blue 0.
void VideoFilter_SetSrcRGB(h_VideoFilterMng h, UINT x, UINT y, UINT32 rgb) {
    VideoFilter_SetSrcRGB_d(h, x, y, (UINT8)(rgb >> 16), (UINT8)(rgb >> 8), (UINT8)rgb);
}

void VideoFilter_SetSrcHSV_d(h_VideoFilterMng h, UINT x, UINT y, UINT16 hue, UINT8 sat, UINT8 val) {
    const VF_WorkDot_t c = HSVtoRGB_d(hue, sat, val);
    VideoFilter_SetSrcRGB_d(h, x, y, c.rgb.r, c.rgb.g, c.rgb.b);
}

// Hue sits in nine bits from bit 16, saturation and value in the two bytes below: 0x78ffff is hue
// 120 at full strength, pure green. Hues of 360 to 511 wrap round in the conversion.
void VideoFilter_SetSrcHSV(h_VideoFilterMng h, UINT x, UINT y, UINT32 hsv) {
    VideoFilter_SetSrcHSV_d(h, x, y, (UINT16)((hsv >> 16) & 0x1ff), (UINT8)(hsv >> 8), (UINT8)hsv);
}
