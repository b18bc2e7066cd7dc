/*
 * Writes PCM samples to a WAVE file through a buffer inside the handle. wavefile_create writes a
 * header with a data size of 0 to reserve its place, wavefile_write collects samples and flush
 * passes full buffers on while counting them. wavefile_close flushes the rest and then overwrites
 * the header with the final size, so the file is complete only after it.
 */
#include "common/wavefile.h"

#include <cstdlib>
#include <cstring>

#include "common/byteorder.h"

namespace {

constexpr UINT WAVEHEADERSIZE = 44;

bool writeheader(WAVEFILEH hWave) {
    UINT8 hdr[WAVEHEADERSIZE];
    const UINT block = hWave->nChannels * (hWave->nBits / 8);
    memcpy(hdr + 0, "RIFF", 4);
    // The RIFF size leaves out its own 8 bytes: 44 - 8 = 36 plus the samples.
    storele32(hdr + 4, hWave->nDataSize + 36);
    memcpy(hdr + 8, "WAVE", 4);
    memcpy(hdr + 12, "fmt ", 4);
    storele32(hdr + 16, 16);
    storele16(hdr + 20, 1);
    storele16(hdr + 22, static_cast<UINT16>(hWave->nChannels));
    storele32(hdr + 24, hWave->nRate);
    // Bytes per second: 44100 Hz in 16-bit stereo has a block of 4 and gives 176400.
    storele32(hdr + 28, hWave->nRate * block);
    storele16(hdr + 32, static_cast<UINT16>(block));
    storele16(hdr + 34, static_cast<UINT16>(hWave->nBits));
    memcpy(hdr + 36, "data", 4);
    storele32(hdr + 40, hWave->nDataSize);
    return file_write(hWave->fh, hdr, sizeof(hdr)) == sizeof(hdr);
}

void flush(WAVEFILEH hWave) {
    const UINT size = static_cast<UINT>(sizeof(hWave->buffer)) - hWave->nRemain;
    if (size) {
        // Only bytes the file took are counted, so the final header matches them.
        hWave->nDataSize += file_write(hWave->fh, hWave->buffer, size);
    }
    hWave->lpCurrent = hWave->buffer;
    hWave->nRemain = sizeof(hWave->buffer);
}

}  // namespace

WAVEFILEH wavefile_create(const char *filename, UINT rate, UINT bits, UINT channels) {
    if (filename == nullptr || rate == 0 || (bits != 8 && bits != 16) ||
        (channels != 1 && channels != 2)) {
        return nullptr;
    }
    WAVEFILEH hWave = static_cast<WAVEFILEH>(calloc(1, sizeof(TagWaveFile)));
    if (hWave == nullptr) {
        return nullptr;
    }
    hWave->fh = file_create(filename);
    if (hWave->fh == nullptr) {
        free(hWave);
        return nullptr;
    }
    hWave->nRate = rate;
    hWave->nBits = bits;
    hWave->nChannels = channels;
    if (!writeheader(hWave)) {
        file_close(hWave->fh);
        // A file without a whole header is not left behind.
        file_delete(filename);
        free(hWave);
        return nullptr;
    }
    hWave->lpCurrent = hWave->buffer;
    hWave->nRemain = sizeof(hWave->buffer);
    return hWave;
}

UINT wavefile_write(WAVEFILEH hWave, const void *lpBuffer, UINT cbBuffer) {
    if (hWave == nullptr) {
        return 0;
    }
    const UINT8 *p = static_cast<const UINT8 *>(lpBuffer);
    while (cbBuffer) {
        const UINT n = (cbBuffer < hWave->nRemain) ? cbBuffer : hWave->nRemain;
        memcpy(hWave->lpCurrent, p, n);
        hWave->lpCurrent += n;
        hWave->nRemain -= n;
        p += n;
        cbBuffer -= n;
        // Flushing as soon as the buffer is full keeps nRemain above 0 at the top of the loop;
        // with 0 the loop would not advance.
        if (hWave->nRemain == 0) {
            flush(hWave);
        }
    }
    return 0;
}

BOOL wavefile_close(WAVEFILEH hWave) {
    if (hWave == nullptr) {
        return SUCCESS;
    }
    // The flush settles nDataSize, so it has to come before the header is written again.
    flush(hWave);
    file_seek(hWave->fh, 0, SEEK_SET);
    BOOL r = writeheader(hWave) ? SUCCESS : FAILURE;
    if (file_close(hWave->fh) != 0) {
        r = FAILURE;
    }
    free(hWave);
    return r;
}
