// Loops for ever without a branch to itself, and not through the image's first word, which is
// where the kernel entry lies by default.
    .set noreorder
    .text
start:
    li    $t0, 0
loop:
    addiu $t0, $t0, 1
    b     loop
    nop
