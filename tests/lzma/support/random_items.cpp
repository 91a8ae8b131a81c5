/*
 * Draws items one after another and writes them through a stream_writer. The writer's position
 * bounds the distances, and its state and match byte steer the literals, so the decoder should
 * accept each item where it stands.
 */
#include "random_items.h"

namespace {
uint32_t below(std::mt19937& random, uint32_t limit)
{
    return static_cast<uint32_t>(random() % limit);
}

// Distances of every size up to position - 1, about as many of each bit length.
uint32_t random_distance(std::mt19937& random, uint32_t position)
{
    uint32_t top = 0;
    while ((position >> (top + 1)) != 0)
        ++top;
    // For position 5 top is 2, and bits of 2 gives 3 to 6, which the last line cuts to at most 4.
    // Position must not be 0, or position - 1 would wrap to the end marker's distance.
    const uint32_t bits = below(random, top + 1);
    const uint32_t distance =
        bits == 0 ? below(random, 2) : (1u << bits) + below(random, 1u << bits) - 1;
    return distance < position ? distance : position - 1;
}

// Lengths from the low, mid and high trees alike.
uint32_t random_length(std::mt19937& random)
{
    switch (below(random, 3)) {
    case 0:
        return 2 + below(random, 8);
    case 1:
        return 10 + below(random, 8);
    default:
        return 18 + below(random, 256);
    }
}

void random_literal(stream_writer& writer, std::mt19937& random)
{
    if (writer.state() >= 7) {
        switch (below(random, 3)) {
        case 0:
            writer.literal(writer.match_byte());
            return;
        case 1:
            // The first bit already differs, so the other seven go to the plain cells.
            writer.literal(static_cast<uint8_t>(writer.match_byte() ^ 0x80));
            return;
        }
    }
    writer.literal(static_cast<uint8_t>(random()));
}
} // namespace

void write_random_items(stream_writer& writer, std::mt19937& random, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        // Only a literal can come first: there is nothing to copy yet.
        const uint32_t pick = writer.position() == 0 ? 0 : below(random, 100);
        if (pick < 45)
            random_literal(writer, random);
        else if (pick < 70)
            writer.match(random_distance(random, writer.position()), random_length(random));
        else if (pick < 80)
            writer.short_rep();
        else
            writer.long_rep(below(random, 4), random_length(random));
    }
}
