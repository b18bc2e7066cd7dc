; EMS: maps pages of extended memory into the windows, writes through one
; window and reads the data back through another.
; Results (words): +0 port 08E9h with megabyte 1, +2 page 1 read through
; window 0, +4 page 0 read through window 1, +6 port 08E9h with megabyte 0,
; +8 window 0 over conventional C0000h again, +10 megabyte 2 page 63 read
; back through window 3.
%include "chipset.inc"

	GUEST_START
	mov	dx, 0x08E9
	mov	al, 1
	out	dx, al
	in	al, dx
	mov	[RESULT + 0], al
	mov	dx, 0x08E1
	mov	al, 0x00			; window 0: page 0 (100000h)
	out	dx, al
	mov	dx, 0x08E3
	mov	al, 0x04			; window 1: page 1 (104000h)
	out	dx, al
	mov	ax, 0xC000
	mov	es, ax
	mov	word [es:0x0010], 0x1111
	mov	word [es:0x4010], 0x2222
	mov	dx, 0x08E1
	mov	al, 0x04			; swapped
	out	dx, al
	mov	dx, 0x08E3
	mov	al, 0x00
	out	dx, al
	mov	ax, [es:0x0010]
	mov	[RESULT + 2], ax
	mov	ax, [es:0x4010]
	mov	[RESULT + 4], ax

	mov	dx, 0x08E9
	mov	al, 2
	out	dx, al
	mov	dx, 0x08E5
	mov	al, 0xFC			; window 2: page 63 of megabyte 2 (2FC000h)
	out	dx, al
	mov	word [es:0x8020], 0x3333
	mov	dx, 0x08E7
	out	dx, al				; window 3 on the same page
	mov	ax, [es:0xC020]
	mov	[RESULT + 10], ax

	mov	dx, 0x08E9
	xor	al, al
	out	dx, al
	in	al, dx
	mov	[RESULT + 6], al
	mov	dx, 0x08E1
	out	dx, al				; window 0 over C0000h
	mov	ax, [es:0x0010]
	mov	[RESULT + 8], ax
	GUEST_DONE
