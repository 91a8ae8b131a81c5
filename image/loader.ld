/*
 * Link layout of the boot image. The image is code, then the read-only strings, then the
 * payload, back to back from LINK_BASE; the payload runs to the image's last byte. After the
 * image, nothing stored: the zeroed data area (one cache line from IMAGE_END rounded up to 32),
 * the 8 KiB stack, and the probability table from STACK_TOP upward.
 */
OUTPUT_FORMAT("elf32-tradbigmips")
OUTPUT_ARCH(mips)
ENTRY(startup)

/* The code needs these three at compile time too (layout.h); make-image checks that they agree. */
LINK_BASE = 0x81800000;
KERNEL_LOAD_ADDR = 0x80060000;
CACHE_LINE_SIZE = 32;

DATA_AREA_SIZE = 32;
STACK_SIZE = 0x2000;

SECTIONS
{
    . = LINK_BASE;

    /* startup first: its first instruction is the image's entry. */
    .text : SUBALIGN(4) {
        KEEP(*(.text.entry))
        *(.text .text.*)
    }

    /* Each string is 4-aligned and NUL-padded; SUBALIGN keeps the compiler from adding wider gaps. */
    .rodata ALIGN(4) : SUBALIGN(4) {
        STRINGS_BASE = .;
        *(.rodata .rodata.*)
        . = ALIGN(4);
    }

    /* The payload is taken byte for byte and nothing follows it. */
    .payload : {
        PAYLOAD_BASE = .;
        KEEP(*(.payload))
        IMAGE_END = .;
    }

    DATA_AREA_BASE = ALIGN(IMAGE_END, CACHE_LINE_SIZE);
    DATA_AREA_END = DATA_AREA_BASE + DATA_AREA_SIZE;
    STACK_TOP = DATA_AREA_END + STACK_SIZE;
    PROB_TABLE_BASE = STACK_TOP;

    /* The zeroed data area: cleared by startup, never stored in the image. */
    .bss DATA_AREA_BASE (NOLOAD) : {
        *(.bss .bss.*)
        *(COMMON)
    }

    /* Writable data anywhere else would be neither in the image nor zeroed. */
    .unexpected_data (NOLOAD) : {
        *(.data .data.* .sdata .sdata.* .sbss .sbss.* .scommon)
        *(.got .got.* .lit4 .lit8 .ctors .ctors.* .dtors .dtors.*)
        *(.init_array .init_array.* .fini_array .fini_array.*)
    }

    /DISCARD/ : {
        *(.comment)
        *(.note*)
        *(.MIPS.abiflags)
        *(.MIPS.options)
        *(.reginfo)
        *(.pdr)
        *(.mdebug*)
        *(.gnu.attributes)
        *(.eh_frame*)
    }
}

ASSERT(LINK_BASE % CACHE_LINE_SIZE == 0, "the image must begin on a cache line")
ASSERT(ADDR(.bss) == DATA_AREA_BASE, "the zeroed data must begin at DATA_AREA_BASE")
ASSERT(SIZEOF(.bss) <= DATA_AREA_SIZE, "the zeroed data must fit the 32-byte data area")
ASSERT(SIZEOF(.unexpected_data) == 0, "no writable data outside the zeroed data area")
ASSERT(PAYLOAD_BASE % 4 == 0, "the payload must follow the 4-aligned strings")
