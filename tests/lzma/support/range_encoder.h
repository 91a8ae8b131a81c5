// A range encoder that mirrors the loader's range decoder bit for bit: 11-bit probabilities
// in 32-bit cells, adaptation shift 5, threshold 2^24. It normalises lazily, before each bit
// as the decoder does, so its range after any bit is the decoder's range after that bit and
// its count of normalisations is the number of bytes the decoder takes after the five start
// bytes.
#pragma once

#include <cstdint>
#include <vector>

// Cell numbers of the probability groups, counted from the table's first cell.
namespace cells {
constexpr uint32_t match_flags = 0;
constexpr uint32_t rep_flags = 192;
constexpr uint32_t rep0_flags = 204;
constexpr uint32_t rep1_flags = 216;
constexpr uint32_t rep2_flags = 228;
constexpr uint32_t rep0_long_flags = 240;
constexpr uint32_t slot_trees = 432;
constexpr uint32_t middle_distance_bits = 688;
constexpr uint32_t align_bits = 802;
constexpr uint32_t match_length_coder = 818;
constexpr uint32_t rep_length_coder = 1332;
constexpr uint32_t literal_coders = 1846;
constexpr uint32_t literal_coder_size = 768;

constexpr uint32_t table_size(uint32_t lc, uint32_t lp)
{
    return literal_coders + (literal_coder_size << (lc + lp));
}
} // namespace cells

constexpr uint32_t RANGE_THRESHOLD = 1u << 24;
constexpr uint32_t DECODER_START_BYTES = 5;

class range_encoder {
public:
    explicit range_encoder(uint32_t table_cells);

    void encode_bit(uint32_t cell, uint32_t bit);
    // count bits of probability one half, most significant first.
    void encode_direct_bits(uint32_t value, uint32_t count);
    // bits of value most significant first, over the tree whose node 0 is first_cell.
    void encode_bit_tree(uint32_t first_cell, uint32_t bits, uint32_t value);
    // bits of value least significant first.
    void encode_reverse_tree(uint32_t first_cell, uint32_t bits, uint32_t value);
    // A length value 0 to 271 on the length coder at coder for pos_state.
    void encode_length(uint32_t coder, uint32_t pos_state, uint32_t length_value);

    // Bytes the decoder has read once it has decoded every bit so far.
    uint32_t decoder_reads() const { return DECODER_START_BYTES + normalisations_; }
    // The range after the last bit, as the decoder's final check sees it.
    uint32_t range() const { return range_; }
    uint32_t cell(uint32_t index) const { return table_[index]; }

    // Writes out what low still holds; the result is exactly decoder_reads() bytes long.
    std::vector<uint8_t> finish();

private:
    void normalise();
    void shift_low();

    std::vector<uint32_t> table_;
    std::vector<uint8_t> bytes_;
    uint64_t low_ = 0;
    uint32_t range_ = 0xFFFFFFFF;
    // The byte waiting for a possible carry, and how many bytes (itself and the 0xFF bytes
    // behind it) the carry would pass through.
    uint8_t cache_ = 0;
    uint32_t cache_size_ = 1;
    uint32_t normalisations_ = 0;
};
