// An emulated router board: a big-endian MIPS32 CPU with RAM at KSEG0 and the SoC UART at
// 0xB8020000, on which a raw boot image is run from its first byte.
//
// The UART: a write of any width to the transmit holding register (offset 0 to 3) puts the
// written value's low 8 bits on the console; the line status register (offset 0x14) always
// reads 0x60, transmitter idle, with narrower reads taking big-endian byte lanes of it; every
// other register reads 0. Every access is recorded with its width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "layout.h"

enum class board_cpu { mips_4kc, mips_24kc, mips_74kf }; // Release 1, Release 2, Release 2

// The model that "4kc", "24kc" or "74kf" names on a command line; throws usage_error.
board_cpu parse_board_cpu(const std::string& name);

struct board_ram_patch {
    uint32_t address; // KSEG0 address
    std::vector<uint8_t> bytes;
};

struct board_range {
    uint32_t begin; // KSEG0 address, inclusive
    uint32_t end;   // exclusive
};

struct board_config {
    uint32_t load_address = KERNEL_LOAD_ADDR; // where the image is put (KSEG0)
    uint32_t ram_size = 64u << 20;            // bytes of RAM from physical 0
    uint32_t args[4] = {0, 0, 0, 0};          // a0 to a3 at entry
    board_cpu cpu = board_cpu::mips_24kc;
    uint64_t instruction_budget = 2'000'000'000;

    // A block starting here, other than the first, is the hand-off.
    uint32_t kernel_entry = KERNEL_LOAD_ADDR;
    bool follow_kernel = false; // keep running after the hand-off

    // CP0 Status before the run, every bit as given, read-only ones included. A value that no real
    // CPU of the model holds (KSU bit 3 on the 4Kc, which has no supervisor mode) can lead where
    // the real one cannot.
    bool set_status = false;
    uint32_t initial_status = 0;

    // CP0 Config before the run. The CPU takes only its writable bits (K0), so a value whose other
    // bits differ from the CPU's ends the run as a fault at once.
    bool set_config = false;
    uint32_t initial_config = 0;

    std::vector<board_ram_patch> ram_patches; // written after the image, before the run
    bool watch_writes = false;                // record every RAM write outside allowed_writes
    std::vector<board_range> allowed_writes;
    std::function<void(char)> console_echo; // if set, gets each console byte as it is written
};

constexpr size_t board_bad_writes_kept = 1000;

enum class board_end {
    kernel_entered,   // execution reached kernel_entry after the image ran
    halted,           // a branch to itself was executed
    budget_exhausted, // instruction_budget instructions ran
    fault,            // bad fetch, unmapped access, CPU exception, a configuration that cannot run
};

enum class board_event_kind { cache, sync, cp0_write };

struct board_event {
    board_event_kind kind;
    uint32_t pc;
    uint32_t op;    // cache: operation code (5 bits); cp0_write: register number
    uint32_t sel;   // cp0_write: select
    uint32_t value; // cache: effective address; cp0_write: value written
    // sync: op holds the stype field
};

struct board_uart_access {
    bool write;
    uint32_t offset;
    uint32_t size; // access width in bytes
    uint32_t value;
};

struct board_result {
    board_end end = board_end::fault;
    std::string fault_message;
    // The kernel's entry, the halt, or where the run stopped (for a CPU exception: the start of
    // the block that raised it).
    uint32_t end_pc = 0;
    uint32_t regs_at_end[4] = {}; // a0 to a3
    uint32_t sp_at_end = 0;
    uint32_t status_at_end = 0; // CP0 Status
    uint64_t instructions = 0;  // up to the hand-off unless follow_kernel

    std::string console;                 // bytes written to the UART's transmit holding register
    std::vector<board_event> events;     // cache operations, syncs and CP0 writes, in order
    std::vector<board_uart_access> uart; // every UART register access, in order

    // With watch_writes: the first board_bad_writes_kept KSEG0 addresses written outside
    // allowed_writes, each once, and the count of all such writes, repeats included.
    std::vector<uint32_t> bad_writes;
    uint64_t bad_write_count = 0;

    // The hand-off, also when follow_kernel ran on after it; all 0 if it never came.
    bool kernel_entered = false;
    uint32_t entry_args[4] = {}; // a0 to a3
    uint32_t entry_sp = 0;
    uint64_t instructions_to_entry = 0;
    size_t events_to_entry = 0; // how many of events came before it

    std::vector<uint8_t> ram; // the whole RAM when the run ended, physical 0 upward
    std::vector<uint8_t> ram_snapshot_kseg0(uint32_t address, uint32_t length) const;
};

// Runs image on a fresh board. Never throws; problems of the emulator itself come back as
// board_end::fault with fault_message.
board_result run_board(const std::vector<uint8_t>& image, const board_config& config);
