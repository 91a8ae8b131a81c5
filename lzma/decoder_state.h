// What the decoder remembers of the items so far: the state, which selects the cells of the next
// item's flags, and the four most recent distances.
#pragma once

#include <stdint.h>

#include "prob_model.h"

enum class item { literal, new_match, short_rep, long_rep };

// Each state is named for the most recent items, oldest first. "copy" is any item but a literal;
// "rep" is a long rep, or a short rep that followed a copy.
enum decoder_state : uint32_t {
    literals_only,
    match_literal_literal,
    rep_literal_literal,
    short_rep_literal_literal,
    match_literal,
    rep_literal,
    short_rep_literal,
    literal_match,
    literal_long_rep,
    literal_short_rep,
    copy_match,
    copy_rep,
};
static_assert(copy_rep + 1 == STATE_COUNT);

constexpr bool follows_literal(decoder_state state)
{
    return state < literal_match;
}

// A literal after a literal moves the last copy one item further into the past.
constexpr decoder_state state_after_plain_literal(decoder_state state)
{
    if (state < match_literal)
        return literals_only;
    return decoder_state(state - match_literal + match_literal_literal);
}

// A literal after a copy keeps the copy's kind and forgets what came before it.
constexpr decoder_state state_after_matched_literal(decoder_state state)
{
    if (state < copy_match)
        return decoder_state(state - literal_match + match_literal);
    return decoder_state(state - copy_match + match_literal);
}

constexpr decoder_state state_after_copy(decoder_state state, item kind)
{
    if (kind == item::new_match)
        return follows_literal(state) ? literal_match : copy_match;
    if (kind == item::long_rep)
        return follows_literal(state) ? literal_long_rep : copy_rep;
    return follows_literal(state) ? literal_short_rep : copy_rep;
}

// rep0 is the newest. Distance d names the byte d + 1 places back. Once a byte has been written,
// all four lie within the output: each is 0 or has passed the distance test of a copy.
struct recent_distances {
    uint32_t rep0;
    uint32_t rep1;
    uint32_t rep2;
    uint32_t rep3;
};

constexpr void push_distance(recent_distances& reps, uint32_t distance)
{
    reps = {distance, reps.rep0, reps.rep1, reps.rep2};
}

// Done with rep1, then rep2, then rep3, each step brings that distance to the front and leaves
// those before it in their order.
constexpr void swap_with_rep0(recent_distances& reps, uint32_t& older)
{
    const uint32_t distance = older;
    older = reps.rep0;
    reps.rep0 = distance;
}
