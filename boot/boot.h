// The boot sequence and its hand-off to the kernel.
#pragma once

#include <stdint.h>

// Entered by startup's jump, with a0 to a3 as the boot loader passed them; never returns.
extern "C" [[noreturn]] void boot_main(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3);

// Prints the halt message and stops for good.
[[noreturn]] void halt_system();

// Writes the data cache back and invalidates both caches over the declared output, line by line.
void flush_kernel_caches();

// Prints the start message and jumps to output_base with boot_args in a0 to a3.
[[noreturn]] void start_kernel(const uint32_t boot_args[4]);
