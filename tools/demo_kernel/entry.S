/*
 * Entry of the demo kernel, its first byte. Hands a0 to a3 and the stack pointer it was given
 * to demo_main, then halts on a branch to itself.
 */
    .section .text.entry, "ax", @progbits
    .globl demo_entry
    .type demo_entry, @function
demo_entry:
    /* Keep the incoming sp as the fifth argument, on the stack as the o32 convention wants. */
    .set push
    .set noreorder
    move    $t0, $sp
    addiu   $sp, $sp, -24
    sw      $t0, 16($sp)
    la      $t9, demo_main
    jalr    $t9
    nop
    .set pop

    /* Nothing to return to. */
    .set push
    .set noreorder
halt:
    b       halt
    nop
    .set pop
    .size demo_entry, . - demo_entry
