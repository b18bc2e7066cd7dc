// Interrupt delivery through the interrupt descriptor table.
#pragma once

void interrupt_pm(int num, int intrtype, int errorp, int error_code);
