#include "payload_header.h"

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
    data_area.decoder_props = split_properties(properties);
    return decode_outcome::decode_done;
}
