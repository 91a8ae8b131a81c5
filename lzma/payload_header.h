// Reading the payload's 13-byte LZMA-alone header.
#pragma once

#include <stdint.h>

#include "data_area.h"

enum class decode_outcome : uint32_t {
    decode_done,
    decode_bad_properties,
    decode_data_error,
};

constexpr uint32_t HEADER_SIZE = 13;

// The next payload byte through data_area.payload_cursor; tests nothing.
uint32_t payload_next_byte();

// Reads all 13 header bytes, stores output_size, then tests and splits the property byte.
decode_outcome read_payload_header();
