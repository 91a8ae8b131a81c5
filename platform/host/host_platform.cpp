/*
 * Replaces the hardware with state in memory: UART and cache calls append to logs, RAM is a byte
 * vector, and the linked addresses are whatever a test last set. A test resets, scripts
 * line-status values if it needs them, runs the code and then reads the logs. The state is shared
 * by the whole process.
 */
#include "host_platform.h"

#include <deque>

#include "layout.h"

namespace {
std::vector<uart_access> accesses;
std::deque<uint32_t> scripted_lsr;
std::vector<cache_operation> cache_ops;
link_addresses linked;
} // namespace

// The link addresses and the contents of RAM survive a reset.
void host_platform_reset()
{
    accesses.clear();
    scripted_lsr.clear();
    cache_ops.clear();
}

void host_set_link_addresses(const link_addresses& addresses)
{
    linked = addresses;
}

const std::vector<uart_access>& host_uart_accesses()
{
    return accesses;
}

std::vector<uint8_t> host_uart_bytes()
{
    std::vector<uint8_t> bytes;
    for (const auto& a : accesses)
        if (a.kind == uart_access_kind::write && a.offset == UART_THR)
            bytes.push_back(static_cast<uint8_t>(a.value));
    return bytes;
}

void host_script_lsr(const std::vector<uint32_t>& values)
{
    scripted_lsr.assign(values.begin(), values.end());
}

const std::vector<cache_operation>& host_cache_operations()
{
    return cache_ops;
}

uint32_t linked_payload_base()
{
    return linked.payload_base;
}

uint32_t linked_image_end()
{
    return linked.image_end;
}

uint32_t linked_stack_top()
{
    return linked.stack_top;
}

uint32_t linked_prob_table_base()
{
    return linked.prob_table_base;
}

uint8_t* ram_at(uint32_t address)
{
    static std::vector<uint8_t> ram(32u << 20);
    // KSEG0_BASE maps to index 0. An address below it wraps to a huge index, so at() throws for it
    // as for one past the end.
    return &ram.at(address - KSEG0_BASE);
}

uint32_t uart_read(uint32_t offset)
{
    uint32_t value = 0;
    if (offset == UART_LSR) {
        value = host_default_lsr;
        // After scripting 0 and 0x20, successive reads give 0, 0x20, then 0x60 from there on.
        if (!scripted_lsr.empty()) {
            value = scripted_lsr.front();
            scripted_lsr.pop_front();
        }
    }
    accesses.push_back({uart_access_kind::read, offset, value});
    return value;
}

void uart_write(uint32_t offset, uint32_t value)
{
    accesses.push_back({uart_access_kind::write, offset, value});
}

void cache_writeback_invalidate_data(uint32_t address)
{
    cache_ops.push_back({CACHE_OP_HIT_WRITEBACK_INV_D, address});
}

void cache_invalidate_instruction(uint32_t address)
{
    cache_ops.push_back({CACHE_OP_HIT_INVALIDATE_I, address});
}

void halt_forever()
{
    throw host_halted{};
}

void enter_kernel(uint32_t entry, uint32_t stack_pointer, const uint32_t args[4])
{
    // The arguments are copied into the exception, since the caller's array may be gone once the
    // stack unwinds.
    throw host_kernel_entered{entry, stack_pointer, {args[0], args[1], args[2], args[3]}};
}
