// The window accelerator's section of the configuration file.
#pragma once

void wabwin_readini(void);
void wabwin_writeini(void);
