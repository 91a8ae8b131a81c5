/*
 * Checks the range decoder from single steps up to whole length values. Some tests set range, code
 * and input pointers by hand and compare the exact state after a call; others let bit_encoder
 * produce bytes, start a decoder on them and check the decoded value. The tree and length tests
 * also compare the cells that changed with the nodes the walk should visit, so a right value from
 * wrong cells still fails. When input runs out the decoder returns 0 and sets failed, so the tests
 * look at that flag beside the value.
 */
#include <gtest/gtest.h>

#include <set>

#include "bit_encoder.h"
#include "named_case.h"
#include "payload_fixture.h"
#include "range_decoder.h"
#include "text.h"

namespace {

// A range decoder started on an exact heap copy of bytes.
struct started_decoder {
    // Declared before rd, whose pointers lead into these bytes and need them alive.
    heap_bytes input;
    range_decoder rd{};
    bool started = false;

    explicit started_decoder(const std::vector<uint8_t>& bytes) : input(exact_copy(bytes))
    {
        started = range_decoder_start(rd, input.bytes.get(), input.size);
    }
    uint32_t bytes_read() const { return static_cast<uint32_t>(rd.next - input.bytes.get()); }
};

// Cells of one tree, node 0 poisoned: a read of it would give a bit from nonsense.
constexpr uint32_t POISON = 0xDEAD0000;

std::vector<uint32_t> fresh_tree(uint32_t cells)
{
    std::vector<uint32_t> tree(cells, PROB_START);
    tree[0] = POISON;
    return tree;
}

// The cells a walk over value (first bit the most significant, or the least) visits.
std::set<uint32_t> walk_nodes(uint32_t value, uint32_t bits, bool reverse)
{
    // For value 6 in 3 bits the bits are 1, 1, 0 and the nodes 1, 3, 7; in reverse they are 0, 1,
    // 1 and the nodes 1, 2, 5. The node reached after the last bit is a leaf without a cell, so it
    // is not inserted.
    std::set<uint32_t> nodes;
    uint32_t node = 1;
    for (uint32_t i = 0; i < bits; ++i) {
        nodes.insert(node);
        uint32_t bit = reverse ? (value >> i) & 1 : (value >> (bits - 1 - i)) & 1;
        node = (node << 1) | bit;
    }
    return nodes;
}

std::set<uint32_t> changed_cells(const std::vector<uint32_t>& cells)
{
    std::set<uint32_t> changed;
    for (uint32_t i = 0; i < cells.size(); ++i)
        if (cells[i] != PROB_START)
            changed.insert(i);
    return changed;
}

TEST(range_decoder, start_keeps_bytes_two_to_five_whatever_the_first)
{
    for (uint8_t first : {0x00, 0x01, 0xAB, 0xFF}) {
        started_decoder d({first, 0x00, 0x6F, 0xFD, 0xFF});
        ASSERT_TRUE(d.started);
        // The code has 32 bits, so of five bytes shifted in the first falls out at the top.
        EXPECT_EQ(d.rd.code, 0x006FFDFFu);
        EXPECT_EQ(d.rd.range, 0xFFFFFFFFu);
        EXPECT_EQ(d.bytes_read(), 5u);
        EXPECT_TRUE(range_decoder_final_check(d.rd)); // range untouched: no further byte needed
    }
}

TEST(range_decoder, start_fails_when_the_input_ends_within_five_bytes)
{
    for (uint32_t size = 0; size < START_BYTES; ++size) {
        started_decoder d(std::vector<uint8_t>(size, 0x00));
        EXPECT_FALSE(d.started) << size;
        EXPECT_EQ(d.bytes_read(), size);
        // A failed start fails every later bit and changes no cell.
        uint32_t cell = PROB_START;
        EXPECT_EQ(decode_bit(d.rd, &cell), 0u);
        EXPECT_EQ(cell, PROB_START);
        EXPECT_NE(d.rd.failed, 0u);
    }
}

struct first_bit_case {
    std::vector<uint8_t> start;
    uint32_t cell_before;
    uint32_t bit;
    uint32_t range, code, cell;
};

std::ostream& operator<<(std::ostream& os, const first_bit_case& c)
{
    return os << "cell_" << c.cell_before << "_to_code_" << hex(c.code);
}

class first_bit : public testing::TestWithParam<first_bit_case> {};

TEST_P(first_bit, updates_range_code_and_cell)
{
    const first_bit_case& c = GetParam();
    started_decoder d(c.start);
    ASSERT_TRUE(d.started);
    uint32_t cell = c.cell_before;
    EXPECT_EQ(decode_bit(d.rd, &cell), c.bit);
    EXPECT_EQ(d.rd.range, c.range);
    EXPECT_EQ(d.rd.code, c.code);
    EXPECT_EQ(cell, c.cell);
    EXPECT_EQ(d.rd.failed, 0u);
}

// The bound is (range >> 11) * cell: 0x1FFFFF * 1024 = 0x7FFFFC00. A code below it is a 0-bit:
// range becomes the bound and the cell grows by (2048 - 1024) >> 5 = 32 to 1056. A code equal to
// the bound is already a 1-bit: range and code both lose the bound, leaving 0x800003FF and 0, and
// the cell shrinks by 1024 >> 5 = 32 to 992.
INSTANTIATE_TEST_SUITE_P(
    table, first_bit,
    testing::Values(
        first_bit_case{{0x00, 0x00, 0x6F, 0xFD, 0xFF}, 1024, 0, 0x7FFFFC00, 0x006FFDFF, 1056},
        first_bit_case{{0x00, 0x7F, 0xFF, 0xFC, 0x00}, 1024, 1, 0x800003FF, 0x00000000, 992},
        first_bit_case{{0x00, 0x7F, 0xFF, 0xFB, 0xFF}, 1024, 0, 0x7FFFFC00, 0x7FFFFBFF, 1056},
        // Code equal to range passes the start; the first bit is then 1 for any cell.
        first_bit_case{{0x00, 0xFF, 0xFF, 0xFF, 0xFF}, 1024, 1, 0x800003FF, 0x800003FF, 992},
        first_bit_case{{0x00, 0xFF, 0xFF, 0xFF, 0xFF}, 2017, 1, 0x03E007E0, 0x03E007E0, 1954},
        first_bit_case{{0x00, 0xFF, 0xFF, 0xFF, 0xFF}, 31, 1, 0xFC20001E, 0xFC20001E, 31}),
    by_name);

TEST(range_decoder, cells_saturate_at_2017_and_31)
{
    struct saturation_case {
        uint8_t fill; // all-zero input decodes 0-bits forever, all-FF input 1-bits
        uint32_t bit, limit;
    };
    // Both limits come from the shift by 5: at 2017 the step up is (2048 - 2017) >> 5 = 0, at 31
    // the step down is 31 >> 5 = 0.
    for (saturation_case c : {saturation_case{0x00, 0, 2017}, saturation_case{0xFF, 1, 31}}) {
        // 300 bits take at most one byte each behind the five start bytes, so 400 bytes cannot run
        // out.
        started_decoder d(std::vector<uint8_t>(400, c.fill));
        ASSERT_TRUE(d.started);
        uint32_t cell = PROB_START;
        uint32_t previous = cell;
        for (int i = 0; i < 300; ++i) {
            ASSERT_EQ(decode_bit(d.rd, &cell), c.bit);
            ASSERT_GE(cell, 31u);
            ASSERT_LE(cell, 2017u);
            ASSERT_TRUE(c.bit == 0 ? cell >= previous : cell <= previous);
            previous = cell;
        }
        EXPECT_EQ(cell, c.limit);
        EXPECT_EQ(d.rd.failed, 0u);
    }
}

struct direct_case {
    uint32_t code;
    uint32_t bit, code_after;
};

std::ostream& operator<<(std::ostream& os, const direct_case& c)
{
    return os << "code_" << hex(c.code);
}

class direct_bit : public testing::TestWithParam<direct_case> {};

TEST_P(direct_bit, halves_the_range)
{
    // The range is at least 2 to the 24, so no byte is needed and the null input pointers are
    // never followed.
    range_decoder rd{0x80000000, GetParam().code, nullptr, nullptr, 0};
    EXPECT_EQ(decode_direct_bits(rd, 1), GetParam().bit);
    EXPECT_EQ(rd.range, 0x40000000u);
    EXPECT_EQ(rd.code, GetParam().code_after);
}

// Half the range is 0x40000000. A code of 0x50000000 is not below it: bit 1, and 0x10000000
// remains. 0x30000000 is below it: bit 0, and the code stays. A code equal to the half counts as
// 1.
INSTANTIATE_TEST_SUITE_P(table, direct_bit,
                         testing::Values(direct_case{0x50000000, 1, 0x10000000},
                                         direct_case{0x30000000, 0, 0x30000000},
                                         direct_case{0x40000000, 1, 0x00000000}),
                         by_name);

TEST(range_decoder, direct_bits_come_most_significant_first)
{
    // The order shows in the values: 1 in 2 bits is sent as 0, 1 and would come back as 2 if read
    // the other way round.
    for (auto [value, count] :
         {std::pair{0x2A5u, 10u}, std::pair{0x2ABCDEFu, 26u}, std::pair{0x1u, 2u}}) {
        bit_encoder e;
        e.direct_bits(value, count);
        e.bits_msb_first(0x5, 3); // a coded bit behind them stays where it belongs
        started_decoder d(e.finish());
        ASSERT_TRUE(d.started);
        EXPECT_EQ(decode_direct_bits(d.rd, count), value);
        std::vector<uint32_t> tree = fresh_tree(8);
        EXPECT_EQ(decode_bit_tree(d.rd, tree.data(), 3, 1), 0x5u);
        EXPECT_EQ(d.rd.failed, 0u);
    }
}

struct tree_case {
    uint32_t bits, value;
};

std::ostream& operator<<(std::ostream& os, const tree_case& c)
{
    return os << c.value << "_in_" << c.bits << "_bits";
}

class bit_trees : public testing::TestWithParam<tree_case> {};

TEST_P(bit_trees, walk_from_node_one_and_never_read_node_zero)
{
    const tree_case& c = GetParam();
    for (bool reverse : {false, true}) {
        bit_encoder e;
        // The walk visits each node once, so every decision is decoded at PROB_START and the
        // encoder can do without cells.
        for (uint32_t i = 0; i < c.bits; ++i)
            e.bit(reverse ? (c.value >> i) & 1 : (c.value >> (c.bits - 1 - i)) & 1);
        started_decoder d(e.finish());
        ASSERT_TRUE(d.started);
        std::vector<uint32_t> tree = fresh_tree(1u << c.bits);
        uint32_t value = reverse ? decode_reverse_tree(d.rd, tree.data(), c.bits)
                                 : decode_bit_tree(d.rd, tree.data(), c.bits, 1);
        EXPECT_EQ(value, c.value) << "reverse " << reverse;
        EXPECT_EQ(tree[0], POISON);
        // Set back only after the check above; otherwise changed_cells would list the poisoned
        // cell as visited.
        tree[0] = PROB_START;
        EXPECT_EQ(changed_cells(tree), walk_nodes(c.value, c.bits, reverse))
            << "reverse " << reverse;
        EXPECT_EQ(d.rd.failed, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(values, bit_trees,
                         testing::Values(tree_case{6, 0}, tree_case{6, 63}, tree_case{6, 44},
                                         tree_case{8, 0xA5}, tree_case{3, 6}, tree_case{4, 13},
                                         tree_case{1, 1}, tree_case{5, 0x12}),
                         by_name);

TEST(range_decoder, bit_tree_started_at_or_above_its_size_decodes_nothing)
{
    started_decoder d({0x00, 0x12, 0x34, 0x56, 0x78});
    std::vector<uint32_t> tree = fresh_tree(0x100);
    // The last argument is the node to start from. 0x1C3 is past the 0x100 cells, as if all 8 bits
    // were already known, so the walk ends at once and gives 0x1C3 - 0x100 = 0xC3 without using
    // input.
    EXPECT_EQ(decode_bit_tree(d.rd, tree.data(), 8, 0x1C3), 0xC3u);
    EXPECT_EQ(d.rd.range, 0xFFFFFFFFu);
    EXPECT_EQ(d.rd.code, 0x12345678u);
}

struct length_case {
    uint32_t value, pos_state;
};

std::ostream& operator<<(std::ostream& os, const length_case& c)
{
    return os << c.value << "_at_pos_state_" << c.pos_state;
}

class length_values : public testing::TestWithParam<length_case> {};

TEST_P(length_values, choose_their_tree_and_cells)
{
    const length_case& c = GetParam();
    bit_encoder e;
    std::set<uint32_t> expected;
    auto with_base = [&expected](uint32_t base, const std::set<uint32_t>& nodes) {
        for (uint32_t node : nodes)
            expected.insert(base + node);
    };
    // Values 0 to 7 take one choice bit and 3 tree bits, 8 to 15 two choice bits and 3 tree bits,
    // 16 to 271 two choice bits and 8 tree bits. 100 is in the last group and is coded as 100 - 16
    // = 84.
    if (c.value < 8) {
        e.bit(0);
        e.bits_msb_first(c.value, 3);
        expected.insert(LENGTH_CHOICE);
        with_base(LENGTH_LOW + 8 * c.pos_state, walk_nodes(c.value, 3, false));
    } else if (c.value < 16) {
        e.bit(1);
        e.bit(0);
        e.bits_msb_first(c.value - 8, 3);
        expected.insert({LENGTH_CHOICE, LENGTH_CHOICE2});
        with_base(LENGTH_MID + 8 * c.pos_state, walk_nodes(c.value - 8, 3, false));
    } else {
        e.bit(1);
        e.bit(1);
        e.bits_msb_first(c.value - 16, 8);
        expected.insert({LENGTH_CHOICE, LENGTH_CHOICE2});
        // The high tree is shared by all position states, so pos_state does not enter the base.
        with_base(LENGTH_HIGH, walk_nodes(c.value - 16, 8, false));
    }
    started_decoder d(e.finish());
    ASSERT_TRUE(d.started);
    // No poison is needed: node 0 of a subtree, if visited, would appear as an extra cell in the
    // comparison.
    std::vector<uint32_t> coder(LENGTH_CODER_CELLS, PROB_START);
    EXPECT_EQ(decode_length(d.rd, coder.data(), c.pos_state), c.value);
    EXPECT_EQ(changed_cells(coder), expected);
    EXPECT_EQ(d.rd.failed, 0u);
}

INSTANTIATE_TEST_SUITE_P(values, length_values,
                         testing::Values(length_case{0, 0}, length_case{7, 15}, length_case{8, 3},
                                         length_case{15, 15}, length_case{16, 0},
                                         length_case{271, 9}, length_case{100, 4}),
                         by_name);

TEST(range_decoder, length_extremes_from_plain_input)
{
    // All-zero input decodes every decision as 0, all-FF input every one as 1.
    for (auto [fill, value] : {std::pair{uint8_t{0x00}, 0u}, std::pair{uint8_t{0xFF}, 271u}}) {
        // The longest path, two choice bits and 8 tree bits, needs at most 10 bytes behind the 5
        // start bytes, so 16 are enough.
        started_decoder d(std::vector<uint8_t>(16, fill));
        std::vector<uint32_t> coder(LENGTH_CODER_CELLS, PROB_START);
        EXPECT_EQ(decode_length(d.rd, coder.data(), 0), value);
        EXPECT_EQ(d.rd.failed, 0u);
    }
}

TEST(range_decoder, a_byte_needed_at_the_input_end_fails_and_changes_nothing)
{
    const uint8_t spare = 0x5A;
    // Both pointers are equal, so the input is empty, and a range below 2 to the 24 makes a byte
    // necessary. A read past the end would bring 0x5A into code.
    range_decoder rd{0x00FFFFFF, 0x00001234, &spare, &spare, 0};
    uint32_t cell = 700;
    EXPECT_EQ(decode_bit(rd, &cell), 0u);
    EXPECT_NE(rd.failed, 0u);
    EXPECT_EQ(cell, 700u);
    EXPECT_EQ(rd.range, 0x00FFFFFFu);
    EXPECT_EQ(rd.code, 0x00001234u);
    EXPECT_EQ(rd.next, &spare);

    range_decoder direct{0x00FFFFFF, 0x00001234, &spare, &spare, 0};
    EXPECT_EQ(decode_direct_bits(direct, 4), 0u);
    EXPECT_NE(direct.failed, 0u);
    EXPECT_EQ(direct.range, 0x00FFFFFFu);
    EXPECT_EQ(direct.code, 0x00001234u);
}

TEST(range_decoder, normalisation_takes_one_byte_when_range_is_low)
{
    const uint8_t input[] = {0xC3, 0x99};
    // Range and code both move up 8 bits and the byte fills the low end of code: 0x00123456 and
    // 0xC3 give 0x123456C3. 0x99 must stay unread.
    range_decoder rd{0x00FFFFFF, 0x00123456, input, input + 2, 0};
    EXPECT_TRUE(range_decoder_normalize(rd));
    EXPECT_EQ(rd.range, 0xFFFFFF00u);
    EXPECT_EQ(rd.code, 0x123456C3u);
    EXPECT_EQ(rd.next, input + 1);
    EXPECT_TRUE(range_decoder_normalize(rd)); // range is high now: nothing is read
    EXPECT_EQ(rd.next, input + 1);
}

struct final_case {
    uint32_t range;
    uint32_t spare_bytes;
    bool passes;
};

std::ostream& operator<<(std::ostream& os, const final_case& c)
{
    return os << "range_" << hex(c.range) << "_spare_" << c.spare_bytes;
}

class final_check : public testing::TestWithParam<final_case> {};

TEST_P(final_check, needs_a_byte_present_only_below_two_to_the_24)
{
    const uint8_t input[2] = {0x00, 0x00};
    // With no spare bytes this is the end of the input, otherwise it lies that many bytes before
    // the end.
    const uint8_t* at = input + 2 - GetParam().spare_bytes;
    range_decoder rd{GetParam().range, 0xABCDEF, at, input + 2, 0};
    EXPECT_EQ(range_decoder_final_check(rd), GetParam().passes);
    EXPECT_EQ(rd.next, at); // the byte is not read
}

// 0x01000000 is 2 to the 24 itself and passes with no byte left, while 0x00FFFFFF, one less, needs
// a byte. The code is nonzero in every case and does not decide the outcome.
INSTANTIATE_TEST_SUITE_P(table, final_check,
                         testing::Values(final_case{0x00FFFFFF, 0, false},
                                         final_case{0x00FFFFFF, 1, true},
                                         final_case{0x00000100, 2, true},
                                         final_case{0x01000000, 0, true},
                                         final_case{0xFFFFFFFF, 0, true}),
                         by_name);

} // namespace
