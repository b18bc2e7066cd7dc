// Single-step sample runner on the 80286 core and on its V30 variant.
#include <cstring>

#include "cpu80286/i286c.h"
#include "cpucore.h"
#include "cpustep_core.h"
#include "cpustep_ports.h"
#include "io/iocore.h"

namespace {

// Instructions allowed before a case must have reached its HLT.
constexpr int HLT_BUDGET = 1000;
constexpr SINT32 STEP_CLOCKS = 0x100000;

bool v30;

void init(void)
{
    iocore_create();
    cpustep_ports_attach();
    i286c_initialize();
    v30cinit();
}

void reset(void)
{
    std::memset(mem, 0, 0x110000);
    CPU_TYPE = v30 ? 1 : 0;
    i286c_reset();
    // the V30 has 20 address lines; the 80286 cases run with A20 open
    CPU_ADRSMASK = v30 ? CPU_ADRSMASK_A20OFF : CPU_ADRSMASK_A20ON;
    for (UINT p = 0; p < NELEMENTS(memfn0.rd8); p++) {
        memfn0.rd8[p] = memmain_rd8;
        memfn0.wr8[p] = memmain_wr8;
        memfn0.rd16[p] = memmain_rd16;
        memfn0.wr16[p] = memmain_wr16;
    }
}

void setregs(const CpuStepRegs &r)
{
    CPU_AX = r.ax;
    CPU_BX = r.bx;
    CPU_CX = r.cx;
    CPU_DX = r.dx;
    CPU_SP = r.sp;
    CPU_BP = r.bp;
    CPU_SI = r.si;
    CPU_DI = r.di;
    CPU_IP = r.ip;
    const UINT16 sel[4] = {r.es, r.cs, r.ss, r.ds};
    for (UINT i = 0; i < 4; i++) {
        i286core.s.sreg[i] = sel[i];
        i286core.s.sbase[i] = static_cast<UINT32>(sel[i]) << 4;
    }
    CPU_SS_FIX = CPU_SS_BASE;
    CPU_DS_FIX = CPU_DS_BASE;
    // as the core's POPF takes them; the single step then keeps OF in bit 11
    i286_setflags(r.flags);
    if (v30) {
        CPU_FLAG |= 0x0002;
    }
    CPU_FLAG = static_cast<UINT16>(CPU_FLAG | (CPU_OV ? O_FLAG : 0));
    CPU_OV = 0;
}

void getregs(CpuStepRegs &r)
{
    r.ax = CPU_AX;
    r.bx = CPU_BX;
    r.cx = CPU_CX;
    r.dx = CPU_DX;
    r.sp = CPU_SP;
    r.bp = CPU_BP;
    r.si = CPU_SI;
    r.di = CPU_DI;
    r.ip = CPU_IP;
    r.es = CPU_ES;
    r.cs = CPU_CS;
    r.ss = CPU_SS;
    r.ds = CPU_DS;
    // FLAGS as PUSHF stores them: the V30 sets bits 12-15
    r.flags = static_cast<UINT16>((CPU_FLAG & 0x0fff) | (v30 ? 0xf000 : 0));
}

void write8(UINT32 address, UINT8 value)
{
    if (address < 0x110000) {
        mem[address] = value;
    }
}

UINT8 read8(UINT32 address)
{
    return (address < 0x110000) ? mem[address] : 0xff;
}

void step1(void)
{
    CPU_REMAINCLOCK = STEP_CLOCKS;
    CPU_BASECLOCK = STEP_CLOCKS;
    if (v30) {
        v30c_step();
    } else {
        i286c_step();
    }
}

CpuStepResult run(bool until_hlt)
{
    if (!until_hlt) {
        step1();
        return CpuStepResult::OK;
    }
    for (int n = 0; n < HLT_BUDGET; n++) {
        step1();
        if (i286core.s.hlt) {
            // the halted core waits on the HLT byte; the samples count it done
            CPU_IP++;
            return CpuStepResult::OK;
        }
    }
    return CpuStepResult::TIMEOUT;
}

void reset286(void)
{
    v30 = false;
    reset();
}

void resetv30(void)
{
    v30 = true;
    reset();
}

const CpuStepCore cores[] = {
    {"i286", init, reset286, setregs, getregs, write8, read8, run},
    {"v30", init, resetv30, setregs, getregs, write8, read8, run},
};

} // namespace

int main(int argc, char **argv)
{
    return cpustep_main(argc, argv, cores, NELEMENTS(cores));
}
