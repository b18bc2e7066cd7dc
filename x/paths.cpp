// Program-wide names and paths, fixed at start-up.
#include "x/main.h"

#if defined(VQ7_I286)
const char appname[] = "xvq7zel";
#else
const char appname[] = "xvq71zel";
#endif
char modulefile[MAX_PATH];
char statpath[MAX_PATH];
char timidity_cfgfile_path[MAX_PATH];
UINT8 scrnmode;
