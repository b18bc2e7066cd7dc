; BIOS32 from protected mode: with a flat 32-bit code segment the program
; finds the PCI service through the service directory's entry and calls the
; PCI BIOS installation check through the entry it returns.
; Results (dwords): +0 EAX, +4 EBX, +8 ECX, +12 EDX of the "$PCI" request;
; +16 EDX and +20 EBX of function B101h; +24 the carry of B101h.
%include "chipset.inc"

	cpu	386
BASE	equ	0xE8000			; where the BIOS enters the program
farptr	equ	0x6FF4				; a far pointer: offset, then the selector

	GUEST_START
	mov	ax, 0xF000			; the service directory: "_32_" on a paragraph
	mov	es, ax
	xor	si, si
.find:
	cmp	dword [es:si], '_32_'
	je	.found
	add	si, 16
	jnz	.find
	mov	word [FLAG], DONE		; none: the results stay 0
	jmp	$
.found:
	mov	eax, [es:si + 4]
	mov	[0x6FF0], eax
	mov	word [farptr + 4], 0x08
	cli
	lgdt	[cs:gdtr]
	mov	eax, cr0
	or	al, 1
	mov	cr0, eax
	jmp	dword 0x08:BASE + pm

	bits	32
pm:
	mov	ax, 0x10
	mov	ds, ax
	mov	es, ax
	mov	ss, ax
	mov	esp, 0x6F00
	mov	esi, [0x6FF0]			; the directory's entry point
	mov	[farptr], esi
	mov	eax, '$PCI'
	xor	ebx, ebx
	call	far [farptr]
	mov	[RESULT + 0], eax
	mov	[RESULT + 4], ebx
	mov	[RESULT + 8], ecx
	mov	[RESULT + 12], edx
	add	ebx, edx			; the service's entry
	mov	[farptr], ebx
	mov	eax, 0xB101
	xor	edx, edx
	call	far [farptr]
	mov	[RESULT + 16], edx
	mov	[RESULT + 20], ebx
	setc	byte [RESULT + 24]
	mov	word [FLAG], DONE
.halt:
	hlt
	jmp	.halt

	bits	16

gdtr:
	dw	gdt_end - gdt - 1
	dd	BASE + gdt
gdt:
	dq	0
	dq	0x00CF9A000000FFFF		; 08h: code, base 0, 4 GB, 32-bit
	dq	0x00CF92000000FFFF		; 10h: data, base 0, 4 GB
gdt_end:
