/*
 * Tests a payload and the addresses around it, and reports by return value: an empty string means
 * accepted, other text is the message. check_payload fills the header that check_ram later reads,
 * so it has to run and succeed first. check_declared_size takes a plain number and a subject for
 * its message, so a size can also be tested without a payload. Address sums are done in 64 bits,
 * so that they cannot wrap past 4 GiB and look small.
 */
#include "payload_limits.h"

#include <cstdio>

#include "layout.h"

namespace {

// Reads byte by byte, as the header's fields are not aligned. Each byte is widened to uint32_t
// before its shift; as an int, a top byte of 0x80 or more would run into the sign bit. The caller
// makes sure that offset + 3 is inside the vector.
uint32_t read_le32(const std::vector<uint8_t>& bytes, size_t offset)
{
    return uint32_t{bytes[offset]} | uint32_t{bytes[offset + 1]} << 8 |
           uint32_t{bytes[offset + 2]} << 16 | uint32_t{bytes[offset + 3]} << 24;
}

// Text beyond 255 characters is cut off. The values must match the conversions in the pattern
// exactly, which is why callers cast to unsigned long long for %llu.
std::string format(const char* pattern, auto... values)
{
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

} // namespace

std::string check_payload(const std::vector<uint8_t>& payload, payload_header& header)
{
    if (payload.size() < PAYLOAD_HEADER_SIZE) {
        return format("payload is %zu bytes, shorter than the %u-byte LZMA header", payload.size(),
                      PAYLOAD_HEADER_SIZE);
    }
    // The header is filled before the tests, so after a refusal it may hold raw fields without lc,
    // lp and pb.
    header.properties = payload[0];
    header.dictionary_size = read_le32(payload, 1);
    header.size_low = read_le32(payload, 5);
    header.size_high = read_le32(payload, 9);

    if (header.properties >= PROPERTIES_LIMIT) {
        return format("payload property byte is %u (0x%02x); it must be below %u",
                      header.properties, header.properties, PROPERTIES_LIMIT);
    }
    // Undoes properties = (pb * 5 + lp) * 9 + lc. For 109: 109 / 45 = 2 is pb, 109 / 9 = 12 and 12
    // % 5 = 2 is lp, 109 % 9 = 1 is lc.
    header.pb = header.properties / 45;
    header.lp = header.properties / 9 % 5;
    header.lc = header.properties % 9;

    return check_declared_size(uint64_t{header.size_high} << 32 | header.size_low,
                               "payload declares an uncompressed size");
}

std::string check_declared_size(uint64_t size, const char* subject)
{
    const uint32_t low = static_cast<uint32_t>(size);
    const uint32_t high = static_cast<uint32_t>(size >> 32);
    // Tested ahead of the high half, so that a field of all ones is reported as unknown and not as
    // too large.
    if (low == 0xFFFFFFFF) {
        // The boot program would take all ones as a real size of 4 GiB.
        return format("%s of 0x%08x%08x, which means unknown; the real size must be stored "
                      "in header bytes 5 to 12",
                      subject, high, low);
    }
    if (high != 0) {
        return format("%s of 0x%08x%08x; its high half must be 0 and the size at most %u "
                      "(0x%08x) bytes",
                      subject, high, low, OUTPUT_SIZE_MAX, OUTPUT_SIZE_MAX);
    }
    if (low == 0) {
        return format("%s of 0; it must be at least 1 byte", subject);
    }
    if (low > OUTPUT_SIZE_MAX) {
        return format("%s of %u (0x%08x) bytes; at most %u (0x%08x) fit between "
                      "KERNEL_LOAD_ADDR and LINK_BASE",
                      subject, low, low, OUTPUT_SIZE_MAX, OUTPUT_SIZE_MAX);
    }
    return {};
}

uint64_t prob_table_bytes(uint32_t lc, uint32_t lp)
{
    // A fixed 1846 cells plus 768 for each of the 2^(lc + lp) literal contexts, at 4 bytes a cell.
    // With lc 1 and lp 2 that is 4 * (1846 + 6144) = 31960 bytes.
    return 4 * (1846 + (uint64_t{768} << (lc + lp)));
}

std::string check_ram(uint32_t table_base, const payload_header& header, uint64_t ram_size)
{
    uint64_t table_end = table_base + prob_table_bytes(header.lc, header.lp);
    uint64_t ram_end = KSEG0_BASE + ram_size;
    if (table_end > ram_end) {
        return format("probability table for lc %u + lp %u would end at 0x%08llx, beyond the end "
                      "of RAM at 0x%08llx (RAM size %llu bytes)",
                      header.lc, header.lp, static_cast<unsigned long long>(table_end),
                      static_cast<unsigned long long>(ram_end),
                      static_cast<unsigned long long>(ram_size));
    }
    return {};
}

std::string check_load_address(uint32_t load_address, uint32_t link_base, uint32_t data_area_base,
                               uint32_t data_area_end)
{
    // An image loaded where it is linked coincides with its copy; the test below would report that
    // as an overlap.
    if (load_address == link_base) {
        return {};
    }
    uint64_t copy_begin = load_address;
    // Both ranges exclude their end, so they may touch. With link_base 0x1000 and data_area_base
    // 0x1400 the length is 0x400: loaded at 0xC00 the image ends at 0x1000 and passes, at 0xC20 it
    // ends at 0x1020 and overlaps. Above, it must start at data_area_end or later, so the data
    // area is kept clear too.
    uint64_t copy_end = copy_begin + (data_area_base - link_base);
    if (copy_end <= link_base || copy_begin >= data_area_end) {
        return {};
    }
    std::string text = format("image rounded up to 32 bytes is 0x%08x bytes; loaded at 0x%08x it "
                              "would overlap its own copy from LINK_BASE 0x%08x up to "
                              "DATA_AREA_END 0x%08x",
                              data_area_base - link_base, load_address, link_base, data_area_end);
    // A shorter image helps only when it is loaded below LINK_BASE; otherwise this difference
    // would wrap around.
    if (load_address < link_base) {
        text += format("; at most 0x%08x bytes fit below LINK_BASE", link_base - load_address);
    }
    return text;
}

void store_declared_size(std::vector<uint8_t>& payload, uint64_t size)
{
    // Writes header bytes 5 to 12, lowest byte first, so 0x1234 is stored as 34 12 and six zeros.
    // All eight are written, which also clears a high half of ones. The payload must already hold
    // the 13-byte header.
    for (size_t i = 0; i < 8; ++i) {
        payload[5 + i] = static_cast<uint8_t>(size >> (8 * i));
    }
}
