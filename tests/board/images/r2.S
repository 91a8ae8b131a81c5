// A Release 2 instruction (seb), then its result's low byte to the UART and a halt.
    .set noreorder
    .set mips32r2
    .text
start:
    lui   $t0, 0xb802
    li    $t1, 0x80
    seb   $t2, $t1
    srl   $t2, $t2, 8           // 0x00ffffff on Release 2: the console gets 0xff
    sw    $t2, 0($t0)
    b     .
    nop
