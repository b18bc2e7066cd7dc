// Serial back end: raw mode on a host terminal device, one byte per write.
#include "x/cmserial.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "pccore.h"
#include "vq7_tickcount.h"
#include "x/oscfg.h"

// Connects an emulated serial port to a host terminal device. cmserial_create takes speed and
// format from its caller or, for a direct port, from the emulated switches, then has
// cmserial_settings turn them into terminal settings. Afterwards the bytes pass through the
// functions placed in the port record. A byte the device does not take is kept as the one pending
// byte until serialwriteretry gets it out. The device's former settings are saved at creation and
// restored on release.
const UINT32 cmserial_speed[10] = {110, 300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
// Indexed by the low four bits of memory switch 1. Entry 0 has speed 0, which cmserial_settings
// raises to 110.
const int cmserial_pc98_ch1_speed[9] = {0, 75, 150, 300, 600, 1200, 2400, 4800, 9600};
// Indexed by the result of cmserial_pc9861k_index, 0 to 8.
const int cmserial_pc98_ch23_speed[9] = {75, 150, 300, 600, 1200, 2400, 4800, 9600, 19200};

namespace {

// Runs parallel to cmserial_speed: an index found there is used here, so both lists must change
// together.
constexpr speed_t speedconst[10] = {B110, B300, B1200, B2400, B4800, B9600, B19200, B38400, B57600, B115200};
constexpr tcflag_t csize[4] = {CS5, CS6, CS7, CS8};

CMSER rec(COMMNG self)
{
    // cmserial_create hands out the address of cm, so this cast needs cm at the start of the
    // record.
    return reinterpret_cast<CMSER>(self);
}

bool wouldblock(ssize_t r)
{
    // Reads errno, so call it straight after the write. Nothing written and an interrupted call
    // both count as busy, not as errors.
    return r == 0 || (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR));
}

// A refused byte stays pending; only the first error of a run is reported.
void writeerror(CMSER ser)
{
    if (ser->errors++ == 0) {
        std::perror("serial write");
    }
}

UINT serialread(COMMNG self, UINT8 *data)
{
    int waiting = 0;
    // Asks how many bytes are waiting first, so an idle line or a failed query simply yields no
    // data.
    if (ioctl(rec(self)->hdl, FIONREAD, &waiting) < 0 || waiting <= 0) {
        return 0;
    }
    return (read(rec(self)->hdl, data, 1) == 1) ? 1 : 0;
}

// One byte out; a refused one counts as an error unless the line is only busy.
bool sendbyte(CMSER ser, UINT8 data)
{
    const ssize_t r = write(ser->hdl, &data, 1);
    if (r == 1) {
        // A byte that goes out ends the run of errors, so the next failure is reported again.
        ser->errors = 0;
        return true;
    }
    if (!wouldblock(r)) {
        writeerror(ser);
    }
    return false;
}

UINT serialwrite(COMMNG self, UINT8 data)
{
    // Kept before sending so that serialwriteretry can repeat it. There is room for one byte only:
    // another write replaces a pending one.
    self->lastdata = data;
    self->lastdatatime = (UINT)VQ7_TickCount_GetCount();
    self->lastdatafail = sendbyte(rec(self), data) ? 0 : 1;
    return self->lastdatafail ? 0 : 1;
}

// The pending byte stays pending until it goes out, whatever the error.
UINT serialwriteretry(COMMNG self)
{
    // Sends only if a byte is pending, so one that already went out is not repeated. With nothing
    // pending the result is 1.
    if (self->lastdatafail && sendbyte(rec(self), self->lastdata)) {
        self->lastdatafail = 0;
    }
    return self->lastdatafail ? 0 : 1;
}

UINT seriallastwritesuccess(COMMNG self)
{
    return self->lastdatafail ? 0 : 1;
}

UINT8 serialgetstat(COMMNG self)
{
    int lines = 0;
    if (ioctl(rec(self)->hdl, TIOCMGET, &lines) < 0) {
        return 1;
    }
    UINT8 ret = 0;
    // The bits are inverted: each is set when its line is off. With DSR and CTS on and the other
    // two off, the result is COMSTAT_CD | COMSTAT_RI.
    ret |= (lines & TIOCM_DSR) ? 0 : COMSTAT_DSR;
    ret |= (lines & TIOCM_CAR) ? 0 : COMSTAT_CD;
    ret |= (lines & TIOCM_CTS) ? 0 : COMSTAT_CTS;
    ret |= (lines & TIOCM_RNG) ? 0 : COMSTAT_RI;
    return ret;
}

void serialrelease(COMMNG self)
{
    CMSER ser = rec(self);
    // Gives the device back as it was found; this must happen before the close.
    tcsetattr(ser->hdl, TCSANOW, &ser->tio);
    close(ser->hdl);
    delete ser;
}

}  // namespace

UINT cmserial_pc9861k_index(UINT8 sw)
{
    // Bits 2-5 hold the rate code and bit 1 selects asynchronous mode. Asynchronous 0x16 has code
    // 5, so the index is 12 - 5 = 7, or 9600. In synchronous mode code 15 gives 1 and code 8 gives
    // 8; index 0 cannot occur.
    const int n = (sw >> 2) & 0x0f;
    if (sw & 0x02) {
        const int l = 12 - n;
        return (UINT)((l < 0) ? 0 : (l > 8) ? 8 : l);
    }
    return 1 + ((~n) & 7);
}

UINT8 cmserial_pc9861k_code(UINT index, BOOL async)
{
    // Inverse of cmserial_pc9861k_index, returning the 4-bit code before it is shifted into the
    // switch. Asynchronous index 7 gives 5; synchronous index 8 gives 8, and index 0 is treated as
    // 1.
    if (index > 8) {
        index = 8;
    }
    if (async) {
        return (UINT8)(12 - index);
    }
    return (UINT8)(16 - ((index < 1) ? 1 : index));
}

int convert_vq7tocm(UINT channel, UINT8 *param, UINT32 *speed)
{
    if (channel == 0) {
        const UINT8 sw0 = vq7cfg.memsw[0];
        UINT idx = vq7cfg.memsw[1] & 0x0f;
        if (idx > 8) {
            idx = 8;    // the switch holds 4 bits; the list stops at 9600
        }
        *speed = (UINT32)cmserial_pc98_ch1_speed[idx];
        // Bits 2-3, the character length, are copied as they are. Of the parity and stop fields
        // only the values listed below pass; others, such as 0x20 or 0x40, become 0.
        UINT8 p = sw0 & 0x0c;
        switch (sw0 & 0x30) {
            case 0x10:
                p |= 0x10;
                break;
            case 0x30:
                p |= 0x30;
                break;
        }
        switch (sw0 & 0xc0) {
            case 0x80:
                p |= 0x80;
                break;
            case 0xc0:
                p |= 0xc0;
                break;
        }
        *param = p;
    } else if (channel == 1 || channel == 2) {
        // These channels take only the rate from their switch; the format is fixed at 8 bits, no
        // parity and one stop bit.
        const UINT8 sw = vq7cfg.pc9861sw[(channel == 1) ? 0 : 2];
        *speed = (UINT32)cmserial_pc98_ch23_speed[cmserial_pc9861k_index(sw)];
        *param = 0x0c;
    } else {
        *param = 0;
    }
    return 0;
}

bool cmserial_settings(const struct termios *orig, UINT8 param, UINT32 speed, struct termios *tio)
{
    size_t s = 0;
    // Picks the first host rate not below the request: 600 becomes 1200 and 75 becomes 110. Above
    // 115200 it fails and leaves tio untouched.
    while (s < NELEMENTS(cmserial_speed) && cmserial_speed[s] < speed) {
        s++;
    }
    if (s == NELEMENTS(cmserial_speed)) {
        return false;
    }
    *tio = *orig;
    cfsetispeed(tio, speedconst[s]);
    cfsetospeed(tio, speedconst[s]);
    // Has to precede the size and parity steps, since it sets 8 bits without parity itself and
    // would undo them.
    cfmakeraw(tio);
    tio->c_cflag |= CREAD | CLOCAL;
    tio->c_lflag &= ~(tcflag_t)(ISIG | ICANON | ECHO | ECHOE);
    // Bits 2-3 of param select the size: 0x0c gives index 3, CS8.
    tio->c_cflag = (tio->c_cflag & ~(tcflag_t)CSIZE) | csize[(param >> 2) & 3];
    switch (param & 0x30) {
        case 0x10:
            tio->c_cflag |= PARENB | PARODD;
            tio->c_iflag |= INPCK | ISTRIP;
            break;
        case 0x30:
            tio->c_cflag = (tio->c_cflag | PARENB) & ~(tcflag_t)PARODD;
            tio->c_iflag |= INPCK | ISTRIP;
            break;
        default:
            tio->c_cflag &= ~(tcflag_t)(PARENB | PARODD);
            tio->c_iflag &= ~(tcflag_t)(INPCK | ISTRIP);
            break;
    }
    switch (param & 0xc0) {
        case 0xc0:
            tio->c_cflag |= CSTOPB;
            break;
        case 0x80:
            break;      // one and a half: the device's setting stays
        default:
            tio->c_cflag &= ~(tcflag_t)CSTOPB;
            break;
    }
    return true;
}

COMMNG cmserial_create(UINT port, UINT8 param, UINT32 speed)
{
    if (port < 1 || port > 3) {
        return nullptr;
    }
    const COMCFG &cfg = vq7oscfg.com[port - 1];
    // A direct port ignores the caller's speed and format and follows the emulated switches.
    if (cfg.direct) {
        convert_vq7tocm(port - 1, &param, &speed);
    }
    if (cfg.mout[0] == '\0') {
        return nullptr;
    }
    // O_NOCTTY keeps the device from becoming the controlling terminal. O_NONBLOCK keeps the open
    // from waiting for a carrier and lets a busy write return, so the byte can stay pending.
    const int fd = open(cfg.mout, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return nullptr;
    }
    struct termios orig;
    if (!isatty(fd) || tcgetattr(fd, &orig) < 0) {
        close(fd);
        return nullptr;
    }
    struct termios tio;
    if (!cmserial_settings(&orig, param, speed, &tio)) {
        close(fd);
        return nullptr;
    }
    CMSER ser = new (std::nothrow) CMSERREC{};
    if (ser == nullptr) {
        close(fd);
        return nullptr;
    }
    // Applied only after every step that can return null, so a failed creation leaves the device's
    // settings unchanged.
    tcsetattr(fd, TCSANOW, &tio);
    // connect 2, as the MIDI back end has: the devices only test it for zero
    ser->cm = {2, serialread, serialwrite, serialwriteretry, commng_ncnone, commng_ncnone,
               seriallastwritesuccess, serialgetstat, commng_ncmsg, serialrelease, 0, 0, 0};
    ser->hdl = fd;
    ser->tio = orig;
    return &ser->cm;
}
