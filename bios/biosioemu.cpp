/*
 * Plays queued port accesses back as real IN and OUT instructions, written one at a time over the
 * same byte of the stub. The queue is an array whose last entry runs next, so push adds at the end
 * and enq at index 0. After the service, biosioemu_begin saves the registers and places the first
 * instruction; biosioemu_proc then steps back for each further one and finally restores the
 * registers.
 */
#include "bios/biosioemu.h"

#include <cstring>

#include "cpucore.h"

BIOSIOEMU biosioemu;

namespace {

#if defined(VQ7_IA32)
#define IOEMU_A CPU_EAX
#define IOEMU_D CPU_EDX
#else
#define IOEMU_A CPU_AX
#define IOEMU_D CPU_DX
#endif

BOOL queueable(void)
{
    // With the emulation off or 20 entries waiting, a new access is silently dropped.
    return biosioemu.enable && biosioemu.count < BIOSIOEMU_DATA_MAX;
}

void push(UINT8 flag, UINT16 port, UINT32 data)
{
    if (!queueable()) {
        return;
    }
    BIOSIOEMU_IODATA &d = biosioemu.data[biosioemu.count++];
    d.flag = flag;
    d.padding = 0;
    d.port = port;
    d.data = data;
}

void enq(UINT8 flag, UINT16 port, UINT32 data)
{
    if (!queueable()) {
        return;
    }
    // Everything queued moves up one place, so the new entry at index 0 runs last.
    std::memmove(biosioemu.data + 1, biosioemu.data, biosioemu.count * sizeof(BIOSIOEMU_IODATA));
    biosioemu.count++;
    BIOSIOEMU_IODATA &d = biosioemu.data[0];
    d.flag = flag;
    d.padding = 0;
    d.port = port;
    d.data = data;
}

// The next entry becomes the instruction at CS:IP.
void place(void)
{
    if (biosioemu.count > BIOSIOEMU_DATA_MAX) {
        biosioemu.count = BIOSIOEMU_DATA_MAX;  // a state file's count past the queue
    }
    // Both callers make sure that the count is not zero, as the decrement would wrap.
    const BIOSIOEMU_IODATA &d = biosioemu.data[--biosioemu.count];
    CPU_DX = d.port;
    UINT8 op;
    if (d.flag & BIOSIOEMU_FLAG_READ) {
        op = (d.flag & BIOSIOEMU_FLAG_MB) ? 0xED : 0xEC;  // IN AX/AL,DX
    } else if (d.flag & BIOSIOEMU_FLAG_MB) {
        op = 0xEF;  // OUT DX,AX
        IOEMU_A = d.data;
    } else {
        op = 0xEE;  // OUT DX,AL
        CPU_AL = (UINT8)d.data;
    }
    // All four opcodes are one byte long, so each fits the same place.
    mem[(CPU_CS_BASE + CPU_IP) & 0x1FFFFF] = op;
}

}  // namespace

void biosioemu_push8(UINT16 port, UINT8 value)
{
    push(BIOSIOEMU_FLAG_NONE, port, value);
}

void biosioemu_push16(UINT16 port, UINT16 value)
{
    push(BIOSIOEMU_FLAG_MB, port, value);
}

void biosioemu_push8_read(UINT16 port)
{
    push(BIOSIOEMU_FLAG_READ, port, 0);
}

void biosioemu_push16_read(UINT16 port)
{
    push(BIOSIOEMU_FLAG_READ | BIOSIOEMU_FLAG_MB, port, 0);
}

void biosioemu_enq8(UINT16 port, UINT8 value)
{
    enq(BIOSIOEMU_FLAG_NONE, port, value);
}

void biosioemu_enq16(UINT16 port, UINT16 value)
{
    enq(BIOSIOEMU_FLAG_MB, port, value);
}

void biosioemu_enq8_read(UINT16 port)
{
    enq(BIOSIOEMU_FLAG_READ, port, 0);
}

void biosioemu_enq16_read(UINT16 port)
{
    enq(BIOSIOEMU_FLAG_READ | BIOSIOEMU_FLAG_MB, port, 0);
}

void biosioemu_begin(void)
{
    if (!biosioemu.count) {
        biosioemu.oldEAX = 0;
        biosioemu.oldEDX = 0;
        CPU_IP += 2;  // past the OUT and the second trap to the IRET
        return;
    }
    // Saved before place overwrites them, as they hold the service's results.
    biosioemu.oldEAX = IOEMU_A;
    biosioemu.oldEDX = IOEMU_D;
    place();
}

void biosioemu_proc(void)
{
    if (biosioemu.count) {
        // Back over the second trap and the one-byte instruction before it.
        CPU_IP -= 2;
        place();
        return;
    }
    IOEMU_A = biosioemu.oldEAX;
    IOEMU_D = biosioemu.oldEDX;
    biosioemu.oldEAX = 0;
    biosioemu.oldEDX = 0;
}
