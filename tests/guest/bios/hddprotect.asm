; A floppy boot sector that writes a hard disk through INT 1Bh and reports
; what came back: AAh when it starts, then after a pause the write's status
; (AH) and carry, the read-back's status and the first byte of the sector
; read, each to port E9h, then 55h. Sector 10 of IDE unit 0 (DA/UA 00h,
; sectors by number) is written with 512 bytes of 5Ah.

	cpu	8086
	bits	16
	org	0

SECTOR	equ	10
OUTER	equ	0x180		; pause: OUTER x 65535 loops, some 200 frames

start:
	mov	al, 0xAA
	out	0xE9, al
	mov	dx, OUTER
pause:
	mov	cx, 0xFFFF
spin:
	loop	spin
	dec	dx
	jnz	pause

	mov	ax, 0x1000
	mov	es, ax
	xor	di, di
	mov	cx, 256
	mov	ax, 0x5A5A
	cld
	rep	stosw
	xor	bp, bp
	mov	ax, 0x0500	; write, unit 0 by sector number
	mov	bx, 512
	mov	cx, SECTOR
	xor	dx, dx
	int	0x1B
	call	report

	mov	ax, 0x2000
	mov	es, ax
	mov	byte [es:0], 0
	xor	bp, bp
	mov	ax, 0x0600	; read it back
	mov	bx, 512
	mov	cx, SECTOR
	xor	dx, dx
	int	0x1B
	mov	al, ah
	out	0xE9, al
	mov	al, [es:0]
	out	0xE9, al
	mov	al, 0x55
	out	0xE9, al
halt:
	hlt
	jmp	short halt

; AH and the carry (0 or 1) to port E9h.
report:
	mov	al, ah
	out	0xE9, al
	mov	al, 0
	adc	al, 0
	out	0xE9, al
	ret
