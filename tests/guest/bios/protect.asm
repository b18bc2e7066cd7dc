; A boot sector (1FC0:0000h) that asks the BIOS for protected mode through
; its INT 1Fh AH=91h handler (FD80:031Ch, entered as INT would) with its own
; descriptor table and, once there, writes "PM" into text VRAM through its
; data segment.

	cpu	386
	bits	16
	org	0

BASE	equ	0x1FC00				; linear address of this sector

start:
	mov	ax, cs
	mov	ds, ax
	mov	es, ax
	mov	bx, gdt
	mov	dx, 0x2028			; interrupt vectors 20h and 28h
	mov	ah, 0x91
	pushf
	call	0xFD80:0x031C
	; protected mode: CS = 30h, DS = ES = 18h (text VRAM)
	mov	word [0], 'P'
	mov	word [2], 'M'
	mov	ax, ss
	mov	[4], ax				; the stack selector, as a word
.halt:
	hlt
	jmp	short .halt

	align	8
gdt:
	dq	0
	dw	gdt_end - gdt - 1, (BASE + gdt - $$) & 0xFFFF	; 08h: this table
	db	(BASE + gdt - $$) >> 16, 0x93
	dw	0
	dw	0x07FF, 0x0000, 0x9300, 0x0000			; 10h: interrupt table
	dw	0xFFFF, 0x0000, 0x930A, 0x0000			; 18h: data, A0000h
	dw	0xFFFF, 0x0000, 0x930A, 0x0000			; 20h: extra, A0000h
	dw	0xFFFF, 0x0300, 0x9300, 0x0000			; 28h: stack, 00300h
	dw	0xFFFF, BASE & 0xFFFF, 0x9B00 | (BASE >> 16), 0x0000	; 30h: this code
	dq	0						; 38h: the BIOS's own
gdt_end:
