// make-image end to end: refusals, the layout of the raw image, compression of a raw kernel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "big_endian.h"
#include "image_fixture.h"
#include "lzma_file.h"
#include "named_case.h"
#include "refusal.h"

namespace {

constexpr uint32_t LINK_BASE = 0x81800000;
// LINK_BASE minus the load address 0x80060000, or 24,772,608 bytes. It bounds both the unpacked
// kernel and the image, since each starts at the load address and must end by LINK_BASE.
constexpr uint32_t OUTPUT_LIMIT = 0x017A0000;

struct refusal : named_case {
    std::vector<uint8_t> payload;
    std::vector<std::string> extra;
    std::vector<std::string> message_parts; // each must appear in the message
};

class refusal_test : public image_fixture, public testing::WithParamInterface<refusal> {};

TEST_P(refusal_test, refuses_with_a_message_and_writes_nothing)
{
    const refusal& c = GetParam();
    expect_refusal(make_image_of(c.payload, c.extra), 1, c.message_parts);
    // Even the directory must be absent: the refusal has to come before anything is created.
    EXPECT_FALSE(std::filesystem::exists(output_dir()));
}

// The property byte is (pb * 5 + lp) * 9 + lc, at most 224 with lc 8, lp 4 and pb 4; 44 is (0 * 5
// + 4) * 9 + 8. Its table takes 4 * (1846 + (768 << 12)) = 12,590,296 bytes, while 32 MiB of RAM
// leaves 8 MiB above LINK_BASE. A low half of 0xFFFFFFFF is taken as unknown even with a zero high
// half.
INSTANTIATE_TEST_SUITE_P(
    limits, refusal_test,
    testing::Values(
        refusal{"short_payload", std::vector<uint8_t>(12, 0x5D), {}, {"12 bytes", "13-byte"}},
        refusal{
            "property_225", lzma_header(225, 100, 8), {}, {"property byte is 225", "below 225"}},
        refusal{"property_255", lzma_header(255, 100, 8), {}, {"property byte is 255"}},
        refusal{"size_zero", lzma_header(0x6D, 0, 8), {}, {"size of 0", "at least 1"}},
        refusal{"size_unknown_low_half", lzma_header(0x6D, 0xFFFFFFFF, 8), {}, {"unknown"}},
        refusal{"size_unknown",
                lzma_header(0x6D, ~uint64_t{0}, 8),
                {},
                {"payload.lzma", "unknown", "raw kernel with --kernel"}},
        refusal{"size_one_above_limit",
                lzma_header(0x6D, OUTPUT_LIMIT + 1, 8),
                {},
                {"24772609", "0x017a0000"}},
        refusal{"size_high_half_set",
                lzma_header(0x6D, 0x100000010ull, 8),
                {},
                {"0x0000000100000010", "high half"}},
        // 24 MiB of RAM ends at LINK_BASE, below the image itself.
        refusal{"table_beyond_small_ram",
                lzma_header(0x6D, 100, 8),
                {"--ram-size", "24M"},
                {"RAM at 0x81800000", "table"}},
        // lc 8 + lp 4: a table of 12,590,296 bytes does not fit in the default 32 MiB.
        refusal{
            "table_lc_lp_12", lzma_header(44, 100, 8), {}, {"lc 8 + lp 4", "RAM at 0x82000000"}}),
    by_name);

struct acceptance : named_case {
    std::vector<uint8_t> payload;
    std::vector<std::string> extra;
};

class acceptance_test : public image_fixture, public testing::WithParamInterface<acceptance> {};

TEST_P(acceptance_test, makes_both_files)
{
    const acceptance& c = GetParam();
    tool_run run = make_image_of(c.payload, c.extra);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(output_entries(), (std::vector<std::string>{"loader.bin", "loader.elf"}));
    // Rebuilds the low word of the declared size from its little-endian bytes at 5 to 8. The top
    // byte is widened to unsigned before the shift by 24, which could overflow an int.
    EXPECT_EQ(figure(run.out, "kernel size"),
              c.payload[5] | c.payload[6] << 8 | c.payload[7] << 16 | uint32_t{c.payload[8]} << 24);
}

// The payload bytes are filler and size_one has none at all, so acceptance rests on the header and
// the layout, not on decoding. Property 224 needs a table as large as 44 does, about 12 MiB; 48
// MiB of RAM ends 24 MiB above LINK_BASE, so it fits.
INSTANTIATE_TEST_SUITE_P(
    limits, acceptance_test,
    testing::Values(acceptance{"size_at_limit", lzma_header(0x6D, OUTPUT_LIMIT, 8), {}},
                    acceptance{"ram_at_limit", lzma_header(0x6D, 100, 8), {"--ram-size", "512M"}},
                    acceptance{"size_one", lzma_header(0x6D, 1, 0), {}},
                    acceptance{"property_224_with_enough_ram",
                               lzma_header(224, 100, 8),
                               {"--ram-size", "48M"}}),
    by_name);

// The first word of the reset entry's section in the loader archive.
uint32_t startup_first_word(const std::string& dump)
{
    size_t section = dump.find("Hex dump of section '.text.entry'");
    // Searching from the section heading skips anything dumped before it. If the heading is
    // missing, the search starts at npos and finds nothing, so the check below catches both.
    size_t row = dump.find("0x00000000 ", section);
    if (section == std::string::npos || row == std::string::npos) {
        ADD_FAILURE() << "no .text.entry in the loader archive:\n" << dump;
        return 0;
    }
    // The row label with its space is 11 characters, and the next 8 are the first word in file
    // byte order, which is what be32 reads.
    return static_cast<uint32_t>(std::stoul(dump.substr(row + 11, 8), nullptr, 16));
}

class layout_test : public image_fixture {
protected:
    // A real LZMA-alone payload: xz on a small file, with the size stored in the header.
    std::vector<uint8_t> xz_payload()
    {
        std::vector<uint8_t> kernel(3000);
        for (size_t i = 0; i < kernel.size(); ++i) {
            kernel[i] = static_cast<uint8_t>(i % 251 ^ i / 97);
        }
        // xz leaves the size in this format as unknown, which make-image refuses, so the real one
        // is written over it.
        std::vector<uint8_t> payload = xz_compress(kernel, "preset=6");
        store_declared_size(payload, kernel.size());
        return payload;
    }
};

TEST_F(layout_test, image_is_code_then_strings_then_the_payload)
{
    std::vector<uint8_t> payload = xz_payload();
    tool_run run = make_image_of(payload);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<uint8_t> image = read_file(output_dir() + "/loader.bin");
    ASSERT_GT(image.size(), payload.size());

    // The payload, byte for byte, is the image's tail.
    const size_t payload_offset = image.size() - payload.size();
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), image.begin() + payload_offset));

    // startup comes first.
    std::string dump =
        tool_output({"mips-linux-gnu-readelf", "-x", ".text.entry", LOADER_LIB_PATH});
    // One word comes from the unlinked archive and one from the linked image, so this holds as
    // long as linking leaves that first instruction unchanged.
    EXPECT_EQ(be32(image, 0), startup_first_word(dump));

    // The strings sit between the code and the payload on a 4-byte grid, padded with zeros.
    const uint32_t code = figure(run.out, "code size");
    const uint32_t strings = figure(run.out, "strings size");
    EXPECT_EQ(code % 4, 0u);
    EXPECT_EQ(payload_offset % 4, 0u);
    EXPECT_EQ(code + strings, payload_offset);
    ASSERT_GT(strings, 0u);
    EXPECT_EQ(image[payload_offset - 1], 0);
    const char fatal[] = "fatal error in lp_Print!";
    auto found = std::search(image.begin() + code, image.begin() + payload_offset, fatal,
                             fatal + sizeof fatal - 1);
    ASSERT_NE(found, image.begin() + payload_offset) << "the print engine's message is missing";
    const size_t at = static_cast<size_t>(found - image.begin());
    EXPECT_EQ(at % 4, 0u);
    // nul is 24 bytes past at. With at 100, nul is 124 and the loop checks 124 to 127, the
    // terminator and three padding bytes.
    const size_t nul = at + sizeof fatal - 1;
    for (size_t i = nul; i < ((nul + 4) & ~size_t{3}); ++i) {
        EXPECT_EQ(image[i], 0) << "at image offset " << i;
    }

    // Eleven strings and nothing else: no table that the compiler made up.
    size_t string_count = 0;
    // Walks the strings: from a terminator at i, (i + 4) & ~3 is the next grid position after it,
    // so 5 gives 8 and 8 gives 12.
    for (size_t i = code; i < payload_offset; ++string_count) {
        for (; image[i] != 0; ++i)
            ASSERT_TRUE(std::isprint(image[i]) || image[i] == '\n') << "at image offset " << i;
        i = (i + 4) & ~size_t{3};
    }
    EXPECT_EQ(string_count, 11u);

    // The figures follow from the image.
    const uint32_t image_end = LINK_BASE + static_cast<uint32_t>(image.size());
    // Rounds up to 32: an end of 0x81801001 gives 0x81801020, and an end on the boundary stays.
    const uint32_t data_area_base = (image_end + 31) & ~31u;
    // The 0x2000-byte stack follows 32 bytes at the base, and the table starts at the stack top.
    // With lc + lp = 3 it has 1846 + 6144 = 7990 entries of 4 bytes, 31,960 bytes in all.
    const uint32_t stack_top = data_area_base + 32 + 0x2000;
    EXPECT_EQ(figure(run.out, "LINK_BASE"), LINK_BASE);
    EXPECT_EQ(figure(run.out, "KERNEL_LOAD_ADDR"), 0x80060000u);
    EXPECT_EQ(figure(run.out, "image size"), image.size());
    EXPECT_EQ(figure(run.out, "PAYLOAD_BASE"), LINK_BASE + payload_offset);
    EXPECT_EQ(figure(run.out, "IMAGE_END"), image_end);
    EXPECT_EQ(figure(run.out, "DATA_AREA_BASE"), data_area_base);
    EXPECT_EQ(figure(run.out, "STACK_TOP"), stack_top);
    // xz's default properties: lc 3, lp 0, pb 2.
    EXPECT_EQ(figure(run.out, "table end"), stack_top + 4 * (1846 + (768u << 3)));
    EXPECT_NE(run.out.find("lc lp pb          3 0 2"), std::string::npos) << run.out;
    EXPECT_EQ(figure(run.out, "kernel size"), 3000u);
}

TEST_F(layout_test, code_and_strings_keep_to_their_budget)
{
    // A header with no stream behind it is enough, since the measured figure leaves the payload
    // out.
    tool_run run = make_image_of(lzma_header(0x6D, 100, 0));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_LE(figure(run.out, "code+strings"), 5644u);
}

TEST_F(layout_test, data_area_starts_at_the_next_cache_line)
{
    tool_run probe = make_image_of(lzma_header(0x6D, 100, 0));
    ASSERT_EQ(probe.status, 0) << probe.err;
    const uint32_t code_and_strings = figure(probe.out, "code+strings");

    // Payload lengths that end the image on a line boundary, and one byte past it.
    const uint32_t aligned_length = (code_and_strings + 13 + 31) / 32 * 32 - code_and_strings;
    // The rounding includes the 13-byte header, so the length cannot fall below it. With 5600
    // bytes of code and strings, 5644 / 32 * 32 is 5632 and the length is 32; a length of 33
    // leaves a gap of 31 to the next line. LINK_BASE is itself a multiple of 32, so image offsets
    // and addresses align alike.
    struct {
        uint32_t payload_length;
        uint32_t gap;
    } cases[] = {{aligned_length, 0}, {aligned_length + 1, 31}};
    for (const auto& c : cases) {
        tool_run run = make_image_of(lzma_header(0x6D, 100, c.payload_length - 13));
        ASSERT_EQ(run.status, 0) << run.err;
        const uint32_t image_end = figure(run.out, "IMAGE_END");
        EXPECT_EQ(image_end, LINK_BASE + code_and_strings + c.payload_length);
        EXPECT_EQ(figure(run.out, "DATA_AREA_BASE") - image_end, c.gap);
        EXPECT_EQ(figure(run.out, "STACK_TOP"), image_end + c.gap + 32 + 0x2000);
    }
}

// Loaded at KERNEL_LOAD_ADDR, the image and its copy at LINK_BASE must not meet.
TEST_F(layout_test, image_must_fit_below_link_base)
{
    tool_run probe = make_image_of(lzma_header(0x6D, 100, 0));
    ASSERT_EQ(probe.status, 0) << probe.err;
    const uint32_t code_and_strings = figure(probe.out, "code+strings");
    // The limit covers code, strings and payload together, so the probe's figure is taken off.
    const uint32_t largest_payload = OUTPUT_LIMIT - code_and_strings;

    // An image this long ends at 0x82FA0000, above the end of the default 32 MiB, so more RAM is
    // needed to leave the length as the one thing tested.
    tool_run fits =
        make_image_of(lzma_header(0x6D, 100, largest_payload - 13), {"--ram-size", "64M"});
    ASSERT_EQ(fits.status, 0) << fits.err;
    EXPECT_EQ(figure(fits.out, "IMAGE_END"), LINK_BASE + OUTPUT_LIMIT);

    // Removes the files of the run that fitted; otherwise the listing at the end could not show
    // that the second run wrote nothing.
    std::filesystem::remove_all(output_dir());
    // Subtracting 12 instead of 13 makes the payload one byte longer.
    tool_run too_long =
        make_image_of(lzma_header(0x6D, 100, largest_payload - 12), {"--ram-size", "64M"});
    EXPECT_EQ(too_long.status, 1);
    EXPECT_NE(too_long.err.find("at most 0x017a0000 bytes"), std::string::npos) << too_long.err;
    EXPECT_EQ(output_entries(), std::vector<std::string>{});
}

class kernel_test : public image_fixture {};

TEST_F(kernel_test, compresses_a_raw_kernel_and_stores_its_size)
{
    // 70000 is above 65535, so the third byte of the size field is in use.
    std::vector<uint8_t> kernel(70000);
    for (size_t i = 0; i < kernel.size(); ++i) {
        kernel[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    }
    write_file(path("kernel.bin"), kernel);

    // 0x6D is 109 = (2 * 5 + 2) * 9 + 1, so the defaults are lc 1, lp 2, pb 2; the given options
    // make (2 * 5 + 0) * 9 + 3 = 93 = 0x5D.
    struct {
        std::vector<std::string> options;
        uint8_t properties;
    } cases[] = {{{}, 0x6D}, {{"--lc", "3", "--lp", "0", "--pb", "2", "--dict", "1MiB"}, 0x5D}};
    for (const auto& c : cases) {
        std::vector<std::string> args{"--kernel", path("kernel.bin")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        tool_run run = make_image(args);
        ASSERT_EQ(run.status, 0) << run.err;

        std::vector<uint8_t> image = read_file(output_dir() + "/loader.bin");
        const size_t payload_offset = figure(run.out, "PAYLOAD_BASE") - LINK_BASE;
        // More than a header must follow, or the reads of payload[0] and of payload[5] to
        // payload[12] could leave the vector.
        ASSERT_LT(payload_offset + 13, image.size());
        std::vector<uint8_t> payload(image.begin() + payload_offset, image.end());
        EXPECT_EQ(payload[0], c.properties);
        const uint8_t size_field[8] = {0x70, 0x11, 0x01, 0, 0, 0, 0, 0}; // 70000
        EXPECT_EQ(std::memcmp(&payload[5], size_field, 8), 0);
        EXPECT_EQ(figure(run.out, "kernel size"), 70000u);

        // The embedded stream gives back the kernel.
        write_file(path("embedded.lzma"), payload);
        std::string decoded =
            tool_output({"xz", "--decompress", "--format=lzma", "--stdout"}, path("embedded.lzma"));
        EXPECT_TRUE(std::vector<uint8_t>(decoded.begin(), decoded.end()) == kernel)
            << "decoded " << decoded.size() << " bytes";
    }
}

// A shell anywhere on the way would split these names or act on them.
TEST_F(kernel_test, paths_may_hold_spaces_and_quotes)
{
    const std::string folder = path("it's my $loader; \"1\"");
    std::filesystem::create_directory(folder);
    // Symlinks give the tool and the library awkward paths too, without copying them.
    std::filesystem::create_symlink(MAKE_IMAGE_PATH, folder + "/make-image");
    std::filesystem::create_symlink(LOADER_LIB_PATH, folder + "/libloader.a");
    write_file(folder + "/kernel.bin", {1, 2, 3});

    // Called through run_tool because make_image fixes the tool path and the output directory;
    // here the output directory exists already and holds the input.
    const tool_run run =
        run_tool({folder + "/make-image", "--kernel", folder + "/kernel.bin", "--loader-lib",
                  folder + "/libloader.a", "--output-dir", folder});

    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(folder + "/loader.bin").size(), figure(run.out, "image size"));
}

TEST_F(kernel_test, refuses_a_kernel_that_cannot_be_started)
{
    struct {
        uintmax_t size;
        const char* message_part;
    } cases[] = {{0, "size of 0"}, {OUTPUT_LIMIT + 1, "size of 24772609"}};
    for (const auto& c : cases) {
        // The file is created empty and then stretched with zeros, so the oversized case needs no
        // 24 MB vector in the test.
        write_file(path("kernel.bin"), {});
        std::filesystem::resize_file(path("kernel.bin"), c.size);
        tool_run run = make_image({"--kernel", path("kernel.bin")});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.message_part), std::string::npos) << run.err;
        EXPECT_EQ(output_entries(), std::vector<std::string>{});
    }
}

} // namespace
