; A boot sector for a hard disk or a floppy that reports what the BIOS work
; area says of the hard disks before anything calls INT 1Bh: the word at
; 0000:055Ch (bits 8-11: SASI/IDE units), the SCSI units at 0000:0482h and
; the boot device at 0000:0584h, each byte to port E9h, then 55h.

	cpu	8086
	bits	16
	org	0

start:
	xor	ax, ax
	mov	ds, ax
	mov	al, [0x055C]
	out	0xE9, al
	mov	al, [0x055D]
	out	0xE9, al
	mov	al, [0x0482]
	out	0xE9, al
	mov	al, [0x0584]
	out	0xE9, al
	mov	al, 0x55
	out	0xE9, al
halt:
	hlt
	jmp	short halt
