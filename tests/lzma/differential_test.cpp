// Streams from a real encoder (xz, LZMA-alone format), decoded with our decoder and compared
// with the original data. xz stores the size as unknown and ends with an end marker; each
// case writes a declared size into the header before decoding.
#include <gtest/gtest.h>

#include <string>

#include "decode_payload.h"
#include "files.h"
#include "layout.h"
#include "lzma_file.h"
#include "named_case.h"
#include "payload_fixture.h"

namespace {

// A byte that still holds this value after decoding counts as not written, so a stray write of
// this very value would pass unseen.
constexpr uint8_t POISON = 0xEE;

struct decoded {
    decode_outcome outcome;
    std::vector<uint8_t> output; // exactly output_size bytes, poisoned before decoding
};

// Decodes the first input_size bytes of stream (an exact heap copy) under the declared size.
decoded decode(std::vector<uint8_t> stream, uint32_t declared, size_t input_size)
{
    // stream came by value, so the new size goes into a copy and the caller can decode the same
    // stream again under other sizes.
    store_declared_size(stream, declared);
    // Only input_size bytes reach the decoder, so a cut stream ends where its heap block ends.
    // input_size must not exceed stream.size(), as the copy reads that many bytes.
    heap_bytes payload = exact_copy(stream.data(), static_cast<uint32_t>(input_size));
    point_cursor_at(payload.bytes.get(), payload.size);
    decoded result{read_payload_header(), {}};
    if (result.outcome != decode_outcome::decode_done)
        return result;
    const decoder_props_t& props = data_area.decoder_props;
    // The table size follows from lc and lp, so the header has to be read first. The cells are
    // zero here; decode_payload itself sets them to their start value.
    std::vector<uint32_t> table(prob_table_cells(props.lc, props.lp));
    result.output.assign(declared, POISON);
    result.outcome = decode_payload(result.output.data(), table.data());
    return result;
}

decoded decode(const std::vector<uint8_t>& stream, uint32_t declared)
{
    return decode(stream, declared, stream.size());
}

// The output holds a prefix of data, the rest untouched.
testing::AssertionResult prefix_then_untouched(const std::vector<uint8_t>& output,
                                               const std::vector<uint8_t>& data)
{
    // Counts the bytes that agree, up to the first difference or the shorter end; from there on
    // each byte must still be poison. With 6 data bytes decoded into 10, same becomes 6 and bytes
    // 6 to 9 are checked. An output with nothing written passes too, so tests that need all the
    // data compare it separately.
    size_t same = 0;
    while (same < output.size() && same < data.size() && output[same] == data[same])
        ++same;
    for (size_t i = same; i < output.size(); ++i)
        if (output[i] != POISON)
            return testing::AssertionFailure()
                   << "byte " << i << " written after the first " << same << " matching";
    return testing::AssertionSuccess();
}

// --- Data of several kinds, made the same way on every run.

uint32_t next_random(uint32_t& seed)
{
    // Xorshift: seed is both state and result, so each call moves the caller's variable on. It
    // must not be 0, since every step would then give 0 again.
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
}

std::vector<uint8_t> text(size_t size)
{
    static const char* const words[] = {
        "the",    "kernel", "loader", "decodes", "payload", "into",    "memory",
        "before", "it",     "jumps",  "board",   "serial",  "console", "cache",
        "line",   "of",     "a",      "and",     "with",    "range",   "byte"};
    std::string out;
    uint32_t seed = 0x12345678;
    while (out.size() < size) {
        out += words[next_random(seed) % std::size(words)];
        uint32_t r = next_random(seed) % 16;
        out += r == 0 ? ".\n" : r == 1 ? ", " : " ";
    }
    out.resize(size);
    return std::vector<uint8_t>(out.begin(), out.end());
}

std::vector<uint8_t> random_bytes(size_t size)
{
    std::vector<uint8_t> out(size);
    uint32_t seed = 0x9E3779B9;
    for (uint8_t& byte : out)
        byte = static_cast<uint8_t>(next_random(seed) >> 24);
    return out;
}

// Runs of one byte value, of lengths from 1 to a few thousand.
std::vector<uint8_t> runs(size_t size)
{
    std::vector<uint8_t> out;
    uint32_t seed = 0xC0FFEE;
    while (out.size() < size) {
        // The 1 added keeps a run from being empty: lengths go from 1 to 4000. An LZMA match
        // covers at most 273 bytes, so a long run takes many matches in a row.
        uint32_t length = 1 + next_random(seed) % 4000;
        out.insert(out.end(), length,
                   static_cast<uint8_t>(next_random(seed) % 3 == 0 ? 0 : next_random(seed)));
    }
    out.resize(size);
    return out;
}

// Code and data of MIPS shared libraries, the kind of bytes a kernel holds.
std::vector<uint8_t> mips_binary(size_t size)
{
    std::vector<uint8_t> out;
    for (const char* name : {"libc.so.6", "libstdc++.so.6", "libm.so.6", "ld.so.1"}) {
        std::vector<uint8_t> file = read_file(std::string("/usr/mips-linux-gnu/lib/") + name);
        out.insert(out.end(), file.begin(), file.end());
        if (out.size() >= size)
            break;
    }
    // Too little data is noted as a failure but still returned, since a fatal assertion cannot be
    // used in a function that returns a value.
    EXPECT_GE(out.size(), size)
        << "MIPS libraries under /usr/mips-linux-gnu/lib (tools/install-deps)";
    if (out.size() > size)
        out.resize(size);
    return out;
}

enum class data_kind { text, mips, random, runs, one_byte, empty };

std::vector<uint8_t> make_data(data_kind kind)
{
    switch (kind) {
    case data_kind::text:
        return text(200000);
    case data_kind::mips:
        return mips_binary(300000);
    case data_kind::random:
        return random_bytes(65536);
    case data_kind::runs:
        return runs(300000);
    case data_kind::one_byte:
        return std::vector<uint8_t>(100000, 0x41);
    case data_kind::empty:
        return {};
    }
    return {};
}

// The names become part of the test names, so they must differ and keep to letters, digits and
// underscores.
const char* kind_name(data_kind kind)
{
    switch (kind) {
    case data_kind::text:
        return "text";
    case data_kind::mips:
        return "mips";
    case data_kind::random:
        return "random";
    case data_kind::runs:
        return "runs";
    case data_kind::one_byte:
        return "one_byte";
    case data_kind::empty:
        return "empty";
    }
    return "";
}

std::ostream& operator<<(std::ostream& os, data_kind kind)
{
    return os << kind_name(kind);
}

// lc, lp and pb repeat what the options string asks for. The two have to agree, because a test
// compares these numbers with what the header read found.
struct encoder_options : named_case {
    const char* options;
    uint32_t lc, lp, pb;
};

// xz allows lc and lp to add up to 4 at most, and the sets reach that limit from both sides: 0 + 4
// and 4 + 0. The 4 KiB dictionary keeps every match distance within 4096 bytes, while 8 MiB lets
// matches reach back over the whole data.
const encoder_options option_sets[] = {
    {"lc3_lp0_pb2_8MiB", "lc=3,lp=0,pb=2,dict=8MiB", 3, 0, 2},
    {"lc1_lp2_pb2_8MiB", "lc=1,lp=2,pb=2,dict=8MiB", 1, 2, 2},
    {"lc0_lp4_pb4_4KiB", "lc=0,lp=4,pb=4,dict=4KiB", 0, 4, 4},
    {"lc4_lp0_pb0_64KiB", "lc=4,lp=0,pb=0,dict=64KiB", 4, 0, 0},
    {"lc2_lp1_pb3_1MiB_fast", "lc=2,lp=1,pb=3,dict=1MiB,mode=fast,mf=hc4", 2, 1, 3},
    {"lc0_lp0_pb0_16KiB_bt2", "lc=0,lp=0,pb=0,dict=16KiB,mf=bt2,nice=273", 0, 0, 0},
};

using case_param = std::tuple<data_kind, encoder_options>;

class xz_stream : public testing::TestWithParam<case_param> {
protected:
    void SetUp() override
    {
        data_ = make_data(std::get<0>(GetParam()));
        stream_ = xz_compress(data_, std::get<1>(GetParam()).options);
        // Failures noted while the data was made, such as missing MIPS libraries, become fatal
        // here, so the test body does not run on bad input.
        ASSERT_FALSE(HasFailure());
    }
    uint32_t size() const { return static_cast<uint32_t>(data_.size()); }

    std::vector<uint8_t> data_;
    std::vector<uint8_t> stream_;
};

TEST_P(xz_stream, decodes_to_the_original)
{
    decoded r = decode(stream_, size());
    ASSERT_EQ(r.outcome, decode_outcome::decode_done);
    EXPECT_TRUE(r.output == data_);
    const encoder_options& o = std::get<1>(GetParam());
    // data_area still holds the values of the decode above; a further decode before this point
    // would replace them.
    EXPECT_EQ(data_area.decoder_props.lc, o.lc);
    EXPECT_EQ(data_area.decoder_props.lp, o.lp);
    EXPECT_EQ(data_area.decoder_props.pb, o.pb);
}

TEST_P(xz_stream, larger_declared_size_stops_at_the_end_marker_after_every_byte)
{
    // With 4096 bytes more than the data, the declared size is never reached and only the end
    // marker can finish the stream.
    const uint32_t declared = size() + 4096;
    decoded whole = decode(stream_, declared);
    ASSERT_EQ(whole.outcome, decode_outcome::decode_done);
    // Needed beside the prefix check, which would also accept an output that stops early.
    EXPECT_TRUE(std::equal(data_.begin(), data_.end(), whole.output.begin()));
    EXPECT_TRUE(prefix_then_untouched(whole.output, data_));

    // The end marker needs the stream up to its last byte: one byte less is a data error,
    // with only correct bytes written.
    decoded cut = decode(stream_, declared, stream_.size() - 1);
    EXPECT_EQ(cut.outcome, decode_outcome::decode_data_error);
    EXPECT_TRUE(prefix_then_untouched(cut.output, data_));

    // Bytes behind the stream are never read.
    std::vector<uint8_t> longer = stream_;
    longer.insert(longer.end(), {0x5A, 0x00, 0xFF, 0x13});
    decoded padded = decode(longer, declared);
    EXPECT_EQ(padded.outcome, decode_outcome::decode_done);
    EXPECT_TRUE(padded.output == whole.output);
}

// Data of at least two bytes, so that there is a smaller size to declare.
class xz_stream_cut_short : public xz_stream {};

TEST_P(xz_stream_cut_short, at_the_declared_size)
{
    // Smaller data would break the sizes below: for 0 bytes size() - 1 wraps to 0xFFFFFFFF, for 1
    // byte it is 0.
    ASSERT_GE(size(), 2u);
    // For the 100000 equal bytes these are 50000, 99999 and 1. A size can fall in the middle of a
    // match, which then has to be cut off at the end of the output.
    for (uint32_t declared : {size() / 2, size() - 1, 1u}) {
        decoded r = decode(stream_, declared);
        ASSERT_EQ(r.outcome, decode_outcome::decode_done) << declared;
        EXPECT_TRUE(std::equal(r.output.begin(), r.output.end(), data_.begin())) << declared;
    }
}

TEST_P(xz_stream, first_range_byte_is_not_tested)
{
    for (uint8_t first : {0x01, 0xAB, 0xFF}) {
        std::vector<uint8_t> changed = stream_;
        // The first of the five start bytes, right behind the header. The encoder writes 0 there,
        // and the range decoder shifts it out of its 32-bit code, so other values must decode
        // alike.
        changed[HEADER_SIZE] = first;
        decoded r = decode(changed, size());
        ASSERT_EQ(r.outcome, decode_outcome::decode_done);
        EXPECT_TRUE(r.output == data_);
    }
}

std::string case_name(const testing::TestParamInfo<case_param>& info)
{
    return std::string(kind_name(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(kinds, xz_stream,
                         testing::Combine(testing::Values(data_kind::text, data_kind::mips,
                                                          data_kind::random, data_kind::runs,
                                                          data_kind::one_byte, data_kind::empty),
                                          testing::ValuesIn(option_sets)),
                         case_name);

// The separate class is what lets this list leave out empty: the tests of xz_stream itself do not
// run under it.
INSTANTIATE_TEST_SUITE_P(kinds, xz_stream_cut_short,
                         testing::Combine(testing::Values(data_kind::text, data_kind::mips,
                                                          data_kind::random, data_kind::runs,
                                                          data_kind::one_byte),
                                          testing::ValuesIn(option_sets)),
                         case_name);

TEST(xz_truncation, every_cut_of_the_stream_is_a_data_error_with_correct_bytes_only)
{
    const std::vector<uint8_t> data = text(3000);
    const std::vector<uint8_t> stream = xz_compress(data, "lc=3,lp=0,pb=2,dict=64KiB");
    // 100 bytes more than the data, so no cut can pass by reaching the declared size first.
    const uint32_t declared = static_cast<uint32_t>(data.size()) + 100;
    // Starts with the bare header, so the first five cuts end within the start bytes, while the
    // header itself is whole each time.
    for (size_t cut = HEADER_SIZE; cut < stream.size(); ++cut) {
        decoded r = decode(stream, declared, cut);
        ASSERT_EQ(r.outcome, decode_outcome::decode_data_error) << "cut at " << cut;
        ASSERT_TRUE(prefix_then_untouched(r.output, data)) << "cut at " << cut;
    }
    decoded whole = decode(stream, declared);
    EXPECT_EQ(whole.outcome, decode_outcome::decode_done);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), whole.output.begin()));
}

TEST(xz_limit, the_largest_output_size_is_accepted)
{
    // An end marker as the first item: done, with nothing written.
    decoded r = decode(xz_compress({}, "lc=3,lp=0,pb=2"), OUTPUT_SIZE_MAX);
    EXPECT_EQ(r.outcome, decode_outcome::decode_done);
    // With no data to match, every byte of the output must still be poison.
    EXPECT_TRUE(prefix_then_untouched(r.output, {}));
}

TEST(xz_large, kernel_sized_mips_code)
{
    // 4194304 bytes, less than the 8 MiB dictionary, so a match may reach back to the very first
    // byte.
    const std::vector<uint8_t> data = mips_binary(4u << 20);
    const std::vector<uint8_t> stream = xz_compress(data, "lc=1,lp=2,pb=2,dict=8MiB");
    decoded r = decode(stream, static_cast<uint32_t>(data.size()));
    ASSERT_EQ(r.outcome, decode_outcome::decode_done);
    EXPECT_TRUE(r.output == data);
}

} // namespace
