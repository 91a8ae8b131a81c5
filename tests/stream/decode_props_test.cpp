// Mixed item streams under lc, lp and pb from 0 to their largest, up to the property byte
// 224 (lc 8, lp 4, pb 4), which no common encoder produces.
#include <gtest/gtest.h>

#include <random>

#include "random_items.h"
#include "run_decoder.h"

struct props_case {
    stream_props props;
    uint32_t seed;
};

class mixed_items : public testing::TestWithParam<props_case> {};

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

INSTANTIATE_TEST_SUITE_P(
    settings, mixed_items,
    testing::Values(props_case{{0, 0, 0}, 1}, props_case{{8, 0, 0}, 2}, props_case{{0, 4, 0}, 3},
                    props_case{{0, 0, 4}, 4}, props_case{{3, 0, 2}, 5}, props_case{{1, 2, 2}, 6},
                    props_case{{4, 4, 1}, 7}, props_case{{8, 3, 3}, 8}, props_case{{8, 4, 4}, 9}),
    [](const testing::TestParamInfo<props_case>& info) {
        const stream_props& p = info.param.props;
        return "lc" + std::to_string(p.lc) + "_lp" + std::to_string(p.lp) + "_pb" + std::to_string(p.pb);
    });
