// Diagnostic lines on standard error.
#include "x/trace.h"

#include <cstdarg>
#include <cstdio>

// Formats each message into a local buffer and prints it as one line; setup and shutdown need no
// work.
void trace_init(void)
{
}

void trace_term(void)
{
}

void trace_fmt(const char *fmt, ...)
{
    // Longer messages are cut to 1023 characters.
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    std::fprintf(stderr, "%s\n", buf);
}
