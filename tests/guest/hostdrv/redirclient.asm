; A DOS-style redirector client for the host drive: it plays both the DOS
; kernel (data area, directory structure, file table entry) and the driver
; that hooks INT 2Fh and forwards each request through the command port.
; Creates and writes NEW.TXT, reads HOST.TXT, renames NEW.TXT to
; RENAMED.TXT, deletes DEL.TXT and makes the folder GDIR.
; Results at 0000:0800 (one word per request: 0, or the DOS error), the
; mount reply at 0000:07F4, the bytes read in 0000:07F0, 1234h at 0000:0500
; when done. Loaded as the 64 KB at F0000h.
bits 16
org 0

DOSSEG  equ 0x1000              ; data area at 0, structure at 400h,
SDA_DTA equ 12                  ; file table entry at 500h, driver block 600h
SDA_NAME equ 158
SDA_NAME2 equ 286
SDA_FCB equ 555
SDA_FCB2 equ 567
SDA_CDS equ 642
DTASEG  equ 0x2000

start:
    cli
    cld
    xor ax, ax
    mov ss, ax
    mov sp, 0x7000
    mov ds, ax
    mov word [0x0500], 0
    mov word [0x07fe], 0
    mov word [0x2f * 4], redir
    mov word [0x2f * 4 + 2], 0xf000
    mov word [0x0600], 0x0600   ; far pointer to the driver block
    mov word [0x0602], DOSSEG
    mov ax, DOSSEG
    mov es, ax
    xor di, di
    xor ax, ax
    mov cx, 0x400
    rep stosw
    mov byte [es:0x600], 7      ; drive H:, DOS 5.0
    mov byte [es:0x601], 5
    mov word [es:0x603], 0
    mov word [es:0x605], DOSSEG
    mov word [es:SDA_CDS], 0x400
    mov word [es:SDA_CDS + 2], DOSSEG
    mov word [es:SDA_DTA], 0
    mov word [es:SDA_DTA + 2], DTASEG
    mov word [es:0x400 + 79], 9 ; the root offset
    push cs
    pop ds
    mov si, rootname
    mov di, 0x400
    mov cx, 10
    rep movsb

    mov si, c_open
    call command
    mov dx, 0x7ef
    in al, dx
    mov ah, al
    in al, dx
    xchg al, ah
    push ds
    xor bx, bx
    mov ds, bx
    mov [0x07f4], ax
    pop ds

    ; create NEW.TXT and write 16 bytes
    mov si, n_new
    call setfirst
    mov al, 2
    call newsft
    mov ax, 0x1117
    call request
    mov ax, DTASEG
    mov es, ax
    xor di, di
    mov si, hello
    mov cx, 16
    rep movsb
    mov cx, 16
    mov ax, 0x1109
    call request
    mov ax, 0x1106
    call request

    ; open HOST.TXT and read it
    mov si, n_host
    call setfirst
    mov al, 0
    call newsft
    mov ax, 0x1116
    call request
    mov cx, 64
    mov ax, 0x1108
    call request
    push ds
    xor bx, bx
    mov ds, bx
    mov [0x07f0], cx
    pop ds
    mov ax, 0x1106
    call request

    ; rename NEW.TXT to RENAMED.TXT
    mov si, n_new
    call setfirst
    mov si, n_renamed
    call setsecond
    mov ax, 0x1111
    call request

    ; delete DEL.TXT
    mov si, n_del
    call setfirst
    mov ax, 0x1113
    call request

    ; make the folder GDIR
    mov si, n_gdir
    call setfirst
    mov ax, 0x1103
    call request

    xor ax, ax
    mov ds, ax
    mov word [0x0500], 0x1234
idle:
    hlt
    jmp idle

; Writes the text at CS:SI to the command port.
command:
    mov dx, 0x7ef
.next:
    lodsb
    test al, al
    jz .done
    out dx, al
    jmp .next
.done:
    ret

; The name at CS:SI and the 11 characters after it as the first, or the
; second, name and FCB name of the request.
setfirst:
    mov di, SDA_NAME
    call setname
    mov di, SDA_FCB
    jmp setfcb
setsecond:
    mov di, SDA_NAME2
    call setname
    mov di, SDA_FCB2
    jmp setfcb

; Copies the name at CS:SI into the 128-byte field at DOSSEG:DI.
setname:
    push di
    mov ax, DOSSEG
    mov es, ax
    mov cx, 64
    xor ax, ax
    rep stosw
    pop di
.copy:
    lodsb
    stosb
    test al, al
    jnz .copy
    ret

; Copies the 11 characters at CS:SI to DOSSEG:DI.
setfcb:
    mov ax, DOSSEG
    mov es, ax
    mov cx, 11
    rep movsb
    ret

; A fresh file table entry with open mode AL.
newsft:
    push ax
    mov bx, DOSSEG
    mov es, bx
    mov di, 0x500
    mov cx, 43
    xor al, al
    rep stosb
    pop ax
    mov word [es:0x500], 1
    mov [es:0x502], al
    ret

; INT 2Fh with AX, ES:DI at the file table entry; records 0 or the error.
request:
    mov bx, DOSSEG
    mov es, bx
    mov di, 0x500
    int 0x2f
    jc .err
    xor ax, ax
.err:
    push ds
    xor bx, bx
    mov ds, bx
    mov bx, [0x07fe]
    mov [0x0800 + bx], ax
    add word [0x07fe], 2
    pop ds
    ret

; The driver: the register image at SS:BP, carry set for a block device.
redir:
    pusha
    push ds
    push es
    mov bp, sp
    push cs
    pop ds
    mov si, c_intr
    mov dx, 0x7ef
.next:
    lodsb
    test al, al
    jz .last
    out dx, al
    jmp .next
.last:
    mov al, 'v'
    stc
    out dx, al
    pop es
    pop ds
    popa
    iret

rootname:   db "\\HOSTDRV\"
c_open:     db "open_hostdrv", 0
c_intr:     db "intr_hostdr", 0
hello:      db "HELLO FROM GUEST"
n_new:      db "\\HOSTDRV\NEW.TXT", 0
f_new:      db "NEW     TXT"
n_host:     db "\\HOSTDRV\HOST.TXT", 0
f_host:     db "HOST    TXT"
n_renamed:  db "\\HOSTDRV\RENAMED.TXT", 0
f_renamed:  db "RENAMED TXT"
n_del:      db "\\HOSTDRV\DEL.TXT", 0
f_del:      db "DEL     TXT"
n_gdir:     db "\\HOSTDRV\GDIR", 0
f_gdir:     db "GDIR       "

    times 0xfff0 - ($ - $$) db 0
    jmp 0xf000:start
    times 0x10000 - ($ - $$) db 0
