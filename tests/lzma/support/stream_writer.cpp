/*
 * Turns each item into range-coded bits and at the same time applies it to a model of the decoder:
 * state, recent distances and output so far. The cells for an item's flags, length and literal
 * context depend on that model as it was before the item, so flags are coded first and the data
 * grows last. Each item closes by recording where the decoder then stands. Items that must be
 * refused are coded all the same, and the first one's position is kept.
 */
#include "stream_writer.h"

#include <stdexcept>

namespace {
// The state after each kind of item, indexed by the state before it.
constexpr uint32_t after_literal[12] = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 4, 5};
// States 0 to 6 follow a literal, 7 to 11 a match or rep. From 0 a match gives 7, and literals
// then lead through 4 and 1 back to 0.
constexpr uint32_t after_match[12] = {7, 7, 7, 7, 7, 7, 7, 10, 10, 10, 10, 10};
constexpr uint32_t after_long_rep[12] = {8, 8, 8, 8, 8, 8, 8, 11, 11, 11, 11, 11};
constexpr uint32_t after_short_rep[12] = {9, 9, 9, 9, 9, 9, 9, 11, 11, 11, 11, 11};

void check_length(uint32_t length)
{
    if (length < MATCH_LENGTH_MIN || length > MATCH_LENGTH_MAX)
        throw std::invalid_argument("match length outside 2 to 273");
}
} // namespace

stream_writer::stream_writer(stream_props props)
    : props_(props), encoder_(cells::table_size(props.lc, props.lp))
{
    if (props.lc > 8 || props.lp > 4 || props.pb > 4)
        throw std::invalid_argument("lc, lp or pb out of range");
}

uint8_t stream_writer::match_byte() const
{
    // Signed 64-bit arithmetic lets a distance beyond the start go negative: position 2 with rep0
    // 4 gives -3, hence 0.
    const int64_t from = int64_t{position()} - reps_[0] - 1;
    return from >= 0 ? data_[static_cast<size_t>(from)] : 0;
}

void stream_writer::literal(uint8_t byte)
{
    encoder_.encode_bit(cells::match_flags + (state_ << 4) + pos_state(), 0);
    const uint32_t prev_byte = data_.empty() ? 0 : data_.back();
    // With lc 3 and lp 0, a previous byte of 0x41 gives context 2, so the coder starts at cell
    // 1846 + 2 * 768 = 3382.
    const uint32_t context =
        ((position() & ((1u << props_.lp) - 1)) << props_.lc) + (prev_byte >> (8 - props_.lc));
    const uint32_t coder = cells::literal_coders + cells::literal_coder_size * context;
    bool matched = state_ >= 7;
    const uint32_t against = match_byte();
    uint32_t symbol = 1;
    for (int i = 7; i >= 0; --i) {
        const uint32_t bit = (byte >> i) & 1;
        if (matched) {
            const uint32_t match_bit = (against >> i) & 1;
            encoder_.encode_bit(coder + 0x100 + (match_bit << 8) + symbol, bit);
            // After the first bit that differs from the match byte, the rest use the plain cells.
            matched = bit == match_bit;
        } else {
            encoder_.encode_bit(coder + symbol, bit);
        }
        symbol = (symbol << 1) | bit;
    }
    data_.push_back(byte);
    state_ = after_literal[state_];
    end_item();
}

void stream_writer::literals(const std::vector<uint8_t>& bytes)
{
    for (uint8_t byte : bytes)
        literal(byte);
}

void stream_writer::match_bits(uint32_t is_rep)
{
    encoder_.encode_bit(cells::match_flags + (state_ << 4) + pos_state(), 1);
    encoder_.encode_bit(cells::rep_flags + state_, is_rep);
}

void stream_writer::encode_distance(uint32_t distance, uint32_t len_state)
{
    // The slot holds the top bit's index and the bit below it. Distance 200 has top 7 and a 1
    // below, so slot 15; then bits is 6, base 192 and rest 8.
    uint32_t slot = distance;
    if (distance >= 4) {
        uint32_t top = 31;
        while ((distance >> top) == 0)
            --top;
        slot = (top << 1) | ((distance >> (top - 1)) & 1);
    }
    encoder_.encode_bit_tree(cells::slot_trees + 64 * len_state, 6, slot);
    if (slot < 4)
        return;
    const uint32_t bits = (slot >> 1) - 1;
    const uint32_t base = (2 | (slot & 1)) << bits;
    const uint32_t rest = distance - base;
    if (slot < 14) {
        // Tree nodes count from 1, so slot 4 passes cell 687 and its bit lands on 688, the first
        // of the group.
        encoder_.encode_reverse_tree(cells::middle_distance_bits + base - slot - 1, bits, rest);
        return;
    }
    encoder_.encode_direct_bits(rest >> 4, bits - 4);
    encoder_.encode_reverse_tree(cells::align_bits, 4, rest & 15);
}

void stream_writer::match(uint32_t distance, uint32_t length)
{
    check_length(length);
    if (distance == END_MARKER_DISTANCE)
        throw std::invalid_argument("the end marker distance is written by end_marker()");
    const uint32_t length_value = length - MATCH_LENGTH_MIN;
    match_bits(0);
    encoder_.encode_length(cells::match_length_coder, pos_state(), length_value);
    // Lengths 2, 3 and 4 have slot trees of their own; all longer ones share the fourth.
    encode_distance(distance, length_value < 3 ? length_value : 3);
    // The distance enters the list even if copy() then refuses it.
    reps_[3] = reps_[2];
    reps_[2] = reps_[1];
    reps_[1] = reps_[0];
    reps_[0] = distance;
    state_ = after_match[state_];
    copy(length);
}

// Copies nothing: data, state and recent distances stay as they were, and only an item end is
// recorded.
void stream_writer::end_marker(uint32_t length)
{
    check_length(length);
    const uint32_t length_value = length - MATCH_LENGTH_MIN;
    match_bits(0);
    encoder_.encode_length(cells::match_length_coder, pos_state(), length_value);
    encode_distance(END_MARKER_DISTANCE, length_value < 3 ? length_value : 3);
    end_item();
}

void stream_writer::short_rep()
{
    match_bits(1);
    encoder_.encode_bit(cells::rep0_flags + state_, 0);
    encoder_.encode_bit(cells::rep0_long_flags + (state_ << 4) + pos_state(), 0);
    // Testing for position 0 is enough: rep0 can reach a later position only through an item
    // already refused, and refuse() keeps the first.
    if (position() == 0)
        refuse();
    state_ = after_short_rep[state_];
    data_.push_back(match_byte());
    end_item();
}

void stream_writer::long_rep(uint32_t which, uint32_t length)
{
    check_length(length);
    if (which > 3)
        throw std::invalid_argument("long rep of rep0 to rep3 only");
    const uint32_t ps = pos_state();
    match_bits(1);
    encoder_.encode_bit(cells::rep0_flags + state_, which != 0);
    if (which == 0) {
        encoder_.encode_bit(cells::rep0_long_flags + (state_ << 4) + ps, 1);
    } else {
        encoder_.encode_bit(cells::rep1_flags + state_, which != 1);
        if (which != 1)
            encoder_.encode_bit(cells::rep2_flags + state_, which != 2);
    }
    // The chosen distance moves to the front; those before it move back by one.
    const uint32_t chosen = reps_[which];
    // With distances 10, 20, 30, 40 and which 2, the list becomes 30, 10, 20, 40.
    for (uint32_t i = which; i > 0; --i)
        reps_[i] = reps_[i - 1];
    reps_[0] = chosen;
    state_ = after_long_rep[state_];
    encoder_.encode_length(cells::rep_length_coder, ps, length - MATCH_LENGTH_MIN);
    copy(length);
}

void stream_writer::copy(uint32_t length)
{
    if (reps_[0] >= position())
        refuse();
    // Going byte by byte lets a copy read what it has just written: distance 0 repeats the last
    // byte length times.
    for (uint32_t i = 0; i < length; ++i)
        data_.push_back(match_byte());
    end_item();
}

void stream_writer::refuse()
{
    if (!refused_at_)
        refused_at_ = position();
}

// Must run after the data has grown, so that the recorded position includes the item.
void stream_writer::end_item()
{
    items_.push_back({encoder_.decoder_reads(), encoder_.range(), position()});
}

std::vector<uint8_t> stream_header(uint8_t property_byte, uint32_t dictionary, uint64_t size)
{
    std::vector<uint8_t> header{property_byte};
    // Lowest byte first: a dictionary of 1 << 23 becomes 00 00 80 00.
    for (int i = 0; i < 4; ++i)
        header.push_back(static_cast<uint8_t>(dictionary >> (8 * i)));
    for (int i = 0; i < 8; ++i)
        header.push_back(static_cast<uint8_t>(size >> (8 * i)));
    return header;
}
