; The vertical-sync counter of vsync.asm for the 80286 program: protected
; mode without paging, the vertical-sync interrupt (IRQ 2) counted in its
; handler, a main loop that never halts, and the high-resolution timer's
; interrupt (IRQ 15) open too. At each vertical sync the handler stores into
; a ring of 256 entries the loop count of that frame, the BIOS time counter
; at 0:04F1h and the timer's count.
; This processor delivers interrupts through the vector table at 0 with the
; code base taken as segment x 16 also in protected mode, so the code
; selector is 1FC0h, whose descriptor has that base.

	cpu	286
	bits	16
	org	0

GDT	equ	0x70000			; 1FC8h bytes
CODE	equ	0x1fc0			; selector and segment of this sector
DATA	equ	0x08			; this sector
LOW	equ	0x10			; the BIOS work area
RINGS	equ	0x18			; the ring at 90000h, 16 bytes a frame
TVRAM	equ	0x20			; text VRAM

start:
	cli
	mov	ax, cs
	mov	ds, ax
	xor	ax, ax
	mov	es, ax
	mov	word [es:0x0a * 4], vsync
	mov	[es:0x0a * 4 + 2], cs
	mov	word [es:0x17 * 4], hrtimer
	mov	[es:0x17 * 4 + 2], cs

	mov	ax, GDT >> 4
	mov	es, ax
	xor	di, di
	mov	cx, (CODE + 8) / 2
	xor	ax, ax
	rep	stosw
	mov	si, descs
	mov	di, DATA
	mov	cx, 4 * 8 / 2
	rep	movsw
	mov	di, CODE
	mov	cx, 8 / 2
	rep	movsw

	mov	al, 0x7b		; IRQ 2 and the slave's line
	out	0x02, al
	mov	al, 0x7f		; IRQ 15
	out	0x0a, al

	lgdt	[gdtr]
	smsw	ax
	or	ax, 1
	lmsw	ax
	jmp	CODE:pm

pm:
	mov	ax, DATA
	mov	ds, ax
	mov	ax, LOW
	mov	ss, ax
	mov	sp, 0x7000
	out	0x64, al		; arm the vertical-sync interrupt
	sti
.loop:
	inc	word [count]
	jmp	.loop

vsync:
	push	ax
	push	bx
	push	ds
	push	es
	mov	ax, DATA
	mov	ds, ax
	inc	word [frames]
	mov	bl, [frames]
	mov	bh, 0
	shl	bx, 4
	mov	ax, RINGS
	mov	es, ax
	mov	ax, [count]
	mov	[es:bx], ax
	mov	word [count], 0
	push	ds
	mov	ax, LOW
	mov	ds, ax
	mov	ax, [0x4f1]
	mov	[es:bx + 4], ax
	mov	ax, [0x4f3]
	mov	[es:bx + 6], ax
	pop	ds
	mov	ax, [hrt]
	mov	[es:bx + 8], ax
	mov	ax, TVRAM
	mov	es, ax
	mov	ax, [frames]
	mov	[es:0], ax		; something on the screen that moves
	out	0x64, al		; arm it again for the next frame
	mov	al, 0x20
	out	0x00, al
	pop	es
	pop	ds
	pop	bx
	pop	ax
	iret

hrtimer:
	push	ax
	push	dx
	inc	word [cs:hrt]
	mov	dx, 0x128		; the read lowers the line
	in	al, dx
	mov	al, 0x20
	out	0x08, al
	out	0x00, al
	pop	dx
	pop	ax
	iret

count:	dw	0
frames:	dw	0
hrt:	dw	0

; limit, base 0-15, base 16-23, access, reserved
descs:
	dw	0xffff, 0xfc00, 0x9201, 0	; DATA: this sector
	dw	0xffff, 0x0000, 0x9200, 0	; LOW
	dw	0xffff, 0x0000, 0x9209, 0	; RINGS
	dw	0xffff, 0x0000, 0x920a, 0	; TVRAM
	dw	0xffff, 0xfc00, 0x9a01, 0	; CODE

gdtr:	dw	CODE + 7
	dd	GDT

	times	1024 - ($ - $$) db 0
