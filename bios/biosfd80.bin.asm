; The BIOS stub placed at FD800h (segment FD80h). Its interrupt entries are
; single NOP bytes at fixed offsets: the processor hands every NOP executed
; here to the native BIOS, which dispatches on its address. Everything else is
; ordinary 8086 code: power-on and cold-start paths, the processor-reset
; probe, the expansion-ROM scan, the boot call and a few interrupt handlers.

%include "romlayout.inc"

	cpu	386
	bits	16
	org	0

; ---- reset entries --------------------------------------------------------
	AT	0x000
	jmp	short poweron			; FD800h: from the reset vector
	AT	0x002
	jmp	short coldstart			; FD802h

	AT	0x008
coldstart:					; FD808h
	cli
	push	0
	pop	ds
	push	0x0030
	pop	ss
	mov	sp, 0x00FE
	sti
	jmp	short trap_reinit

	AT	0x017
poweron:					; FD817h
	cli
	push	0
	pop	ds
	in	al, 0x35
	test	al, 0x80
	jnz	.notreset
	mov	ss, [0x0406]			; back from a processor reset
	mov	sp, [0x0404]
	retf
.notreset:
	test	al, 0x20
	jz	coldstart
	cld					; keeps the return point of the CALL at FD832h
	call	trap_init
	CHECKAT	0x032
afterinit:					; FD832h: carry set by the initialise trap
	jc	coldstart
	jmp	0x0000:0x04F8			; start the power-on firmware

; ---- interrupt vector offsets, INT 00h-1Fh ---------------------------------
	AT	0x040
vectors:
	dw	int_iret, int_iret, nmi, int_iret		; 00-03
	dw	int_iret, int_iret, int_iret, int_iret		; 04-07
	dw	int08, int09, int_default, int_default		; 08-0B
	dw	trap_0c, int_default, int_default, int_default	; 0C-0F
	dw	int_default, int_default, trap_12, int13	; 10-13
	dw	int_default, int_default, int_default, int_default ; 14-17
	dw	int18, trap_19, int1a, trap_1b			; 18-1B
	dw	trap_1c, int_iret, 0x0000, trap_1f		; 1C-1F

; ---- trap points ------------------------------------------------------------
	AT	0x080
trap_init:					; FD880h
	nop
	jmp	short afterinit
	AT	0x084
trap_reinit:					; FD884h
	nop
	jmp	short reinit_done
	AT	0x088
trap_09:					; FD888h
	nop
	ret
	AT	0x08C
trap_0c:					; FD88Ch
	nop
	iret
	AT	0x08E
trap_10:					; FD88Eh: NOP, IRET with the mode-X option
	nop
	nop
	AT	0x090
trap_12:					; FD890h
	nop
	iret
	AT	0x094
trap_13:					; FD894h
	nop
	iret
	AT	0x096
int18:						; FD896h
	sti
	clc
	CHECKAT	0x098
trap_18:					; FD898h (FD899h-FD89Bh: replay stub)
	nop
	iret
	AT	0x09C
trap_19:					; FD89Ch
	nop
	iret
	AT	0x0A0
trap_1a_cmt:					; FD8A0h
	nop
	ret
	AT	0x0A4
trap_1a:					; FD8A4h
	nop
	ret
	AT	0x0A8
trap_1b:					; FD8A8h (FD8A9h-FD8ABh: replay stub)
	nop
	iret
	AT	0x0AC
trap_1c:					; FD8ACh (FD8ADh-FD8AFh: replay stub)
	nop
	iret
	AT	0x0B0
trap_1f:					; FD8B0h
	nop
	iret
	AT	0x0B4
trap_wait:					; FD8B4h: disk wait
	nop
	iret
	AT	0x0B6
	sti					; FD8B6h
	jmp	short trap_reinit

; ---- after the re-initialise trap: processor-reset probe ---------------------
	AT	0x0B9
reinit_done:					; FD8B9h
	test	byte [0x0480], 0x02
	jz	.noprobe
	cli
	mov	al, 0x0E			; shutdown flag: return through 0:0404h
	out	0x37, al
	smsw	ax
	push	ax
	push	cs
	push	word .resumed
	mov	[0x0404], sp
	mov	[0x0406], ss
	xor	al, al
	out	0xF0, al			; processor reset
	hlt
	CHECKAT	0x0DA
.resumed:					; FD8DAh
	pop	ax
	lmsw	ax
	mov	[0x0486], dx			; processor identification after reset
	sti
.noprobe:
	mov	al, 0x0F
	out	0x37, al
	mov	al, 0x0B
	out	0x37, al
	mov	al, 0x09
	out	0x37, al

; ---- expansion ROMs at D000h-DF00h ----------------------------------------
	CHECKAT	0x0EF
romscan:					; FD8EFh
	mov	cx, 0x000C
	call	romcall
	mov	cl, 0x0F
	call	romcall
	mov	cl, 0x12
	call	romcall
	jmp	short boot

; CX = entry offset in each ROM segment. The first pass initialises every ROM
; with a signature whose work byte is still 0; the later passes call the ROMs
; that set bit 6 of their work byte (0:04D0h + i for segment D000h + i x 100h).
romcall:
	mov	[0x04AC], cx
	mov	bx, 0x04D0
.next:
	mov	ah, bl
	mov	al, 0
	mov	es, ax
	mov	[0x04AE], ax
	mov	al, [bx]
	cmp	cl, 0x0C
	jne	.test
	cmp	word [es:0x0009], 0xAA55
	jne	.skip
	cmp	al, 1				; work byte 0 selects the ROM
	sbb	al, al
	jmp	short .test
	AT	0x127
boot:						; FD927h
	call	0xFFFE:0x0008			; boot trap; returns when nothing booted
	in	al, 0x31
	test	al, 0x01
	jnz	.nobasic
	int	0x1F
.nobasic:
	int	0x1E
.halt:
	hlt
	jmp	short .halt

romcall.test:
	test	al, 0x40
	jz	romcall.skip
	push	ax
	push	bx
	push	cx
	call	far [0x04AC]
	pop	cx
	pop	bx
	pop	ax
romcall.skip:
	inc	bx
	cmp	bl, 0xE0
	jb	romcall.next
	ret

; ---- default handlers and end of interrupt ---------------------------------
	AT	0x161
int_default:					; FD961h
	push	ax
	call	eoi
	pop	ax
	CHECKAT	0x166
int_iret:					; FD966h
	iret
	CHECKAT	0x167
eoi:						; FD967h
	mov	al, 0x0B			; read the master in-service register
	out	0x00, al
	out	0x5F, al
	in	al, 0x00
	test	al, al
	jns	eoi_master
	jmp	eoi_slave
eoi_master:
	mov	al, 0x20
	out	0x00, al
	out	0x5F, al
	ret

	AT	0x18A
	db	"PARITY ERROR - BASE MEMORY", 0
	CHECKAT	0x1A5
	db	"PARITY ERROR - EXTENDED MEMORY", 0

; ---- NMI: parity error ------------------------------------------------------
	CHECKAT	0x1C4
nmi:						; FD9C4h
	push	ax
	in	al, 0x42
	test	al, 0x06
	jnz	.error
	pop	ax
	iret
.error:
	mov	si, 0x018A			; base memory
	test	al, 0x04
	jnz	.text
	mov	si, 0x01A5			; extended memory
.text:
	in	al, 0x31			; bit 2: cells 4 bytes apart
	and	al, 0x04
	shr	al, 1
	cbw
	mov	bx, ax
	push	cs
	pop	ds
	push	0xA000
	pop	es
	xor	di, di
.char:
	lodsb
	test	al, al
	jz	.stop
	stosw
	mov	byte [es:di + 0x1FFE], 0x43
	add	di, bx
	jmp	short .char
.stop:
	cli
	hlt
	jmp	short .stop

; ---- INT 08h: timer -----------------------------------------------------------
	CHECKAT	0x1FC
int08:						; FD9FCh
	push	ax
	push	ds
	xor	ax, ax
	mov	ds, ax
	dec	word [0x058A]
	jz	.expired
	call	eoi
	sti
	mov	ah, 0x03
	int	0x1C
	jmp	short .done
.expired:
	in	al, 0x02			; mask the timer
	or	al, 0x01
	out	0x02, al
	call	eoi
	sti
	int	0x07
.done:
	pop	ds
	pop	ax
	iret

; ---- INT 09h: keyboard --------------------------------------------------------
	AT	0x22B
int09:						; FDA2Bh
	push	ax
	push	ds
	xor	ax, ax
	mov	ds, ax
	in	al, 0x43
	test	al, 0x38			; parity, overrun or framing error
	jz	.key
	cmp	byte [0x0529], 3
	jae	.key
	inc	byte [0x0529]
	mov	al, 0x14			; error reset, drop the byte
	out	0x43, al
	in	al, 0x41
	call	eoi
	jmp	short .done
.key:
	mov	al, 0x16
	out	0x43, al
	mov	byte [0x0529], 0
	in	al, 0x41
	mov	ah, al
	call	trap_09
	call	eoi
	cmp	ah, 0x60			; STOP
	jne	.notstop
	int	0x06
	jmp	short .done
.notstop:
	cmp	ah, 0x61			; COPY
	jne	.done
	int	0x05
.done:
	pop	ds
	pop	ax
	iret

; ---- INT 13h: interrupt of the 1 MB floppy interface --------------------------
	AT	0x275
int13:						; FDA75h
	push	ax
	push	bx
	push	cx
	push	ds
	call	eoi
	xor	ax, ax
	mov	ds, ax
.status:
	in	al, 0x90
	test	al, 0x10
	jnz	.result				; busy: results are pending
	xor	cx, cx
.ready:
	in	al, 0x90
	and	al, 0xD0
	cmp	al, 0x80
	je	.sense
	loop	.ready
	jmp	short .done
.sense:
	mov	al, 0x08			; SENSE INTERRUPT STATUS
	out	0x92, al
.result:
	xor	cx, cx
.offer:
	in	al, 0x90
	and	al, 0xD0
	cmp	al, 0xD0
	je	.first
	loop	.offer
	jmp	short .done
.first:
	in	al, 0x92
	cmp	al, 0x80			; invalid command: nothing left
	je	.done
	mov	bl, al
	and	bx, 3
	mov	cl, bl
	mov	ah, 1
	shl	ah, cl
	or	[0x055E], ah
	shl	bx, 3
	mov	[bx + 0x0564], al
	mov	ah, 7				; a unit's result area holds 8 bytes
.more:
	inc	bx
	mov	cx, 32
.poll:
	in	al, 0x90
	and	al, 0xC0
	cmp	al, 0xC0
	je	.byte
	loop	.poll
	jmp	short .status
.byte:
	in	al, 0x92
	mov	[bx + 0x0564], al
	dec	ah
	jnz	.more
	jmp	short .status
.done:
	pop	ds
	pop	cx
	pop	bx
	pop	ax
	iret

; Slave half of the end of interrupt (the entry is FD967h).
eoi_slave:
	mov	al, 0x20
	out	0x08, al
	out	0x5F, al
	mov	al, 0x0B
	out	0x08, al
	out	0x5F, al
	in	al, 0x08
	test	al, al
	jnz	.busy
	jmp	eoi_master
.busy:
	ret

; ---- INT 1Ah: printer, PCI and cassette -------------------------------------
	AT	0x2FD
int1a:						; FDAFDh
	sti
	push	ds
	push	dx
	test	ah, 0x10
	jz	.cmt
	call	trap_1a
	jmp	short .done
.cmt:
	call	trap_1a_cmt
.done:
	pop	dx
	pop	ds
	iret

; ---- INT 1Fh ----------------------------------------------------------------
	AT	0x31C
int1f:						; FDB1Ch
	cmp	ah, 0x91
	je	protect
	jmp	trap_1f
	CHECKAT	0x324
setcarry:					; FDB24h
	push	bp
	mov	bp, sp
	or	byte [bp + 6], 0x01
	pop	bp
	iret

; Switch to protected mode with the GDT at ES:BX (INT 1Fh AH=91h).
	CHECKAT	0x32D
protect:					; FDB2Dh
	in	al, 0x42
	test	al, 0x02
	jnz	setcarry
	cli
	lgdt	[es:bx + 0x08]
	lidt	[es:bx + 0x10]
	mov	al, 0x11			; master: ICW1-4
	out	0x00, al
	mov	al, dh
	out	0x02, al
	mov	al, 0x80
	out	0x02, al
	mov	al, 0x1D
	out	0x02, al
	mov	al, 0x11			; slave
	out	0x08, al
	mov	al, dl
	out	0x0A, al
	mov	al, 0x07
	out	0x0A, al
	mov	al, 0x09
	out	0x0A, al
	mov	word [es:bx + 0x38], 0xFFFF	; this code: base 0FD800h, limit FFFFh
	mov	word [es:bx + 0x3A], 0xD800
	mov	word [es:bx + 0x3C], 0x9B0F
	mov	word [es:bx + 0x3E], 0x0000
	xor	al, al
	out	0xF2, al			; A20 on
	mov	al, 0x30
	mov	dx, 0x0439
	out	dx, al
	mov	al, 0x0A
	out	0x37, al
	mov	ax, 1
	lmsw	ax
	jmp	0x0038:0x039F

	AT	0x39F
protected:					; FDB9Fh, selector 38h
	push	0x18
	pop	ds
	push	0x20
	pop	es
	push	0x28
	pop	ss
	pop	ax				; return offset of the INT
	add	sp, 4				; the caller's CS and flags
	push	0x30
	push	ax
	retf

	AT	0x3B4
