// Diagnostic dumps: register text, segment images and the memory image.
#include "debugsub.h"

#include <cstdio>

#include "common/qolstr.h"
#include "common/textfile.h"
#include "cpucore.h"
#include "io/mouseif.h"
#include "io/pic.h"
#include "io/sysport.h"
#include "x/fileaccess.h"

namespace {

// Turns the processor state into text and writes it, with memory images, to disk. debugsub_status
// joins the text of debugsub_regs, which itself calls debugsub_flags, with the interrupt
// controller and port values, then dumps 64 KB from the CS, DS, ES and SS bases. filenum goes up
// after the whole set, so its five files share one number. The text functions return static
// buffers, which their next call overwrites.
UINT filenum;

struct FlagName {
    UINT16 bit;
    const char *set;
    const char *clear;
};

// Table order is output order: with just I_FLAG set the text reads "NV UP EI PL NZ NA PO NC".
constexpr FlagName flagnames[] = {
    {O_FLAG, "OV", "NV"}, {D_FLAG, "DN", "UP"}, {I_FLAG, "EI", "DI"}, {S_FLAG, "NG", "PL"},
    {Z_FLAG, "ZR", "NZ"}, {A_FLAG, "AC", "NA"}, {P_FLAG, "PE", "PO"}, {C_FLAG, "CY", "NC"},
};

// 64 KB from a segment base, read through the bus.
void writeseg(const char *fmt, UINT32 base)
{
    char name[32];
    std::snprintf(name, sizeof(name), fmt, filenum);
    FILEH fh = file_create_c(name);
    if (!fh) {
        return;
    }
    UINT8 buf[0x400];
    for (UINT32 off = 0; off < 0x10000; off += sizeof(buf)) {
        memp_reads(base + off, buf, sizeof(buf));
        file_write(fh, buf, sizeof(buf));
    }
    file_close(fh);
}

} // namespace

const char *debugsub_flags(UINT16 flag)
{
    static char work[128];
    // The buffer is static and the loop appends, so the text of the previous call must be cut off
    // first.
    work[0] = '\0';
    for (size_t i = 0; i < NELEMENTS(flagnames); i++) {
        if (i) {
            qolutf8_ncat(work, " ", sizeof(work));
        }
        qolutf8_ncat(work, (flag & flagnames[i].bit) ? flagnames[i].set : flagnames[i].clear, sizeof(work));
    }
    return work;
}

const char *debugsub_regs(void)
{
    static char work[512];
    // The core keeps overflow in CPU_OV, outside CPU_FLAG, so it is merged back in before the
    // flags are named.
    const UINT16 flag = static_cast<UINT16>((CPU_FLAG & 0x07ff) | (CPU_OV ? O_FLAG : 0));
    std::snprintf(work, sizeof(work),
                  "AX=%.4x  BX=%.4x  CX=%.4x  DX=%.4x  SP=%.4x  BP=%.4x  SI=%.4x  DI=%.4x\n"
                  "DS=%.4x  ES=%.4x  SS=%.4x  CS=%.4x  IP=%.4x   %s\n",
                  CPU_AX, CPU_BX, CPU_CX, CPU_DX, CPU_SP, CPU_BP, CPU_SI, CPU_DI,
                  CPU_DS, CPU_ES, CPU_SS, CPU_CS, CPU_IP, debugsub_flags(flag));
    return work;
}

void debugsub_status(void)
{
    char name[32];
    std::snprintf(name, sizeof(name), "i286reg.%.3u", filenum);
    TEXTFILEH tfh = textfile_create(file_getcd(name), 0x800);
    // If the text file can't be created, the segment images are still written and the number still
    // advances.
    if (tfh) {
        textfile_write(tfh, debugsub_regs());
        char work[256];
        std::snprintf(work, sizeof(work),
                      "\nPIC0=%.2x:%.2x:%.2x\nPIC1=%.2x:%.2x:%.2x\n8255PORTC = %.2x / system-port = %.2x",
                      pic.pi[0].imr, pic.pi[0].irr, pic.pi[0].isr, pic.pi[1].imr, pic.pi[1].irr, pic.pi[1].isr,
                      mouseif.upd8255.portc, sysport.c);
        textfile_write(tfh, work);
        textfile_close(tfh);
    }
    writeseg("i286_cs.%.3u", CPU_CS_BASE);
    writeseg("i286_ds.%.3u", CPU_DS_BASE);
    writeseg("i286_es.%.3u", CPU_ES_BASE);
    writeseg("i286_ss.%.3u", CPU_SS_BASE);
    filenum++;
}

void debugsub_memorydump(void)
{
    FILEH fh = file_create_c("memory.bin");
    if (!fh) {
        return;
    }
    // 34 blocks of 32 KB cover 000000h-10FFFFh. They come straight from the array, whereas
    // writeseg reads through memp_reads.
    for (UINT32 adrs = 0; adrs < 0x110000; adrs += 0x8000) {
        file_write(fh, mem + adrs, 0x8000);
    }
    file_close(fh);
}
