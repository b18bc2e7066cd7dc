; A boot sector (loaded at 1FC0:0000h) that clears the text screen through
; INT 18h, reads cylinder 0, head 0, sector 2 of its own 2HD disk through
; INT 1Bh and shows the zero-terminated text found there at the top left.
; On a read error it shows "ERR" and the status byte instead.

	cpu	186
	bits	16
	org	0

start:
	cld
	mov	ax, cs
	mov	ds, ax
	mov	ah, 0x16			; blanks in attribute E1h
	mov	dx, 0xE120
	int	0x18
	mov	ax, 0x2000
	mov	es, ax
	xor	bp, bp
	mov	ax, 0x4690			; read data, MFM; 1 MB drive 0
	mov	bx, 1024
	mov	cx, 0x0300			; N = 3, cylinder 0
	mov	dx, 0x0002			; head 0, sector 2
	int	0x1B
	jc	error
	push	es
	pop	ds
	push	0xA000
	pop	es
	xor	si, si
	xor	di, di
.char:
	lodsb
	test	al, al
	jz	halt
	xor	ah, ah
	stosw
	jmp	short .char

error:
	push	0xA000
	pop	es
	mov	bl, ah
	mov	word [es:0], 'E'
	mov	word [es:2], 'R'
	mov	word [es:4], 'R'
	mov	al, bl
	shr	al, 4
	call	hexdigit
	mov	[es:8], ax
	mov	al, bl
	and	al, 0x0F
	call	hexdigit
	mov	[es:10], ax
halt:
	hlt
	jmp	short halt

hexdigit:
	add	al, '0'
	cmp	al, '9'
	jbe	.done
	add	al, 'A' - '9' - 1
.done:
	xor	ah, ah
	ret
