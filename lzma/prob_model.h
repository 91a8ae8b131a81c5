// The probability table: one 32-bit cell per probability, the chance in 1/2048 that the next
// bit decoded with the cell is 0. Eleven groups sit at fixed cell numbers; the literal coders
// follow them, 768 cells for each of the 1 << (lc + lp) coders.
#pragma once

#include <stdint.h>

// First cell of each group, counted in cells from the table's start.
constexpr uint32_t match_flags = 0;            // (state << 4) + pos_state
constexpr uint32_t rep_flags = 192;            // state
constexpr uint32_t rep0_flags = 204;           // state
constexpr uint32_t rep1_flags = 216;           // state
constexpr uint32_t rep2_flags = 228;           // state
constexpr uint32_t rep0_long_flags = 240;      // (state << 4) + pos_state
constexpr uint32_t slot_trees = 432;           // 64 * len_state + node
constexpr uint32_t middle_distance_bits = 688; // distance base - slot - 1 + node
constexpr uint32_t align_bits = 802;           // node
constexpr uint32_t match_length_coder = 818;
constexpr uint32_t rep_length_coder = 1332;
constexpr uint32_t literal_coders = 1846; // 768 * literal context + cell

constexpr uint32_t STATE_COUNT = 12;
constexpr uint32_t POS_STATE_MAX = 16;
constexpr uint32_t LEN_STATE_COUNT = 4;
constexpr uint32_t SLOT_BITS = 6;
constexpr uint32_t ALIGN_BITS = 4;

// Cells within a literal coder: the plain tree first, then a tree for each value of the match bit.
constexpr uint32_t LITERAL_BITS = 8;
constexpr uint32_t LITERAL_MATCH_BIT_0 = 0x100;
constexpr uint32_t LITERAL_MATCH_BIT_1 = 0x200;
constexpr uint32_t LITERAL_CODER_CELLS = 0x300;

// Cells of the whole table for the given properties.
constexpr uint32_t prob_table_cells(uint32_t lc, uint32_t lp)
{
    return literal_coders + (LITERAL_CODER_CELLS << (lc + lp));
}

// Cells within a length coder.
constexpr uint32_t LENGTH_CHOICE = 0;
constexpr uint32_t LENGTH_CHOICE2 = 1;
constexpr uint32_t LENGTH_LOW = 2;    // 8 cells per pos_state
constexpr uint32_t LENGTH_MID = 130;  // 8 cells per pos_state
constexpr uint32_t LENGTH_HIGH = 258; // one 8-bit tree
constexpr uint32_t LENGTH_CODER_CELLS = 514;
constexpr uint32_t LENGTH_SHORT_BITS = 3; // of a low or a mid tree
constexpr uint32_t LENGTH_HIGH_BITS = 8;

// Arithmetic of the cells.
constexpr uint32_t PROB_BITS = 11;
constexpr uint32_t PROB_ONE = 1u << PROB_BITS;
constexpr uint32_t PROB_MOVE_BITS = 5;
constexpr uint32_t PROB_START = PROB_ONE / 2;
// Where a run of 0-bits leaves a cell: what is left up to PROB_ONE is too little for another step.
constexpr uint32_t PROB_MAX = PROB_ONE - ((1u << PROB_MOVE_BITS) - 1);

// The groups follow one another without gap; the literal coders start after the last.
static_assert(rep_flags == match_flags + STATE_COUNT * POS_STATE_MAX);
static_assert(rep0_flags == rep_flags + STATE_COUNT);
static_assert(rep1_flags == rep0_flags + STATE_COUNT);
static_assert(rep2_flags == rep1_flags + STATE_COUNT);
static_assert(rep0_long_flags == rep2_flags + STATE_COUNT);
static_assert(slot_trees == rep0_long_flags + STATE_COUNT * POS_STATE_MAX);
static_assert(middle_distance_bits == slot_trees + (LEN_STATE_COUNT << SLOT_BITS));
static_assert(align_bits == middle_distance_bits + 114);
static_assert(match_length_coder == align_bits + (1u << ALIGN_BITS));
static_assert(rep_length_coder == match_length_coder + LENGTH_CODER_CELLS);
static_assert(literal_coders == rep_length_coder + LENGTH_CODER_CELLS);
static_assert(LENGTH_MID == LENGTH_LOW + 8 * POS_STATE_MAX);
static_assert(LENGTH_HIGH == LENGTH_MID + 8 * POS_STATE_MAX);
static_assert(LENGTH_CODER_CELLS == LENGTH_HIGH + (1u << LENGTH_HIGH_BITS));
