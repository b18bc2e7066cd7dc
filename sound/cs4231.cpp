// CS4231 codec record. The codec's playback engine is not built yet: register
// writes are stored, programmed-I/O data and DMA starts are not played.
#include <cstring>

#include "sound/cs4231.h"

CS4231CFG cs4231cfg;

void cs4231_initialize(UINT rate) {
    cs4231cfg.rate = rate;
}

void cs4231_reset() {
    std::memset(&cs4231, 0, sizeof(cs4231));
    cs4231.bufsize = CS4231_BUFFERS;
    cs4231.dmairq = 0xff;
    cs4231.dmach = 0xff;
    for (auto& p : cs4231.port) {
        p = 0xffff;
    }
}

void cs4231_update() {}

void cs4231_setvol(UINT vol) {
    (void)vol;
}

void cs4231_control(UINT idx, UINT8 dat) {
    reinterpret_cast<UINT8*>(&cs4231.reg)[idx & 31] = dat;
}

void cs4231_datasend(UINT8 dat) {
    (void)dat;
}

UINT8 cs4231dmafunc(UINT8 func) {
    (void)func;
    return 0;
}

void cs4231_getpcm(void* hdl, SINT32* pcm, UINT count) {
    (void)hdl;
    (void)pcm;
    (void)count;
}
