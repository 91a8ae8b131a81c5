// The state of one board run, shared by the set-up, the run loop and the emulator's hooks.
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "board.h"

constexpr uint32_t board_kseg1 = 0xA0000000;
constexpr uint32_t board_uart_window = 0x1000;   // one emulator page
constexpr uint32_t board_lsr_idle = 0x60;        // THR empty, transmitter empty
constexpr uint32_t board_halt_word = 0x1000FFFF; // b . (beq $0, $0, -1)

// The instructions the board watches.
enum class watched_kind { none, cache, sync, mtc0, halt };

watched_kind classify_instruction(uint32_t word);

struct board_run {
    uc_engine* uc = nullptr;
    const board_config* config = nullptr;
    board_result* result = nullptr;

    // One bit per RAM word: a block starting there has had its words looked at.
    std::vector<uint64_t> scanned;
    std::unordered_set<uint32_t> hooked; // addresses with a watch hook
    std::vector<uint32_t> to_hook;       // watched words found in the block just stopped
    bool restart = false;                // stopped to add watches; rerun from restart_pc
    uint32_t restart_pc = 0;
    uint32_t restart_size = 0;

    bool ended = false; // the ending is decided; hooks do nothing more
    uint64_t blocks_run = 0;
    uint32_t block_pc = 0; // the block running now (the last one counted)

    std::unordered_set<uint32_t> bad_write_set;
};

// RAM word index of a KSEG0 or KSEG1 address, or -1 when it is not in RAM.
int64_t ram_word_index(const board_run& run, uint32_t address);

uint32_t read_gpr(uc_engine* uc, unsigned number);
void end_run(board_run& run, board_end end, uint32_t pc);

// Hooks, installed by run_board.
void on_block(uc_engine* uc, uint64_t address, uint32_t size, void* user);
void on_watched(uc_engine* uc, uint64_t address, uint32_t size, void* user);
void on_exception(uc_engine* uc, uint32_t number, void* user);
void on_ram_write(uc_engine* uc, uc_mem_type type, uint64_t address, int size, int64_t value,
                  void* user);
uint64_t on_uart_read(uc_engine* uc, uint64_t offset, unsigned size, void* user);
void on_uart_write(uc_engine* uc, uint64_t offset, unsigned size, uint64_t value, void* user);
