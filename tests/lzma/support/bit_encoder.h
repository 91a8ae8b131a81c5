// Bits for the bit-level tests: a test names the bits it wants and gets the bytes that decode
// to them. Every bit is coded on a cell of its own at probability one half, which is what each
// cell of a single tree walk holds.
#pragma once

#include <cstdint>
#include <vector>

#include "range_encoder.h"

class bit_encoder {
public:
    void bit(uint32_t b) { encoder_.encode_bit(next_cell_++, b); }

    // Bits of value from bit count - 1 down to bit 0.
    void bits_msb_first(uint32_t value, uint32_t count)
    {
        while (count-- != 0)
            bit((value >> count) & 1);
    }

    void direct_bits(uint32_t value, uint32_t count) { encoder_.encode_direct_bits(value, count); }

    // The five start bytes and every byte the bits need.
    std::vector<uint8_t> finish() { return encoder_.finish(); }

private:
    static constexpr uint32_t cells = 4096; // more than any of these tests codes
    range_encoder encoder_{cells};
    uint32_t next_cell_ = 0;
};
