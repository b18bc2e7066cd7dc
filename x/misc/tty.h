// A serial device held exclusively in raw mode, at any speed (non-standard
// ones through the Linux custom divisor).
#pragma once

#include <sys/types.h>
#include <termios.h>

class CTty {
public:
    CTty() = default;
    ~CTty() { Close(); }
    CTty(const CTty &) = delete;
    CTty &operator=(const CTty &) = delete;

    // param as "8N1": data bits, parity N, O or E, stop bits 1 or 2.
    // Non-zero when open.
    int Open(const char *bsdPath, unsigned speed, const char *param);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    ssize_t Read(void *data, ssize_t size);
    ssize_t Write(const void *data, ssize_t size);

    // Applies param to *cflag (0 when cflag is null); non-zero when understood.
    static int SetParam(const char *param, tcflag_t *cflag);

private:
    int m_fd = -1;
};

// The termios constant of a rate, 0 for a rate that has none.
int speed_to_const(speed_t speed);
