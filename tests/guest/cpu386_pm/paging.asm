; Paging: accessed and dirty bits, write protection, #PF error codes and
; CR2, accesses that cross pages, the TLB with its code and data sets and
; INVLPG, and page faults raised while delivering another fault.
%include "pm.inc"

LIN         equ 0x400000            ; test pages, mapped by PAGE_TAB2
PHYS        equ SCRATCH + 0x1000    ; physical frames for them

suite_main:
    CASE "a read sets A, the first write sets D"
    call setup_paging
    mov PTE2(LIN), PHYS | 7
    call paging_on
    mov eax, [LIN]
    mov ebx, PTE2(LIN)
    mov dword [LIN], 1
    mov ecx, PTE2(LIN)
    mov edx, [PAGE_DIR + 4]
    ENDCASE
    CHECK dword [fault_vec], NOFAULT
    CHECK ebx, PHYS | 0x27
    CHECK ecx, PHYS | 0x67
    CHECK edx, PAGE_TAB2 | 0x27

    CASE "WP clear: ring 0 writes a read-only user page"
    call setup_paging
    mov dword [PHYS], 0
    mov PTE2(LIN), PHYS | 5
    call paging_on
    mov dword [LIN], 0x1234
    ENDCASE
    CHECK dword [fault_vec], NOFAULT
    CHECK dword [PHYS], 0x1234

    CASE "WP set: the same write is #PF 3"
    call setup_paging
    mov dword [PHYS], 0
    mov PTE2(LIN), PHYS | 5
    mov eax, cr0
    or eax, 0x10000
    mov cr0, eax
    call paging_on
    mov dword [LIN + 8], 0x1234
    ENDCASE
    EXPECT_FAULT 14, 3
    CHECK dword [fault_cr2], LIN + 8
    CHECK dword [PHYS + 8], 0

    CASE "user read of a supervisor page: #PF 5, A set"
    call setup_paging
    mov PTE2(LIN), PHYS | 1
    call paging_on
    RING3
    mov eax, [LIN + 0x10]
    DONE
    ENDCASE
    EXPECT_FAULT 14, 5
    CHECK dword [fault_cr2], LIN + 0x10
    CHECK PTE2(LIN), PHYS | 0x21

    CASE "user write to a read-only user page: #PF 7"
    call setup_paging
    mov PTE2(LIN), PHYS | 5
    call paging_on
    RING3
    mov byte [LIN], 1
    DONE
    ENDCASE
    EXPECT_FAULT 14, 7

    CASE "the directory entry limits the table entry"
    call setup_paging
    mov dword [PAGE_DIR + 4], PAGE_TAB2 | 5
    mov PTE2(LIN), PHYS | 7
    call paging_on
    RING3
    mov eax, [LIN]
    mov byte [LIN], 1
    DONE
    ENDCASE
    EXPECT_FAULT 14, 7

    CASE "not-present directory entry: #PF 0"
    call setup_paging
    call paging_on
    mov eax, [0x800004]
    ENDCASE
    EXPECT_FAULT 14, 0
    CHECK dword [fault_cr2], 0x800004

    CASE "dword write at FFEh before a missing page"
    call setup_paging
    mov dword [PHYS + 0xffc], 0xaaaaaaaa
    mov PTE2(LIN), PHYS | 7
    call paging_on
    mov dword [LIN + 0xffe], 0x11223344
    ENDCASE
    EXPECT_FAULT 14, 2
    CHECK dword [fault_cr2], LIN + 0x1000
    CHECK dword [PHYS + 0xffc], 0xaaaaaaaa

    CASE "a dword across pages follows both mappings"
    call setup_paging
    mov dword [PHYS + 0x1ffc], 0x2211aaaa
    mov dword [PHYS + 0x4000], 0xbbbb4433
    mov PTE2(LIN), (PHYS + 0x1000) | 7
    mov PTE2(LIN + 0x1000), (PHYS + 0x4000) | 7
    call paging_on
    mov eax, [LIN + 0xffe]
    mov dword [LIN + 0xfff], 0x99887766
    ENDCASE
    CHECK dword [fault_vec], NOFAULT
    CHECK eax, 0x44332211
    CHECK dword [PHYS + 0x1ffc], 0x6611aaaa
    CHECK dword [PHYS + 0x4000], 0xbb998877

    CASE "stale TLB entries, separate code and data sets, INVLPG"
    call setup_paging
    mov esi, code_one
    mov edi, PHYS + 0x2000
    mov ecx, 8
    rep movsb
    mov esi, code_two
    mov edi, PHYS + 0x3000
    mov ecx, 8
    rep movsb
    mov PTE2(LIN), (PHYS + 0x2000) | 7
    call paging_on
    mov ebx, [LIN]                      ; data set: frame one
    mov PTE2(LIN), (PHYS + 0x3000) | 7  ; no flush
    mov ecx, [LIN]                      ; still frame one
    call LIN                            ; code set misses: frame two
    mov ebp, eax
    mov PTE2(LIN), (PHYS + 0x2000) | 7
    invlpg [LIN]
    mov edx, [LIN]                      ; both sets refilled: frame one
    call LIN
    mov esi, eax
    ENDCASE
    CHECK dword [fault_vec], NOFAULT
    CHECK ebx, 0x000001b8
    CHECK ecx, 0x000001b8
    CHECK ebp, 2
    CHECK edx, 0x000001b8
    CHECK esi, 1

    CASE "#PF while delivering #GP is delivered as #PF"
    call setup_paging
    mov dword [TSS_MAIN + 4], LIN + 0x1000      ; ring-0 stack on a missing page
    call paging_on
    mov eax, 14
    call arm_fault_task
    RING3
    mov ax, 3
    mov ds, ax
    mov al, [0]
    DONE
    ENDCASE
    EXPECT_FAULT 14, 2
    CHECK dword [fault_cr2], LIN + 0xffc

    CASE "#PF while delivering #PF is a double fault"
    call setup_paging
    mov dword [TSS_MAIN + 4], LIN + 0x1000
    call paging_on
    mov eax, 8
    call arm_fault_task
    RING3
    mov eax, [0x800000]
    DONE
    ENDCASE
    EXPECT_FAULT 8, 0
    ret

code_one:
    mov eax, 1
    ret
    nop
    nop
code_two:
    mov eax, 2
    ret
    nop
    nop

    ROM_END
