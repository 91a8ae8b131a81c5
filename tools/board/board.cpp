// run_board: builds a fresh board (CPU, RAM, UART), puts the image and the patches in RAM,
// runs it from its first byte and collects what the run showed.
#include <algorithm>
#include <memory>
#include <string>

#include "board_run.h"
#include "command_line.h"
#include "text.h"
#include "uart_registers.h"

namespace {

// A run passes from check_config through set_up to run_to_end, and the final registers and RAM are
// copied out once execution has ended. The hooks and run_to_end share one board_run: a hook either
// records the ending or asks for a restart, because new watches are added between two emulation
// calls. The result begins as a fault, so an early return needs only a message. Helpers report a
// problem as text, and an empty string means success.
constexpr uint32_t page = 0x1000;

// Lets a unique_ptr own the engine, so it is closed on every way out of run_board.
struct engine_closer {
    void operator()(uc_engine* uc) const { uc_close(uc); }
};

int cpu_model(board_cpu cpu)
{
    switch (cpu) {
    case board_cpu::mips_4kc:
        return UC_CPU_MIPS32_4KC;
    case board_cpu::mips_24kc:
        return UC_CPU_MIPS32_24KC;
    case board_cpu::mips_74kf:
        return UC_CPU_MIPS32_74KF;
    }
    // Reached only for a value outside the enumeration.
    return UC_CPU_MIPS32_24KC;
}

// Physical offset of a KSEG0 or KSEG1 range that lies wholly in RAM, or -1.
int64_t ram_offset(uint32_t address, uint64_t length, uint32_t ram_size)
{
    if (address < KSEG0_BASE || address >= 0xC0000000)
        return -1;
    // Both segments are windows on the same memory: 0x80001000 and 0xA0001000 each give 0x1000.
    const uint64_t physical = address & 0x1FFFFFFF;
    // The sum is 64 bits wide, so it does not wrap at 4 GiB. A zero-length range exactly at the
    // end of RAM passes.
    if (physical + length > ram_size)
        return -1;
    return int64_t(physical);
}

std::string check_config(const std::vector<uint8_t>& image, const board_config& config)
{
    // The emulator maps memory in 4 KiB pages, and a larger RAM would run past KSEG0.
    if (config.ram_size == 0 || config.ram_size % page != 0 || config.ram_size > KSEG0_SIZE)
        return "RAM size " + hex(config.ram_size) +
               " is not a non-zero multiple of 4 KiB up to 512 MiB";
    if (config.load_address % 4 != 0 ||
        ram_offset(config.load_address, image.size(), config.ram_size) < 0)
        return "the image (" + std::to_string(image.size()) + " bytes) does not fit in RAM at " +
               hex(config.load_address) + " (or that address is not 4-byte aligned)";
    for (const board_ram_patch& patch : config.ram_patches)
        if (ram_offset(patch.address, patch.bytes.size(), config.ram_size) < 0)
            return "a RAM patch at " + hex(patch.address) + " does not fit in RAM";
    // An empty range, with begin equal to end, is accepted and permits no write.
    for (const board_range& range : config.allowed_writes)
        if (range.end < range.begin)
            return "an allowed write range ends (" + hex(range.end) + ") before it begins (" +
                   hex(range.begin) + ")";
    return {};
}

// Config has no register of its own in the emulator's interface, so a short routine writes it
// with mtc0 and reads it back, before anything else is in RAM. The CPU keeps its read-only bits.
std::string set_config_register(uc_engine* uc, uint32_t value)
{
    const uint32_t stub[] = {
        0x3C080000 | value >> 16,      // lui  t0, %hi(value)
        0x35080000 | (value & 0xFFFF), // ori  t0, t0, %lo(value)
        0x40888000,                    // mtc0 t0, $16
        0x00000000,                    // nop
        0x40098000,                    // mfc0 t1, $16
    };
    uint8_t bytes[sizeof stub] = {};
    // The words are laid out in the CPU's big-endian order whatever the host's: 0x40888000 becomes
    // 40 88 80 00.
    for (size_t i = 0; i < sizeof stub / 4; ++i)
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = uint8_t(stub[i] >> (24 - 8 * b));
    uc_mem_write(uc, KSEG0_BASE, bytes, sizeof bytes);
    const uc_err err = uc_emu_start(uc, KSEG0_BASE, KSEG0_BASE + sizeof bytes, 0, 0);
    const uint32_t read_back = read_gpr(uc, 9);
    // RAM and the two scratch registers are cleared even after a failed run. The cached
    // translation goes too, or an image loaded at this address could execute the old routine.
    const uint8_t zeros[sizeof stub] = {};
    uc_mem_write(uc, KSEG0_BASE, zeros, sizeof zeros);
    uc_ctl_remove_cache(uc, KSEG0_BASE, KSEG0_BASE + sizeof bytes);
    const uint32_t zero = 0;
    uc_reg_write(uc, UC_MIPS_REG_T0, &zero);
    uc_reg_write(uc, UC_MIPS_REG_T1, &zero);
    if (err != UC_ERR_OK)
        return std::string("CP0 Config could not be written: ") + uc_strerror(err);
    // A read-only bit that differs from the request shows up here, so the caller never runs with a
    // Config other than the one it asked for.
    if (read_back != value)
        return "CP0 Config cannot be set to " + hex(value) + " on this CPU: it reads back as " +
               hex(read_back) + " (only its writable bits take the new value)";
    return {};
}

std::string set_up(uc_engine* uc, board_run& run, const std::vector<uint8_t>& image)
{
    const board_config& config = *run.config;
    if (uc_mem_map(uc, KSEG0_BASE, config.ram_size, UC_PROT_ALL) != UC_ERR_OK)
        return "RAM cannot be mapped";
    if (uc_mmio_map(uc, UART_BASE, board_uart_window, on_uart_read, &run, on_uart_write, &run) !=
        UC_ERR_OK)
        return "the UART cannot be mapped";
    if (config.set_config) {
        std::string problem = set_config_register(uc, config.initial_config);
        if (!problem.empty())
            return problem;
    }
    if (config.set_status) {
        uint32_t status = config.initial_status;
        uc_reg_write(uc, UC_MIPS_REG_CP0_STATUS, &status);
        // Reading back into the same variable exposes bits that the CPU model dropped.
        uc_reg_read(uc, UC_MIPS_REG_CP0_STATUS, &status);
        if (status != config.initial_status)
            return "CP0 Status cannot be set to " + hex(config.initial_status) +
                   ": it reads back as " + hex(status);
    }
    if (!image.empty() &&
        uc_mem_write(uc, config.load_address, image.data(), image.size()) != UC_ERR_OK)
        return "the image cannot be written to RAM";
    for (const board_ram_patch& patch : config.ram_patches)
        if (!patch.bytes.empty() &&
            uc_mem_write(uc, patch.address, patch.bytes.data(), patch.bytes.size()) != UC_ERR_OK)
            return "a RAM patch cannot be written at " + hex(patch.address);
    for (unsigned i = 0; i < 4; ++i)
        uc_reg_write(uc, UC_MIPS_REG_A0 + int(i), &config.args[i]);

    // The handle is reused because no hook is ever removed. A begin of 1 above an end of 0 means
    // every address. Installing the hooks this late keeps the Config routine out of the
    // instruction count and the events.
    uc_hook hook;
    if (uc_hook_add(uc, &hook, UC_HOOK_BLOCK, reinterpret_cast<void*>(on_block), &run, 1, 0) !=
            UC_ERR_OK ||
        uc_hook_add(uc, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(on_exception), &run, 1, 0) !=
            UC_ERR_OK)
        return "the emulator's hooks cannot be installed";
    if (config.watch_writes &&
        uc_hook_add(uc, &hook, UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(on_ram_write), &run, 1,
                    0) != UC_ERR_OK)
        return "the write watch cannot be installed";
    return {};
}

// Runs until an ending is decided, stopping on the way wherever new watches are wanted.
void run_to_end(uc_engine* uc, board_run& run)
{
    uint32_t pc = run.config->load_address;
    for (;;) {
        // No end address of use, no time limit and no instruction limit are given: stopping is
        // left to the hooks, and on_block enforces the budget.
        const uc_err err = uc_emu_start(uc, pc, 0, 0, 0);
        if (run.restart) {
            run.restart = false;
            for (uint32_t address : run.to_hook) {
                uc_hook hook;
                if (uc_hook_add(uc, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(on_watched), &run,
                                address, address) != UC_ERR_OK) {
                    run.result->fault_message = "a watch cannot be installed at " + hex(address);
                    run.result->end = board_end::fault;
                    run.result->end_pc = address;
                    return;
                }
                // find_unhooked skips addresses in this set, so a word is not hooked twice and
                // would not be recorded twice.
                run.hooked.insert(address);
            }
            run.to_hook.clear();
            // The block was translated before its hooks existed, and that translation would run
            // without calling them.
            uc_ctl_remove_cache(uc, run.restart_pc, uint64_t(run.restart_pc) + run.restart_size);
            // on_block asked for the stop before counting the block, so starting again at its
            // first instruction counts it once.
            pc = run.restart_pc;
            continue;
        }
        if (run.ended)
            return;
        // Neither a restart nor an ending was asked for, so the emulator itself gave up, for
        // example on an unmapped access. block_pc is the last block counted, which can differ from
        // the stopping address after a bad jump.
        uint32_t stop_pc = 0;
        uc_reg_read(uc, UC_MIPS_REG_PC, &stop_pc);
        run.result->end = board_end::fault;
        run.result->end_pc = stop_pc;
        run.result->fault_message =
            err != UC_ERR_OK ? uc_strerror(err) : "the emulator stopped on its own";
        run.result->fault_message +=
            " at " + hex(stop_pc) + " (in the block at " + hex(run.block_pc) + ")";
        return;
    }
}

} // namespace

board_cpu parse_board_cpu(const std::string& name)
{
    if (name == "4kc")
        return board_cpu::mips_4kc;
    if (name == "24kc")
        return board_cpu::mips_24kc;
    if (name == "74kf")
        return board_cpu::mips_74kf;
    throw usage_error("unknown CPU model " + name + "; the models are 4kc, 24kc and 74kf");
}

std::vector<uint8_t> board_result::ram_snapshot_kseg0(uint32_t address, uint32_t length) const
{
    // Only the start must lie in RAM, and the length is then cut to fit: with 64 MiB, 32 bytes
    // asked for at 0x83FFFFF0 give 16. The result is also empty when the run failed before RAM was
    // copied.
    const int64_t offset = ram_offset(address, 0, uint32_t(ram.size()));
    if (offset < 0)
        return {};
    const size_t count = std::min<size_t>(length, ram.size() - size_t(offset));
    return std::vector<uint8_t>(ram.begin() + offset, ram.begin() + offset + ptrdiff_t(count));
}

board_result run_board(const std::vector<uint8_t>& image, const board_config& config)
{
    board_result result;
    result.end = board_end::fault;
    result.fault_message = check_config(image, config);
    if (!result.fault_message.empty())
        return result;

    uc_engine* raw = nullptr;
    if (uc_open(UC_ARCH_MIPS, uc_mode(UC_MODE_MIPS32 | UC_MODE_BIG_ENDIAN), &raw) != UC_ERR_OK) {
        result.fault_message = "the emulator cannot be opened";
        return result;
    }
    std::unique_ptr<uc_engine, engine_closer> uc(raw);
    // The model has to be chosen before memory or registers are touched, since first use
    // initialises the CPU.
    if (uc_ctl_set_cpu_model(raw, cpu_model(config.cpu)) != UC_ERR_OK) {
        result.fault_message = "the CPU model cannot be selected";
        return result;
    }

    // The hooks receive the address of run, which points to config and result, so all three must
    // stay in place while the engine executes.
    board_run run;
    run.uc = raw;
    run.config = &config;
    run.result = &result;
    // One bit for each 4-byte word of RAM, 64 to an element: 64 MiB needs 262144 elements, plus
    // one spare.
    run.scanned.assign(config.ram_size / 4 / 64 + 1, 0);
    result.fault_message = set_up(raw, run, image);
    if (!result.fault_message.empty())
        return result;

    run_to_end(raw, run);

    // General registers 4 to 7 are a0 to a3, and 29 is sp.
    for (unsigned i = 0; i < 4; ++i)
        result.regs_at_end[i] = read_gpr(raw, 4 + i);
    result.sp_at_end = read_gpr(raw, 29);
    uc_reg_read(raw, UC_MIPS_REG_CP0_STATUS, &result.status_at_end);
    result.ram.resize(config.ram_size);
    uc_mem_read(raw, KSEG0_BASE, result.ram.data(), result.ram.size());
    return result;
}
