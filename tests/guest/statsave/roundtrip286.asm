; A boot sector (1FC0:0000h) for the 80286 program: an FM note and an SSG
; tone that change with the timer, the interval timer at 100 Hz raising
; IRQ 0 in real mode, and counters in text VRAM.

	cpu	286
	bits	16
	org	0

start:
	cli
	mov	ax, cs
	mov	ds, ax
	call	sound_on
	xor	ax, ax
	mov	es, ax
	mov	word [es:0x08 * 4], timer
	mov	[es:0x08 * 4 + 2], cs
	call	timer_on
	mov	ax, 0xa000
	mov	es, ax
	sti
.idle:
	inc	word [count]
	mov	ax, [count]
	xor	di, di
	call	hex16
	hlt
	jmp	.idle

%include "sound.inc"
%include "timer.inc"

; Four hexadecimal digits of AX as text VRAM words at ES:DI.
hex16:
	push	bx
	push	cx
	mov	cx, 4
.digit:
	rol	ax, 4
	mov	bx, ax
	and	bx, 15
	mov	bl, [bx + digits]
	mov	bh, 0
	mov	[es:di], bx
	add	di, 2
	loop	.digit
	pop	cx
	pop	bx
	ret

timer:
	push	ax
	push	dx
	push	di
	push	ds
	push	cs
	pop	ds
	inc	word [ticks]
	mov	ax, [ticks]
	mov	di, 20
	call	hex16
	test	al, 15			; a new key-on and SSG pitch every 16 ticks
	jnz	.eoi
	mov	dx, 0x188
	push	ax
	mov	al, 0x28
	out	dx, al
	mov	dx, 0x18a
	pop	ax
	and	al, 0x10
	or	al, 0xe0
	out	dx, al
	mov	dx, 0x188
	xor	al, al
	out	dx, al
	mov	dx, 0x18a
	mov	ax, [ticks]
	shr	ax, 2
	out	dx, al
.eoi:
	mov	al, 0x20
	out	0x00, al
	pop	ds
	pop	di
	pop	dx
	pop	ax
	iret

digits:	db	"0123456789ABCDEF"
count:	dw	0
ticks:	dw	0

	times	1024 - ($ - $$) db 0
