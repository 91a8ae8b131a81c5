// decode_payload around the item loop: the table set-up and the start bytes.
#include <gtest/gtest.h>

#include "decode_payload.h"
#include "payload_fixture.h"
#include "prob_model.h"
#include "stream_writer.h"

namespace {

constexpr uint32_t TABLE_POISON = 0xA5A5A5A5;
constexpr uint8_t OUTPUT_POISON = 0xEE;

struct setup_run {
    decode_outcome outcome;
    std::vector<uint32_t> table; // the table's cells and one sentinel cell after them
    std::vector<uint8_t> output;
};

// Header with the given property byte and size, then data; read, then decoded into a
// poisoned table and a poisoned output of output_cells bytes.
setup_run decode(uint8_t properties, uint32_t output_size, const std::vector<uint8_t>& data,
                 uint32_t output_cells)
{
    std::vector<uint8_t> stream = stream_header(properties, 0x10000, output_size);
    stream.insert(stream.end(), data.begin(), data.end());
    heap_bytes payload = exact_copy(stream);
    point_cursor_at(payload.bytes.get(), payload.size);
    EXPECT_EQ(read_payload_header(), decode_outcome::decode_done);
    const decoder_props_t& props = data_area.decoder_props;
    setup_run run{decode_outcome::decode_done,
                  std::vector<uint32_t>(prob_table_cells(props.lc, props.lp) + 1, TABLE_POISON),
                  std::vector<uint8_t>(output_cells, OUTPUT_POISON)};
    run.outcome = decode_payload(run.output.data(), run.table.data());
    return run;
}

bool table_is_fresh(const std::vector<uint32_t>& table)
{
    for (size_t i = 0; i + 1 < table.size(); ++i)
        if (table[i] != PROB_START)
            return false;
    return table.back() == TABLE_POISON;
}

bool untouched(const std::vector<uint8_t>& output)
{
    for (uint8_t byte : output)
        if (byte != OUTPUT_POISON)
            return false;
    return true;
}

TEST(decode_setup, input_ending_within_the_start_bytes_is_a_data_error_after_the_table_is_set)
{
    for (uint32_t output_size : {0u, 1u, 100u}) {
        for (uint32_t bytes = 0; bytes < 5; ++bytes) {
            setup_run run = decode(0x5D, output_size, std::vector<uint8_t>(bytes, 0x00), 100);
            EXPECT_EQ(run.outcome, decode_outcome::decode_data_error)
                << bytes << " bytes, size " << output_size;
            EXPECT_TRUE(table_is_fresh(run.table));
            EXPECT_TRUE(untouched(run.output));
        }
    }
}

TEST(decode_setup, five_bytes_and_no_output_is_done)
{
    // Also the largest table: lc 8 and lp 4 give 1846 + (768 << 12) cells, all set, none more.
    for (uint8_t properties : {0x00, 0x5D, 0x6D, 0xE0}) {
        setup_run run = decode(properties, 0, {0x00, 0xFF, 0xFF, 0xFF, 0xFF}, 16);
        EXPECT_EQ(run.outcome, decode_outcome::decode_done);
        EXPECT_TRUE(table_is_fresh(run.table)) << int(properties);
        EXPECT_TRUE(untouched(run.output));
    }
    EXPECT_EQ(prob_table_cells(8, 4), 1846u + 3145728u);
}

} // namespace
