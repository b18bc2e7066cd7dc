; A boot sector (1FC0:0000h) that keeps the machine busy in the ways a
; saved state must carry: an FM note and an SSG tone that change with the
; timer, the interval timer at 100 Hz raising IRQ 0, protected mode with
; paging (4 MB mapped one to one), and counters in text VRAM.

	cpu	386
	bits	16
	org	0

%include "paged.inc"

start:
	cli
	mov	ax, cs
	mov	ds, ax
	call	sound_on
	call	timer_on
	enter_paged
	sti
.idle:
	inc	dword [BASE + count]
	mov	eax, [BASE + count]
	mov	edi, 0xa0000
	call	hex32
	hlt
	jmp	.idle

; Eight hexadecimal digits of EAX as text VRAM words at EDI.
hex32:
	push	ecx
	push	edx
	mov	ecx, 8
.digit:
	rol	eax, 4
	mov	edx, eax
	and	edx, 15
	mov	dl, [BASE + digits + edx]
	mov	[edi], dx
	add	edi, 2
	loop	.digit
	pop	edx
	pop	ecx
	ret

timer:
	push	eax
	push	edx
	push	edi
	inc	dword [BASE + ticks]
	mov	eax, [BASE + ticks]
	mov	edi, 0xa0000 + 20
	call	hex32
	test	al, 15			; a new key-on and SSG pitch every 16 ticks
	jnz	.eoi
	mov	dx, 0x188
	push	eax
	mov	al, 0x28
	out	dx, al
	mov	dx, 0x18a
	pop	eax
	and	al, 0x10
	or	al, 0xe0
	out	dx, al
	mov	dx, 0x188
	push	eax
	xor	al, al
	out	dx, al
	mov	dx, 0x18a
	mov	eax, [BASE + ticks]
	shr	eax, 2
	out	dx, al
	pop	eax
.eoi:
	mov	al, 0x20
	out	0x00, al
	pop	edi
	pop	edx
	pop	eax
	iret

other:
	push	eax
	mov	al, 0x20
	out	0x00, al
	pop	eax
	iret

	bits	16
%include "sound.inc"
%include "timer.inc"

digits:	db	"0123456789ABCDEF"
count:	dd	0
ticks:	dd	0

	paged_idt 16, 8, timer
	paged_tables

	times	1024 - ($ - $$) db 0
