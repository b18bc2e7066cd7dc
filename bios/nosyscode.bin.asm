; The no-system program at E8000h (INT 1Eh of the built-in BIOS). E800:0000
; asks for a system disk, E800:0002 says that BASIC needs a BIOS ROM image.
; Messages are a text-VRAM byte offset followed by text words; a kanji word
; (high byte not 0) fills two cells, the right one with bit 7 of its low byte
; set. A zero word ends a message.

%include "romlayout.inc"

	cpu	186
	bits	16
	org	0

	jmp	short nosystem			; E800:0000
	CHECKAT	0x002
	mov	si, msg_basic			; E800:0002
	jmp	short show
nosystem:
	mov	si, msg_nosystem
show:
	cld
	push	cs
	pop	ds
	mov	ax, 0x0A04			; CRT mode 04h
	int	0x18
	mov	ah, 0x0C			; text display on
	int	0x18
	mov	ah, 0x16			; clear with blanks in attribute E1h
	mov	dx, 0xE120
	int	0x18
	push	0xA000
	pop	es
	lodsw
	mov	di, ax
.cell:
	lodsw
	test	ax, ax
	jz	.halt
	stosw
	test	ah, ah
	jz	.cell
	or	al, 0x80
	stosw
	jmp	short .cell
.halt:
	cli
	hlt
	jmp	short .halt

; システムディスクをセットしてください
msg_nosystem:
	dw	0x07AC
	dw	0x3705, 0x3905, 0x4605, 0x6005, 0x4705, 0x2305, 0x3905, 0x2F05, 0x7204
	dw	0x3B05, 0x4305, 0x4805, 0x3704, 0x4604, 0x2F04, 0x4004, 0x3504, 0x2404
	dw	0

; BASICの起動には BIOS.ROMが必要です
msg_basic:
	dw	0x07AE
	dw	'B', 'A', 'S', 'I', 'C', 0x4E04, 0x2F15, 0x3026, 0x4B04, 0x4F04, ' '
	dw	'B', 'I', 'O', 'S', '.', 'R', 'O', 'M', 0x2C04, 0x2C29, 0x572D, 0x4704, 0x3904
	dw	0

	CHECKAT	147
