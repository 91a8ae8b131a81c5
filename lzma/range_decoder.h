// The range decoder: the bit level of the payload decoder. Every decision and number of the
// stream comes out of decode_bit and decode_direct_bits; the tree and length operations are
// walks over cells of the probability table made of those bits.
#pragma once

#include <stdint.h>

#include "prob_model.h"

// The host build sets LZMA_FAST: the bit operations are then forced into the decoding loop,
// where range, code and the input pointer stay in registers, and the eight bits of a literal
// are unrolled. The target build leaves both to -Os, for size.
#ifndef LZMA_FAST
#define LZMA_FAST 0
#endif
#if LZMA_FAST
#define LZMA_INLINE inline __attribute__((always_inline))
#else
#define LZMA_INLINE inline
#endif
constexpr int LITERAL_UNROLL = LZMA_FAST ? 8 : 1;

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
LZMA_INLINE bool range_decoder_start(range_decoder& rd, const uint8_t* next, uint32_t unread)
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
LZMA_INLINE bool range_decoder_normalize(range_decoder& rd)
{
    if (rd.range >= RANGE_TOP)
        return true;
    if (rd.next == rd.end) {
        rd.failed = 1;
        return false;
    }
    rd.code = (rd.code << 8) | *rd.next++;
    rd.range <<= 8;
    return true;
}

// One bit with the probability in cell, which adapts towards the bit. A data error yields 0
// and leaves the cell as it was.
LZMA_INLINE uint32_t decode_bit(range_decoder& rd, uint32_t* cell)
{
    if (!range_decoder_normalize(rd))
        return 0;
    uint32_t p = *cell;
    uint32_t bound = (rd.range >> PROB_BITS) * p;
    if (rd.code < bound) {
        rd.range = bound;
        *cell = p + ((PROB_ONE - p) >> PROB_MOVE_BITS);
        return 0;
    }
    rd.range -= bound;
    rd.code -= bound;
    *cell = p - (p >> PROB_MOVE_BITS);
    return 1;
}

// Walks a tree of 2^bits - 1 nodes from node (1 for a whole tree), first bit the most
// significant; tree is the tree's node 0, which is never read.
LZMA_INLINE uint32_t decode_bit_tree(range_decoder& rd, uint32_t* tree, uint32_t bits, uint32_t node)
{
    uint32_t limit = 1u << bits;
    while (node < limit)
        node = (node << 1) | decode_bit(rd, tree + node);
    return node - limit;
}

// The same walk with the first bit the least significant.
LZMA_INLINE uint32_t decode_reverse_tree(range_decoder& rd, uint32_t* tree, uint32_t bits)
{
    uint32_t node = 1;
    uint32_t value = 0;
    for (uint32_t i = 0; i < bits; ++i) {
        uint32_t bit = decode_bit(rd, tree + node);
        node = (node << 1) | bit;
        value |= bit << i;
    }
    return value;
}

// count bits of probability one half, first bit the most significant.
LZMA_INLINE uint32_t decode_direct_bits(range_decoder& rd, uint32_t count)
{
    uint32_t value = 0;
    do {
        if (!range_decoder_normalize(rd))
            return 0;
        rd.range >>= 1;
        // Without a branch: these bits are as likely 0 as 1.
        uint32_t bit = rd.code >= rd.range;
        rd.code -= rd.range & (0u - bit);
        value = (value << 1) | bit;
    } while (--count != 0);
    return value;
}

// A length value, 0 to 271 (the copy takes two bytes more), from a match_length_coder or
// rep_length_coder at coder.
LZMA_INLINE uint32_t decode_length(range_decoder& rd, uint32_t* coder, uint32_t pos_state)
{
    if (decode_bit(rd, coder + LENGTH_CHOICE) == 0)
        return decode_bit_tree(rd, coder + LENGTH_LOW + 8 * pos_state, LENGTH_LOW_BITS, 1);
    if (decode_bit(rd, coder + LENGTH_CHOICE2) == 0)
        return 8 + decode_bit_tree(rd, coder + LENGTH_MID + 8 * pos_state, LENGTH_MID_BITS, 1);
    return 16 + decode_bit_tree(rd, coder + LENGTH_HIGH, LENGTH_HIGH_BITS, 1);
}

// Stands in for a normalisation after the last bit: a range below RANGE_TOP needs one more
// byte to be present, which is not read. false: a data error.
LZMA_INLINE bool range_decoder_final_check(const range_decoder& rd)
{
    return rd.range >= RANGE_TOP || rd.next != rd.end;
}
