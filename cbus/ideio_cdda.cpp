// IDE interface: CD-DA playback of the CD-ROM drive on channel 1 (unit 2)
// into the sound stream.
#include "cbus/ideio_local.h"
#include "diskimage/cd/cdda.h"
#include "pccore.h"
#include "sound/sound.h"

namespace {

constexpr UINT8 CDDA_UNIT = 2;
constexpr UINT CDDA_UNITBIT = 1u << CDDA_UNIT;

void stopwith(IDEDRV drv, UINT flag) {
    drv->daflag = flag;
    ideio.daplaying &= static_cast<UINT8>(~CDDA_UNITBIT);
}

}  // namespace

void ideio_playaudio(void *hdl, SINT32 *pcm, UINT count) {
    if (!(ideio.daplaying & CDDA_UNITBIT)) {
        return;
    }
    IDEDRV drv = &ideio.dev[1].drv[0];
    SXSIDEV sxsi = sxsi_getptr(CDDA_UNIT);
    if (sxsi == nullptr || sxsi->devtype != SXSIDEV_CDROM || !(sxsi->flag & SXSIFLAG_READY)) {
        stopwith(drv, IDEDA_ERROR);
        return;
    }
    if (drv->dabufrem > IDEIO_DASAMPLES) {
        drv->dabufrem = 0;      // a record from outside: start with a new sector
    }
    const CDDAPOS pos = {&drv->dacurpos, &drv->dalength, &drv->dabufrem, drv->dabuf};
    const UINT volume = static_cast<UINT>(vq7cfg.davolume) * vq7cfg.vol_master / 100;
    switch (cdda_getpcm(sxsi, &pos, pcm, count, soundcfg.rate, volume, vq7cfg.cddtskip)) {
        case CDDA_COMPLETED:
            stopwith(drv, IDEDA_COMPLETED);
            break;
        case CDDA_FAILED:
            stopwith(drv, IDEDA_ERROR);
            break;
        default:
            break;
    }
}
