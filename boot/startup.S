/*
 * The image's entry. The boot loader jumps here wherever it put the image, with boot_args in
 * a0 to a3. Everything up to the final jump reaches its own code by PC-relative branches only;
 * link addresses are used as data (copy, cache loop, data area, stack) and as the jump target.
 * a0 to a3 are never written, so boot_main receives them as they came in.
 */

/* Execution hazard barrier: EHB on Release 2 cores, a plain no-op (sll $0,$0,3) on Release 1. */
#define EHB sll $0, $0, 3

    .section .text.entry, "ax", @progbits
    .globl startup
    .type startup, @function
    .set nomips16
startup:
    /* Disarm watchpoints and clear pending software interrupts left by the boot loader. */
    .set push
    .set noreorder
    mtc0    $0, $18, 0
    mtc0    $0, $19, 0
    mtc0    $0, $13, 0
    .set pop

    /* Status: CU0 on; IE, EXL, ERL and KSU off; every other bit as the boot loader left it. */
    .set push
    .set noreorder
    mfc0    $t0, $12, 0
    lui     $t1, 0x1000
    ori     $t1, $t1, 0x001f
    or      $t0, $t0, $t1
    xori    $t0, $t0, 0x001f
    mtc0    $t0, $12, 0
    EHB
    .set pop

    /* Config: KSEG0 cacheable, non-coherent, write-back (K0 = 3); other bits kept. */
    .set push
    .set noreorder
    mfc0    $t0, $16, 0
    li      $t1, -8
    and     $t0, $t0, $t1
    ori     $t0, $t0, 3
    mtc0    $t0, $16, 0
    nop
    .set pop

    /* Stop the timer from raising an interrupt. */
    .set push
    .set noreorder
    mtc0    $0, $9, 0
    mtc0    $0, $11, 0
    EHB
    .set pop

    /* Position test: t3 = run-time address - link address of here, i.e. load address - LINK_BASE. */
    .set push
    .set noreorder
    la      $t2, here
    bal     here
    nop
here:
    subu    $t3, $ra, $t2
    beq     $t3, $0, zero_data_area
    nop
    .set pop

    /* Copy the image, rounded up to a cache line, word by word up to LINK_BASE. */
    .set push
    .set noreorder
    la      $t4, LINK_BASE
    la      $t5, DATA_AREA_BASE
    addu    $t6, $t4, $t3
copy_word:
    lw      $t7, 0($t6)
    sw      $t7, 0($t4)
    addiu   $t4, $t4, 4
    bne     $t4, $t5, copy_word
    addiu   $t6, $t6, 4
    .set pop

    /*
     * flush_image_caches: make the copy visible to instruction fetch, line by line up to t5, then
     * sync. The link layout puts both ends on a line boundary.
     */
    .set push
    .set noreorder
    la      $t4, LINK_BASE
flush_line:
    cache   0x15, 0($t4)
    cache   0x10, 0($t4)
    addiu   $t4, $t4, %lo(CACHE_LINE_SIZE)
    bne     $t4, $t5, flush_line
    nop
    sync
    .set pop

    /* Clear the data area on both paths: nothing of it is stored in the image. */
    .set push
    .set noreorder
zero_data_area:
    la      $t4, DATA_AREA_BASE
    la      $t5, DATA_AREA_END
zero_word:
    beq     $t4, $t5, zero_done
    nop
    sw      $0, 0($t4)
    b       zero_word
    addiu   $t4, $t4, 4
zero_done:
    .set pop

    /* Stack below STACK_TOP, then leave the position-independent part for good. */
    .set push
    .set noreorder
    la      $sp, STACK_TOP - 16
    la      $t9, boot_main
    jr      $t9
    nop
    .set pop

    .size startup, . - startup
