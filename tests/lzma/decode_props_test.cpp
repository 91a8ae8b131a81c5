// Mixed item streams under lc, lp and pb from 0 to their largest, up to the property byte
// 224 (lc 8, lp 4, pb 4), which no common encoder produces.
#include <gtest/gtest.h>

#include <random>

#include "named_case.h"
#include "random_items.h"
#include "run_decoder.h"

class mixed_items : public testing::TestWithParam<random_stream> {};

TEST_P(mixed_items, decode_to_the_writers_data)
{
    std::mt19937 random(GetParam().seed);
    stream_writer writer(GetParam().props);
    write_random_items(writer, random, 4000);
    ASSERT_FALSE(writer.refused_at());
    const uint32_t size = writer.position();
    const std::vector<uint8_t> data = writer.data();
    writer.end_marker();
    const std::vector<uint8_t> coded = finish_for_decoder(writer);

    // Ended by the end marker, and ended by the declared size before the marker is read.
    for (uint32_t declared_size : {size + 40, size}) {
        decode_request request = request_for(writer);
        request.declared_size = declared_size;
        // At the size nothing of the end marker is read: input ends with the last data item.
        if (declared_size == size)
            request.unreadable_from = writer.items()[writer.items().size() - 2].reads;
        const decode_result result = run_decoder(coded, request);
        EXPECT_EQ(result.outcome, decode_outcome::decode_done);
        const std::vector<uint8_t> expected = expected_output(data, size, declared_size);
        ASSERT_EQ(result.output.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(result.output[i], expected[i]) << "first difference at offset " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(settings, mixed_items,
                         testing::Values(random_stream{{0, 0, 0}, 1}, random_stream{{8, 0, 0}, 2},
                                         random_stream{{0, 4, 0}, 3}, random_stream{{0, 0, 4}, 4},
                                         random_stream{{3, 0, 2}, 5}, random_stream{{1, 2, 2}, 6},
                                         random_stream{{4, 4, 1}, 7}, random_stream{{8, 3, 3}, 8},
                                         random_stream{{8, 4, 4}, 9}),
                         by_name);
