// Geometry of the scaled, rotated and bordered picture.
#include "x/scrngeom.h"

#include <algorithm>
#include <cmath>

void scrngeom_calc(const SCRNGEOMIN *in, SCRNGEOM *out)
{
    // At least 1, because both sizes are divisors below.
    const int width = std::max(1, std::min(in->width, in->fitwidth));
    const int height = std::max(1, std::min(in->height, in->fitheight));
    out->width = width;
    out->height = height;
    if (in->fullscreen) {
        const int W = in->fitwidth;
        const int H = in->fitheight;
        // Fits the full width first. A 640x400 picture on 1920x1080 would need 1200 lines, so the
        // height is fitted instead: ww is 1728 and scrn runs from 96 to 1824.
        const int hh = (int)std::floor((double)W / width * height + 0.5);
        out->extend = 0;
        if (hh <= H) {
            out->rectwidth = W;
            out->rectheight = hh;
            out->ratio_w = (double)W / width;
            out->ratio_h = (double)hh / height;
            out->scrn = {0, (H - hh) / 2, W, hh + (H - hh) / 2};
        } else {
            const int ww = (int)std::floor((double)H / height * width + 0.5);
            out->rectwidth = ww;
            out->rectheight = H;
            out->ratio_w = (double)ww / width;
            out->ratio_h = (double)H / height;
            out->scrn = {(W - ww) / 2, 0, ww + (W - ww) / 2, H};
        }
        out->areawidth = W;
        out->areaheight = H;
        return;
    }
    const int m = in->multiple;
    const int px = in->paddingx;
    const int py = in->paddingy;
    const int sw = m * width / 8;
    const int sh = m * height / 8;
    const int pad = in->rotate ? py : px;
    // The extend column is drawn only at scale 8/8 and with padding on its side, because it is
    // taken out of that padding.
    const int e = (m == 8 && pad != 0) ? std::min(in->fitextend, in->extend) : 0;
    out->extend = e;
    if (!in->rotate) {
        out->rectwidth = sw + e;
        out->rectheight = sh;
        out->ratio_w = (double)out->rectwidth / width;
        out->ratio_h = (double)out->rectheight / height;
        // left moves out by e while right stays, so the width equals rectwidth and the area does
        // not grow.
        out->scrn = {px - e, py, sw + px, sh + py};
        out->areawidth = sw + 2 * px;
        out->areaheight = sh + 2 * py;
    } else {
        // Rotation swaps the axes, so the ratios divide by the other size and the extend column
        // lies above the picture.
        out->rectwidth = sh;
        out->rectheight = sw + e;
        out->ratio_w = (double)out->rectwidth / height;
        out->ratio_h = (double)out->rectheight / width;
        out->scrn = {px, py - e, sh + px, sw + py};
        out->areawidth = sh + 2 * px;
        out->areaheight = sw + 2 * py;
    }
}
