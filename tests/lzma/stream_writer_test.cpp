// The writer checked on its own: liblzma, an independent decoder, must read its streams back
// to the data the writer says they hold, and the writer's count of the decoder's reads must
// be the length of what it writes.
#include <gtest/gtest.h>

#include <random>

#include "liblzma_decode.h"
#include "named_case.h"
#include "random_items.h"
#include "stream_writer.h"

namespace {
std::vector<uint8_t> lzma_file(stream_writer& writer, bool with_end_marker)
{
    if (with_end_marker)
        writer.end_marker();
    std::vector<uint8_t> coded = writer.finish();
    EXPECT_EQ(coded.size(), writer.decoder_reads());
    // Like the loader, liblzma wants one byte present when the last bit leaves range low.
    if (writer.range() < RANGE_THRESHOLD)
        coded.push_back(0);
    std::vector<uint8_t> file =
        stream_header(writer.props().property_byte(), 1u << 24, writer.position());
    file.insert(file.end(), coded.begin(), coded.end());
    return file;
}
} // namespace

class writer_against_liblzma : public testing::TestWithParam<random_stream> {};

TEST_P(writer_against_liblzma, random_items_read_back)
{
    std::mt19937 random(GetParam().seed);
    stream_writer writer(GetParam().props);
    write_random_items(writer, random, 3000);
    ASSERT_FALSE(writer.refused_at());
    const std::vector<uint8_t> data = writer.data();
    const auto decoded = liblzma_decode(lzma_file(writer, false));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, data);
}

INSTANTIATE_TEST_SUITE_P(settings, writer_against_liblzma,
                         testing::Values(random_stream{{0, 0, 0}, 1}, random_stream{{3, 0, 2}, 2},
                                         random_stream{{4, 0, 4}, 3}, random_stream{{0, 4, 4}, 4},
                                         random_stream{{1, 2, 2}, 5}, random_stream{{2, 2, 1}, 6}),
                         by_name);

TEST(writer, end_marker_is_read_back_by_liblzma)
{
    stream_writer writer;
    writer.literals({0x41, 0x42, 0x43});
    writer.match(2, 3);
    const auto decoded = liblzma_decode(lzma_file(writer, true));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, (std::vector<uint8_t>{0x41, 0x42, 0x43, 0x41, 0x42, 0x43}));
}

TEST(writer, records_refused_items_without_changing_them)
{
    stream_writer short_rep_first;
    short_rep_first.short_rep();
    EXPECT_EQ(short_rep_first.refused_at(), 0u);

    stream_writer far_match;
    far_match.literals({1, 2});
    far_match.match(1, 2);
    EXPECT_FALSE(far_match.refused_at());
    far_match.match(4, 2);
    EXPECT_EQ(far_match.refused_at(), 4u);
    EXPECT_EQ(far_match.rep(0), 4u);
    EXPECT_EQ(far_match.rep(1), 1u);
}
