; A boot sector that hooks INT 06h (raised by the BIOS keyboard handler for
; the STOP key) and waits with interrupts on. The hook counts its calls in
; the first text cell.

	cpu	186
	bits	16
	org	0

start:
	cli
	xor	ax, ax
	mov	es, ax
	mov	word [es:0x06 * 4], stop
	mov	[es:0x06 * 4 + 2], cs
	push	0xA000
	pop	es
	mov	word [es:0], '0'
	sti
.wait:
	hlt
	jmp	short .wait

stop:
	inc	word [es:0]
	iret
