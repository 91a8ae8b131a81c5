// The boot sequence on the host stand-in: one boot for each way it can end.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "boot.h"
#include "boot_console.h"
#include "host_platform.h"
#include "layout.h"
#include "run_decoder.h"

namespace {

// Written over the output area before each boot, so that a byte the decoder never touched can be
// told from a decoded one.
constexpr uint8_t FILL = 0xA5;
// Leaves 31 bytes after the 33-byte kernel in which a write past the end would show.
constexpr uint32_t OUTPUT_WATCHED = 64;
// Its 33 bytes are one more than a 32-byte cache line holds, so the flush must reach a second line
// for a single byte.
const std::string KERNEL = "thirty-three bytes: 2 cache lines";

struct ending {
    const char* name;
    uint8_t property_byte;
    uint32_t declared_size;
    bool cut; // the payload ends within the range decoder's start bytes
    std::string console;
    bool entered;
};

TEST(host_boot, every_ending)
{
    stream_writer writer;
    writer.literals({KERNEL.begin(), KERNEL.end()});
    writer.end_marker();
    const std::vector<uint8_t> coded = finish_for_decoder(writer);
    const uint8_t good = writer.props().property_byte();

    // The rejected values sit right at their bounds: 225 is the first property byte past 224, the
    // largest that LZMA can encode, and 0x017A0001 is one byte above the output limit.
    const ending endings[] = {
        {"kernel entered", good, 33, false, success_console(), true},
        {"property byte", 225, 33, false, bad_properties_console(), false},
        {"size 0", good, 0, false, bad_properties_console(), false},
        {"size above the limit", good, 0x017A0001, false, bad_properties_console(), false},
        {"size all ones", good, 0xFFFFFFFF, false, bad_properties_console(), false},
        {"data error", good, 33, true, data_error_console(), false},
    };
    for (const ending& c : endings) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> payload = stream_header(c.property_byte, 0, c.declared_size);
        // A cut payload keeps four coded bytes, one short of the five that an LZMA range decoder
        // reads before its first symbol.
        payload.insert(payload.end(), coded.begin(), c.cut ? coded.begin() + 4 : coded.end());
        const link_addresses link{.payload_base = 0x81801000,
                                  .image_end = 0x81801000 + static_cast<uint32_t>(payload.size()),
                                  .stack_top = 0x81804000,
                                  .prob_table_base = 0x81804000};
        // The reset has to come first in each round: the UART bytes and cache operations are
        // compared whole, so leftovers from the previous ending would fail the next one.
        host_platform_reset();
        host_set_link_addresses(link);
        std::copy(payload.begin(), payload.end(), ram_at(link.payload_base));
        uint8_t* const output = ram_at(KERNEL_LOAD_ADDR);
        std::fill_n(output, OUTPUT_WATCHED, FILL);

        std::optional<host_kernel_entered> entry;
        try {
            // boot_main is left by an exception in both outcomes; the type tells a kernel entry
            // from a halt, and entry stays empty after a halt.
            boot_main(0x11111111, 0, 0xFFFFFFFF, 0x44444444);
        } catch (const host_kernel_entered& entered) {
            entry = entered;
        } catch (const host_halted&) {
        }

        const std::vector<uint8_t> wire = host_uart_bytes();
        EXPECT_EQ(std::string(wire.begin(), wire.end()), c.console);
        // On a refused or damaged payload the expected length is 0, so all 64 watched bytes must
        // still hold the fill.
        EXPECT_EQ(std::vector<uint8_t>(output, output + OUTPUT_WATCHED),
                  expected_output(writer.data(), c.entered ? 33 : 0, OUTPUT_WATCHED, FILL));
        ASSERT_EQ(entry.has_value(), c.entered);
        if (!entry) {
            EXPECT_TRUE(host_cache_operations().empty());
            continue;
        }
        // Each line gets its data-cache operation and then its instruction-cache operation before
        // the next line starts. The kernel's last byte lies at 0x80060020, the first address of
        // the second line.
        const std::vector<cache_operation> two_lines = {
            {0x15, 0x80060000}, {0x10, 0x80060000}, {0x15, 0x80060020}, {0x10, 0x80060020}};
        EXPECT_EQ(host_cache_operations(), two_lines);
        EXPECT_EQ(entry->entry, 0x80060000u);
        EXPECT_EQ(entry->stack_pointer, link.stack_top - 16);
        EXPECT_EQ(std::vector<uint32_t>(entry->args, entry->args + 4),
                  (std::vector<uint32_t>{0x11111111, 0, 0xFFFFFFFF, 0x44444444}));
    }
}

} // namespace
