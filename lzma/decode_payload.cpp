// The decoding loop: items (literal, new match, short rep, long rep of one of the four most
// recent distances) decoded one after another straight into the output area, which is also
// the only window that copies read from.
//
// decode_payload is flattened: all that it calls is inlined, so that the decoder lives in
// registers. Each place that decodes a bit then costs some 120 bytes of the image, which is why
// new matches and long reps share one decode_length, and all distances one reverse walk.
#include "decode_payload.h"

#include "decoder_state.h"
#include "range_decoder.h"

namespace {

constexpr uint32_t END_MARKER = 0xFFFFFFFF;
constexpr uint32_t MATCH_LENGTH_MIN = 2;
constexpr uint32_t FIRST_MIDDLE_SLOT = 4;  // below it a slot is the distance itself
constexpr uint32_t FIRST_DIRECT_SLOT = 14; // from it on direct bits precede the align bits

struct decoder {
    range_decoder rd{};
    uint32_t* table;
    uint8_t* output;
    uint32_t output_size;
    uint32_t lp_mask;
    uint32_t context_shift; // 8 - lc
    uint32_t position = 0;
    uint32_t prev_byte = 0;
    decoder_state state = literals_only;
    recent_distances reps{};
};

bool decode_flag(decoder& d, uint32_t group, uint32_t cell)
{
    return decode_bit(d.rd, d.table + group + cell) != 0;
}

// Reads the flags that say what the next item is. A long rep's distance ends up in rep0.
item decode_item_kind(decoder& d, uint32_t pos_state)
{
    const uint32_t state_and_pos = d.state * POS_STATE_MAX + pos_state;
    if (!decode_flag(d, match_flags, state_and_pos))
        return item::literal;
    if (!decode_flag(d, rep_flags, d.state))
        return item::new_match;
    if (!decode_flag(d, rep0_flags, d.state))
        return decode_flag(d, rep0_long_flags, state_and_pos) ? item::long_rep : item::short_rep;

    swap_with_rep0(d.reps, d.reps.rep1);
    if (decode_flag(d, rep1_flags, d.state)) {
        swap_with_rep0(d.reps, d.reps.rep2);
        if (decode_flag(d, rep2_flags, d.state))
            swap_with_rep0(d.reps, d.reps.rep3);
    }
    return item::long_rep;
}

// Decodes a literal's bits against those of match_byte, up to and including the first that
// differs, and yields the node reached.
uint32_t decode_matched_bits(range_decoder& rd, uint32_t* coder, uint32_t match_byte)
{
    uint32_t offset = ROOT_OFFSET;
    uint32_t match_bits = match_byte << (32 - LITERAL_BITS); // the next one is the top bit
    do {
        if (match_bits >> 31 != 0) {
            if (descend(rd, coder + LITERAL_MATCH_BIT_1, offset) == 0)
                break;
        } else {
            if (descend(rd, coder + LITERAL_MATCH_BIT_0, offset) != 0)
                break;
        }
        match_bits <<= 1;
    } while (offset < CELL_SIZE << LITERAL_BITS);
    return offset / CELL_SIZE;
}

// Decodes and writes one literal. false: a data error.
bool literal(decoder& d)
{
    const uint32_t context = ((d.position & d.lp_mask) << 8 | d.prev_byte) >> d.context_shift;
    uint32_t* const coder = d.table + literal_coders + LITERAL_CODER_CELLS * context;
    uint32_t node = 1;
    if (follows_literal(d.state)) {
        d.state = state_after_plain_literal(d.state);
    } else {
        d.state = state_after_matched_literal(d.state);
        node = decode_matched_bits(d.rd, coder, d.output[d.position - d.reps.rep0 - 1]);
    }
    d.prev_byte = decode_bit_tree(d.rd, coder, LITERAL_BITS, node);
    if (d.rd.failed) [[unlikely]]
        return false;
    d.output[d.position++] = static_cast<uint8_t>(d.prev_byte);
    return true;
}

// How many bytes a new match, a short rep or a long rep copies.
uint32_t decode_copy_length(decoder& d, item kind, uint32_t pos_state)
{
    if (kind == item::short_rep)
        return 1;
    const uint32_t coder = kind == item::long_rep ? rep_length_coder : match_length_coder;
    return MATCH_LENGTH_MIN + decode_length(d.rd, d.table + coder, pos_state);
}

// The distance of a new match of the given length: its slot, then the bits that the slot leaves
// open.
uint32_t decode_distance(decoder& d, uint32_t length)
{
    const uint32_t length_value = length - MATCH_LENGTH_MIN;
    const uint32_t len_state = length_value < LEN_STATE_COUNT ? length_value : LEN_STATE_COUNT - 1;
    const uint32_t slot =
        decode_bit_tree(d.rd, d.table + slot_trees + (len_state << SLOT_BITS), SLOT_BITS, 1);
    if (slot < FIRST_MIDDLE_SLOT)
        return slot;

    uint32_t bits = (slot >> 1) - 1;
    uint32_t distance = (2 | (slot & 1)) << bits;
    uint32_t* tree;
    if (slot < FIRST_DIRECT_SLOT) {
        tree = d.table + (middle_distance_bits + distance - slot - 1);
    } else {
        distance += decode_direct_bits(d.rd, bits - ALIGN_BITS) << ALIGN_BITS;
        tree = d.table + align_bits;
        bits = ALIGN_BITS;
    }
    return distance + decode_reverse_tree(d.rd, tree, bits);
}

// Byte by byte, ascending: a distance below the length repeats the bytes just copied.
template <uint32_t count>
void copy_bytes(uint8_t*& to, const uint8_t*& from)
{
#pragma GCC unroll 4
    for (uint32_t i = 0; i < count; ++i)
        to[i] = from[i];
    to += count;
    from += count;
}

// Copies length bytes from distance rep0, or as many as the output has room for. false: a data
// error, in the item's bits or because the source would lie before the output.
bool copy(decoder& d, uint32_t length)
{
    if (d.rd.failed || d.reps.rep0 >= d.position) [[unlikely]]
        return false;
    if (length > d.output_size - d.position) [[unlikely]]
        length = d.output_size - d.position;
    uint8_t* to = d.output + d.position;
    const uint8_t* from = to - d.reps.rep0 - 1;
    uint8_t* const end = to + length;
    d.position += length;

    // The odd bytes first, so that the loop can take four at each turn.
    if (length & 1)
        copy_bytes<1>(to, from);
    if (length & 2)
        copy_bytes<2>(to, from);
    while (to != end)
        copy_bytes<4>(to, from);
    d.prev_byte = end[-1];
    return true;
}

} // namespace

[[gnu::flatten]] decode_outcome decode_payload(uint8_t* output, uint32_t* prob_table)
{
    const decoder_props_t props = data_area.decoder_props;
    const uint32_t pb_mask = (1u << props.pb) - 1;
    decoder d{.table = prob_table,
              .output = output,
              .output_size = data_area.output_size,
              .lp_mask = (1u << props.lp) - 1,
              .context_shift = 8 - props.lc};

    for (uint32_t i = 0; i < prob_table_cells(props.lc, props.lp); ++i)
        prob_table[i] = PROB_START;
    if (!range_decoder_start(d.rd, data_area.payload_cursor.next, data_area.payload_cursor.unread))
        return decode_outcome::decode_data_error;

    while (d.position < d.output_size) {
        const uint32_t pos_state = d.position & pb_mask;
        const item kind = decode_item_kind(d, pos_state);
        if (kind == item::literal) {
            if (!literal(d))
                return decode_outcome::decode_data_error;
            continue;
        }

        const uint32_t length = decode_copy_length(d, kind, pos_state);
        if (kind == item::new_match) {
            const uint32_t distance = decode_distance(d, length);
            if (distance == END_MARKER)
                break;
            push_distance(d.reps, distance);
        }
        d.state = state_after_copy(d.state, kind);
        if (!copy(d, length))
            return decode_outcome::decode_data_error;
    }
    return range_decoder_final_check(d.rd) ? decode_outcome::decode_done
                                           : decode_outcome::decode_data_error;
}
