/*
 * Tests a payload's header before linking and the linked image's addresses afterwards, and throws
 * at the first broken limit. check_payload returns the decoded properties, which check_ram needs
 * to work out the size of the probability table. Every limit is inclusive: a size or an end
 * address exactly at the limit passes.
 */
#include "payload_limits.h"

#include <stdexcept>

#include "layout.h"
#include "lzma_file.h"
#include "payload_header.h"
#include "prob_model.h"
#include "text.h"

using std::to_string;

namespace {

// Returns the size as 32 bits once it is known to lie from 1 to OUTPUT_SIZE_MAX. The caller must
// have made sure that the header is complete.
uint32_t checked_declared_size(const std::vector<uint8_t>& payload, const std::string& source)
{
    const uint64_t size = load_declared_size(payload);
    const uint32_t low = static_cast<uint32_t>(size);
    const std::string declares = source + ": payload declares an uncompressed size of ";
    // Comes before the test of the high half, because the usual mark for unknown, 64 one bits,
    // would fail that test too and get a message that does not help. Only the low half is looked
    // at, so 0x00000000FFFFFFFF is refused here as well.
    if (low == UINT32_MAX) {
        throw std::runtime_error(declares + hex(size, 16) +
                                 ", which means unknown, as xz --format=lzma leaves it; pass the "
                                 "raw kernel with --kernel, which stores the real size");
    }
    // The two differ when any high bit is set: 0x100000001 has the low half 1, which would pass
    // for a tiny kernel.
    if (size != low) {
        throw std::runtime_error(declares + hex(size, 16) +
                                 "; its high half must be 0 and the size at most " +
                                 decimal_and_hex(OUTPUT_SIZE_MAX) + " bytes");
    }
    if (size == 0)
        throw std::runtime_error(declares + "0; it must be at least 1 byte");
    if (size > OUTPUT_SIZE_MAX) {
        throw std::runtime_error(declares + decimal_and_hex(size) + " bytes; at most " +
                                 decimal_and_hex(OUTPUT_SIZE_MAX) + " fit " + BELOW_LINK_BASE);
    }
    return low;
}

} // namespace

payload_header check_payload(const std::vector<uint8_t>& payload, const std::string& source)
{
    // Has to come first, since the property byte and the size field are read without a length test
    // of their own.
    if (payload.size() < HEADER_SIZE) {
        throw std::runtime_error(source + ": payload is " + to_string(payload.size()) +
                                 " bytes, shorter than the " + to_string(HEADER_SIZE) +
                                 "-byte LZMA header");
    }
    const uint32_t properties = payload[0];
    if (properties >= PROPERTY_LIMIT) {
        throw std::runtime_error(source + ": payload property byte is " + to_string(properties) +
                                 " (" + hex(properties, 2) + "); it must be below " +
                                 to_string(PROPERTY_LIMIT));
    }
    return {split_properties(properties), checked_declared_size(payload, source)};
}

uint32_t prob_table_end(const linked_image& image, const decoder_props_t& props)
{
    // Each cell of the table is one 32-bit word, and lc and lp set the number of cells; pb plays
    // no part.
    return image.prob_table_base + prob_table_cells(props.lc, props.lp) * sizeof(uint32_t);
}

void check_ram(const linked_image& image, const decoder_props_t& props, uint32_t ram_size)
{
    const uint32_t table_end = prob_table_end(image, props);
    // RAM is addressed through KSEG0, which MIPS places at 0x80000000, so 32M of RAM ends at
    // 0x82000000. A table may end exactly there, as table_end is the first address after it.
    const uint32_t ram_end = KSEG0_BASE + ram_size;
    if (table_end > ram_end) {
        throw std::runtime_error("probability table for lc " + to_string(props.lc) + " + lp " +
                                 to_string(props.lp) + " would end at " + hex(table_end) +
                                 ", beyond the end of RAM at " + hex(ram_end) + " (RAM size " +
                                 to_string(ram_size) + " bytes)");
    }
}

void check_image_length(const linked_image& image, const std::string& source)
{
    // Measured up to the data area and not to IMAGE_END, so the rounding up to a cache line is
    // counted.
    const uint32_t copied = image.data_area_base - LINK_BASE;
    if (KERNEL_LOAD_ADDR + copied > LINK_BASE) {
        throw std::runtime_error(
            source + ": image rounded up to a cache line is " + hex(copied) + " bytes; loaded at " +
            hex(KERNEL_LOAD_ADDR) + " it would overlap its own copy at " + hex(LINK_BASE) +
            "; at most " + hex(LINK_BASE - KERNEL_LOAD_ADDR) + " bytes fit " + BELOW_LINK_BASE);
    }
}
