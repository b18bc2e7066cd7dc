// ATAPI packet commands of the IDE CD-ROM drives.
#pragma once

#include "cbus/ideio.h"

enum {
    ATAPI_SK_NO_SENSE = 0x00,
    ATAPI_SK_RECOVERED_ERROR = 0x01,
    ATAPI_SK_NOT_READY = 0x02,
    ATAPI_SK_MEDIUM_ERROR = 0x03,
    ATAPI_SK_HARDWARE_ERROR = 0x04,
    ATAPI_SK_ILLEGAL_REQUEST = 0x05,
    ATAPI_SK_UNIT_ATTENTION = 0x06,
    ATAPI_SK_DATA_PROTECT = 0x07,
    ATAPI_SK_ABORTED_COMMAND = 0x0b,
    ATAPI_SK_MISCOMPARE = 0x0e
};

// Additional sense: ASC in the low byte, ASCQ in the high byte.
enum {
    ATAPI_ASC_NONE = 0x0000,
    ATAPI_ASC_UNRECOVERED_READ = 0x0011,
    ATAPI_ASC_RECOVERED_ECC = 0x0018,
    ATAPI_ASC_PARAMLIST_LENGTH = 0x001a,
    ATAPI_ASC_INVALID_OPCODE = 0x0020,
    ATAPI_ASC_LBA_RANGE = 0x0021,
    ATAPI_ASC_INVALID_FIELD = 0x0024,
    ATAPI_ASC_NOT_READY_TO_READY = 0x0028,
    ATAPI_ASC_POWER_ON_RESET = 0x0029,
    ATAPI_ASC_SAVING_PARAMS = 0x0039,
    ATAPI_ASC_NO_MEDIUM = 0x003a,
    ATAPI_ASC_NO_MEDIUM_TRAY_CLOSED = 0x013a,
    ATAPI_ASC_NO_MEDIUM_TRAY_OPEN = 0x023a,
    ATAPI_ASC_INIT_REQUIRED = 0x0204
};

void atapi_initialize(void);
void atapi_deinitialize(void);
// Runs the 12-byte packet in the first bytes of the drive's buffer.
void atapicmd_a0(IDEDRV drv);
// Delivers the next sector of a running read.
void atapi_dataread(IDEDRV drv);

// Polls of an empty drive since the last good TEST UNIT READY (0-6).
extern int mediachangeflag;
