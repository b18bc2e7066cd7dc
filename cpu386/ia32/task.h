// Task register, TSS busy bits and hardware task switches.
#pragma once

#include "cpu386/ia32/segments.h"

enum task_switch_type_t {
    TASK_SWITCH_JMP = 0,
    TASK_SWITCH_CALL = 1,
    TASK_SWITCH_IRET = 2,
    TASK_SWITCH_INTR = 3,
};

void load_tr(UINT16 selector);
void set_task_busy(UINT16 selector);
void get_stack_pointer_from_tss(UINT pl, UINT16 *new_ss, UINT32 *new_esp);
UINT16 get_backlink_selector_from_tss();
// The caller has tested the selector, its type and its presence.
void task_switch(selector_t *task_sel, task_switch_type_t type);
