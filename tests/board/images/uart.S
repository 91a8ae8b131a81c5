// Prints "Hi\n" through the UART with 32-bit accesses, each after the line status register
// shows the transmit holding register empty; then writes '!' with one byte store, reads the
// line status register's low byte (offset 0x17 on a big-endian bus) and its high byte (offset
// 0x14), and halts.
    .set noreorder
    .text
start:
    lui   $s0, 0xb802
    bal   put
    li    $a0, 0x48             // 'H'
    bal   put
    li    $a0, 0x69             // 'i'
    bal   put
    li    $a0, 0x0a
    li    $t0, 0x21             // '!'
    sb    $t0, 0($s0)
    lbu   $s1, 0x17($s0)
    lbu   $s2, 0x14($s0)
    b     .
    nop

put:
    lw    $t0, 0x14($s0)
    andi  $t0, $t0, 0x20
    beqz  $t0, put
    nop
    jr    $ra
    sw    $a0, 0($s0)
