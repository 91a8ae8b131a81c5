// Runs the loader's decoder on a coded stream behind a 13-byte header, with the input, the
// output and the probability table each in a heap block of exactly its size, so that the
// sanitizers catch any access past them.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "payload_header.h"
#include "stream_writer.h"

constexpr uint8_t OUTPUT_FILL = 0xA5;

struct decode_request {
    stream_props props;
    uint32_t declared_size = 0;
    // Length of the output block when it is not declared_size.
    std::optional<uint32_t> output_bytes;
    uint32_t dictionary = 1u << 23;
    uint8_t fill = OUTPUT_FILL;
    // Coded bytes from this offset to the end must not be read; the address sanitizer sees
    // to it (the region runs to the end of the block, as its shadow granules need).
    uint32_t unreadable_from = UINT32_MAX;
};

struct decode_result {
    decode_outcome outcome;
    std::vector<uint8_t> output;
};

decode_result run_decoder(const std::vector<uint8_t>& coded, const decode_request& request);

// The writer's stream as the decoder needs it: finished, plus one spare byte (0) when the
// last bit leaves range below 2^24, so that the final check passes.
std::vector<uint8_t> finish_for_decoder(stream_writer& writer);

// The request for a writer's stream: its properties and the size of its data.
decode_request request_for(const stream_writer& writer);

// What the output block should hold: the first written bytes of data, then the fill.
std::vector<uint8_t> expected_output(const std::vector<uint8_t>& data, uint32_t written,
                                     uint32_t bytes, uint8_t fill = OUTPUT_FILL);
