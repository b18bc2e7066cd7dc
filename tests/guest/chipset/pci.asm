; PCI through the BIOS: the installation check, then every device of bus 0
; by configuration reads, and the searches by identity and class.
; Results: +0 AX, +2 BX, +4 EDX of B101h, +8 carry (0/1); +9 the number of
; devices found; +10 their (BL, ECX) pairs, 5 bytes each; +0x60 BX and
; +0x62 AH of the C-bus bridge search; +0x63 BL of the class search; +0x64
; AH and +0x66 the size word of a 16-byte routing request.
%include "chipset.inc"

	cpu	386
	GUEST_START
	mov	ax, 0xB101
	xor	edx, edx
	int	0x1A
	mov	[RESULT + 0], ax
	mov	[RESULT + 2], bx
	mov	[RESULT + 4], edx
	setc	[RESULT + 8]

	mov	si, RESULT + 10
	xor	bl, bl
.device:
	mov	ax, 0xB10A
	xor	bh, bh
	xor	di, di
	push	bx
	int	0x1A
	pop	bx
	jc	.next
	cmp	ecx, 0xFFFFFFFF
	je	.next
	mov	[si], bl
	mov	[si + 1], ecx
	add	si, 5
	inc	byte [RESULT + 9]
.next:
	add	bl, 8
	jnz	.device

	mov	ax, 0xB102
	mov	cx, 0x0001
	mov	dx, 0x1033
	xor	si, si
	int	0x1A
	mov	[RESULT + 0x60], bx
	mov	[RESULT + 0x62], ah
	mov	ax, 0xB103
	mov	ecx, 0x00068000
	xor	si, si
	int	0x1A
	mov	[RESULT + 0x63], bl

	mov	word [0x6E00], 16		; route buffer at 0000:6E00h
	mov	word [0x6E02], 0x6D00
	mov	word [0x6E04], 0x0000
	mov	ax, 0xB10E
	xor	bx, bx
	mov	di, 0x6E00
	int	0x1A
	mov	[RESULT + 0x64], ah
	mov	ax, [0x6E00]
	mov	[RESULT + 0x66], ax
	GUEST_DONE
