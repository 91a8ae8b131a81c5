// Host stand-in for the platform operations: records every access in order so that tests can
// check the bytes on the wire, the cache lines and the hand-off. Halts and the kernel jump end
// the call by throwing, since a host test has to observe them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform.h"

enum class uart_access_kind { read, write };

struct uart_access {
    uart_access_kind kind;
    uint32_t offset;
    uint32_t value;
    bool operator==(const uart_access&) const = default;
};

struct cache_operation {
    uint32_t op; // CACHE_OP_HIT_WRITEBACK_INV_D or CACHE_OP_HIT_INVALIDATE_I
    uint32_t address;
    bool operator==(const cache_operation&) const = default;
};

// Thrown by halt_forever().
struct host_halted {};

// Thrown by enter_kernel() with what the kernel would have received.
struct host_kernel_entered {
    uint32_t entry;
    uint32_t stack_pointer;
    uint32_t args[4];
};

// Clears the logs and the scripted line-status values.
void host_platform_reset();

struct link_addresses {
    uint32_t payload_base;
    uint32_t image_end;
    uint32_t stack_top;
    uint32_t prob_table_base;
};

// What the linked_ operations yield from now on. The stand-in's RAM, reached through ram_at(), is
// 32 MiB from the start of KSEG0.
void host_set_link_addresses(const link_addresses& addresses);

// Every UART register access since the last reset, in order.
const std::vector<uart_access>& host_uart_accesses();

// The bytes written to UART_THR (low 8 bits of each word), in order.
std::vector<uint8_t> host_uart_bytes();

// Line-status values that the next LSR reads return, in order; once they are used up every
// read returns host_default_lsr (THRE and TEMT set).
void host_script_lsr(const std::vector<uint32_t>& values);
constexpr uint32_t host_default_lsr = 0x60;

const std::vector<cache_operation>& host_cache_operations();
