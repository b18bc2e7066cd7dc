; Initial test firmware: the power-on program of the ITF bank (segment F800h).
; It reads the keys held at power-on, shows the start-up screen, counts main
; and extended memory, sounds the start beep and hands over to the BIOS cold
; path. Its variables live in graphics memory (A800h) while main memory is
; being tested.
;
; Fixed points: entries 0000h/0004h/0008h, the keyboard handler at 13A1h,
; the beep length byte at 15B1h, the memory-count step word at 16FEh, the
; counter decrement at 1724h, the extended-memory clamp at 17A7h-17B4h and
; the 39-byte shift-code routine at 1CE3h. The BIOS patches some of them.

%include "romlayout.inc"

	cpu	186
	bits	16
	org	0

WORK		equ	0xA800		; work-area segment
W_INT09		equ	0x09D0		; saved INT 09h vector (offset, segment)
W_MASKM		equ	0x09D4		; saved interrupt masks
W_MASKS		equ	0x09D5
W_SW1		equ	0x09D6		; DIP-switch bytes (bit 7 = switch 1, set = OFF)
W_SW2		equ	0x09D7
W_SW3		equ	0x09D8
W_KEY		equ	0x09D9		; last key code, FFh = none
W_MODE		equ	0x09DB		; 0 NEC, 1 EPSON, 2 VM
W_ROW		equ	0x09DC		; text offset of the memory-count row
W_NUM		equ	0x09F0		; number and reply buffer, 0 at 09FAh
W_NUMEND	equ	0x09FA

TEXT		equ	0xA000
ATTR_NORMAL	equ	0xE1

; ---- entries ----------------------------------------------------------------
	mov	al, 0				; F800:0000 NEC
	jmp	short start
	CHECKAT	0x004
	mov	al, 1				; F800:0004 EPSON
	jmp	short start
	CHECKAT	0x008
	mov	al, 2				; F800:0008 VM
	jmp	short start

start:
	cli
	cld
	mov	bx, 0x0030
	mov	ss, bx
	mov	sp, 0x00FE
	mov	bx, WORK
	mov	ds, bx
	mov	[W_MODE], al

	; own keyboard handler; only the keyboard interrupt stays open
	xor	bx, bx
	mov	es, bx
	mov	ax, [es:0x09 * 4]
	mov	[W_INT09], ax
	mov	ax, [es:0x09 * 4 + 2]
	mov	[W_INT09 + 2], ax
	mov	word [es:0x09 * 4], kbdhandler
	mov	[es:0x09 * 4 + 2], cs
	in	al, 0x02
	mov	[W_MASKM], al
	in	al, 0x0A
	mov	[W_MASKS], al
	mov	al, 0xFD
	out	0x02, al
	mov	al, 0xFF
	out	0x0A, al

	; key state, then a keyboard reset, which resends the keys held
	mov	di, 0x052A
	mov	cx, 17
	xor	al, al
	rep	stosb
	mov	al, 0x3A
	out	0x43, al
	mov	cx, 20
.kbwait:
	loop	.kbwait
	mov	al, 0x32
	out	0x43, al
	sti
	test	byte [es:0x0531], 0x80		; HELP already down
	jz	.nohelp
	mov	byte [W_KEY], 0xFF
.nohelp:
	call	cleartext

	; phase 1: keys that act at once
	mov	cx, 24
.phase1:
	call	waitframe
	call	readkeys
	cmp	al, 0x10
	jae	special
	loop	.phase1
	call	startbeep

	; phase 2: the combination still held in the last frame
	mov	cx, 32
.phase2:
	call	waitframe
	call	readkeys
	cmp	al, 1
	je	.keep
	cmp	al, 2
	je	.keep
	xor	al, al
.keep:
	mov	bl, al
	loop	.phase2

	in	al, 0x31
	test	al, 0x10
	jz	.mswok
	call	defaultmsw
.mswok:
	cmp	byte [W_MODE], 1
	je	.epson
	ja	.shown
	call	necscreen
	jmp	short .shown
.epson:
	call	epsoncount
.shown:
	mov	cx, 90
	call	waitframes

	; back to the BIOS
	cli
	xor	ax, ax
	mov	es, ax
	mov	ax, [W_INT09]
	mov	[es:0x09 * 4], ax
	mov	ax, [W_INT09 + 2]
	mov	[es:0x09 * 4 + 2], ax
	mov	al, [W_MASKM]
	out	0x02, al
	mov	al, [W_MASKS]
	out	0x0A, al
	call	cleartext
	push	ds
	pop	es
	mov	di, W_INT09
	mov	cx, 0x98
	xor	ax, ax
	rep	stosw
	mov	al, 0x0F
	out	0x37, al
	mov	al, 0x0A
	out	0x37, al
	xor	ax, ax
	mov	es, ax
	mov	di, 0x04F8
	mov	word [es:di], 0xEAEE		; OUT DX,AL; JMP FAR FD80:0008
	mov	word [es:di + 2], 0x0008
	mov	word [es:di + 4], 0xFD80
	mov	dx, 0x043D
	mov	al, 0x12
	jmp	0x0000:0x04F8

; ---- keys held in phase 1 ---------------------------------------------------
special:
	mov	bl, al
	call	cleartext
	push	TEXT
	pop	es
	xor	di, di
	cmp	bl, 0x11
	je	.dipswitch
	ja	.initall
	mov	ah, ATTR_NORMAL			; 10h: ROM data disk
	mov	si, s_romdata
	call	putstr
.forever:
	call	waitframe
	jmp	short .forever
.dipswitch:
	mov	ah, 0xC1
	mov	si, s_setdipsw
	call	putstr
	jmp	short .dipdefault
.initall:
	mov	ah, 0x41
	mov	si, w_initdipsw
	call	putwords
	call	defaultmsw
.dipdefault:
	mov	byte [W_SW1], 0x7C
	mov	byte [W_SW2], 0xCE
	mov	byte [W_SW3], 0xDE
	call	writedipsw
	mov	cx, 90
	call	waitframes
	; a fresh start picks the new settings up
	cli
	mov	si, s_hardwarereset
	call	command
.halt:
	hlt
	jmp	short .halt

; ---- helpers ----------------------------------------------------------------

; Blank text screen in the normal attribute (the memory switches stay).
cleartext:
	push	es
	push	di
	push	cx
	push	ax
	push	TEXT
	pop	es
	xor	di, di
	mov	cx, 0x1000
	mov	ax, 0x0020
	rep	stosw
	mov	di, 0x2000
	mov	cx, 0x0FE0
	mov	al, ATTR_NORMAL
.attr:
	stosb
	inc	di
	loop	.attr
	pop	ax
	pop	cx
	pop	di
	pop	es
	ret

; One rising edge of the vertical sync (bit 5 of port A0h).
waitframe:
	push	ax
.low:
	in	al, 0xA0
	test	al, 0x20
	jnz	.low
.high:
	in	al, 0xA0
	test	al, 0x20
	jz	.high
	pop	ax
	ret

; CX frames.
waitframes:
	call	waitframe
	loop	waitframes
	ret

; AL = the power-on key combination from the key state.
readkeys:
	push	es
	xor	ax, ax
	mov	es, ax
	test	byte [es:0x0531], 0x80		; HELP
	jz	.nohelp
	mov	al, 0x10
	test	byte [es:0x0532], 0x08		; ten-key 8
	jnz	.done
	mov	al, 0x01
	test	byte [es:0x0533], 0x04		; ten-key 1
	jnz	.done
	mov	al, 0x11
	test	byte [es:0x0532], 0x10		; ten-key 9
	jnz	.done
	mov	al, 0x03
	jmp	short .done
.nohelp:
	mov	ah, [es:0x053A]
	mov	al, ah
	and	al, 0x1E
	cmp	al, 0x1E			; CAPS, KANA, GRPH and CTRL
	mov	al, 0x02
	je	.done
	and	ah, 0x11
	cmp	ah, 0x11			; SHIFT and CTRL
	mov	al, 0x12
	je	.done
	xor	al, al
.done:
	pop	es
	ret

; Default memory switches (the text attribute bytes from A3FE2h).
defaultmsw:
	push	es
	push	TEXT
	pop	es
	mov	al, 0x0D
	out	0x68, al
	mov	di, 0x3FE2
	mov	si, msw_default
	mov	cx, 8
.next:
	cs	lodsb
	stosb
	add	di, 3
	loop	.next
	mov	al, 0x0C
	out	0x68, al
	pop	es
	ret

; AL reversed in bit order.
reverse:
	push	cx
	mov	cx, 8
.bit:
	shr	al, 1
	rcl	ah, 1
	loop	.bit
	mov	al, ah
	pop	cx
	ret

; Sets BL in AL when the other bits hold an even number of ones.
oddparity:
	test	al, al
	jnp	.odd
	or	al, bl
.odd:
	ret

; Writes the switch bytes to the DIP-switch ports.
writedipsw:
	mov	dx, 0x841E
	in	al, dx
	and	al, 0x02
	mov	cl, al
	mov	al, [W_SW1]
	call	reverse
	and	al, 0xFC
	or	al, cl
	mov	bl, 0x01
	call	oddparity
	out	dx, al
	mov	dh, 0x85
	mov	al, [W_SW2]
	call	reverse
	and	al, 0xEF
	mov	bl, 0x10
	call	oddparity
	out	dx, al
	mov	dh, 0x86
	mov	al, [W_SW3]
	call	reverse
	and	al, 0x7F
	mov	bl, 0x80
	call	oddparity
	out	dx, al
	mov	dh, 0x87
	in	al, dx
	and	al, 0x5F
	test	byte [W_SW2], 0x08
	jz	.sw2
	or	al, 0x20
.sw2:
	call	oddparity
	out	dx, al
	mov	dh, 0x8E
	in	al, dx
	and	al, 0x6F
	test	byte [W_SW3], 0x01
	jz	.sw3
	or	al, 0x10
.sw3:
	call	oddparity
	out	dx, al
	ret

; Writes the zero-terminated text CS:SI to the guest command port.
command:
	push	ax
	push	dx
	mov	dx, 0x07EF
.char:
	cs	lodsb
	test	al, al
	jz	.done
	out	dx, al
	jmp	short .char
.done:
	pop	dx
	pop	ax
	ret

; Asks the guest command port for the reply to the command CS:SI and leaves
; it at W_NUM (zero-terminated); "unknown" when the port does not identify
; itself or is too old.
query:
	push	si
	mov	dx, 0x07EF
	mov	si, s_vq7
	call	command
	mov	si, s_vq7
	mov	cx, 3
.ident:
	in	al, dx
	cmp	al, [cs:si]
	jne	.unknown
	inc	si
	loop	.ident
	mov	si, s_ver
	call	command
	in	al, dx
	cmp	al, 'B'
	jb	.unknown
	pop	si
	call	command
	mov	di, W_NUM
	push	ds
	pop	es
.reply:
	in	al, dx
	stosb
	test	al, al
	jz	.done
	cmp	di, W_NUMEND			; the buffer holds ten characters
	jb	.reply
	mov	byte [W_NUMEND], 0
.done:
	ret
.unknown:
	pop	si
	mov	si, s_unknown
	mov	di, W_NUM
	push	ds
	pop	es
.copy:
	cs	lodsb
	stosb
	test	al, al
	jnz	.copy
	ret

; Text CS:SI (zero-terminated) at ES:DI in attribute AH; DI advances.
putstr:
	push	ax
.char:
	mov	al, [cs:si]
	inc	si
	test	al, al
	jz	.done
	call	putchar
	jmp	short .char
.done:
	pop	ax
	ret

; The same for the reply or number text at DS:SI.
putbuf:
	push	ax
.char:
	lodsb
	test	al, al
	jz	.done
	call	putchar
	jmp	short .char
.done:
	pop	ax
	ret

; AL as one cell at ES:DI in attribute AH.
putchar:
	push	ax
	mov	[es:di + 0x2000], ah
	xor	ah, ah
	stosw
	pop	ax
	ret

; Text words CS:SI (zero-terminated): a word with a high byte is a kanji and
; fills two cells.
putwords:
.word:
	mov	bx, [cs:si]
	add	si, 2
	test	bx, bx
	jz	.done
	mov	[es:di], bx
	mov	[es:di + 0x2000], ah
	add	di, 2
	test	bh, bh
	jz	.word
	or	bl, 0x80
	mov	[es:di], bx
	mov	[es:di + 0x2000], ah
	add	di, 2
	jmp	short .word
.done:
	ret

; DI to column 0 of row AL.
gotorow:
	push	ax
	mov	ah, 160
	mul	ah
	mov	di, ax
	pop	ax
	ret

; DX:AX in decimal into W_NUM; SI = its first digit. Above 9999 the low part
; keeps four digits.
decimal:
	push	bx
	push	cx
	push	di
	push	ax
	mov	di, W_NUM
	mov	cx, 10
	mov	al, ' '
.blank:
	mov	[di], al
	inc	di
	loop	.blank
	mov	byte [W_NUMEND], 0
	pop	ax
	mov	bx, 10000
	div	bx				; AX = high part, DX = low part
	mov	cx, ax
	mov	ax, dx
	mov	di, W_NUMEND - 1
	mov	bx, 10
	jcxz	.short
	mov	si, 4				; four digits, zero-filled
.low:
	xor	dx, dx
	div	bx
	add	dl, '0'
	mov	[di], dl
	dec	di
	dec	si
	jnz	.low
	mov	ax, cx
.short:
	xor	dx, dx
	div	bx
	add	dl, '0'
	mov	[di], dl
	dec	di
	test	ax, ax
	jnz	.short
	lea	si, [di + 1]
	pop	di
	pop	cx
	pop	bx
	ret

; Fills the 128 KB from segment BX with the byte AL and compares it
; (second half first); ZF set when it reads back.
testblock:
	push	cx
	push	di
	push	es
	mov	ah, al
	mov	es, bx
	xor	di, di
	mov	cx, 0x8000
	rep	stosw
	add	bx, 0x1000
	mov	es, bx
	xor	di, di
	mov	cx, 0x8000
	rep	stosw
	xor	di, di
	mov	cx, 0x8000
	repe	scasw
	jne	.done
	sub	bx, 0x1000
	mov	es, bx
	xor	di, di
	mov	cx, 0x8000
	repe	scasw
	lea	bx, [bx + 0x1000]		; keeps the flags of the compare
.done:
	lahf
	sub	bx, 0x1000
	sahf
	pop	es
	pop	di
	pop	cx
	ret

; Number of 128 KB blocks above the first one (memory switch 3), at most 4.
mainblocks:
	push	es
	push	TEXT
	pop	es
	mov	cl, [es:0x3FEA]
	pop	es
	and	cx, 0x0007
	cmp	cl, 4
	jbe	.done
	mov	cl, 4
.done:
	ret

; ---- NEC start-up screen ----------------------------------------------------
necscreen:
	push	TEXT
	pop	es
	xor	di, di
	mov	ah, ATTR_NORMAL
	cmp	bl, 1
	je	.title
	ja	.info
	mov	si, s_cpumode			; processor mode
	call	putstr
	mov	si, s_high
	in	al, 0x42
	test	al, 0x02
	jz	.mode
	mov	si, s_low
.mode:
	call	putstr
	mov	al, 1
	jmp	.count
.title:
	mov	si, s_title
	call	putstr
	mov	al, 2
	call	gotorow
	mov	si, s_revision
	call	putstr
	mov	al, 4
	call	gotorow
	mov	si, s_notice
	call	putstr
	mov	al, 6
	jmp	short .count
.info:
	mov	ah, 0xA9
	mov	si, s_itf
	call	putstr
	mov	si, s_notice
	call	putstr
	mov	ah, ATTR_NORMAL
	mov	al, 3
	call	gotorow
	mov	si, s_processor
	call	putstr
	mov	si, s_cpu
	call	queryput
	mov	al, 5
	call	gotorow
	mov	si, s_clockis
	call	putstr
	mov	si, s_clock
	call	queryput
	mov	al, 7
	call	gotorow
	mov	si, s_resolution
	call	putstr
	mov	al, 9
.count:
	call	gotorow
	jmp	memcount

; The reply to the command CS:SI at ES:DI.
queryput:
	push	dx
	push	cx
	push	di
	push	es
	call	query
	pop	es
	pop	di
	pop	cx
	pop	dx
	mov	si, W_NUM
	jmp	putbuf

; Memory count of the NEC screen at row DI.
memcount:
	mov	[W_ROW], di
	mov	bx, 0x2000
	xor	al, al
	call	testblock
	mov	ah, ATTR_NORMAL
	mov	si, s_memory
	call	putstr
	call	mainblocks
	jcxz	.main_done
.block:
	mov	al, 0xFF
	call	testblock
	jne	.main_done
	xor	al, al
	call	testblock
	jne	.main_done
	lea	ax, [bx + 0x2000]
	shr	ax, 6
	xor	dx, dx
	call	decimal
	mov	di, [W_ROW]
	add	di, 7 * 2
	mov	ah, ATTR_NORMAL
	call	putbuf
	add	bx, 0x2000
	loop	.block
.main_done:
	in	al, 0x42
	test	al, 0x02
	jnz	.done
	xor	ax, ax
	mov	es, ax
	mov	al, [es:0x0401]
	test	al, al
	jz	.done
	mov	cx, 12
	call	waitframes
	sub	sp, 8
	mov	bp, sp
	mov	[bp + 6], ax			; units of 128 KB left
	xor	ax, ax
	mov	[bp + 2], ax			; K, the size counted so far
	mov	[bp + 4], ax
	mov	byte [bp], 5			; five columns after a "+"
	jmp	extcount
.done:
	ret

; ---- EPSON memory count -------------------------------------------------------
epsoncount:
	push	TEXT
	pop	es
	mov	bx, 0x2000
	xor	al, al
	call	testblock
	xor	di, di
	mov	ah, ATTR_NORMAL
	mov	si, s_ramcheck
	call	putstr
	call	mainblocks
	jcxz	.ext
.block:
	xor	al, al
	call	testblock
	lea	ax, [bx + 0x2000]
	shr	ax, 6
	xor	dx, dx
	call	decimal
	mov	di, 17 * 2
	mov	ah, ATTR_NORMAL
	call	putbuf
	add	bx, 0x2000
	loop	.block
.ext:
	in	al, 0x42
	test	al, 0x02
	jnz	.done
	xor	ax, ax
	mov	es, ax
	mov	cl, [es:0x0401]
	xor	ch, ch
	jcxz	.done
	push	TEXT
	pop	es
	mov	al, 1
	call	gotorow
	mov	ah, ATTR_NORMAL
	mov	si, s_extram
	call	putstr
	mov	dx, 128
.unit:
	push	dx
	mov	bx, 0x2000
	xor	al, al
	call	testblock
	mov	ax, dx
	xor	dx, dx
	call	decimal
	mov	si, W_NUM + 5
	mov	di, 160 + 15 * 2
	mov	ah, ATTR_NORMAL
	call	putbuf
	pop	dx
	add	dx, 128
	loop	.unit
.done:
	ret

; ---- start beep ---------------------------------------------------------------
startbeep:
	push	cx
	mov	al, 0x76			; counter 1, mode 3
	out	0x77, al
	mov	cx, 0x04CD
	in	al, 0x42
	test	al, 0x20
	jz	.count
	mov	cx, 0x03E6
.count:
	call	beepcount
	cmp	byte [W_MODE], 0
	jne	.done
	mov	al, 0x06			; buzzer on
	out	0x37, al
	call	beepwait
	push	cx
	shl	cx, 1
	call	beepcount
	pop	cx
	call	beepwait
	mov	al, 0x07			; buzzer off
	out	0x37, al
.done:
	call	beepcount
	pop	cx
	ret

beepcount:
	mov	al, cl
	out	0x73, al
	mov	al, ch
	out	0x73, al
	ret

; ---- texts ----------------------------------------------------------------------
s_romdata	db	"Insert the ROM DATA disk ...Press RETURN key", 0
s_setdipsw	db	"SET THE SOFTWARE DIP-SWITCH", 0
s_cpumode	db	"CPU MODE  ", 0
s_high		db	"High", 0
s_low		db	"Low", 0
s_title		db	"NEC PC-9800 SERIES Emulator", 0
s_revision	db	"ROM BIOS Revision 0.73", 0
s_notice	db	"(C) the xvq71zel developers", 0
s_itf		db	"Initial Test Firmware  ", 0
s_processor	db	"Processor  is  ", 0
s_clockis	db	"CPU Clock  is  ", 0
s_resolution	db	"Resolution is  Normal (640x400)", 0
s_memory	db	"MEMORY 128KB OK", 0
s_kbok		db	"KB OK", 0
s_plus		db	"+", 0
s_ramcheck	db	"RAM check    :   128KB Ok", 0
s_extram	db	"Extended RAM :   128KB Ok", 0
s_unknown	db	"unknown", 0
s_vq7		db	"VQ7", 0
s_ver		db	"ver", 0
s_cpu		db	"cpu", 0
s_clock		db	"clock", 0
s_hardwarereset	db	"hardwarereset", 0
msw_default	db	0x48, 0x05, 0x04, 0x00, 0x01, 0x00, 0x00, 0x6E

; ＤＩＰ　ＳＷ情報を初期化します
w_initdipsw	dw	0x4403, 0x4903, 0x5003, 0x2101, 0x5303, 0x5703, 0x701E, 0x732A
		dw	0x7204, 0x691D, 0x7C14, 0x3D12, 0x3704, 0x5E04, 0x3904, 0

; ---- keyboard handler ---------------------------------------------------------
	AT	0x13A1
kbdhandler:					; F800:13A1h
	push	ax
	push	bx
	push	cx
	push	ds
	in	al, 0x43
	test	al, 0x02
	jz	.eoi
	in	al, 0x41
	push	WORK
	pop	ds
	mov	[W_KEY], al
	xor	bx, bx
	mov	ds, bx
	mov	bl, al
	and	bl, 0x7F
	mov	cl, bl
	and	cl, 7
	shr	bl, 3
	mov	ah, 1
	shl	ah, cl
	test	al, 0x80
	jnz	.release
	or	[bx + 0x052A], ah
	jmp	short .shift
.release:
	not	ah
	and	[bx + 0x052A], ah
.shift:
	and	al, 0x7F
	cmp	al, 0x70
	jb	.eoi
	cmp	al, 0x75
	ja	.eoi
	mov	al, [0x0538]			; SHIFT, CAPS, KANA, GRPH, CTRL
	and	al, 0x1F
	and	byte [0x053A], 0xE0
	or	[0x053A], al
.eoi:
	mov	al, 0x20
	out	0x00, al
	pop	ds
	pop	cx
	pop	bx
	pop	ax
	iret

; ---- beep delay: outer count at 15B1h -------------------------------------------
	AT	0x15B0
beepwait:
	mov	dl, 4				; 15B1h: the patched length
	CHECKAT	0x15B2
.outer:
	push	cx
	mov	cx, 0x9000
.inner:
	loop	.inner
	pop	cx
	dec	dl
	jnz	.outer
	ret

; ---- extended-memory count --------------------------------------------------------
; Frame at BP: [bp] columns (5 after a "+", or 7), [bp+2] K low, [bp+4] K
; high, [bp+6] units left. Each pass adds the step word at 16FEh.
	AT	0x16E0
extcount:
	mov	bx, 0x2000			; the pause of one step
	xor	al, al
	call	testblock
	jmp	short .step
	AT	0x16FB
.step:
	add	word [bp + 2], 0x0080
	CHECKAT	0x1700
	adc	word [bp + 4], 0
	call	printk
	jmp	short .next
	AT	0x1724
.next:
	dec	word [bp + 6]			; becomes the counter trap F9724h
	CHECKAT	0x1727
	jnz	extcount
	cmp	byte [bp], 7
	je	.done
	xor	ax, ax				; memory above 16 MB, in MB
	mov	es, ax
	mov	ax, [es:0x0594]
	test	ax, ax
	jz	.done
	jmp	short .clamp
.done:
	add	sp, 8
	ret
	AT	0x17A7
.clamp:
	cmp	ax, byte -0x80
	CHECKAT	0x17AA
	jb	.frames
	mov	ax, 0x0080
	CHECKAT	0x17AF
.frames:
	mov	cx, 6
	call	waitframes
	CHECKAT	0x17B5
	shl	ax, 3				; eight steps per MB
	mov	[bp + 6], ax
	mov	byte [bp], 7
	jmp	extcount

; "+" and K, or K in seven columns, and "KB OK" on the memory-count row.
printk:
	push	es
	push	TEXT
	pop	es
	mov	ax, [bp + 2]
	mov	dx, [bp + 4]
	call	decimal
	mov	di, [W_ROW]
	mov	ah, ATTR_NORMAL
	mov	si, W_NUM + 5
	cmp	byte [bp], 7
	je	.seven
	add	di, 13 * 2
	push	si
	mov	si, s_plus
	call	putstr
	pop	si
	jmp	short .number
.seven:
	add	di, 14 * 2
	mov	si, W_NUM + 3
.number:
	call	putbuf
	mov	si, s_kbok
	call	putstr
	pop	es
	ret

; ---- terminal shift codes (copied into the BIOS at F538Eh) --------------------------
	AT	0x1CE3
shiftcodes:
	test	byte [es:di], 0x10
	jnz	.jis
	mov	byte [0x09D6], 0x1B
	mov	byte [0x09D7], 0x4B
	mov	byte [0x09D8], 0x48
	jmp	near .end
.jis:
	mov	byte [0x09D6], 0x1A
	mov	byte [0x09D7], 0x70
	mov	byte [0x09D8], 0x71
.end:
	CHECKAT	0x1D0A

	AT	0x2430
