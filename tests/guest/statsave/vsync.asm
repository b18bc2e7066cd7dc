; A boot sector (1FC0:0000h) in the way of a DOS extender's program: protected
; mode with paging (4 MB mapped one to one), the vertical-sync interrupt
; (IRQ 2) counted in its handler, and a main loop that never halts, so that
; every clock the machine gives it shows in its count. At each vertical sync
; the handler stores into a ring of 256 entries the loop count of that frame,
; the BIOS time counter at 0:04F1h and whether the page the main loop reads
; was marked accessed since the last sync; then it clears that mark without
; flushing the page from the TLB, as a pager that ages its pages does. The
; high-resolution timer's interrupt (IRQ 15) is open too and counted.

	cpu	386
	bits	16
	org	0

%include "paged.inc"

RING	equ	0x90000			; 256 entries of 16 bytes, one a frame
AGED	equ	0x98000			; the page the main loop reads

start:
	cli
	mov	ax, cs
	mov	ds, ax
	mov	al, 0x7b		; IRQ 2 and the slave's line
	out	0x02, al
	mov	al, 0x7f		; IRQ 15
	out	0x0a, al
	enter_paged
	out	0x64, al		; arm the vertical-sync interrupt
	sti
.loop:
	inc	dword [BASE + count]
	mov	eax, [AGED]
	jmp	.loop

vsync:
	push	eax
	push	ebx
	inc	dword [BASE + frames]
	movzx	ebx, byte [BASE + frames]
	shl	ebx, 4
	mov	eax, [BASE + count]
	mov	[RING + ebx], eax
	mov	dword [BASE + count], 0
	mov	eax, [0x4f1]
	mov	[RING + ebx + 4], eax
	mov	eax, [BASE + hrt]
	mov	[RING + ebx + 8], eax
	mov	eax, [PTBL + (AGED >> 12) * 4]
	mov	[RING + ebx + 12], eax
	and	dword [PTBL + (AGED >> 12) * 4], ~0x20
	mov	eax, [BASE + frames]
	mov	[0xa0000], ax		; something on the screen that moves
	out	0x64, al		; arm it again for the next frame
	mov	al, 0x20
	out	0x00, al
	pop	ebx
	pop	eax
	iret

hrtimer:
	push	eax
	push	edx
	inc	dword [BASE + hrt]
	mov	dx, 0x128		; the read lowers the line
	in	al, dx
	mov	al, 0x20
	out	0x08, al
	out	0x00, al
	pop	edx
	pop	eax
	iret

other:
	push	eax
	mov	al, 0x20
	out	0x08, al
	out	0x00, al
	pop	eax
	iret

count:	dd	0
frames:	dd	0
hrt:	dd	0

	paged_idt 0x18, 0x0a, vsync, 0x17, hrtimer
	paged_tables

	times	1024 - ($ - $$) db 0
