// Jumps to 0x9f000000, where no memory is.
    .set noreorder
    .text
start:
    lui   $t0, 0x9f00
    jr    $t0
    nop
