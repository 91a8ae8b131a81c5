// Damaged payloads of a small kernel, each booted on the board with a budget and the write
// watch: every boot must end in the kernel, the property halt or the data-error halt, and
// write RAM only in the output area and from LINK_BASE to the table's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "boot_fixture.h"

namespace {

// The largest declared size the boot accepts, 24,772,608 bytes; one more ends in the property
// halt.
constexpr uint32_t OUTPUT_LIMIT = 0x017A0000;

// The values index sweep::counts, so their order has to match the order in which report prints
// them, and a new one needs a larger array.
enum class outcome { entered, bad_properties, data_error, broken };

// Holds the undamaged kernel and payload of one test together with the tally of its boots. Tests
// damage copies, pass them to boot, and print the totals with report at the end.
struct sweep {
    std::vector<uint8_t> kernel = mixed_kernel(1500);
    std::vector<uint8_t> payload = lzma_alone(kernel);
    size_t cases = 0;
    size_t counts[4] = {};
    size_t failures = 0;
    // Enough for lc + lp = 3 (the clean payload's); header changes may need the largest table.
    uint32_t ram_size = 25u << 20;

    // Boots image and checks the run; label names the damage in a failure message.
    outcome boot(const boot_image& image, const std::string& label)
    {
        board_config config = boot_config();
        config.instruction_budget = 50'000'000;
        config.ram_size = ram_size;
        config.watch_writes = true;
        // The cap keeps the allowed range from wrapping around: with a declared size of 0xFFFFFFFF
        // the sum with 0x80060000 would be 0x8005FFFF, below the start of the range.
        const uint32_t output_size = std::min(image.declared_size(), OUTPUT_LIMIT);
        config.allowed_writes = {{KERNEL_LOAD_ADDR, KERNEL_LOAD_ADDR + output_size},
                                 {LINK_BASE, image.table_end()}};
        const board_result result = run_board(image.bytes, config);
        // An outcome is recognised only when the way the run ended and the complete console text
        // agree; a run that uses up its budget or prints anything extra stays broken.
        outcome seen = outcome::broken;
        if (result.end == board_end::kernel_entered && result.console == success_console())
            seen = outcome::entered;
        else if (result.end == board_end::halted && result.console == bad_properties_console())
            seen = outcome::bad_properties;
        else if (result.end == board_end::halted && result.console == data_error_console())
            seen = outcome::data_error;
        ++cases;
        ++counts[static_cast<int>(seen)];
        const bool bad = seen == outcome::broken || result.bad_write_count != 0;
        // failures goes up only for a bad run, because && skips the increment otherwise. The first
        // ten are reported in full, which is enough to fail the test without flooding the log. A
        // stray write makes a run bad even if its outcome is a permitted one.
        if (bad && ++failures <= 10) {
            ADD_FAILURE() << label << ": " << result.bad_write_count
                          << " writes outside the allowed ranges"
                          << (result.bad_writes.empty() ? "" : ", first at 0x") << std::hex
                          << (result.bad_writes.empty() ? 0 : result.bad_writes[0]) << std::dec
                          << "; " << describe(result);
        }
        return seen;
    }

    void report() const
    {
        std::printf(
            "%zu damaged payloads: %zu entered the kernel, %zu property halts, %zu data-error "
            "halts, %zu other\n",
            cases, counts[0], counts[1], counts[2], counts[3]);
    }
};

// Starts behind the 13-byte header, so the properties and the declared size stay intact and only
// the decoder's input is damaged.
TEST(robustness, bit_flips_in_the_range_coded_data)
{
    sweep s;
    const boot_image clean = make_boot_image(s.payload);
    for (uint32_t offset = 13; offset < s.payload.size(); ++offset) {
        boot_image image = clean;
        // Picks one bit per byte. As 5 and 8 share no factor, eight neighbouring offsets hit eight
        // different bits: byte 13 gets bit 1, byte 14 bit 6, byte 15 bit 3.
        const uint32_t bit = (offset * 5) % 8;
        image.patch_payload(offset, {static_cast<uint8_t>(s.payload[offset] ^ (1u << bit))});
        s.boot(image, "bit " + std::to_string(bit) + " of byte " + std::to_string(offset));
    }
    s.report();
    // Guards the sweep itself: if no flip ended in a data error, the damage would not have reached
    // the decoder.
    EXPECT_GT(s.counts[static_cast<int>(outcome::data_error)], 0u);
}

TEST(robustness, truncated_streams)
{
    sweep s;
    const size_t full = s.payload.size();
    // 13 leaves the header alone, 14 and 17 stop inside the range decoder's five start bytes, and
    // 18 ends right after them. The last three cut into the stream's tail.
    std::vector<size_t> lengths = {13, 14, 17, 18, 19, 20, full - 1, full - 2, full - 6};
    // The step cannot be 0 here, since the loop runs only when full is above 24.
    for (size_t length = 24; length < full; length += full / 24)
        lengths.push_back(length);
    for (size_t length : lengths) {
        const std::vector<uint8_t> cut(s.payload.begin(), s.payload.begin() + length);
        // A shorter payload moves the image's end and all that is laid out after it, so the image
        // is built anew instead of patched.
        s.boot(make_boot_image(cut), "cut to " + std::to_string(length) + " bytes");
    }
    s.report();
    EXPECT_GT(s.counts[static_cast<int>(outcome::data_error)], 0u);
}

TEST(robustness, header_changes)
{
    sweep s;
    // A property byte of 224 stands for lc 8 and lp 4, a sum of 12 where the clean payload has 3,
    // and the probability table doubles with each step of that sum.
    s.ram_size = 48u << 20;
    const boot_image clean = make_boot_image(s.payload);
    const uint32_t size = static_cast<uint32_t>(s.kernel.size());
    // Valid bytes encode (pb * 5 + lp) * 9 + lc, so 93 is lc 3, lp 0, pb 2, and 224 is the last
    // valid one. A wrong but valid byte may end in either permitted way, so no outcome is fixed
    // for it.
    for (uint32_t properties : {0u, 1u, 8u, 44u, 45u, 93u, 100u, 200u, 224u, 225u, 226u, 255u})
        s.boot(
            [&] {
                boot_image i = clean;
                i.patch_payload(0, {uint8_t(properties)});
                return i;
            }(),
            "property byte " + std::to_string(properties));
    // Below 1500 the decoder stops at the declared size; above it the end marker stops it first.
    // Both enter the kernel. The limit itself is still accepted.
    const struct {
        uint32_t declared;
        outcome expected;
    } sizes[] = {
        {0, outcome::bad_properties},
        {1, outcome::entered},
        {2, outcome::entered},
        {size / 2, outcome::entered},
        {size - 1, outcome::entered},
        {size + 1, outcome::entered},
        {size * 2, outcome::entered},
        {0x10000, outcome::entered},
        {OUTPUT_LIMIT, outcome::entered},
        {OUTPUT_LIMIT + 1, outcome::bad_properties},
        {0xFFFFFFFF, outcome::bad_properties},
    };
    for (const auto& c : sizes) {
        boot_image image = clean;
        image.patch_declared_size(c.declared);
        const std::string label = "declared size " + std::to_string(c.declared);
        EXPECT_EQ(s.boot(image, label), c.expected) << label;
    }
    // Dictionary size and the size's high half are read and not used.
    for (uint32_t offset : {1u, 2u, 3u, 4u, 9u, 10u, 11u, 12u}) {
        boot_image image = clean;
        image.patch_payload(offset, {0xFF});
        s.boot(image, "header byte " + std::to_string(offset) + " set to 0xFF");
    }
    s.report();
    EXPECT_GT(s.counts[static_cast<int>(outcome::bad_properties)], 0u);
    EXPECT_GT(s.counts[static_cast<int>(outcome::entered)], 0u);
}

} // namespace
