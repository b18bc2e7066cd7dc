; Instructions of 16-bit code, for the unassembler's length test.
bits 16
%include "lengths.inc"
I nop
I mov ax, [bx+si+12h]
I mov ax, [bp+di-1234h]
I mov word [1234h], 5678h
I mov byte [es:bx], 12h
I add al, 12h
I add ax, 1234h
I add word [bx], byte -3
I add word [bx+si], 1234h
I sub cx, dx
I cmp byte [di+7], 80h
I xor eax, [ebx+ecx*4+12345678h]
I mov eax, [esp+8]
I lea bx, [bp+si+4]
I inc dx
I dec byte [bx]
I push es
I pop ds
I push 1234h
I push byte 12h
I imul ax, bx, 7
I imul ax, [bx], 1234h
I pusha
I popa
I bound ax, [bx]
I arpl [bx], ax
I jz $+10
I jmp $+300h
I call $+300h
I jmp 1234h:5678h
I call far [bx]
I jmp word [bx+2]
I call ax
I loop $
I jcxz $
I ret
I ret 8
I retf 4
I enter 10h, 1
I leave
I int 21h
I int3
I into
I iret
I in al, 60h
I out dx, ax
I movsw
I rep stosb
I repne scasb
I lodsd
I xlatb
I test ax, 1234h
I test byte [bx], 1
I not word [si]
I neg al
I div word [bx]
I shl ax, 1
I sar word [bx], cl
I rol byte [bx], 3
I mov ax, ds
I mov es, [bx]
I les ax, [bx]
I aam
I aad 10h
I cbw
I cwd
I mov al, [1234h]
I mov [1234h], ax
I xchg bx, ax
I wait
I sahf
I hlt
    insn_table
