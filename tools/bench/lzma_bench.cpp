// Decodes one .lzma file in memory, in turn with our decoder and with liblzma, for several
// rounds, and prints the output speed of each (best round) and their ratio.
//
//   lzma_bench FILE [ROUNDS]
//
// A file whose header leaves the size unknown (all ones, as xz writes it) is decoded by
// liblzma as it is and by our decoder with the real size written into its header, since our
// decoder reads the size field as a plain number.
#include <lzma.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "decode_payload.h"
#include "layout.h"

namespace {

using bench_clock = std::chrono::steady_clock;

bool liblzma_decode(const std::vector<uint8_t>& stream, std::vector<uint8_t>& output, size_t& produced)
{
    lzma_stream strm = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&strm, UINT64_MAX) != LZMA_OK)
        return false;
    strm.next_in = stream.data();
    strm.avail_in = stream.size();
    strm.next_out = output.data();
    strm.avail_out = output.size();
    lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
    produced = output.size() - strm.avail_out;
    lzma_end(&strm);
    return ret == LZMA_STREAM_END;
}

bool our_decode(const std::vector<uint8_t>& stream, std::vector<uint8_t>& output, std::vector<uint32_t>& table)
{
    data_area = data_area_t{};
    data_area.payload_cursor.next = stream.data();
    data_area.payload_cursor.unread = static_cast<uint32_t>(stream.size());
    if (read_payload_header() != decode_outcome::decode_done)
        return false;
    return decode_payload(output.data(), table.data()) == decode_outcome::decode_done;
}

double seconds_since(bench_clock::time_point start)
{
    return std::chrono::duration<double>(bench_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.lzma [ROUNDS]\n", argv[0]);
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> stream((std::istreambuf_iterator<char>(in)), {});
    if (stream.size() < HEADER_SIZE) {
        std::fprintf(stderr, "%s: not an .lzma file\n", argv[1]);
        return 1;
    }

    // The real size, from a first decoding with liblzma.
    std::vector<uint8_t> reference(OUTPUT_SIZE_MAX + 1);
    size_t output_size = 0;
    if (!liblzma_decode(stream, reference, output_size) || output_size > OUTPUT_SIZE_MAX) {
        std::fprintf(stderr, "%s: liblzma cannot decode it into %u bytes\n", argv[1], OUTPUT_SIZE_MAX);
        return 1;
    }
    reference.resize(output_size);
    std::vector<uint8_t> ours_stream = stream;
    for (int i = 0; i < 8; ++i)
        ours_stream[5 + i] = static_cast<uint8_t>(static_cast<uint64_t>(output_size) >> (8 * i));

    const uint32_t properties = stream[0];
    std::vector<uint32_t> table(prob_table_cells(properties % 9, properties / 9 % 5));
    std::vector<uint8_t> ours_output(output_size);
    std::vector<uint8_t> liblzma_output(output_size);

    double ours_best = 1e30, liblzma_best = 1e30;
    for (int round = 0; round < rounds; ++round) {
        auto start = bench_clock::now();
        if (!our_decode(ours_stream, ours_output, table)) {
            std::fprintf(stderr, "our decoder failed\n");
            return 1;
        }
        ours_best = std::min(ours_best, seconds_since(start));

        start = bench_clock::now();
        size_t produced = 0;
        if (!liblzma_decode(stream, liblzma_output, produced) || produced != output_size) {
            std::fprintf(stderr, "liblzma failed\n");
            return 1;
        }
        liblzma_best = std::min(liblzma_best, seconds_since(start));
    }
    if (ours_output != reference || liblzma_output != reference) {
        std::fprintf(stderr, "outputs differ\n");
        return 1;
    }

    const double megabytes = static_cast<double>(output_size) / 1e6;
    std::printf("payload   %zu bytes, properties 0x%02X, output %zu bytes, best of %d rounds\n", stream.size(),
                properties, output_size, rounds);
    std::printf("ours      %8.1f MB/s  (%.3f s)\n", megabytes / ours_best, ours_best);
    std::printf("liblzma   %8.1f MB/s  (%.3f s)\n", megabytes / liblzma_best, liblzma_best);
    std::printf("ratio     %8.3f  (ours / liblzma)\n", liblzma_best / ours_best);
    return 0;
}
