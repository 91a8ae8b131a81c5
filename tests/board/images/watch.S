// RAM writes inside and outside the ranges [0x80100000, 0x8010000e) and [0x80300000,
// 0x80300004): one straddling the first range's end, one outside made twice, one byte through
// KSEG1; and one UART write, which is not RAM.
    .set noreorder
    .text
start:
    li    $t0, 0x80100000
    li    $t1, 0x11
    sw    $t1, 0($t0)           // inside
    sw    $t1, 8($t0)           // inside
    sw    $t1, 12($t0)          // 0x8010000c: straddles the end
    sw    $t1, 16($t0)          // 0x80100010: outside
    sw    $t1, 16($t0)          // the same again
    li    $t2, 0x80300000
    sw    $t1, 0($t2)           // inside the second range
    li    $t2, 0xa0200000
    sb    $t1, 3($t2)           // 0x80200003 through KSEG1: outside
    lui   $t3, 0xb802
    sw    $t1, 0($t3)           // the UART
    b     .
    nop
