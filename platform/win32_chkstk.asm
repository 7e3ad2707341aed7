; The stack probe the compiler calls before a function sets up a frame larger
; than a page: Windows commits the stack one guard page at a time, so every
; page of the new frame is touched in order from the top down. Takes the
; frame size in RAX and changes only R10, R11 and the flags; the caller then
; moves RSP itself.
.code
__chkstk PROC
    lea r10, [rsp + 8]
    mov r11, rax
next_page:
    cmp r11, 1000h
    jb last_page
    sub r10, 1000h
    test byte ptr [r10], 0
    sub r11, 1000h
    jmp next_page
last_page:
    sub r10, r11
    test byte ptr [r10], 0
    ret
__chkstk ENDP
END
