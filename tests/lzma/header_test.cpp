/*
 * Checks how the payload header is turned into fields of the global data_area. Most tests go
 * through read_header, which points the cursor at a heap copy of the bytes, reads the header,
 * checks where the cursor stopped and hands back the outcome with a copy of the area. The area is
 * zeroed before every read, so a field that reads 0 afterwards may simply not have been written.
 * Tables cover the property byte and the size field; single tests cover the dictionary size, the
 * byte reader and a payload that ends with the header.
 */
#include <gtest/gtest.h>

#include "named_case.h"
#include "payload_fixture.h"
#include "payload_header.h"
#include "stream_writer.h"
#include "text.h"

namespace {

struct header_result {
    decode_outcome outcome;
    data_area_t area;
};

// Reads the header from an exact copy of bytes followed by two bytes of range-coded data.
header_result read_header(std::vector<uint8_t> bytes)
{
    bytes.push_back(0x11);
    bytes.push_back(0x22);
    heap_bytes payload = exact_copy(bytes);
    point_cursor_at(payload.bytes.get(), payload.size);
    decode_outcome outcome = read_payload_header();
    // The area is copied because the next read starts by zeroing it. Callers must not follow the
    // copied cursor: it points into payload, which is freed on return, so the cursor is checked
    // here.
    header_result result{outcome, data_area};
    // Cursor invariant: pointer + count is the payload end, and the header is all consumed.
    EXPECT_EQ(data_area.payload_cursor.next, payload.bytes.get() + HEADER_SIZE);
    EXPECT_EQ(data_area.payload_cursor.unread, payload.size - HEADER_SIZE);
    EXPECT_EQ(data_area.payload_cursor.next + data_area.payload_cursor.unread,
              payload.bytes.get() + payload.size);
    return result;
}

struct property_case {
    uint8_t byte;
    decode_outcome outcome;
    uint32_t lc, lp, pb;
};

std::ostream& operator<<(std::ostream& os, const property_case& c)
{
    return os << "byte_" << int{c.byte};
}

class property_byte : public testing::TestWithParam<property_case> {};

TEST_P(property_byte, is_split_or_refused_after_the_whole_header)
{
    const property_case& c = GetParam();
    header_result r = read_header(stream_header(c.byte, 0x00800000, 0x00F30521));
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.area.output_size, 0x00F30521u); // stored also when the byte is refused
    EXPECT_EQ(r.area.decoder_props.lc, c.lc);
    EXPECT_EQ(r.area.decoder_props.lp, c.lp);
    EXPECT_EQ(r.area.decoder_props.pb, c.pb);
    EXPECT_EQ(r.area.output_base, 0u);
}

constexpr decode_outcome done = decode_outcome::decode_done;
constexpr decode_outcome refused = decode_outcome::decode_bad_properties;

// The byte is (pb * 5 + lp) * 9 + lc: 93 = (2 * 5 + 0) * 9 + 3 gives lc 3, lp 0, pb 2. The
// largest, 224, is (4 * 5 + 4) * 9 + 8; 225 is the first one refused, and the zeros beside it are
// what the cleared area holds.
INSTANTIATE_TEST_SUITE_P(
    table, property_byte,
    testing::Values(property_case{0, done, 0, 0, 0}, property_case{8, done, 8, 0, 0},
                    property_case{9, done, 0, 1, 0}, property_case{44, done, 8, 4, 0},
                    property_case{45, done, 0, 0, 1}, property_case{93, done, 3, 0, 2},
                    property_case{109, done, 1, 2, 2}, property_case{224, done, 8, 4, 4},
                    property_case{225, refused, 0, 0, 0}, property_case{255, refused, 0, 0, 0}),
    by_name);

struct size_case {
    uint64_t declared;
    uint32_t output_size;
};

std::ostream& operator<<(std::ostream& os, const size_case& c)
{
    return os << hex(c.declared);
}

class size_field : public testing::TestWithParam<size_case> {};

TEST_P(size_field, keeps_the_low_half_only)
{
    header_result r = read_header(stream_header(0x6D, 0x00800000, GetParam().declared));
    EXPECT_EQ(r.outcome, done);
    EXPECT_EQ(r.area.output_size, GetParam().output_size);
}

// The upper four bytes are dropped without an error: 0x0000000100000010 becomes 16, and the
// all-ones value that stands for an unknown size becomes 0xFFFFFFFF.
INSTANTIATE_TEST_SUITE_P(table, size_field,
                         testing::Values(size_case{0x00F30521, 0x00F30521},
                                         size_case{0x0000000100000010, 16},
                                         size_case{0xFFFFFFFFFFFFFFFF, 0xFFFFFFFF}, size_case{0, 0},
                                         size_case{0x12345678, 0x12345678}),
                         by_name);

TEST(header, dictionary_size_has_no_effect)
{
    header_result reference = read_header(stream_header(0x6D, 0x00800000, 0x1234));
    for (uint32_t dictionary : {0x00000000u, 0xFFFFFFFFu, 0x00001000u}) {
        header_result r = read_header(stream_header(0x6D, dictionary, 0x1234));
        EXPECT_EQ(r.outcome, reference.outcome);
        EXPECT_EQ(std::memcmp(&r.area.decoder_props, &reference.area.decoder_props,
                              sizeof(decoder_props_t)),
                  0);
        EXPECT_EQ(r.area.output_size, reference.area.output_size);
    }
}

TEST(header, next_byte_reads_unsigned_and_moves_the_cursor)
{
    const uint8_t bytes[] = {0xAB, 0xCD};
    heap_bytes payload = exact_copy(bytes, sizeof bytes);
    point_cursor_at(payload.bytes.get(), payload.size);
    // 0xAB has its top bit set, so a read through a signed type would give 0xFFFFFFAB instead.
    EXPECT_EQ(payload_next_byte(), 0xABu);
    EXPECT_EQ(payload_next_byte(), 0xCDu);
    EXPECT_EQ(data_area.payload_cursor.unread, 0u);
    EXPECT_EQ(data_area.payload_cursor.next, payload.bytes.get() + 2);
}

TEST(header, exactly_thirteen_bytes_leave_nothing_unread)
{
    // No byte follows the header, so the read must not reach for range-coded data: one byte too
    // many would leave the heap block.
    heap_bytes payload = exact_copy(stream_header(0x5D, 0x10000, 7));
    point_cursor_at(payload.bytes.get(), payload.size);
    EXPECT_EQ(read_payload_header(), done);
    EXPECT_EQ(data_area.payload_cursor.unread, 0u);
    EXPECT_EQ(data_area.payload_cursor.next, payload.bytes.get() + HEADER_SIZE);
}

} // namespace
