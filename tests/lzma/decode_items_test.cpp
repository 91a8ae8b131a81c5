// Items decoded into the right bytes: short reps, matched literals and the state after them,
// the order of the recent distances after long reps, distances of every slot and every length.
#include <gtest/gtest.h>

#include <random>

#include "run_decoder.h"

namespace {
using bytes = std::vector<uint8_t>;

void expect_decodes(stream_writer& writer)
{
    ASSERT_FALSE(writer.refused_at());
    const bytes data = writer.data();
    const decode_result result = run_decoder(finish_for_decoder(writer), request_for(writer));
    EXPECT_EQ(result.outcome, decode_outcome::decode_done);
    ASSERT_EQ(result.output.size(), data.size());
    for (size_t i = 0; i < data.size(); ++i)
        ASSERT_EQ(result.output[i], data[i]) << "first difference at offset " << i;
}

void random_literals(stream_writer& writer, std::mt19937& random, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        writer.literal(static_cast<uint8_t>(random()));
}
} // namespace

TEST(decode_items, short_rep_without_a_match_copies_the_byte_just_written)
{
    stream_writer writer;
    writer.literals({7, 9});
    writer.short_rep();
    writer.short_rep();
    writer.literal(5);
    writer.short_rep();
    ASSERT_EQ(writer.data(), (bytes{7, 9, 9, 9, 5, 5}));
    expect_decodes(writer);
}

// Matched literals from states 7, 8, 9 and 10, equal to the match byte or parting from it at
// the top bit or lower, each followed by items whose flags depend on the state they leave.
// Many rounds, so that the cells of neighbouring states have drifted apart.
TEST(decode_items, matched_literals_and_the_items_after_them)
{
    std::mt19937 random(21);
    stream_writer writer;
    random_literals(writer, random, 64);
    for (int round = 0; round < 300; ++round) {
        writer.match(random() % 64, 2 + random() % 6);
        ASSERT_EQ(writer.state(), 7u);
        writer.literal(writer.match_byte());
        ASSERT_EQ(writer.state(), 4u);
        writer.literal(static_cast<uint8_t>(random()));
        writer.match(random() % 64, 2 + random() % 6);
        writer.match(random() % 64, 2 + random() % 6);
        ASSERT_EQ(writer.state(), 10u);
        writer.literal(static_cast<uint8_t>(writer.match_byte() ^ 0x80));
        ASSERT_EQ(writer.state(), 4u);
        writer.short_rep();
        writer.literal(static_cast<uint8_t>(writer.match_byte() ^ (1u << (random() % 8))));
        writer.long_rep(random() % 4, 2 + random() % 6);
        ASSERT_EQ(writer.state(), 8u);
        writer.literal(writer.match_byte());
        ASSERT_EQ(writer.state(), 5u);
    }
    expect_decodes(writer);
}

TEST(decode_items, long_reps_move_their_distance_to_the_front)
{
    std::mt19937 random(8);
    stream_writer writer;
    random_literals(writer, random, 64);
    for (uint32_t distance : {3u, 7u, 12u, 20u})
        writer.match(distance, 2);
    writer.long_rep(2, 4);
    writer.long_rep(1, 4);
    // Old rep0, old rep2, old rep1, old rep3.
    EXPECT_EQ((std::vector<uint32_t>{writer.rep(0), writer.rep(1), writer.rep(2), writer.rep(3)}),
              (std::vector<uint32_t>{20, 7, 12, 3}));
    // Each of these copies from one of the four and so shows which distance sat where.
    writer.long_rep(0, 4);
    writer.long_rep(3, 4);
    writer.long_rep(3, 4);
    writer.long_rep(2, 4);
    writer.long_rep(1, 4);
    writer.long_rep(3, 4);
    expect_decodes(writer);
}

// Distances at both ends and the middle of every slot whose distances fit behind a prefix of
// a little over 1 MiB of random bytes: plain slots, middle-bit trees, direct and align bits.
TEST(decode_items, distances_of_every_slot)
{
    constexpr uint32_t prefix = (1u << 20) + 64;
    std::mt19937 random(13);
    stream_writer writer({0, 0, 0});
    random_literals(writer, random, prefix);
    std::vector<uint32_t> distances;
    for (uint32_t d = 0; d < 300; ++d)
        distances.push_back(d);
    for (uint32_t top = 8; top < 20; ++top) {
        for (uint32_t half : {0u, 1u}) {
            const uint32_t base = (2 | half) << (top - 1);
            const uint32_t size = 1u << (top - 1);
            for (uint32_t offset : {0u, 1u, 15u, 16u, size / 2 + 5, size - 2, size - 1})
                distances.push_back(base + offset);
        }
    }
    for (uint32_t distance : distances) {
        writer.match(distance, 3);
        writer.literal(static_cast<uint8_t>(random()));
    }
    expect_decodes(writer);
}

TEST(decode_items, every_length_of_new_matches_and_long_reps)
{
    std::mt19937 random(17);
    stream_writer writer({3, 0, 2});
    random_literals(writer, random, 300);
    for (uint32_t length = MATCH_LENGTH_MIN; length <= MATCH_LENGTH_MAX; ++length) {
        writer.match(random() % 300, length);
        writer.literal(static_cast<uint8_t>(random()));
        writer.long_rep(random() % 4, length);
        writer.literal(static_cast<uint8_t>(random()));
    }
    expect_decodes(writer);
}

TEST(decode_items, end_marker_with_a_length_from_any_tree)
{
    for (uint32_t length : {2u, 9u, 10u, 17u, 18u, 273u}) {
        stream_writer writer;
        writer.literals({1, 2, 3});
        writer.end_marker(length);
        decode_request request = request_for(writer);
        request.declared_size = 8;
        const decode_result result = run_decoder(finish_for_decoder(writer), request);
        EXPECT_EQ(result.outcome, decode_outcome::decode_done) << length;
        EXPECT_EQ(result.output, expected_output(writer.data(), 3, 8)) << length;
    }
}
