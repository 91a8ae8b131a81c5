// A small loader: clears two CP0 registers, finds where it was loaded, copies itself to
// 0x81800000, writes the copy back from the data cache and drops it from the instruction cache,
// syncs and runs on at the copy. There it prints "L\n", writes a tiny kernel over its own first
// copy at 0x80060000, writes that line back and jumps to it with a0-a3 as it got them and the
// stack pointer at 0x81bffff0. The kernel prints "K", syncs and halts.
    .set noreorder
    .text
start:
    mtc0  $zero, $18            // WatchLo
    mtc0  $zero, $13            // Cause
    bal   here
    nop
here:
    addiu $t0, $ra, start - here // the load address
    li    $t1, 0x81800000
    li    $t2, end - start
    addu  $t3, $t1, $t2
copy:
    lw    $t4, 0($t0)
    addiu $t0, $t0, 4
    sw    $t4, 0($t1)
    addiu $t1, $t1, 4
    bne   $t1, $t3, copy
    nop
    li    $t1, 0x81800000
flush:
    cache 0x15, 0($t1)
    cache 0x10, 0($t1)
    addiu $t1, $t1, 32
    bne   $t1, $t3, flush
    nop
    sync
    lui   $t9, 0x8180
    addiu $t9, $t9, linked - start
    jr    $t9
    nop

linked:
    lui   $s0, 0xb802
    li    $t0, 0x4c             // 'L'
    sw    $t0, 0($s0)
    li    $t0, 0x0a
    sw    $t0, 0($s0)
    bal   there
    nop
there:
    addiu $t0, $ra, kernel - there
    li    $t1, 0x80060000
    addiu $t3, $t1, kernel_end - kernel
place:
    lw    $t4, 0($t0)
    addiu $t0, $t0, 4
    sw    $t4, 0($t1)
    addiu $t1, $t1, 4
    bne   $t1, $t3, place
    nop
    li    $t1, 0x80060000
    cache 0x15, 0($t1)
    cache 0x10, 0($t1)
    li    $sp, 0x81bffff0
    li    $t9, 0x80060000
    jr    $t9
    nop

kernel:
    lui   $t0, 0xb802
    li    $t1, 0x4b             // 'K'
    sw    $t1, 0($t0)
    sync
    b     .
    nop
kernel_end:
    .align 5
end:
