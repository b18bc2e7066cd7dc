// State-file image of an OPL3 chip record: its register state only; the
// generator is rebuilt from the registers when the board binds again.
#include "x/ext/opl3_state.h"

int opl3_sfsave(POPL3 opl3, STFLAGH sfh, const SFENTRY* tbl) {
    (void)tbl;
    return statflag_write(sfh, &opl3->s, sizeof(opl3->s));
}

int opl3_sfload(POPL3 opl3, STFLAGH sfh, const SFENTRY* tbl) {
    (void)tbl;
    return statflag_read(sfh, &opl3->s, sizeof(opl3->s));
}
