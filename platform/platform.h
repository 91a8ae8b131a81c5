// The processor, memory and UART operations that the rest of the program calls. The target build
// implements them with MIPS instructions (platform/mips), the host build with a recording
// stand-in (platform/host).
#pragma once

#include <stdint.h>

#include "uart_registers.h"

// MIPS32 CACHE instruction operation codes used on 32-byte lines.
constexpr uint32_t CACHE_OP_HIT_WRITEBACK_INV_D = 0x15;
constexpr uint32_t CACHE_OP_HIT_INVALIDATE_I = 0x10;

// The addresses that follow from the linked image: link-time constants on the board.
uint32_t linked_payload_base();
uint32_t linked_image_end();
uint32_t linked_stack_top();
uint32_t linked_prob_table_base();

// The RAM at a KSEG0 address.
uint8_t* ram_at(uint32_t address);

// One 32-bit load from / store to the UART register at UART_BASE + offset.
uint32_t uart_read(uint32_t offset);
void uart_write(uint32_t offset, uint32_t value);

// Hit_Writeback_Inv_D and Hit_Invalidate_I on the line that holds address.
void cache_writeback_invalidate_data(uint32_t address);
void cache_invalidate_instruction(uint32_t address);

// An endless loop on one branch instruction, interrupts left as they are.
[[noreturn]] void halt_forever();

// Loads a0 to a3 with args, sets the stack pointer and jumps to entry without link.
[[noreturn]] void enter_kernel(uint32_t entry, uint32_t stack_pointer, const uint32_t args[4]);

// From platform/mips or platform/host, whichever is on the build's include path.
#include "platform_inline.h"
