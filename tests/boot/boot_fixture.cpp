/*
 * Builds bootable loader images around a chosen payload and turns the record of a run into lists
 * that the boot tests can compare. A test compresses a kernel with lzma_alone and wraps it with
 * make_boot_image, which notes where the payload lies at the end of the file; header bytes can
 * then be patched in place. Values derived from the header are read from the image's current
 * bytes, so they follow such a patch. After the run, cache_steps reduces the events to the form in
 * which image_flush and kernel_flush state what is expected.
 */
#include "boot_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

#include "big_endian.h"
#include "files.h"
#include "lzma_file.h"
#include "run_tool.h"

uint32_t boot_image::table_end() const
{
    // The table size depends on lc and lp only. For 0x6D = 109, lc is 109 % 9 = 1 and lp is 12 % 5
    // = 2, which gives 1846 + (768 << 3) = 7990 entries of 4 bytes, or 31960 bytes above the stack
    // top.
    uint32_t properties = bytes[payload_offset];
    uint32_t lc = properties % 9;
    uint32_t lp = properties / 9 % 5;
    return stack_top() + 4 * (1846 + (768u << (lc + lp)));
}

uint32_t boot_image::declared_size() const
{
    return static_cast<uint32_t>(load_declared_size({bytes.begin() + payload_offset, bytes.end()}));
}

void boot_image::patch_declared_size(uint32_t size)
{
    // The size follows one property byte and four bytes of dictionary size, low byte first:
    // 0x017A0001 becomes 01 00 7A 01. The upper half of the 8-byte field keeps its old contents.
    patch_payload(5, {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)});
}

void boot_image::patch_payload(uint32_t offset, const std::vector<uint8_t>& patch)
{
    // A failed ASSERT leaves only this function: the test is marked as failed but goes on with the
    // image unpatched.
    ASSERT_LE(offset + patch.size(), payload_size);
    std::copy(patch.begin(), patch.end(), bytes.begin() + payload_offset + offset);
}

std::vector<uint8_t> lzma_alone(const std::vector<uint8_t>& data,
                                std::optional<uint32_t> declared_size)
{
    std::vector<uint8_t> stream = xz_compress(data, "lc=1,lp=2,pb=2,dict=1MiB");
    // The size field is always rewritten, so a caller can declare a length that differs from what
    // the stream holds.
    store_declared_size(stream, declared_size.value_or(data.size()));
    return stream;
}

boot_image make_boot_image(const std::vector<uint8_t>& payload)
{
    const scratch_dir work;
    write_file(work.path("payload.lzma"), payload);
    tool_output({MAKE_IMAGE_PATH, "--payload", work.path("payload.lzma"), "--output-dir",
                 work.path("out")});
    boot_image image;
    image.bytes = read_file(work.path("out/loader.bin"));
    EXPECT_GT(image.bytes.size(), payload.size());
    // ASSERT cannot be used in a function that returns a value, so this check stops by hand before
    // the subtraction below could wrap around.
    if (image.bytes.size() <= payload.size())
        return image;
    image.payload_size = static_cast<uint32_t>(payload.size());
    image.payload_offset = static_cast<uint32_t>(image.bytes.size() - payload.size());
    EXPECT_TRUE(
        std::equal(payload.begin(), payload.end(), image.bytes.begin() + image.payload_offset))
        << "the image does not end in the payload";
    return image;
}

std::vector<uint8_t> mixed_kernel(size_t size)
{
    std::vector<uint8_t> library = read_file("/usr/mips-linux-gnu/lib/libc.so.6");
    // If the library is too short, the loop ends when it is used up and resize fills the rest with
    // zeros.
    EXPECT_GE(library.size(), size) << "the MIPS C library is needed as test data";
    const std::string text = "Marlith test kernel: text between pieces of a MIPS library, ";
    std::vector<uint8_t> kernel;
    size_t from = 0;
    // Pieces grow by 4096 bytes a round, and piece n is followed by n copies of the text, each
    // ending in a digit. A 4096-byte kernel is thus library code alone, while larger ones mix in
    // repeated text.
    for (uint32_t piece = 1; kernel.size() < size && from < library.size(); ++piece) {
        size_t length = std::min<size_t>(4096 * piece, library.size() - from);
        kernel.insert(kernel.end(), library.begin() + from, library.begin() + from + length);
        from += length;
        for (uint32_t i = 0; i < piece; ++i) {
            kernel.insert(kernel.end(), text.begin(), text.end());
            kernel.push_back(static_cast<uint8_t>('0' + piece % 10));
        }
    }
    kernel.resize(size);
    return kernel;
}

board_config boot_config()
{
    board_config config;
    config.instruction_budget = 400'000'000;
    return config;
}

std::vector<cache_step> cache_steps(const board_result& result)
{
    std::vector<cache_step> steps;
    // Once the kernel has been entered, later events are its own and are left out, so only the
    // loader's steps are compared.
    size_t count = result.kernel_entered ? result.events_to_entry : result.events.size();
    for (size_t i = 0; i < count; ++i) {
        const board_event& event = result.events[i];
        if (event.kind == board_event_kind::cache)
            steps.push_back({false, event.op, event.value});
        else if (event.kind == board_event_kind::sync)
            steps.push_back({true, 0, 0});
    }
    return steps;
}

std::vector<cache_step> line_pairs(uint32_t first, uint32_t last)
{
    std::vector<cache_step> steps;
    // The last line is included. The 64-bit counter cannot wrap to 0 after a line at the top of
    // the address space, which would make the loop endless.
    for (uint64_t line = first; line <= last; line += 32) {
        steps.push_back({false, CACHE_OP_WRITEBACK_INV_D, static_cast<uint32_t>(line)});
        steps.push_back({false, CACHE_OP_INVALIDATE_I, static_cast<uint32_t>(line)});
    }
    return steps;
}

std::vector<cache_step> image_flush(const boot_image& image)
{
    // The data area is not flushed: the last pair is for the line just below it. One sync closes
    // the sequence, which line_pairs does not add.
    std::vector<cache_step> steps = line_pairs(LINK_BASE, image.data_area_base() - 32);
    steps.push_back({true, 0, 0});
    return steps;
}

std::vector<cache_step> kernel_flush(uint32_t output_size)
{
    // Both ends are rounded down to their lines. The last byte decides the last line, so from an
    // aligned start 32 bytes take one pair and 33 take two.
    return line_pairs(KERNEL_LOAD_ADDR & ~31u, (KERNEL_LOAD_ADDR + output_size - 1) & ~31u);
}

uint32_t boot_main_address(const boot_image& image)
{
    constexpr uint32_t JR_T9 = 0x03200008;
    // The search starts at 8 because the two words before a match are read, and stops at the
    // payload, where compressed data could hold the same word by chance.
    for (size_t at = 8; at + 4 <= image.payload_offset; at += 4) {
        if (be32(image.bytes, at) != JR_T9)
            continue;
        uint32_t lui = be32(image.bytes, at - 8);
        uint32_t addiu = be32(image.bytes, at - 4);
        EXPECT_EQ(lui >> 16, 0x3C19u) << "startup's jump is not preceded by lui t9";
        EXPECT_EQ(addiu >> 16, 0x2739u) << "startup's jump is not preceded by addiu t9, t9";
        // The processor sign-extends the low half, so it must be added as a signed number: 0x8181
        // and 0x9000 give 0x81810000 - 0x7000 = 0x81809000.
        return (lui << 16) +
               static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(addiu)));
    }
    ADD_FAILURE() << "no jr t9 in the image's code";
    return 0;
}

std::string describe(const board_result& result)
{
    // The texts are indexed by the value of board_end, so their order must match its enumerators.
    static const char* const ends[] = {"kernel entered", "halted", "budget exhausted", "fault"};
    std::ostringstream text;
    text << ends[static_cast<int>(result.end)] << " at 0x" << std::hex << result.end_pc;
    if (!result.fault_message.empty())
        text << " (" << result.fault_message << ")";
    // std::hex stays in force on the stream, so std::dec is needed before the instruction count.
    text << " after " << std::dec << result.instructions << " instructions; console:\n"
         << result.console;
    return text.str();
}
