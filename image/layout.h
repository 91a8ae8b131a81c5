// The memory map as the code sees it. The chosen addresses are constants, and make-image checks
// that the link layout (loader.ld) agrees with them; the addresses that follow from the linked
// image are symbols of that layout, declared here once.
#pragma once

#include <stdint.h>

// The cached window onto physical memory, in which every RAM address lies.
constexpr uint32_t KSEG0_BASE = 0x80000000;
constexpr uint32_t KSEG0_SIZE = 0x20000000;

constexpr uint32_t LINK_BASE = 0x81800000;
constexpr uint32_t KERNEL_LOAD_ADDR = 0x80060000;
constexpr uint32_t CACHE_LINE_SIZE = 32;

// The kernel's output must end at or below LINK_BASE, where the running program lies.
constexpr uint32_t OUTPUT_SIZE_MAX = LINK_BASE - KERNEL_LOAD_ADDR;
static_assert(OUTPUT_SIZE_MAX == 0x017A0000);

// Link-time symbols; only their addresses mean anything.
extern "C" uint8_t PAYLOAD_BASE[];
extern "C" uint8_t IMAGE_END[];
extern "C" uint8_t STACK_TOP[];
extern "C" uint8_t PROB_TABLE_BASE[];
