/*
 * Decodes a whole .lzma file held in memory through liblzma's streaming interface, 64 KiB of
 * output at a time, and releases the stream before judging the result.
 */
#include "liblzma_decode.h"

#include <lzma.h>

std::optional<std::vector<uint8_t>> liblzma_decode(const std::vector<uint8_t>& file)
{
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&stream, UINT64_MAX) != LZMA_OK)
        return std::nullopt;
    std::vector<uint8_t> output;
    uint8_t chunk[1 << 16];
    stream.next_in = file.data();
    stream.avail_in = file.size();
    lzma_ret ret;
    do {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        // Truncated input ends the loop as well, with an error once no progress is possible.
        ret = lzma_code(&stream, LZMA_FINISH);
        output.insert(output.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
    } while (ret == LZMA_OK);
    lzma_end(&stream);
    if (ret != LZMA_STREAM_END)
        return std::nullopt;
    return output;
}
