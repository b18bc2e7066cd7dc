// Diagnostic lines on standard error.
#pragma once

void trace_init(void);
void trace_term(void);
void trace_fmt(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
