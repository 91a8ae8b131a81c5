// Cache operations (one with a negative offset, four in a loop over successive lines, from the
// loop branch's delay slot), a sync, CP0 writes with select 0 and 2, a counting loop of 100
// rounds, then a halt.
    .set noreorder
    .text
start:
    lui   $t0, 0x8010
    cache 0x15, 0x20($t0)       // 0x80100020
    cache 0x10, -4($t0)         // 0x800ffffc
    li    $t1, 4
lines:
    addiu $t1, $t1, -1
    addiu $t0, $t0, 32
    bnez  $t1, lines
    cache 0x15, -32($t0)        // 0x80100000, 0x80100020, 0x80100040, 0x80100060
    sync
    li    $t2, 0x1234
    mtc0  $t2, $18              // WatchLo
    mtc0  $zero, $16, 2         // Config2
    li    $t3, 100
count:
    addiu $t3, $t3, -1
    bnez  $t3, count
    nop
    b     .
    nop
