// The decoding loop: items (literal, new match, short rep, long rep of one of the four most
// recent distances) decoded one after another straight into the output area, which is also
// the only window that copies read from.
#include "decode_payload.h"

#include "range_decoder.h"

constexpr uint32_t END_MARKER = 0xFFFFFFFF;
constexpr uint32_t MATCH_LENGTH_MIN = 2;
// States below this follow a literal; from it on the previous item was a match or a rep.
constexpr uint32_t STATE_AFTER_MATCH = 7;

LZMA_INLINE static uint32_t state_after_literal(uint32_t state)
{
    if (state < 4)
        return 0;
    if (state < 10)
        return state - 3;
    return state - 6;
}

// The distance of a new match from its 6-bit slot.
LZMA_INLINE static uint32_t decode_distance(range_decoder& rd, uint32_t* prob_table, uint32_t slot)
{
    if (slot < 4)
        return slot;
    uint32_t bits = (slot >> 1) - 1;
    uint32_t distance = (2 | (slot & 1)) << bits;
    if (slot < 14)
        return distance + decode_reverse_tree(rd, prob_table + middle_distance_bits + distance - slot - 1, bits);
    distance += decode_direct_bits(rd, bits - ALIGN_BITS) << ALIGN_BITS;
    return distance + decode_reverse_tree(rd, prob_table + align_bits, ALIGN_BITS);
}

// A literal's byte. After a match or a rep its bits are first decoded against the bits of the
// byte at distance rep0; from the first bit that differs, offset is 0 and the remaining bits
// use the plain tree's cells, as without a match byte.
LZMA_INLINE static uint32_t decode_literal(range_decoder& rd, uint32_t* coder, uint32_t state, uint32_t match_byte)
{
    uint32_t symbol = 1;
    if (state < STATE_AFTER_MATCH) {
#pragma GCC unroll LITERAL_UNROLL
        for (int i = 0; i < 8; ++i)
            symbol = (symbol << 1) | decode_bit(rd, coder + symbol);
        return symbol - 0x100;
    }
    uint32_t offset = 0x100;
    do {
        match_byte <<= 1;
        uint32_t match_bit = match_byte & offset;
        uint32_t bit = decode_bit(rd, coder + offset + match_bit + symbol);
        symbol = (symbol << 1) | bit;
        offset &= bit ? match_bit : ~match_bit;
    } while (symbol < 0x100);
    return symbol - 0x100;
}

decode_outcome decode_payload(uint8_t* output, uint32_t* prob_table)
{
    const uint32_t output_size = data_area.output_size;
    const uint32_t lc = data_area.decoder_props.lc;
    const uint32_t lp = data_area.decoder_props.lp;
    const uint32_t lp_mask = (1u << lp) - 1;
    const uint32_t pb_mask = (1u << data_area.decoder_props.pb) - 1;

    const uint32_t cells = prob_table_cells(lc, lp);
    for (uint32_t i = 0; i < cells; ++i)
        prob_table[i] = PROB_START;

    range_decoder rd;
    if (!range_decoder_start(rd, data_area.payload_cursor.next, data_area.payload_cursor.unread))
        return decode_outcome::decode_data_error;

    uint32_t position = 0;
    uint32_t state = 0;
    uint32_t prev_byte = 0;
    uint32_t rep0 = 0, rep1 = 0, rep2 = 0, rep3 = 0;
    while (position < output_size) {
        const uint32_t pos_state = position & pb_mask;
        if (decode_bit(rd, prob_table + match_flags + (state << 4) + pos_state) == 0) {
            uint32_t context = ((position & lp_mask) << lc) + (prev_byte >> (8 - lc));
            uint32_t* coder = prob_table + literal_coders + LITERAL_CODER_CELLS * context;
            // After a match or a rep, rep0 is below position, so the byte exists.
            uint32_t match_byte = state >= STATE_AFTER_MATCH ? output[position - rep0 - 1] : 0;
            prev_byte = decode_literal(rd, coder, state, match_byte);
            if (rd.failed)
                return decode_outcome::decode_data_error;
            output[position++] = static_cast<uint8_t>(prev_byte);
            state = state_after_literal(state);
            continue;
        }

        uint32_t length_value;
        if (decode_bit(rd, prob_table + rep_flags + state) == 0) {
            rep3 = rep2;
            rep2 = rep1;
            rep1 = rep0;
            length_value = decode_length(rd, prob_table + match_length_coder, pos_state);
            uint32_t len_state = length_value < 3 ? length_value : 3;
            uint32_t slot = decode_bit_tree(rd, prob_table + slot_trees + (len_state << SLOT_BITS), SLOT_BITS, 1);
            uint32_t distance = decode_distance(rd, prob_table, slot);
            if (rd.failed)
                return decode_outcome::decode_data_error;
            if (distance == END_MARKER)
                break;
            rep0 = distance;
            state = state < STATE_AFTER_MATCH ? 7 : 10;
        } else {
            if (decode_bit(rd, prob_table + rep0_flags + state) == 0) {
                if (decode_bit(rd, prob_table + rep0_long_flags + (state << 4) + pos_state) == 0) {
                    // Short rep: one byte at distance rep0, which is below position once
                    // anything has been written.
                    if (rd.failed || position == 0)
                        return decode_outcome::decode_data_error;
                    state = state < STATE_AFTER_MATCH ? 9 : 11;
                    prev_byte = output[position - rep0 - 1];
                    output[position++] = static_cast<uint8_t>(prev_byte);
                    continue;
                }
            } else {
                uint32_t distance;
                if (decode_bit(rd, prob_table + rep1_flags + state) == 0) {
                    distance = rep1;
                } else {
                    if (decode_bit(rd, prob_table + rep2_flags + state) == 0) {
                        distance = rep2;
                    } else {
                        distance = rep3;
                        rep3 = rep2;
                    }
                    rep2 = rep1;
                }
                rep1 = rep0;
                rep0 = distance;
            }
            state = state < STATE_AFTER_MATCH ? 8 : 11;
            length_value = decode_length(rd, prob_table + rep_length_coder, pos_state);
            if (rd.failed)
                return decode_outcome::decode_data_error;
        }

        // The source must lie within what has been written.
        if (rep0 >= position)
            return decode_outcome::decode_data_error;
        uint32_t end = position + length_value + MATCH_LENGTH_MIN;
        if (end > output_size)
            end = output_size;
        uint8_t* to = output + position;
        const uint8_t* from = to - rep0 - 1;
        uint8_t* const to_end = output + end;
        // Byte by byte, ascending: a distance below the length repeats the bytes just copied.
        do
            *to++ = *from++;
        while (to != to_end);
        prev_byte = to[-1];
        position = end;
    }
    return range_decoder_final_check(rd) ? decode_outcome::decode_done : decode_outcome::decode_data_error;
}
