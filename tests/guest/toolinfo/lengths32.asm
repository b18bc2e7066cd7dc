; Instructions of 32-bit code, for the unassembler's length test.
bits 32
%include "lengths.inc"
I mov eax, [ebx]
I mov eax, [ebx+12h]
I mov eax, [ebx+12345678h]
I mov eax, [12345678h]
I mov eax, [esp]
I mov eax, [esp+ecx*2+10h]
I mov eax, [ecx*8+1000h]
I mov eax, [ebp]
I mov dword [ebx+esi*4+100h], 12345678h
I mov ax, [bx+si]
I mov ax, 1234h
I add eax, 12345678h
I add dword [eax], byte 5
I mov cr0, eax
I mov eax, cr3
I mov dr7, ecx
I lgdt [eax]
I lidt [12345678h]
I sldt ax
I ltr [ebx]
I lar eax, [ebx]
I lsl eax, ecx
I clts
I invd
I wbinvd
I invlpg [eax]
I wrmsr
I rdtsc
I cpuid
I push fs
I pop gs
I bt eax, ebx
I bts dword [eax], 5
I shld eax, ebx, 4
I shrd [eax], ebx, cl
I imul eax, [ebx]
I cmpxchg [ebx], ecx
I xadd eax, ebx
I bswap edx
I movzx eax, byte [ebx]
I movsx eax, word [ebx]
I movzx ax, bl
I bsf eax, ebx
I bsr eax, [ebx]
I cmovz eax, ecx
I setnz byte [eax]
I jz near $+1000h
I call $+1000h
I jmp $+1000h
I jecxz $
I lss esp, [eax]
I lfs eax, [ebx]
I fld dword [eax]
I fld qword [ebx+8]
I fld tword [ecx]
I fild word [eax]
I fistp qword [eax]
I fadd st0, st3
I fadd st3, st0
I faddp st1, st0
I fxch st2
I fld1
I fsqrt
I fucompp
I fnstsw ax
I fnstcw [eax]
I fcmovb st0, st1
    insn_table
