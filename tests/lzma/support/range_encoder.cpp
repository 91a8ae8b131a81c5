#include "range_encoder.h"

#include <stdexcept>

namespace {
constexpr uint32_t PROB_BITS = 11;
constexpr uint32_t PROB_ONE = 1u << PROB_BITS;
constexpr uint32_t MOVE_BITS = 5;
constexpr uint32_t PROB_START = PROB_ONE / 2;
} // namespace

range_encoder::range_encoder(uint32_t table_cells) : table_(table_cells, PROB_START) {}

// The decoder takes one byte whenever a bit starts with range below the threshold; the
// encoder hands one byte of low on at the same moment.
void range_encoder::normalise()
{
    if (range_ >= RANGE_THRESHOLD)
        return;
    range_ <<= 8;
    shift_low();
    ++normalisations_;
}

// low holds the next four output bytes plus a possible carry in bit 32. A top byte of 0xFF
// may still receive a carry, so it waits behind the cache until the carry is known.
void range_encoder::shift_low()
{
    if (low_ < 0xFF000000u || low_ >= (uint64_t{1} << 32)) {
        const uint8_t carry = static_cast<uint8_t>(low_ >> 32);
        uint8_t pending = cache_;
        do {
            bytes_.push_back(static_cast<uint8_t>(pending + carry));
            pending = 0xFF;
        } while (--cache_size_ != 0);
        cache_ = static_cast<uint8_t>(low_ >> 24);
    }
    ++cache_size_;
    low_ = (low_ & 0x00FFFFFF) << 8;
}

void range_encoder::encode_bit(uint32_t cell, uint32_t bit)
{
    if (cell >= table_.size())
        throw std::out_of_range("cell outside the probability table");
    normalise();
    uint32_t& p = table_[cell];
    const uint32_t bound = (range_ >> PROB_BITS) * p;
    if (bit == 0) {
        range_ = bound;
        p += (PROB_ONE - p) >> MOVE_BITS;
    } else {
        low_ += bound;
        range_ -= bound;
        p -= p >> MOVE_BITS;
    }
}

void range_encoder::encode_direct_bits(uint32_t value, uint32_t count)
{
    while (count-- != 0) {
        normalise();
        range_ >>= 1;
        if ((value >> count) & 1)
            low_ += range_;
    }
}

void range_encoder::encode_bit_tree(uint32_t first_cell, uint32_t bits, uint32_t value)
{
    uint32_t node = 1;
    while (bits-- != 0) {
        const uint32_t bit = (value >> bits) & 1;
        encode_bit(first_cell + node, bit);
        node = (node << 1) | bit;
    }
}

void range_encoder::encode_reverse_tree(uint32_t first_cell, uint32_t bits, uint32_t value)
{
    uint32_t node = 1;
    for (uint32_t i = 0; i < bits; ++i) {
        const uint32_t bit = (value >> i) & 1;
        encode_bit(first_cell + node, bit);
        node = (node << 1) | bit;
    }
}

void range_encoder::encode_length(uint32_t coder, uint32_t pos_state, uint32_t length_value)
{
    if (length_value > 271)
        throw std::invalid_argument("length value above 271");
    if (length_value < 8) {
        encode_bit(coder + 0, 0);
        encode_bit_tree(coder + 2 + 8 * pos_state, 3, length_value);
    } else if (length_value < 16) {
        encode_bit(coder + 0, 1);
        encode_bit(coder + 1, 0);
        encode_bit_tree(coder + 130 + 8 * pos_state, 3, length_value - 8);
    } else {
        encode_bit(coder + 0, 1);
        encode_bit(coder + 1, 1);
        encode_bit_tree(coder + 258, 8, length_value - 16);
    }
}

std::vector<uint8_t> range_encoder::finish()
{
    for (int i = 0; i < 5; ++i)
        shift_low();
    return std::move(bytes_);
}
