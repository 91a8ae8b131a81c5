// The LZMA-alone header, 13 bytes, multi-byte fields little-endian:
//   0      property byte (pb * 5 + lp) * 9 + lc, below 225
//   1..4   dictionary size: not used, the output area is the only window
//   5..8   uncompressed size, low half: output_size
//   9..12  uncompressed size, high half: ignored
#include "payload_header.h"

constexpr uint32_t PROPERTY_LIMIT = 9 * 5 * 5;

uint32_t payload_next_byte()
{
    payload_cursor_t& cursor = data_area.payload_cursor;
    cursor.unread -= 1;
    uint32_t byte = *cursor.next;
    cursor.next += 1;
    return byte;
}

// Four little-endian header bytes.
static uint32_t next_header_word()
{
    uint32_t word = 0;
    for (uint32_t shift = 0; shift < 32; shift += 8)
        word |= payload_next_byte() << shift;
    return word;
}

decode_outcome read_payload_header()
{
    uint32_t properties = payload_next_byte();
    next_header_word();
    // Stored before the property test, so that a refused header still leaves the size.
    data_area.output_size = next_header_word();
    next_header_word();
    if (properties >= PROPERTY_LIMIT)
        return decode_outcome::decode_bad_properties;
    decoder_props_t& props = data_area.decoder_props;
    props.pb = properties / 45;
    props.lp = properties / 9 % 5;
    props.lc = properties % 9;
    return decode_outcome::decode_done;
}
