/* The demo kernel runs where the loader decompresses the kernel; its entry is its first byte. */
OUTPUT_FORMAT("elf32-tradbigmips")
OUTPUT_ARCH(mips)
ENTRY(demo_entry)

SECTIONS
{
    . = 0x80060000;
    .text : {
        KEEP(*(.text.entry))
        *(.text .text.*)
        *(.rodata .rodata.*)
    }
    /DISCARD/ : {
        *(.comment)
        *(.note*)
        *(.MIPS.abiflags)
        *(.MIPS.options)
        *(.reginfo)
        *(.pdr)
        *(.gnu.attributes)
        *(.eh_frame*)
    }
}

ASSERT(demo_entry == ADDR(.text), "the demo kernel's entry must be its first byte")
ASSERT(SIZEOF(.data) + SIZEOF(.bss) == 0, "the demo kernel keeps no writable data")
