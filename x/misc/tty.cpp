// A serial device held exclusively in raw mode; reads wait at most a second.
#include "x/misc/tty.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

struct SPEEDCONST {
    speed_t rate;
    speed_t constant;
};

constexpr SPEEDCONST speeds[] = {
    {50, B50}, {75, B75}, {110, B110}, {134, B134}, {150, B150}, {200, B200}, {300, B300},
    {600, B600}, {1200, B1200}, {1800, B1800}, {2400, B2400}, {4800, B4800}, {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
    {460800, B460800}, {500000, B500000}, {576000, B576000}, {921600, B921600},
    {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000},
    {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// Reports a failed step, then gives the device up.
int fail(int fd, const char *what, const char *path)
{
    // Saved first, since printf, tcflush and close may each change errno.
    const int err = errno;
    std::printf("Error %s %s: %s(%d).\n", what, path, std::strerror(err), err);
    tcflush(fd, TCOFLUSH);
    close(fd);
    return 0;
}

}  // namespace

// Zero cannot be mistaken for a rate, as the table has no B0 entry; Open takes it as the sign to
// set a custom divisor.
int speed_to_const(speed_t speed)
{
    for (const SPEEDCONST &s : speeds) {
        if (s.rate == speed) {
            return (int)s.constant;
        }
    }
    return 0;
}

// Edits a copy and stores it only once the whole text is understood, so a bad param leaves *cflag
// alone. A null param succeeds and changes nothing. "7E2" gives CS7, PARENB without PARODD, and
// CSTOPB.
int CTty::SetParam(const char *param, tcflag_t *cflag)
{
    tcflag_t c = (cflag != nullptr) ? *cflag : 0;
    if (param == nullptr) {
        return 1;
    }
    switch (param[0]) {
        case '5':
            c = (c & ~(tcflag_t)CSIZE) | CS5;
            break;
        case '6':
            c = (c & ~(tcflag_t)CSIZE) | CS6;
            break;
        case '7':
            c = (c & ~(tcflag_t)CSIZE) | CS7;
            break;
        case '8':
            c = (c & ~(tcflag_t)CSIZE) | CS8;
            break;
        default:
            return 0;
    }
    switch (param[1]) {
        case 'N':
            c &= ~(tcflag_t)(PARENB | PARODD);
            break;
        case 'O':
            c |= PARENB | PARODD;
            break;
        case 'E':
            c = (c | PARENB) & ~(tcflag_t)PARODD;
            break;
        default:
            return 0;
    }
    // Comparing to the end of the string also refuses trailing text, such as "8N1x".
    if (std::strcmp(param + 2, "1") == 0) {
        c &= ~(tcflag_t)CSTOPB;
    } else if (std::strcmp(param + 2, "2") == 0) {
        c |= CSTOPB;
    } else {
        return 0;
    }
    if (cflag != nullptr) {
        *cflag = c;
    }
    return 1;
}

// Gives up any device held before, even if the new one then fails. m_fd is set only after the last
// step, so a failure on the way closes the local fd and leaves the object closed.
int CTty::Open(const char *bsdPath, unsigned speed, const char *param)
{
    Close();
    if (speed == 0) {
        return 0;   // no divisor gives it
    }
    // O_NONBLOCK keeps open from waiting for a carrier; it is cleared below so that reads obey
    // VTIME.
    const int fd = open(bsdPath, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return 0;
    }
    if (!isatty(fd)) {
        return fail(fd, "not TTY device", bsdPath);
    }
    if (ioctl(fd, TIOCEXCL) < 0) {
        return fail(fd, "setting TIOCEXCL on", bsdPath);
    }
    if (fcntl(fd, F_SETFL, 0) < 0) {
        return fail(fd, "clearing O_NONBLOCK", bsdPath);
    }
    struct termios tio;
    if (tcgetattr(fd, &tio) < 0) {
        return fail(fd, "getting tty attributes", bsdPath);
    }
    std::printf("Current input baud rate is %d\n", (int)cfgetispeed(&tio));
    std::printf("Current output baud rate is %d\n", (int)cfgetospeed(&tio));

    tcflush(fd, TCIFLUSH);
    cfmakeraw(&tio);
    tio.c_cflag |= CREAD | CLOCAL;
    // Eight data bits, no parity and one stop bit stand when param is null.
    tio.c_cflag = (tio.c_cflag & ~(tcflag_t)(PARENB | CSTOPB | CSIZE)) | CS8;
    tio.c_lflag &= ~(tcflag_t)(ISIG | ICANON | ECHO);
    tio.c_iflag &= ~(tcflag_t)(IXON | IXOFF | IXANY);
    tio.c_oflag &= ~(tcflag_t)OPOST;
    // A read returns as soon as bytes arrive, or with 0 after ten tenths of a second of silence.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 10;

    const int c = speed_to_const(speed);
    std::printf("Converted baud rate is %d(%d)\n", (int)speed, c);
    struct serial_struct ss;
    std::memset(&ss, 0, sizeof(ss));
    // Only a custom divisor depends on this call, so with a standard rate a driver that lacks it
    // is accepted.
    if (ioctl(fd, TIOCGSERIAL, &ss) < 0 && c == 0) {
        return fail(fd, "getting serial attributes", bsdPath);
    }
    if (c != 0) {
        // A custom flag left set would make the driver take B38400 as the old divisor's rate.
        ss.flags &= ~ASYNC_SPD_CUST;
        ss.custom_divisor = 0;
    } else {
        ss.flags = (ss.flags & ~ASYNC_SPD_MASK) | ASYNC_SPD_CUST;
        // Rounds to the nearest divisor. With a baud_base of 1500000, a speed of 31250 gives 48
        // exactly, while 55467 gives 27 and a true rate of about 55555.556.
        int div = (int)((ss.baud_base + speed / 2) / speed);
        ss.custom_divisor = (div < 1) ? 1 : div;
    }
    // Linux applies the custom divisor only while the termios rate is B38400.
    cfsetispeed(&tio, (c != 0) ? (speed_t)c : B38400);
    cfsetospeed(&tio, (c != 0) ? (speed_t)c : B38400);
    if (ioctl(fd, TIOCSSERIAL, &ss) < 0 && c == 0) {
        return fail(fd, "setting serial attributes", bsdPath);
    }
    if (ioctl(fd, TIOCGSERIAL, &ss) < 0 && c == 0) {
        return fail(fd, "getting serial attributes", bsdPath);
    }
    if (c == 0 && ss.custom_divisor != 0 && (int)speed * ss.custom_divisor != ss.baud_base) {
        std::printf("Actual baud rate is %d / %d = %.3f\n", ss.baud_base, ss.custom_divisor,
                    (double)ss.baud_base / ss.custom_divisor);
    }
    if (!SetParam(param, &tio.c_cflag)) {
        tcflush(fd, TCOFLUSH);
        close(fd);
        return 0;
    }
    std::printf("Input baud rate changed to %d\n", (int)cfgetispeed(&tio));
    std::printf("Output baud rate changed to %d\n", (int)cfgetospeed(&tio));
    if (tcsetattr(fd, TCSANOW, &tio) < 0) {
        return fail(fd, "setting tty attributes", bsdPath);
    }
    // tcsetattr reports success if any one change took effect, so the rates are read back.
    if (tcgetattr(fd, &tio) < 0) {
        return fail(fd, "getting tty attributes", bsdPath);
    }
    std::printf("Actual input baud rate changed to %d\n", (int)cfgetispeed(&tio));
    std::printf("Actual output baud rate changed to %d\n", (int)cfgetospeed(&tio));
    m_fd = fd;
    return 1;
}

void CTty::Close()
{
    if (m_fd < 0) {
        return;
    }
    // Clears the custom divisor so that the next program asking for 38400 gets that rate.
    struct serial_struct ss;
    std::memset(&ss, 0, sizeof(ss));
    if (ioctl(m_fd, TIOCGSERIAL, &ss) >= 0) {
        ss.flags &= ~ASYNC_SPD_CUST;
        ss.custom_divisor = 0;
        ioctl(m_fd, TIOCSSERIAL, &ss);
    }
    tcflush(m_fd, TCOFLUSH);
    close(m_fd);
    m_fd = -1;
}

// Returns 0 both for a timeout and for a closed device or an empty request; -1 comes from read
// itself.
ssize_t CTty::Read(void *data, ssize_t size)
{
    if (m_fd < 0 || data == nullptr || size <= 0) {
        return 0;
    }
    return read(m_fd, data, (size_t)size);
}

ssize_t CTty::Write(const void *data, ssize_t size)
{
    if (m_fd < 0 || data == nullptr || size <= 0) {
        return 0;
    }
    return write(m_fd, data, (size_t)size);
}
