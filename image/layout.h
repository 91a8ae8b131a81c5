// The memory map as the code sees it. The addresses that follow from the linked image are
// symbols of the link layout (loader.ld), declared here once; the chosen ones are also
// constants for code that needs them at compile time.
#pragma once

#include <stdint.h>

constexpr uint32_t LINK_BASE_ADDR = 0x81800000;
constexpr uint32_t KERNEL_LOAD_ADDR = 0x80060000;
constexpr uint32_t CACHE_LINE_SIZE = 32;
constexpr uint32_t DATA_AREA_SIZE = 32;
constexpr uint32_t STACK_SIZE = 0x2000;

// The kernel's output must end at or below LINK_BASE, where the running program lies.
constexpr uint32_t OUTPUT_SIZE_MAX = LINK_BASE_ADDR - KERNEL_LOAD_ADDR;
static_assert(OUTPUT_SIZE_MAX == 0x017A0000);
static_assert(LINK_BASE_ADDR % CACHE_LINE_SIZE == 0);

// Link-time symbols; only their addresses mean anything.
extern "C" uint8_t LINK_BASE[];
extern "C" uint8_t PAYLOAD_BASE[];
extern "C" uint8_t IMAGE_END[];
extern "C" uint8_t DATA_AREA_BASE[];
extern "C" uint8_t DATA_AREA_END[];
extern "C" uint8_t STACK_TOP[];
extern "C" uint8_t PROB_TABLE_BASE[];

// The 32-bit address of a link-time symbol, for arithmetic on the memory map.
inline uint32_t link_address(const uint8_t* symbol)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(symbol));
}
