// Decoding the range-coded data after the header into the output area.
#pragma once

#include <stdint.h>

#include "payload_header.h"
#include "prob_model.h"

// Decodes with data_area as read_payload_header left it. output is the first byte of the
// output area (KERNEL_LOAD_ADDR on the board), prob_table the first cell of the table
// (PROB_TABLE_BASE on the board); the host hands in memory of its own. output_size is not
// tested: the caller sees to it that the output area holds that many bytes.
decode_outcome decode_payload(uint8_t* output, uint32_t* prob_table);
