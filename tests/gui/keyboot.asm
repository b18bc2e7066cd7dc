; Boot sector of a 2HD floppy for the window test: shows "KEY?" and, on the
; third line, "Rights. A-B_C" for the glyph check; sounds the beeper until the
; first key; echoes every key read through INT 18h on the second line; the A
; key (code 1Dh) powers the machine off through the emulator's command port.

	cpu	186
	bits	16
	org	0

start:
	cli
	mov	ax, cs
	mov	ds, ax
	xor	ax, ax
	mov	ss, ax
	mov	sp, 0x7C00
	sti
	push	0xA000
	pop	es
	mov	si, prompt
	xor	di, di
	call	show
	mov	si, glyphs
	mov	di, 2 * 80 * 2
	call	show
	mov	ah, 0x17
	int	0x18

.wait:
	xor	ah, ah
	int	0x18
	push	ax
	mov	ah, 0x18
	int	0x18
	pop	ax
	mov	bl, al
	xor	bh, bh
	mov	[es:160], bx
	cmp	ah, 0x1D
	jne	.wait

	mov	si, poweroff
	mov	dx, 0x07EF
.send:
	lodsb
	test	al, al
	jz	.halt
	out	dx, al
	jmp	short .send
.halt:
	hlt
	jmp	short .halt

; The text at DS:SI to text VRAM at ES:DI.
show:
	lodsb
	test	al, al
	jz	.done
	xor	ah, ah
	stosw
	jmp	short show
.done:
	ret

prompt		db	"KEY?", 0
glyphs		db	"Rights. A-B_C", 0
poweroff	db	"poweroff", 0

	times	1024 - ($ - $$) db 0
