// The platform operations on MIPS32, included by platform.h. They are inline because each is
// shorter than the call that would reach it.
#pragma once

#include "layout.h"

inline uint32_t linked_payload_base()
{
    return reinterpret_cast<uint32_t>(PAYLOAD_BASE);
}

inline uint32_t linked_image_end()
{
    return reinterpret_cast<uint32_t>(IMAGE_END);
}

inline uint32_t linked_stack_top()
{
    return reinterpret_cast<uint32_t>(STACK_TOP);
}

inline uint32_t linked_prob_table_base()
{
    return reinterpret_cast<uint32_t>(PROB_TABLE_BASE);
}

inline uint8_t* ram_at(uint32_t address)
{
    // KSEG0 is mapped directly by the processor, so the address serves as a pointer without any
    // translation set up first.
    return reinterpret_cast<uint8_t*>(address);
}

inline volatile uint32_t* uart_register(uint32_t offset)
{
    // The volatile type makes each use a real 32-bit access; without it a status polling loop
    // could reuse one old value.
    return reinterpret_cast<volatile uint32_t*>(UART_BASE + offset);
}

inline uint32_t uart_read(uint32_t offset)
{
    return *uart_register(offset);
}

inline void uart_write(uint32_t offset, uint32_t value)
{
    *uart_register(offset) = value;
}

inline void cache_writeback_invalidate_data(uint32_t address)
{
    // The "i" constraint needs a compile-time constant, as the operation is encoded in the
    // instruction. The memory clobber makes the compiler emit earlier stores first, so that they
    // are in the line when it is written back.
    asm volatile("cache %0, 0(%1)" : : "i"(CACHE_OP_HIT_WRITEBACK_INV_D), "r"(address) : "memory");
}

inline void cache_invalidate_instruction(uint32_t address)
{
    asm volatile("cache %0, 0(%1)" : : "i"(CACHE_OP_HIT_INVALIDATE_I), "r"(address) : "memory");
}

inline void halt_forever()
{
    // With noreorder the assembler leaves the branch delay slot alone, so the nop fills it.
    asm volatile(".set push\n\t"
                 ".set noreorder\n"
                 "1:\tb 1b\n\t"
                 "nop\n\t"
                 ".set pop");
    __builtin_unreachable();
}

inline void enter_kernel(uint32_t entry, uint32_t stack_pointer, const uint32_t args[4])
{
    // These bind the values to a0 to a3 before the stack pointer moves, since args may lie on the
    // old stack.
    register uint32_t a0 asm("$4") = args[0];
    register uint32_t a1 asm("$5") = args[1];
    register uint32_t a2 asm("$6") = args[2];
    register uint32_t a3 asm("$7") = args[3];
    asm volatile(".set push\n\t"
                 ".set noreorder\n\t"
                 "move $sp, %4\n\t"
                 "jr %5\n\t"
                 "nop\n\t"
                 ".set pop"
                 :
                 : "r"(a0), "r"(a1), "r"(a2), "r"(a3), "r"(stack_pointer), "r"(entry)
                 : "memory");
    __builtin_unreachable();
}
