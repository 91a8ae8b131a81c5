/*
 * Puts a header and coded bytes into one input block, lets the loader read the header through the
 * global data_area, then decodes into a prefilled output block. The other functions turn a
 * stream_writer into the coded bytes, request and expected output of such a run.
 */
#include "run_decoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "decode_payload.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
// Without the address sanitizer, unreadable_from has no effect.
#define POISON(address, size) ((void)(address), (void)(size))
#define UNPOISON(address, size) ((void)(address), (void)(size))
#endif

// The tests' cell numbers must fit the loader's table; this compares the total sizes at the
// smallest and largest lc + lp.
static_assert(prob_table_cells(0, 0) == cells::table_size(0, 0));
static_assert(prob_table_cells(8, 4) == cells::table_size(8, 4));

decode_result run_decoder(const std::vector<uint8_t>& coded, const decode_request& request)
{
    const stream_props& props = request.props;
    const std::vector<uint8_t> header =
        stream_header(props.property_byte(), request.dictionary, request.declared_size);
    const size_t input_size = header.size() + coded.size();
    auto input = std::make_unique<uint8_t[]>(input_size);
    std::memcpy(input.get(), header.data(), header.size());
    if (!coded.empty())
        std::memcpy(input.get() + header.size(), coded.data(), coded.size());

    // A fresh data_area keeps one run's state out of the next.
    data_area = data_area_t{};
    data_area.payload_cursor.next = input.get();
    data_area.payload_cursor.unread = static_cast<uint32_t>(input_size);
    if (read_payload_header() != decode_outcome::decode_done)
        throw std::runtime_error("header refused");

    const uint32_t output_bytes = request.output_bytes.value_or(request.declared_size);
    auto output = std::make_unique<uint8_t[]>(output_bytes);
    // Bytes the decoder leaves alone keep the fill, which shows how far it wrote.
    std::fill_n(output.get(), output_bytes, request.fill);
    auto table = std::make_unique<uint32_t[]>(prob_table_cells(props.lc, props.lp));

    uint8_t* unreadable = nullptr;
    size_t unreadable_size = 0;
    // The default, UINT32_MAX, lies past the coded bytes, so nothing is poisoned.
    if (request.unreadable_from < coded.size()) {
        unreadable = input.get() + header.size() + request.unreadable_from;
        unreadable_size = coded.size() - request.unreadable_from;
        POISON(unreadable, unreadable_size);
    }
    const decode_outcome outcome = decode_payload(output.get(), table.get());
    if (unreadable != nullptr)
        UNPOISON(unreadable, unreadable_size);
    return {outcome, std::vector<uint8_t>(output.get(), output.get() + output_bytes)};
}

std::vector<uint8_t> finish_for_decoder(stream_writer& writer)
{
    std::vector<uint8_t> coded = writer.finish();
    // Finishing leaves range as the last bit left it, so it can still be tested here.
    if (writer.range() < RANGE_THRESHOLD)
        coded.push_back(0);
    return coded;
}

decode_request request_for(const stream_writer& writer)
{
    decode_request request;
    request.props = writer.props();
    request.declared_size = writer.position();
    return request;
}

std::vector<uint8_t> expected_output(const std::vector<uint8_t>& data, uint32_t written,
                                     uint32_t bytes, uint8_t fill)
{
    // Both limits matter: copy_n would otherwise read past data or write past expected. With
    // written 3 and bytes 5, three data bytes are followed by two fill bytes.
    if (written > data.size() || written > bytes)
        throw std::invalid_argument("more written than there is");
    std::vector<uint8_t> expected(bytes, fill);
    std::copy_n(data.begin(), written, expected.begin());
    return expected;
}
