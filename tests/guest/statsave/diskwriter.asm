; A boot sector for a 2HD floppy of 1024-byte sectors that paints the text
; screen red and then, once a frame, counts up and writes its count to both
; disks: "VQ7W" and the count (32 bits) to cylinder 1, head 0, sector 1 of
; the floppy and to sector 16 of the first hard disk, through INT 1Bh. The
; low byte of each count written goes to port E9h; a failed write sends EEh
; and the result byte, and the program stops. The count lives at 2000:0004h.

	cpu	8086
	bits	16
	org	0

start:
	cld
	mov	ax, 0xA000			; blanks, reversed red
	mov	es, ax
	xor	di, di
	mov	cx, 80 * 25
	mov	ax, 0x0020
	rep	stosw
	mov	ax, 0xA200
	mov	es, ax
	xor	di, di
	mov	cx, 80 * 25
	mov	ax, 0x0045
	rep	stosw

	mov	ax, 0x2000			; the sector written
	mov	es, ax
	xor	di, di
	mov	cx, 512
	xor	ax, ax
	rep	stosw
	mov	word [es:0], 'VQ'
	mov	word [es:2], '7W'

.next:
	call	vsync
	add	word [es:4], 1
	adc	word [es:6], 0
	xor	bp, bp
	mov	ax, 0x5590			; seek, write data, MFM; 1 MB drive 0
	mov	bx, 1024
	mov	cx, 0x0301			; N = 3, cylinder 1
	mov	dx, 0x0001			; head 0, sector 1
	int	0x1B
	jc	error
	mov	ax, 0x0500			; write, DA 80h by sector number
	mov	bx, 512
	mov	cx, 16
	xor	dx, dx
	int	0x1B
	jc	error
	mov	al, [es:4]
	out	0xE9, al
	jmp	short .next

error:
	mov	bl, ah
	mov	al, 0xEE
	out	0xE9, al
	mov	al, bl
	out	0xE9, al
halt:
	hlt
	jmp	short halt

; Waits for the next start of vertical sync of the text display.
vsync:
	in	al, 0x60
	test	al, 0x20
	jnz	vsync
.start:
	in	al, 0x60
	test	al, 0x20
	jz	.start
	ret
