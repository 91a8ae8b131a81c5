// Data errors: input that ends too early, reps and distances that reach before the output's
// first byte. Each ends decoding at once: the bytes before it are written, none after it.
#include <gtest/gtest.h>

#include <random>

#include "named_case.h"
#include "random_items.h"
#include "run_decoder.h"

namespace {
using bytes = std::vector<uint8_t>;

// Items that a decoder which skipped the refusal would go on decoding without running out
// of input.
void write_more(stream_writer& writer)
{
    // The factor 37 spreads the values over the byte range, wrapping at 256: 6 gives 222 and 7
    // gives 259 - 256 = 3. With the match, 44 more bytes follow the refused item.
    for (uint8_t byte = 0; byte < 24; ++byte)
        writer.literal(static_cast<uint8_t>(byte * 37));
    writer.match(3, 20);
}
} // namespace

TEST(decode_error, input_ending_within_the_five_start_bytes)
{
    // Size 0 is included because the five start bytes are required even when no output is wanted.
    for (uint32_t declared_size : {0u, 10u}) {
        for (uint32_t length = 0; length < 5; ++length) {
            decode_request request;
            request.declared_size = declared_size;
            request.output_bytes = 10;
            // A range-coded LZMA stream starts with a zero byte, so with zeros the short length is
            // the only thing wrong. Length 0 covers empty input.
            const decode_result result = run_decoder(bytes(length, 0x00), request);
            EXPECT_EQ(result.outcome, decode_outcome::decode_data_error) << length << " bytes";
            EXPECT_EQ(result.output, bytes(10, OUTPUT_FILL)) << length << " bytes";
        }
    }
}

// Every cut of a mixed stream fails at the bit that wants the first missing byte; the items
// that ended before the cut are written and nothing after them.
TEST(decode_error, input_ending_at_any_byte_keeps_only_the_items_decoded_before)
{
    std::mt19937 random(5);
    stream_writer writer({3, 1, 2});
    write_random_items(writer, random, 150);
    writer.end_marker();
    const bytes coded = writer.finish();
    decode_request request = request_for(writer);
    request.declared_size += 1; // so that the end marker is needed
    const std::vector<item_end>& items = writer.items();
    size_t completed = 0;
    for (uint32_t cut = 0; cut < coded.size(); ++cut) {
        // An item is complete once the bytes read up to its end fit into the cut. Several items
        // can end at the same byte, hence a loop: with reads of 9, 9 and 11, a cut at 10 completes
        // two. The count never goes back, because cut only grows.
        while (completed < items.size() && items[completed].reads <= cut)
            ++completed;
        // The end of the last complete item is also the end of the output: a match cut off within
        // its length or distance has not copied anything yet.
        const uint32_t written = completed == 0 ? 0 : items[completed - 1].position;
        const decode_result result =
            run_decoder(bytes(coded.begin(), coded.begin() + cut), request);
        ASSERT_EQ(result.outcome, decode_outcome::decode_data_error) << "cut at " << cut;
        ASSERT_EQ(result.output, expected_output(writer.data(), written, request.declared_size))
            << "cut at " << cut;
    }
}

struct refused_case : named_case {
    // A plain function pointer is enough because the lambdas below capture nothing. Each has to
    // leave the writer with a refused item, which the test asserts.
    void (*write)(stream_writer&);
};

class refused : public testing::TestWithParam<refused_case> {};

TEST_P(refused, item_is_a_data_error_after_the_bytes_before_it)
{
    stream_writer writer;
    GetParam().write(writer);
    ASSERT_TRUE(writer.refused_at());
    // Read before write_more adds further items; the assertion above makes sure there is a value
    // to dereference.
    const uint32_t written = *writer.refused_at();
    write_more(writer);
    // Made from the finished stream, later items included, so that the declared size does not end
    // decoding at the refused item.
    decode_request request = request_for(writer);
    const decode_result result = run_decoder(finish_for_decoder(writer), request);
    EXPECT_EQ(result.outcome, decode_outcome::decode_data_error);
    EXPECT_EQ(result.output, expected_output(writer.data(), written, request.declared_size));
}

// The first five cases begin with a rep while the output is empty, so even distance 0, one byte
// back, has nothing to copy from.
INSTANTIATE_TEST_SUITE_P(
    cases, refused,
    testing::Values(refused_case{"short_rep_first", [](stream_writer& w) { w.short_rep(); }},
                    refused_case{"rep0_first", [](stream_writer& w) { w.long_rep(0, 2); }},
                    refused_case{"rep1_first", [](stream_writer& w) { w.long_rep(1, 5); }},
                    refused_case{"rep2_first", [](stream_writer& w) { w.long_rep(2, 20); }},
                    refused_case{"rep3_first", [](stream_writer& w) { w.long_rep(3, 273); }},
                    refused_case{"distance_2_after_two_literals",
                                 [](stream_writer& w) {
                                     w.literals({0x41, 0x42});
                                     // Distance 2 needs three bytes and only two exist: 2 - 2 - 1
                                     // = -1, one byte before the start.
                                     w.match(2, 2);
                                 }},
                    refused_case{"distance_equal_to_the_position_after_a_mix",
                                 [](stream_writer& w) {
                                     std::mt19937 random(3);
                                     write_random_items(w, random, 300);
                                     // The largest distance allowed is position - 1, which reaches
                                     // the first byte. Distance equal to the position is the
                                     // smallest one refused, so this catches a comparison that is
                                     // off by one.
                                     w.match(w.position(), 10);
                                 }},
                    refused_case{"middle_slot_distance_past_the_start",
                                 [](stream_writer& w) {
                                     w.literals({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
                                     // Distance 100 needs 101 earlier bytes, and ten are there.
                                     w.match(100, 3);
                                 }},
                    refused_case{"direct_bits_distance_past_the_start",
                                 [](stream_writer& w) {
                                     w.literals({1, 2, 3});
                                     w.match(3, 8);
                                     w.match(1u << 20, 3);
                                 }},
                    refused_case{"largest_distance_below_the_end_marker",
                                 [](stream_writer& w) {
                                     w.literals({1, 2, 3});
                                     // In 32-bit arithmetic 3 - 0xFFFFFFFE - 1 wraps to 4, which
                                     // looks like a small offset. The distance therefore has to be
                                     // compared with the position before it is subtracted. The end
                                     // marker itself is 0xFFFFFFFF.
                                     w.match(0xFFFFFFFE, 2);
                                 }},
                    refused_case{"distance_0x7FFFFFFF",
                                 [](stream_writer& w) {
                                     w.literal(1);
                                     // One more than this distance is 0x80000000, which turns
                                     // negative as a signed 32-bit number and would pass a signed
                                     // comparison with the position.
                                     w.match(0x7FFFFFFF, 2);
                                 }}),
    by_name);
