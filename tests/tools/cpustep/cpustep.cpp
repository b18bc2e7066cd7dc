// cpustep: single-step samples on the IA-32 core, or with --rom a whole test
// ROM; --core i286 and --core v30 run the 80286 program's runner from the same
// folder.

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "cpucore.h"
#include "cpu386/ia32/cpu.h"
#include "cpu386/ia32/segments.h"
#include "cpustep_core.h"
#include "cpustep_ports.h"
#include "headless.h"
#include "pccore.h"
#include "rom_ia32.h"

namespace {

void plain_ram() {
    for (int p = 0; p < MEMFN0_PAGES; p++) {
        memfn0.rd8[p] = memmain_rd8;
        memfn0.wr8[p] = memmain_wr8;
        memfn0.rd16[p] = memmain_rd16;
        memfn0.wr16[p] = memmain_wr16;
        memfn0.rd32[p] = memmain_rd32;
        memfn0.wr32[p] = memmain_wr32;
    }
}

void ia32_init_core() {
    // the machine's own start-up, so that a fatal error can reset it
    pccore_init();
    pccore_reset();
}

void ia32_reset_core() {
    memset(mem, 0, 0x110000);
    ia32reset();
    CPU_ADRSMASK = 0xffffffff;
    plain_ram();
    // a fatal error of the last case reset the machine and its ports
    cpustep_ports_attach();
}

void ia32_setregs(const CpuStepRegs &r) {
    CPU_AX = r.ax;
    CPU_BX = r.bx;
    CPU_CX = r.cx;
    CPU_DX = r.dx;
    CPU_SP = r.sp;
    CPU_BP = r.bp;
    CPU_SI = r.si;
    CPU_DI = r.di;
    load_segreg_idx(CPU_ES_INDEX, r.es, GP_EXCEPTION);
    load_segreg_idx(CPU_CS_INDEX, r.cs, GP_EXCEPTION);
    load_segreg_idx(CPU_SS_INDEX, r.ss, GP_EXCEPTION);
    load_segreg_idx(CPU_DS_INDEX, r.ds, GP_EXCEPTION);
    CPU_EIP = r.ip;
    // as POPF in real mode takes them: bit 15 and the reserved bits stay clear
    set_flags(r.flags, I_FLAG | IOPL_FLAG);
}

void ia32_getregs(CpuStepRegs &r) {
    r.ax = CPU_AX;
    r.bx = CPU_BX;
    r.cx = CPU_CX;
    r.dx = CPU_DX;
    r.cs = CPU_CS;
    r.ss = CPU_SS;
    r.ds = CPU_DS;
    r.es = CPU_ES;
    r.sp = CPU_SP;
    r.bp = CPU_BP;
    r.si = CPU_SI;
    r.di = CPU_DI;
    // a halted processor stays on its HLT; architecturally IP is past it
    r.ip = (UINT16)(CPU_IP + (CPU_STAT_HLT ? 1 : 0));
    r.flags = (UINT16)cpu_flags_image();
}

void ia32_write8(UINT32 address, UINT8 value) { mem[address] = value; }
UINT8 ia32_read8(UINT32 address) { return mem[address]; }

bool panicked(size_t before) {
    for (size_t i = before; i < headless.msgboxes.size(); i++) {
        if (headless.msgboxes[i].title == "ia32_panic") return true;
    }
    return false;
}

CpuStepResult ia32_run(bool until_hlt) {
    const size_t before = headless.msgboxes.size();
    if (!until_hlt) {
        CPU_REMAINCLOCK = CPU_BASECLOCK = 0x100000;
        if (sigsetjmp(exec_1step_jmpbuf, 0) == 0) exec_1step();
        return CpuStepResult::OK;
    }
    for (int slice = 0; slice < 64 && !CPU_STAT_HLT; slice++) {
        CPU_REMAINCLOCK = CPU_BASECLOCK = 0x100000;
        ia32();
        if (panicked(before)) return CpuStepResult::FATAL;
    }
    return CPU_STAT_HLT ? CpuStepResult::OK : CpuStepResult::TIMEOUT;
}

const CpuStepCore kIa32 = {
    "ia32", ia32_init_core, ia32_reset_core, ia32_setregs, ia32_getregs, ia32_write8, ia32_read8, ia32_run,
};

// The 80286 and V30 cores live in the other program, beside this one.
int exec_i286(char **argv) {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0) {
        perror("cpustep: /proc/self/exe");
        return 2;
    }
    self[n] = '\0';
    std::string path(self);
    const size_t slash = path.rfind('/');
    path = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/cpustep_i286";
    argv[0] = path.data();
    execv(path.c_str(), argv);
    perror(path.c_str());
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    if (cpustep_rom_requested(argc, argv)) return cpustep_rom_main(argc, argv);
    for (int i = 1; i + 1 < argc; i++) {
        if (!strcmp(argv[i], "--core") && (!strcmp(argv[i + 1], "i286") || !strcmp(argv[i + 1], "v30"))) {
            return exec_i286(argv);
        }
    }
    return cpustep_main(argc, argv, &kIa32, 1);
}
