// Decoding the range-coded data after the header into the output area.
#pragma once

#include <stdint.h>

#include "payload_header.h"

// The largest output: from KERNEL_LOAD_ADDR up to LINK_BASE, where the running program lies.
constexpr uint32_t OUTPUT_SIZE_MAX = 0x017A0000;

// Cells of the probability table for the given properties.
constexpr uint32_t prob_table_cells(uint32_t lc, uint32_t lp)
{
    return 1846 + (768u << (lc + lp));
}

// Decodes with data_area as read_payload_header left it. output is the first byte of the
// output area (KERNEL_LOAD_ADDR on the board), prob_table the first cell of the table
// (PROB_TABLE_BASE on the board); the host hands in memory of its own. An output_size above
// OUTPUT_SIZE_MAX is refused as a data error before anything is written.
decode_outcome decode_payload(uint8_t* output, uint32_t* prob_table);
