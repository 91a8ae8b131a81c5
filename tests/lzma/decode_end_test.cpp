// How decoding ends: at the declared size (also in the middle of a copy), at an end marker,
// or at the final check, which wants one byte present, and not read, when the last bit
// leaves range below 2^24.
#include <gtest/gtest.h>

#include <random>

#include "named_case.h"
#include "random_items.h"
#include "run_decoder.h"

namespace {
using bytes = std::vector<uint8_t>;

// The whole output buffer is compared, so bytes that decoding must leave alone have to stand in
// expected as OUTPUT_FILL.
void expect_done(const decode_result& result, const bytes& expected)
{
    EXPECT_EQ(result.outcome, decode_outcome::decode_done);
    EXPECT_EQ(result.output, expected);
}

// 41 42 43, a new match of distance 2 and length 3, the end marker.
stream_writer abc_twice()
{
    stream_writer writer;
    writer.literals({0x41, 0x42, 0x43});
    // Distances count from zero: 2 means three bytes back. At position 3 the copy starts at 3 - 2
    // - 1 = 0 and repeats all three literals.
    writer.match(2, 3);
    writer.end_marker();
    return writer;
}

// A few literals whose last bit leaves range below 2^24 or not, with or without an end marker.
stream_writer ending_with(bool low_range, bool end_marker)
{
    std::mt19937 random(7);
    // Whether range ends low depends on the coded bits, so streams are drawn until one fits. The
    // generator lives outside the loop; seeding it inside would try the same stream each time.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        stream_writer writer;
        for (uint32_t count = 1 + random() % 6; count != 0; --count)
            writer.literal(static_cast<uint8_t>(random()));
        if (end_marker)
            writer.end_marker();
        // The decoder's last step depends on this limit: a final range of 0x00FFFFFF still calls
        // for one more byte, 0x01000000 does not.
        if ((writer.range() < RANGE_THRESHOLD) == low_range)
            return writer;
    }
    throw std::runtime_error("no such stream found");
}
} // namespace

TEST(decode_end, no_output_with_five_or_more_bytes_is_done_and_reads_only_the_start_bytes)
{
    stream_writer writer;
    writer.literals({1, 2, 3, 4, 5, 6, 7, 8});
    const bytes coded = writer.finish();
    for (uint32_t length : {5u, 6u, static_cast<uint32_t>(coded.size())}) {
        decode_request request;
        request.declared_size = 0;
        request.output_bytes = 8;
        // Range starts at 0xFFFFFFFF, far above 2^24, so with no item to decode the final check
        // wants no byte behind the first five. The eight output bytes are there to show a stray
        // write.
        request.unreadable_from = 5;
        expect_done(run_decoder(bytes(coded.begin(), coded.begin() + length), request),
                    bytes(8, OUTPUT_FILL));
    }
}

TEST(decode_end, end_marker_as_the_first_item_writes_nothing)
{
    stream_writer writer;
    writer.end_marker();
    decode_request request;
    request.declared_size = 16;
    expect_done(run_decoder(finish_for_decoder(writer), request), bytes(16, OUTPUT_FILL));
}

TEST(decode_end, end_marker_before_the_declared_size_leaves_the_rest_untouched)
{
    stream_writer writer = abc_twice();
    decode_request request = request_for(writer);
    // The items give six bytes, so the last six of the twelve keep the fill value and decoding has
    // to go on to the marker.
    request.declared_size = 12;
    expect_done(run_decoder(finish_for_decoder(writer), request),
                bytes{0x41, 0x42, 0x43, 0x41, 0x42, 0x43, OUTPUT_FILL, OUTPUT_FILL, OUTPUT_FILL,
                      OUTPUT_FILL, OUTPUT_FILL, OUTPUT_FILL});
}

TEST(decode_end, declared_size_reached_ends_before_the_end_marker_is_read)
{
    stream_writer writer = abc_twice();
    // Items 0 to 2 are the literals, so item 3 is the match. The check on its position guards the
    // index should abc_twice change.
    const item_end copy_end = writer.items()[3];
    ASSERT_EQ(copy_end.position, 6u);
    bytes coded = writer.finish();
    decode_request request = request_for(writer);
    request.declared_size = 6;
    // From here on the input belongs to the end marker. The final check may ask whether a byte is
    // present here, but must not read it.
    request.unreadable_from = copy_end.reads;
    const bytes expected{0x41, 0x42, 0x43, 0x41, 0x42, 0x43};
    expect_done(run_decoder(coded, request), expected);

    // Cut right behind the match's last byte (and the one byte the final check may want):
    // a decoder that went on to the end marker would run out of input.
    coded.resize(copy_end.reads + (copy_end.range < RANGE_THRESHOLD ? 1 : 0));
    expect_done(run_decoder(coded, request), expected);
}

struct sized_copy {
    bytes literals;
    uint32_t distance;
    uint32_t length;
    uint32_t declared_size;
    bytes expected;
};

// Only letters, digits and underscores are printed, the characters gtest accepts in the name of a
// parameterized test.
std::ostream& operator<<(std::ostream& os, const sized_copy& c)
{
    return os << "distance_" << c.distance << "_length_" << c.length << "_size_" << c.declared_size;
}

class copies : public testing::TestWithParam<sized_copy> {};

TEST_P(copies, repeat_the_recent_bytes_up_to_the_declared_size)
{
    const sized_copy& c = GetParam();
    stream_writer writer;
    writer.literals(c.literals);
    // In each case the length is greater than distance + 1, so the full copy would read bytes it
    // wrote itself. From 41 42, distance 1 and length 6 give 41 42 three more times, which a block
    // copy of the old contents would miss.
    writer.match(c.distance, c.length);
    decode_request request = request_for(writer);
    // The declared size may fall inside the copy: three literals and length 50 would make 53
    // bytes, but size 10 leaves room for seven of them.
    request.declared_size = c.declared_size;
    expect_done(run_decoder(finish_for_decoder(writer), request), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    cases, copies,
    testing::Values(
        // Cut in the middle of the copy.
        sized_copy{{1, 2, 3}, 2, 50, 10, {1, 2, 3, 1, 2, 3, 1, 2, 3, 1}},
        sized_copy{{0x41}, 0, 5, 6, {0x41, 0x41, 0x41, 0x41, 0x41, 0x41}},
        sized_copy{{0x41, 0x42}, 1, 6, 8, {0x41, 0x42, 0x41, 0x42, 0x41, 0x42, 0x41, 0x42}},
        // Cut after the copy's first byte.
        sized_copy{{9, 8, 7}, 1, 273, 4, {9, 8, 7, 8}}),
    by_name);

struct final_range {
    bool low_range;
    bool end_marker;
};

std::ostream& operator<<(std::ostream& os, const final_range& c)
{
    return os << (c.low_range ? "low_range" : "high_range") << (c.end_marker ? "_end_marker" : "");
}

class stream_ending : public testing::TestWithParam<final_range> {};

TEST_P(stream_ending, wants_one_byte_present_only_when_range_ends_low)
{
    stream_writer writer = ending_with(GetParam().low_range, GetParam().end_marker);
    const bytes coded = writer.finish();
    // The coded bytes are exactly those the decoder takes, so the first run below has no spare
    // byte for the final check to find.
    ASSERT_EQ(coded.size(), writer.decoder_reads());
    decode_request request = request_for(writer);
    // With a marker the size is three bytes more than the items give; otherwise decoding would
    // stop at the size and never reach the marker.
    request.declared_size = writer.position() + (GetParam().end_marker ? 3 : 0);
    const bytes expected = expected_output(writer.data(), writer.position(), request.declared_size);

    const decode_result exact = run_decoder(coded, request);
    // A low range needs a byte that is not there, which is a data error although no item is
    // missing. A high range needs nothing more.
    EXPECT_EQ(exact.outcome, GetParam().low_range ? decode_outcome::decode_data_error
                                                  : decode_outcome::decode_done);
    // Every byte is written before the final check decides.
    EXPECT_EQ(exact.output, expected);

    request.unreadable_from = static_cast<uint32_t>(coded.size());
    // Three different values give the same result because only the presence of the spare byte
    // counts; unreadable_from starts right at it.
    for (uint8_t spare : {0x00, 0x5A, 0xFF}) {
        bytes with_spare = coded;
        with_spare.push_back(spare);
        expect_done(run_decoder(with_spare, request), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(kinds, stream_ending,
                         testing::Values(final_range{true, false}, final_range{false, false},
                                         final_range{true, true}, final_range{false, true}),
                         by_name);

TEST(decode_end, bytes_appended_behind_a_done_stream_are_never_read)
{
    for (bool end_marker : {false, true}) {
        // Seeding inside the loop gives both passes the same random numbers, so they differ by the
        // end marker and the declared size.
        std::mt19937 random(11);
        stream_writer writer;
        write_random_items(writer, random, 200);
        // Taken before the marker is written: this is the number of bytes the items give, and the
        // marker pass expects 100 fill bytes behind them.
        const uint32_t size = writer.position();
        if (end_marker)
            writer.end_marker();
        bytes coded = finish_for_decoder(writer);
        decode_request request = request_for(writer);
        request.declared_size = size + (end_marker ? 100 : 0);
        // The limit is set before the 64 bytes are appended and stays in force for the second run,
        // so reading one of them would break it.
        request.unreadable_from = writer.decoder_reads();
        const bytes expected = expected_output(writer.data(), size, request.declared_size);
        expect_done(run_decoder(coded, request), expected);
        for (int i = 0; i < 64; ++i)
            coded.push_back(static_cast<uint8_t>(random()));
        expect_done(run_decoder(coded, request), expected);
    }
}
