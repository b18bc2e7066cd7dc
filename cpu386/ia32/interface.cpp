// The run loop and the operations the machine calls.

#include "cpu386/ia32/interface.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bios/bios.h"
#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/debug.h"
#include "cpu386/ia32/segments.h"
#include "io/dmac.h"
#include "mem/extblock.h"
#include "pccore.h"
#include "x/msgbox.h"

// The return point saves no signal mask: the program installs no handler
// that runs inside the processor, and a saved mask would cost a system call
// per exception and per single-stepped slice.
sigjmp_buf exec_1step_jmpbuf;

// Set while a run loop's return point is valid.
static int run_depth;

enum { JMP_EXCEPTION = 1, JMP_PANIC = 2 };

static void single_step_trap() {
    if (CPU_TRAP) {
        CPU_DR6 |= 1u << 14;
        interrupt(DB_EXCEPTION, INTR_TYPE_EXCEPTION, 0, 0);
    }
}

// A fatal error unwinds here first; the machine is reset outside every
// instruction handler and the current frame ends.
static void panic_reset() {
    run_depth = 0;
    pccore_reset();
    pcstat.screendispflag = 0;
}

void ia32() {
    const int r = sigsetjmp(exec_1step_jmpbuf, 0);
    if (r == JMP_PANIC) {
        panic_reset();
        return;
    }
    run_depth = 1;
    exec_shadow_reset();
    if (CPU_TRAP) {
        do {
            exec_1step();
            single_step_trap();
            dmax86();
        } while (CPU_REMAINCLOCK > 0);
    } else if (dmac.working) {
        do {
            exec_1step();
            dmax86();
        } while (CPU_REMAINCLOCK > 0);
    } else {
        exec_allstep();
    }
    run_depth = 0;
}

void ia32_step() {
    const int r = sigsetjmp(exec_1step_jmpbuf, 0);
    if (r == JMP_PANIC) {
        panic_reset();
        return;
    }
    run_depth = 1;
    exec_shadow_reset();
    do {
        exec_1step();
        single_step_trap();
        if (dmac.working) dmax86();
    } while (CPU_REMAINCLOCK > 0);
    run_depth = 0;
}

static void deliver_interrupt(int vect, int soft);

// Called between slices: a fault during the delivery comes back here. A call
// from inside a running slice uses the run loop's own return point.
void ia32_interrupt(int vect, int soft) {
    if (run_depth) {
        deliver_interrupt(vect, soft);
        return;
    }
    const int r = sigsetjmp(exec_1step_jmpbuf, 0);
    if (r == JMP_PANIC) {
        panic_reset();
        return;
    }
    if (r == JMP_EXCEPTION) {
        run_depth = 0;
        return;
    }
    run_depth = 1;
    deliver_interrupt(vect, soft);
    run_depth = 0;
}

static void deliver_interrupt(int vect, int soft) {
    if (!soft) {
        interrupt(vect, INTR_TYPE_EXTINTR, 0, 0);
        return;
    }
    if (CPU_STAT_VM86 && CPU_IOPL < 3) EXCEPTION(GP_EXCEPTION, 0);
    interrupt(vect, INTR_TYPE_SOFTINTR, 0, 0);
}

// ---- messages --------------------------------------------------------------------

static void show_message(const char *title, const char *fmt, va_list ap, size_t size) {
    char buf[2048];
    size = size < sizeof(buf) ? size : sizeof(buf);
    vsnprintf(buf, size, fmt, ap);
    const size_t len = strlen(buf);
    snprintf(buf + len, size - len, "\n");
    gui_gtk_msgbox(title, buf, MBOX_OK | MBOX_ICONINFO);
}

void ia32_panic(const char *fmt, ...) {
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    size_t len = strlen(buf);
    snprintf(buf + len, sizeof(buf) - len, "\n");
    len = strlen(buf);
    snprintf(buf + len, sizeof(buf) - len, "%s", cpu_reg2str());
    gui_gtk_msgbox("ia32_panic", buf, MBOX_OK | MBOX_ICONINFO);
    if (!run_depth) {
        // no run loop to return to: an internal error outside execution
        fprintf(stderr, "ia32_panic: %s\n", buf);
        abort();
    }
    siglongjmp(exec_1step_jmpbuf, JMP_PANIC);
}

void ia32_warning(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    show_message("ia32_warning", fmt, ap, 1024);
    va_end(ap);
}

void ia32_printf(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    show_message("ia32_printf", fmt, ap, 1024);
    va_end(ap);
}

// ---- BIOS trap --------------------------------------------------------------------

void ia32_bioscall() {
    if (CPU_STAT_PM && !CPU_STAT_VM86) {
        bios32func(CPU_EIP);
        return;
    }
    const UINT32 adrs = ((UINT32)CPU_CS << 4) + CPU_PREV_EIP;
    if (adrs < 0xf8000 || adrs > 0xfffff) return;
    biosfunc(adrs);
    load_segreg_idx(CPU_ES_INDEX, CPU_ES, GP_EXCEPTION);
    load_segreg_idx(CPU_CS_INDEX, CPU_CS, GP_EXCEPTION);
    load_segreg_idx(CPU_SS_INDEX, CPU_SS, GP_EXCEPTION);
    load_segreg_idx(CPU_DS_INDEX, CPU_DS, GP_EXCEPTION);
}

// ---- extended memory and EMS ---------------------------------------------------------

static void ems_default() {
    for (int n = 0; n < 4; n++) i386core.e.ems[n] = mem + 0xc0000 + n * 0x4000;
}

static void ext_clear() {
    i386core.e.ext = nullptr;
    i386core.e.extsize = 0;
    i386core.e.extbase = nullptr;
    i386core.e.extlimit16mb = 0;
    i386core.e.extlimit4gb = 0;
}

// Points the processor at block: size bytes and 16 spare, or none when null.
static void ext_attach(UINT8 *block, UINT32 size) {
    ext_clear();
    if (block == nullptr || size == 0) return;
    i386core.e.ext = block;
    i386core.e.extsize = size;
    // extbase + physical address reaches the block for addresses from 1 MB
    i386core.e.extbase = reinterpret_cast<UINT8 *>(reinterpret_cast<uintptr_t>(block) - 0x100000);
    const UINT64 top = 0x100000ull + size;
    i386core.e.extlimit16mb = (UINT32)(top < 0xf00000 ? top : 0xf00000);
    i386core.e.extlimit4gb = (UINT32)(top < 0xffffffffull ? top : 0xffffffffull);
}

void ia32_setextsize(UINT32 size) {
    if (size != i386core.e.extsize) {
        extblock_free(i386core.e.ext, i386core.e.extsize);
        ext_clear();
        if (size) {
            UINT8 *block = extblock_alloc(size);
            if (block) {
                ext_attach(block, size);
            } else {
                gui_gtk_msgbox("Error", "Cannot allocate extended memory.", MBOX_OK | MBOX_ICONINFO);
            }
        }
    }
    ems_default();
}

void ia32_swapext(UINT8 *&block, UINT32 &size) {
    UINT8 *const old = i386core.e.ext;
    const UINT32 oldsize = i386core.e.extsize;
    ext_attach(block, size);
    block = old;
    size = oldsize;
    ems_default();
}

void ia32_setemm(UINT frame, UINT32 addr) {
    const UINT n = frame & 3;
    UINT8 *p;
    if (addr < 0x110000) {
        p = mem + addr;
    } else if (addr - 0xfc000 <= i386core.e.extsize) {
        p = i386core.e.ext + (addr - 0x100000);
    } else {
        p = mem + 0xc0000 + n * 0x4000;
    }
    i386core.e.ems[n] = p;
}
