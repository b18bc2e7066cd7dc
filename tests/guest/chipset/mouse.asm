; Bus mouse: waits for the left button, lets the frame's movement arrive,
; then latches and reads both counters nibble by nibble.
; Results: +0 X, +1 Y (signed bytes), +2 the buttons (high nibble of port A),
; +3 X of a second latch (0: the first one cleared the counter), +4 port C.
%include "chipset.inc"

	GUEST_START
	mov	dx, 0x7FDF
	mov	al, 0x93			; port A in, port C upper half out
	out	dx, al
	mov	dx, 0x7FDD
	mov	al, 0x10			; no latch, interrupt off
	out	dx, al
	mov	word [FLAG], READY
	mov	dx, 0x7FD9
.button:
	in	al, dx
	test	al, 0x80			; left button down
	jnz	.button
	and	al, 0xF0
	mov	[RESULT + 2], al
	call	vsync
	call	vsync

	mov	bl, 0x90			; latch, X
	call	readaxis
	mov	[RESULT + 0], al
	mov	bl, 0xD0			; latched, Y
	call	readaxis
	mov	[RESULT + 1], al
	mov	dx, 0x7FDD
	mov	al, 0x10
	out	dx, al
	mov	bl, 0x90
	call	readaxis
	mov	[RESULT + 3], al
	mov	dx, 0x7FDD
	in	al, dx
	mov	[RESULT + 4], al
	GUEST_DONE

; AL = the counter that port C value BL selects: low nibble, then high.
readaxis:
	mov	dx, 0x7FDD
	mov	al, bl
	out	dx, al
	mov	dx, 0x7FD9
	in	al, dx
	and	al, 0x0F
	mov	ah, al
	mov	dx, 0x7FDD
	mov	al, bl
	or	al, 0x20
	out	dx, al
	mov	dx, 0x7FD9
	in	al, dx
	shl	al, 4
	or	al, ah
	ret

	VSYNC_ROUTINE
