/*
 * Makes LZMA-alone files by running xz on a scratch copy of the data, and reads or patches the
 * little-endian size in their header.
 */
#include "lzma_file.h"

#include "files.h"
#include "payload_header.h"
#include "run_tool.h"

std::vector<uint8_t> xz_compress(const std::vector<uint8_t>& data, const std::string& options)
{
    const scratch_dir work;
    write_file(work.path("data"), data);
    const std::string file =
        tool_output({"xz", "--format=lzma", "--lzma1=" + options, "--stdout"}, work.path("data"));
    return {file.begin(), file.end()};
}

uint64_t load_declared_size(const std::vector<uint8_t>& file)
{
    uint64_t size = 0;
    // Goes from the highest byte down, so bytes 00 01 and six zeros give 256. at() throws on a
    // file shorter than the header.
    for (uint32_t at = HEADER_SIZE; at-- > DECLARED_SIZE_OFFSET;)
        size = size << 8 | file.at(at);
    return size;
}

void store_declared_size(std::vector<uint8_t>& file, uint64_t size)
{
    for (uint32_t at = DECLARED_SIZE_OFFSET; at < HEADER_SIZE; ++at, size >>= 8)
        file.at(at) = static_cast<uint8_t>(size);
}
