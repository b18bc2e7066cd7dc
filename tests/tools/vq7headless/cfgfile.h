// The machine section of a configuration file.
#pragma once

#include <cstdio>

// Applies the file's machine section to vq7cfg; false when it cannot be opened.
bool cfgfile_read(const char *path);
