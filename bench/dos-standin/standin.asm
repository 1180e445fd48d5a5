; A small DOS program that keeps a PC emulator as busy as the game's main loop keeps the machine.
;
; EGA mode 10h; a ground of lines in attributes 1-4 drawn once; then forever, about 14 passes a
; second: 32 palette writes through the video BIOS (8 phases of the ground's light over attributes
; 1-4), a radius-5 circle erased and drawn one step lower, and a keyboard poll. Between passes it
; keeps polling the keyboard and the BIOS tick count and never halts, because the game's loop
; busy-polls too. Escape or q returns to DOS in text mode.
;
; Build: nasm -f bin -o standin.com standin.asm

        cpu     8086
        org     100h

BIOS_DATA_SEGMENT       equ 0040h
TICK_COUNT_OFFSET       equ 006Ch       ; low word of the timer ticks since midnight (18.2 Hz)

; 14 passes a second is 18.2065 / 14 = 1.3 ticks a pass: one tick and three tenths carried over.
TENTHS_PER_PASS         equ 3
; Further off the schedule than this (a slow emulator, midnight), start the schedule afresh.
RESYNC_TICKS            equ 3

SCREEN_WIDTH_PX         equ 640
GROUND_TOP_Y            equ 260
GROUND_BOTTOM_Y         equ 324
GROUND_LINE_GAP_PX      equ 4

SHAPE_TOP_Y             equ 30
SHAPE_GROUND_Y          equ 238
SHAPE_STEP_PX           equ 5
SHAPE_LEFT_X            equ 20
SHAPE_SPAN_X            equ 600
SHAPE_SHIFT_X           equ 97          ; where the next shape falls, across the sky
SHAPE_ATTRIBUTE         equ 9

start:
        cld
        mov     ax, 0010h               ; EGA graphics, 640 x 350, 16 attributes
        int     10h
        call    draw_ground
        mov     ax, BIOS_DATA_SEGMENT
        mov     es, ax
        mov     ax, [es:TICK_COUNT_OFFSET]
        mov     [deadline], ax

pass:
        call    animate_ground
        call    step_shape
        call    poll_keyboard
        inc     word [deadline]
        add     byte [tenths], TENTHS_PER_PASS
        cmp     byte [tenths], 10
        jb      .wait
        sub     byte [tenths], 10
        inc     word [deadline]
.wait:
        call    poll_keyboard
        mov     ax, [es:TICK_COUNT_OFFSET]
        sub     ax, [deadline]
        cmp     ax, -RESYNC_TICKS
        jl      .resync
        cmp     ax, RESYNC_TICKS
        jg      .resync
        test    ax, ax
        js      .wait                   ; not yet: keep polling, as the game does
        jmp     pass
.resync:
        mov     ax, [es:TICK_COUNT_OFFSET]
        mov     [deadline], ax
        jmp     pass

; One pass of the ground's light: 8 phases, each writing attributes 1, 2, 3 and 4.
animate_ground:
        mov     si, ground_phases
        mov     cx, GROUND_PHASE_WRITES
.write:
        lodsw                           ; AL = attribute, AH = colour
        mov     bx, ax                  ; BL = attribute, BH = colour
        mov     ax, 1000h               ; set one palette register
        push    cx
        push    si
        int     10h
        pop     si
        pop     cx
        loop    .write
        ret

; Erases the shape, moves it down a step (back to the top, further across, at the ground), draws it.
step_shape:
        xor     al, al
        call    plot_shape
        add     word [shape_y], SHAPE_STEP_PX
        cmp     word [shape_y], SHAPE_GROUND_Y
        jb      .draw
        mov     word [shape_y], SHAPE_TOP_Y
        add     word [shape_x], SHAPE_SHIFT_X
        cmp     word [shape_x], SHAPE_LEFT_X + SHAPE_SPAN_X
        jb      .draw
        sub     word [shape_x], SHAPE_SPAN_X
.draw:
        mov     al, SHAPE_ATTRIBUTE
        call    plot_shape
        ret

; AL = attribute. Writes the outline of a radius-5 circle around the shape's centre, pixel by pixel.
plot_shape:
        mov     [plot_attribute], al
        mov     si, circle_outline
        mov     di, CIRCLE_POINTS
.pixel:
        lodsb
        cbw
        add     ax, [shape_x]
        mov     cx, ax
        lodsb
        cbw
        add     ax, [shape_y]
        mov     dx, ax
        mov     ah, 0Ch                 ; write one pixel: AL attribute, BH page, CX x, DX y
        mov     al, [plot_attribute]
        xor     bh, bh
        push    si
        push    di
        int     10h
        pop     di
        pop     si
        dec     di
        jnz     .pixel
        ret

; Horizontal lines every few rows in attributes 1, 2, 3, 4, 1, ... for the palette to light.
draw_ground:
        mov     dx, GROUND_TOP_Y
        mov     bl, 1
.line:
        xor     cx, cx
.dot:
        mov     ah, 0Ch
        mov     al, bl
        xor     bh, bh
        int     10h
        inc     cx
        cmp     cx, SCREEN_WIDTH_PX
        jb      .dot
        add     dx, GROUND_LINE_GAP_PX
        inc     bl
        cmp     bl, 5
        jb      .next
        mov     bl, 1
.next:
        cmp     dx, GROUND_BOTTOM_Y
        jb      .line
        ret

; A waiting key is read; Escape, q or Q ends the program.
poll_keyboard:
        mov     ah, 01h                 ; is a key waiting? ZF clear if so
        int     16h
        jz      .none
        mov     ah, 00h                 ; take it from the buffer
        int     16h
        cmp     al, 1Bh
        je      quit
        cmp     al, 'q'
        je      quit
        cmp     al, 'Q'
        je      quit
.none:
        ret

quit:
        mov     ax, 0003h               ; back to 80 x 25 text
        int     10h
        mov     ax, 4C00h
        int     21h

; Attribute, colour: the 8 phases of the light running down the ground.
ground_phases:
        db      1, 5,  2, 0,  3, 0,  4, 0
        db      1, 5,  2, 5,  3, 0,  4, 0
        db      1, 0,  2, 5,  3, 0,  4, 0
        db      1, 0,  2, 5,  3, 5,  4, 0
        db      1, 0,  2, 0,  3, 5,  4, 0
        db      1, 0,  2, 0,  3, 5,  4, 5
        db      1, 0,  2, 0,  3, 0,  4, 5
        db      1, 5,  2, 0,  3, 0,  4, 5
GROUND_PHASE_WRITES     equ ($ - ground_phases) / 2

; dx, dy of each pixel of a radius-5 circle's outline (the midpoint rule).
circle_outline:
        db      -5, -2,  -5, -1,  -5, 0,  -5, 1,  -5, 2
        db      -4, -3,  -4, 3,  -3, -4,  -3, 4
        db      -2, -5,  -2, 5,  -1, -5,  -1, 5,  0, -5,  0, 5,  1, -5,  1, 5,  2, -5,  2, 5
        db      3, -4,  3, 4,  4, -3,  4, 3
        db      5, -2,  5, -1,  5, 0,  5, 1,  5, 2
CIRCLE_POINTS           equ ($ - circle_outline) / 2

shape_x         dw      320
shape_y         dw      SHAPE_TOP_Y
deadline        dw      0
tenths          db      0
plot_attribute  db      0
