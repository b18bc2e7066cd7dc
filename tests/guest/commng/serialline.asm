; RS-232C on a host line: sends "PC98", reads the modem lines, then takes
; four bytes from the line through the receive interrupt (IRQ 4), waiting at
; most 120 frames for them.
; Results: +0 port 32h after sending, +1 port 134h, +10h the count of bytes
; received, +11h onward the bytes; FLAG READY once sent.
%include "chipset/chipset.inc"

	GUEST_START
	mov	word [0x0C * 4], rxint
	mov	word [0x0C * 4 + 2], cs
	SERIAL_9600
	mov	si, text
	mov	cx, 4
.tx:
	in	al, 0x32
	test	al, 0x01
	jz	.tx
	mov	al, [cs:si]
	inc	si
	out	0x30, al
	loop	.tx
	in	al, 0x32
	mov	[RESULT + 0], al
	mov	dx, 0x134
	in	al, dx
	mov	[RESULT + 1], al
	mov	al, 0x01			; port C bit 0: receive interrupt on
	out	0x37, al
	in	al, 0x02			; unmask IRQ 4 at the master
	and	al, ~0x10
	out	0x02, al
	sti
	mov	word [FLAG], READY
	mov	cx, 120
.wait:
	cmp	byte [RESULT + 0x10], 4
	jae	.end
	call	vsync
	loop	.wait
.end:
	cli
	GUEST_DONE

rxint:
	push	ax
	push	bx
	in	al, 0x30
	xor	bx, bx
	mov	bl, [RESULT + 0x10]
	and	bl, 0x3F
	mov	[bx + RESULT + 0x11], al
	inc	byte [RESULT + 0x10]
	mov	al, 0x20			; end of interrupt
	out	0x00, al
	pop	bx
	pop	ax
	iret

text:	db	"PC98"

	VSYNC_ROUTINE
