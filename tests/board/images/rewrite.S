// Runs a routine once, then overwrites it with a branch to itself and jumps there: a halt loop
// that was not in the code when that code first ran.
    .set noreorder
    .text
start:
    bal   here
    nop
here:
    addiu $t0, $ra, routine - here
    jalr  $t0
    nop
    li    $t1, 0x1000
    sll   $t1, $t1, 16
    ori   $t1, $t1, 0xffff      // the word of b .
    sw    $t1, 0($t0)
    sw    $zero, 4($t0)
    jr    $t0
    nop
routine:
    jr    $ra
    nop
