// Information texts: a template with %KEY% placeholders expanded into a
// report on the machine's configuration and state.
#pragma once

#include "common/vq7types.h"

struct VQ7INFOEX;

// Called for keys the table does not know; non-zero when it wrote something.
typedef BOOL (*VQ7INFOEXT)(char *dst, const char *key, int maxlen, const VQ7INFOEX *ex);

struct VQ7INFOEX {
    char cr[4];         // what a line feed of the template becomes
    VQ7INFOEXT ext;
};

// dst holds maxlen bytes, terminator included; ex may be null.
void vq7info(char *dst, const char *src, int maxlen, const VQ7INFOEX *ex);
