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
#include <cstdio>
#include <vector>

#include "command_line.h"
#include "decode_payload.h"
#include "files.h"
#include "layout.h"
#include "lzma_file.h"
#include "prob_model.h"
#include "stopwatch.h"

namespace {

bool liblzma_decode(const std::vector<uint8_t>& stream, std::vector<uint8_t>& output,
                    size_t& produced)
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

bool our_decode(const std::vector<uint8_t>& stream, std::vector<uint8_t>& output,
                std::vector<uint32_t>& table)
{
    data_area = data_area_t{};
    data_area.payload_cursor.next = stream.data();
    data_area.payload_cursor.unread = static_cast<uint32_t>(stream.size());
    if (read_payload_header() != decode_outcome::decode_done)
        return false;
    return decode_payload(output.data(), table.data()) == decode_outcome::decode_done;
}

void run_benchmark(const std::string& path, int rounds)
{
    const std::vector<uint8_t> stream = read_raw_input(path, OUTPUT_SIZE_MAX, "in a boot image");

    // The real size, from a first decoding with liblzma.
    std::vector<uint8_t> reference(OUTPUT_SIZE_MAX + 1);
    size_t output_size = 0;
    if (!liblzma_decode(stream, reference, output_size) || output_size > OUTPUT_SIZE_MAX) {
        throw std::runtime_error(path + ": liblzma cannot decode it into " +
                                 std::to_string(OUTPUT_SIZE_MAX) + " bytes");
    }
    reference.resize(output_size);
    std::vector<uint8_t> ours_stream = stream;
    store_declared_size(ours_stream, output_size);

    const uint32_t properties = stream[0];
    const decoder_props_t props = split_properties(properties);
    std::vector<uint32_t> table(prob_table_cells(props.lc, props.lp));
    std::vector<uint8_t> ours_output(output_size);
    std::vector<uint8_t> liblzma_output(output_size);

    double ours_best = 1e30, liblzma_best = 1e30;
    for (int round = 0; round < rounds; ++round) {
        const stopwatch ours;
        if (!our_decode(ours_stream, ours_output, table))
            throw std::runtime_error("our decoder failed");
        ours_best = std::min(ours_best, ours.seconds());

        const stopwatch theirs;
        size_t produced = 0;
        if (!liblzma_decode(stream, liblzma_output, produced) || produced != output_size)
            throw std::runtime_error("liblzma failed");
        liblzma_best = std::min(liblzma_best, theirs.seconds());
    }
    if (ours_output != reference || liblzma_output != reference)
        throw std::runtime_error("outputs differ");

    const double megabytes = static_cast<double>(output_size) / 1e6;
    std::printf("payload   %zu bytes, properties 0x%02X, output %zu bytes, best of %d rounds\n",
                stream.size(), properties, output_size, rounds);
    std::printf("ours      %8.1f MB/s  (%.3f s)\n", megabytes / ours_best, ours_best);
    std::printf("liblzma   %8.1f MB/s  (%.3f s)\n", megabytes / liblzma_best, liblzma_best);
    std::printf("ratio     %8.3f  (ours / liblzma)\n", liblzma_best / ours_best);
}

int run(command_line words)
{
    const usage_error usage("usage: lzma_bench FILE.lzma [ROUNDS]");
    if (words.done())
        throw usage;
    const std::string path = words.next();
    const std::optional<uint64_t> rounds = words.done() ? 7 : parse_number(words.next());
    if (!rounds)
        throw usage;
    run_benchmark(path, static_cast<int>(std::clamp<uint64_t>(*rounds, 1, INT32_MAX)));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return run_main("lzma_bench", run, {argc, argv}, {.usage = 2, .failure = 1});
}
