// The emulator's hooks: block accounting (instruction count, budget, hand-off, halts), the
// watches on cache, sync, mtc0 and halt instructions, CPU exceptions, the write watch and the
// UART registers.
//
// Watched instructions are found as the code runs: the first time a block starts at an address,
// its words are looked at, and if it holds a watched instruction without a hook the run stops
// before the block, the hooks are added, the block's translation is dropped and the run goes on
// from the same place. Hooking only executed code keeps the payload's words (of which one in 64
// looks like a CACHE instruction) from costing every watched instruction a long hook list.
#include <algorithm>
#include <string>

#include "board_run.h"
#include "text.h"
#include "uart_registers.h"

namespace {

board_run& run_of(void* user)
{
    return *static_cast<board_run*>(user);
}

uint32_t read_word(uc_engine* uc, uint32_t address)
{
    uint8_t bytes[4] = {};
    if (uc_mem_read(uc, address, bytes, sizeof bytes) != UC_ERR_OK)
        return 0;
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

bool scanned(const board_run& run, int64_t index)
{
    return (run.scanned[size_t(index) / 64] >> (index % 64)) & 1;
}

void mark_scanned(board_run& run, int64_t index)
{
    run.scanned[size_t(index) / 64] |= uint64_t(1) << (index % 64);
}

// Collects the watched words of a block that have no hook yet.
bool find_unhooked(board_run& run, uint32_t pc, uint32_t size)
{
    std::vector<uint8_t> bytes(size);
    if (size == 0 || uc_mem_read(run.uc, pc, bytes.data(), size) != UC_ERR_OK)
        return false;
    for (uint32_t at = 0; at + 4 <= size; at += 4) {
        const uint32_t word = uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
                              uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
        if (classify_instruction(word) != watched_kind::none && !run.hooked.count(pc + at))
            run.to_hook.push_back(pc + at);
    }
    return !run.to_hook.empty();
}

void record_hand_off(board_run& run, uint32_t pc)
{
    board_result& result = *run.result;
    result.kernel_entered = true;
    for (unsigned i = 0; i < 4; ++i)
        result.entry_args[i] = read_gpr(run.uc, 4 + i);
    result.entry_sp = read_gpr(run.uc, 29);
    result.instructions_to_entry = result.instructions;
    result.events_to_entry = result.events.size();
    if (!run.config->follow_kernel) {
        end_run(run, board_end::kernel_entered, pc);
        return;
    }
    // The kernel's code is new, also where the loader's first copy ran.
    std::fill(run.scanned.begin(), run.scanned.end(), 0);
}

const char* exception_name(uint32_t number)
{
    switch (number) {
    case 12:
        return " (address error on load or fetch)";
    case 13:
        return " (address error on store)";
    case 17:
        return " (syscall)";
    case 18:
        return " (break)";
    case 20:
        return " (reserved instruction)";
    default:
        return "";
    }
}

} // namespace

watched_kind classify_instruction(uint32_t word)
{
    if (word == board_halt_word)
        return watched_kind::halt;
    if (word >> 26 == 0x2F)
        return watched_kind::cache;
    if ((word & 0xFFFFF83F) == 0x0000000F)
        return watched_kind::sync; // stype masked
    if (word >> 21 == 0x204 && (word & 0x7F8) == 0)
        return watched_kind::mtc0; // COP0, rs = MT
    return watched_kind::none;
}

int64_t ram_word_index(const board_run& run, uint32_t address)
{
    uint32_t physical;
    if (address >= KSEG0_BASE && address < board_kseg1)
        physical = address - KSEG0_BASE;
    else if (address >= board_kseg1 && address < 0xC0000000)
        physical = address - board_kseg1;
    else
        return -1;
    if (physical >= run.config->ram_size)
        return -1;
    return physical / 4;
}

uint32_t read_gpr(uc_engine* uc, unsigned number)
{
    uint32_t value = 0;
    uc_reg_read(uc, UC_MIPS_REG_0 + int(number), &value);
    return value;
}

void end_run(board_run& run, board_end end, uint32_t pc)
{
    run.ended = true;
    run.result->end = end;
    run.result->end_pc = pc;
    uc_emu_stop(run.uc);
}

void on_block(uc_engine* uc, uint64_t address, uint32_t size, void* user)
{
    board_run& run = run_of(user);
    if (run.ended || run.restart)
        return;
    const uint32_t pc = uint32_t(address);
    board_result& result = *run.result;

    if (!result.kernel_entered && pc == run.config->kernel_entry && run.blocks_run > 0) {
        record_hand_off(run, pc);
        if (run.ended)
            return;
    }

    const int64_t index = ram_word_index(run, pc);
    if (index >= 0 && !scanned(run, index)) {
        mark_scanned(run, index);
        if (find_unhooked(run, pc, size)) {
            run.restart = true;
            run.restart_pc = pc;
            run.restart_size = size;
            uc_emu_stop(uc);
            return;
        }
    }

    // A halt loop that no watch saw, such as one the image wrote at run time.
    if (run.blocks_run > 0 && pc == run.block_pc && size == 8 &&
        read_word(uc, pc) == board_halt_word) {
        end_run(run, board_end::halted, pc);
        return;
    }

    const uint64_t count = size / 4;
    if (result.instructions + count > run.config->instruction_budget) {
        end_run(run, board_end::budget_exhausted, pc);
        return;
    }
    result.instructions += count;
    ++run.blocks_run;
    run.block_pc = pc;
}

void on_watched(uc_engine* uc, uint64_t address, uint32_t, void* user)
{
    board_run& run = run_of(user);
    if (run.ended)
        return;
    const uint32_t pc = uint32_t(address);
    // The word is read again: the code at a hooked address may have changed since.
    const uint32_t word = read_word(uc, pc);
    switch (classify_instruction(word)) {
    case watched_kind::halt:
        end_run(run, board_end::halted, pc);
        return;
    case watched_kind::cache: {
        const uint32_t offset = uint32_t(int32_t(int16_t(word & 0xFFFF)));
        run.result->events.push_back({board_event_kind::cache, pc, (word >> 16) & 31, 0,
                                      read_gpr(uc, (word >> 21) & 31) + offset});
        return;
    }
    case watched_kind::sync:
        run.result->events.push_back({board_event_kind::sync, pc, (word >> 6) & 31, 0, 0});
        return;
    case watched_kind::mtc0:
        run.result->events.push_back({board_event_kind::cp0_write, pc, (word >> 11) & 31, word & 7,
                                      read_gpr(uc, (word >> 16) & 31)});
        return;
    case watched_kind::none:
        return;
    }
}

void on_exception(uc_engine*, uint32_t number, void* user)
{
    board_run& run = run_of(user);
    if (run.ended)
        return;
    run.result->fault_message = "CPU exception " + std::to_string(number) + exception_name(number) +
                                " in the block at " + hex(run.block_pc);
    end_run(run, board_end::fault, run.block_pc);
}

void on_ram_write(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t, void* user)
{
    board_run& run = run_of(user);
    if (run.ended)
        return;
    uint32_t kseg0 = uint32_t(address);
    if (ram_word_index(run, kseg0) < 0)
        return; // a device, not RAM
    if (kseg0 >= board_kseg1)
        kseg0 -= board_kseg1 - KSEG0_BASE;
    for (const board_range& range : run.config->allowed_writes)
        if (kseg0 >= range.begin && uint64_t(kseg0) + uint64_t(size) <= range.end)
            return;
    board_result& result = *run.result;
    ++result.bad_write_count;
    if (result.bad_writes.size() < board_bad_writes_kept && run.bad_write_set.insert(kseg0).second)
        result.bad_writes.push_back(kseg0);
}

uint64_t on_uart_read(uc_engine*, uint64_t offset, unsigned size, void* user)
{
    board_run& run = run_of(user);
    const uint32_t reg = uint32_t(offset) & ~3u;
    const uint32_t word = reg == UART_LSR ? board_lsr_idle : 0;
    // Big-endian bus: a narrower read takes its byte lanes from the register's word.
    uint32_t value = word;
    const uint32_t lane = uint32_t(offset) & 3;
    if (size < 4 && lane + size <= 4)
        value = (word >> ((4 - lane - size) * 8)) & ((1u << (size * 8)) - 1);
    run.result->uart.push_back({false, uint32_t(offset), size, value});
    return value;
}

void on_uart_write(uc_engine*, uint64_t offset, unsigned size, uint64_t value, void* user)
{
    board_run& run = run_of(user);
    run.result->uart.push_back({true, uint32_t(offset), size, uint32_t(value)});
    if (offset < 4) { // the transmit holding register
        const char byte = char(value & 0xFF);
        run.result->console += byte;
        if (run.config->console_echo)
            run.config->console_echo(byte);
    }
}
