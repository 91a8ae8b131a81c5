// The payload's LZMA-alone header, 13 bytes, multi-byte fields little-endian:
//   0      property byte (pb * 5 + lp) * 9 + lc, below 225
//   1..4   dictionary size: not used, the output area is the only window
//   5..8   uncompressed size, low half: output_size
//   9..12  uncompressed size, high half: ignored
#pragma once

#include <stdint.h>

#include "data_area.h"

enum class decode_outcome : uint32_t {
    decode_done,
    decode_bad_properties,
    decode_data_error,
};

constexpr uint32_t HEADER_SIZE = 13;
constexpr uint32_t DECLARED_SIZE_OFFSET = 5;

// How many values each property can take, and the first property byte that is refused.
constexpr uint32_t LC_VALUES = 9;
constexpr uint32_t LP_VALUES = 5;
constexpr uint32_t PB_VALUES = 5;
constexpr uint32_t PROPERTY_LIMIT = LC_VALUES * LP_VALUES * PB_VALUES;

constexpr decoder_props_t split_properties(uint32_t byte)
{
    return {.lc = byte % LC_VALUES,
            .lp = byte / LC_VALUES % LP_VALUES,
            .pb = byte / LC_VALUES / LP_VALUES};
}

// The next payload byte through data_area.payload_cursor; tests nothing.
uint32_t payload_next_byte();

// Reads all 13 header bytes, stores output_size, then tests and splits the property byte.
decode_outcome read_payload_header();
