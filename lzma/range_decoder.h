// The range decoder: the bit level of the payload decoder. Every decision and number of the
// stream comes out of decode_bit and decode_direct_bits; the tree and length operations are
// walks over cells of the probability table made of those bits.
#pragma once

#include <stdint.h>

#include "prob_model.h"

constexpr uint32_t RANGE_TOP = 1u << 24; // a range below this takes one more input byte
constexpr uint32_t START_BYTES = 5;

struct range_decoder {
    uint32_t range;
    uint32_t code;
    const uint8_t* next; // input pointer: the next byte to read
    const uint8_t* end;  // input end: no byte at or beyond it is read
    // Set by the first data error. A failed normalisation leaves range below RANGE_TOP with
    // the input at its end, so every later bit fails the same way and changes nothing; the
    // decoding loop tests the flag before it writes output.
    uint32_t failed;
};

// Takes the five start bytes. false: the input ended within them (a data error).
inline bool range_decoder_start(range_decoder& rd, const uint8_t* next, uint32_t unread)
{
    rd.next = next;
    rd.end = next + unread;
    rd.code = 0;
    rd.range = 0; // until the start succeeds, so that a failed start fails every later bit too
    rd.failed = 0;
    for (uint32_t i = 0; i < START_BYTES; ++i) {
        if (rd.next == rd.end) {
            rd.failed = 1;
            return false;
        }
        // The fifth shift pushes the first byte out: it is read and never tested.
        rd.code = (rd.code << 8) | *rd.next++;
    }
    rd.range = 0xFFFFFFFF;
    return true;
}

// Runs before every bit. false: a byte was needed at the input end (a data error); then
// nothing has changed.
inline bool range_decoder_normalize(range_decoder& rd)
{
    if (rd.range >= RANGE_TOP) [[likely]]
        return true;
    if (rd.next == rd.end) [[unlikely]] {
        rd.failed = 1;
        return false;
    }
    rd.code = (rd.code << 8) | *rd.next++;
    rd.range <<= 8;
    return true;
}

// One bit with the probability in cell, which adapts towards the bit. A data error yields 0
// and leaves the cell as it was.
inline uint32_t decode_bit(range_decoder& rd, uint32_t* cell)
{
    if (!range_decoder_normalize(rd))
        return 0;
    uint32_t p = *cell;
    uint32_t bound = (rd.range >> PROB_BITS) * p;
    // The hint is the share of 0-bits in kernel-like code; it gives the loops a better layout.
    if (__builtin_expect_with_probability(rd.code < bound, true, 0.55)) {
        rd.range = bound;
        // Equal to p + ((PROB_ONE - p) >> PROB_MOVE_BITS), but needs no register for the constant.
        *cell = p - (static_cast<int32_t>(p - PROB_MAX) >> PROB_MOVE_BITS);
        return 0;
    }
    rd.range -= bound;
    rd.code -= bound;
    *cell = p - (p >> PROB_MOVE_BITS);
    return 1;
}

// A tree walk holds its node as the cell's offset in bytes, which saves a shift for every bit.
constexpr uint32_t CELL_SIZE = sizeof(uint32_t);
constexpr uint32_t ROOT_OFFSET = CELL_SIZE; // node 1

// One step of a tree walk: decodes the bit of the node at offset and moves on to that child.
inline uint32_t descend(range_decoder& rd, uint32_t* tree, uint32_t& offset)
{
    uint32_t* const cell = reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(tree) + offset);
    if (decode_bit(rd, cell) == 0) {
        offset = 2 * offset;
        return 0;
    }
    offset = 2 * offset + CELL_SIZE;
    return 1;
}

// Walks a tree of 2^bits - 1 nodes from node (1 for a whole tree), first bit the most
// significant; tree is the tree's node 0, which is never read.
inline uint32_t decode_bit_tree(range_decoder& rd, uint32_t* tree, uint32_t bits, uint32_t node)
{
    const uint32_t leaves = CELL_SIZE << bits;
    uint32_t offset = node * CELL_SIZE;
    while (offset < leaves) {
        if (rd.failed)
            return 0;
        descend(rd, tree, offset);
    }
    return (offset - leaves) / CELL_SIZE;
}

// The same walk with the first bit the least significant.
inline uint32_t decode_reverse_tree(range_decoder& rd, uint32_t* tree, uint32_t bits)
{
    const uint32_t end = 1u << bits;
    uint32_t offset = ROOT_OFFSET;
    uint32_t value = 0;
    uint32_t weight = 1;
    do {
        if (descend(rd, tree, offset) != 0)
            value += weight;
        weight *= 2;
    } while (weight != end && !rd.failed);
    return value;
}

// count bits of probability one half, first bit the most significant.
inline uint32_t decode_direct_bits(range_decoder& rd, uint32_t count)
{
    uint32_t value = 0;
    do {
        if (!range_decoder_normalize(rd))
            return 0;
        rd.range >>= 1;
        value *= 2;
        if (rd.code >= rd.range) {
            rd.code -= rd.range;
            value += 1;
        }
    } while (--count != 0);
    return value;
}

// A length value, 0 to 271 (the copy takes two bytes more), from a match_length_coder or
// rep_length_coder at coder.
inline uint32_t decode_length(range_decoder& rd, uint32_t* coder, uint32_t pos_state)
{
    // The tree is chosen first, so that one walk serves all three.
    uint32_t* tree = coder + LENGTH_LOW + (pos_state << LENGTH_SHORT_BITS);
    uint32_t bits = LENGTH_SHORT_BITS;
    uint32_t first_value = 0;
    if (decode_bit(rd, coder + LENGTH_CHOICE) != 0) {
        if (decode_bit(rd, coder + LENGTH_CHOICE2) == 0) {
            tree += LENGTH_MID - LENGTH_LOW;
            first_value = 1u << LENGTH_SHORT_BITS;
        } else {
            tree = coder + LENGTH_HIGH;
            bits = LENGTH_HIGH_BITS;
            first_value = 2u << LENGTH_SHORT_BITS;
        }
    }
    return first_value + decode_bit_tree(rd, tree, bits, 1);
}

// Stands in for a normalisation after the last bit: a range below RANGE_TOP needs one more
// byte to be present, which is not read. false: a data error.
inline bool range_decoder_final_check(const range_decoder& rd)
{
    return rd.range >= RANGE_TOP || rd.next != rd.end;
}
