// Reads CP0 Status and Config and writes each back unchanged, so that the writes show them.
    .set noreorder
    .text
start:
    mfc0  $t0, $12
    mtc0  $t0, $12
    mfc0  $t1, $16
    mtc0  $t1, $16
    b     .
    nop
