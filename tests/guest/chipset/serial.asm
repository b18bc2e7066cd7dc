; RS-232C: programs the baud timer and the 8251, sends one byte and waits
; (at most 60 frames) for one byte from the line.
; Results: +0 the byte received, +1 the status after sending, +2 the status
; after receiving, +3 1 when the wait timed out.
%include "chipset.inc"

	GUEST_START
	SERIAL_9600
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
