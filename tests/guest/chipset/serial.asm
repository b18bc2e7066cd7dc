; RS-232C: programs the baud timer and the 8251, sends one byte and waits
; (at most 60 frames) for one byte from the line.
; Results: +0 the byte received, +1 the status after sending, +2 the status
; after receiving, +3 1 when the wait timed out.
%include "chipset.inc"

	GUEST_START
	mov	al, 0xB6			; timer counter 2, mode 3
	out	0x77, al
	mov	al, 0x10			; 9600 bit/s at 16 x on the 2.4576 MHz clock
	out	0x75, al
	xor	al, al
	out	0x75, al
	xor	al, al				; internal reset through the dummy sequence
	out	0x32, al
	out	0x32, al
	out	0x32, al
	mov	al, 0x40
	out	0x32, al
	mov	al, 0x4E			; 8 bits, no parity, 1 stop, x16
	out	0x32, al
	mov	al, 0x37			; transmit and receive on, RTS, DTR, error reset
	out	0x32, al
.txready:
	in	al, 0x32
	test	al, 0x01
	jz	.txready
	mov	al, 'A'
	out	0x30, al
	in	al, 0x32
	mov	[RESULT + 1], al
	mov	cx, 60
.rx:
	in	al, 0x32
	test	al, 0x02
	jnz	.got
	call	vsync
	loop	.rx
	mov	byte [RESULT + 3], 1
	jmp	short .end
.got:
	in	al, 0x30
	mov	[RESULT + 0], al
	in	al, 0x32
	mov	[RESULT + 2], al
.end:
	GUEST_DONE

	VSYNC_ROUTINE
