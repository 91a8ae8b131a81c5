// The boot sequence: banner, payload header, decoding, write-back, hand-off. Every message is
// printed here; the decoder only reports an outcome.
#include "boot.h"
#include "console.h"
#include "data_area.h"
#include "decode_payload.h"
#include "layout.h"
#include "payload_header.h"
#include "platform.h"

namespace {

// The messages, each a 4-aligned array among the image's read-only strings.
alignas(4) constexpr char banner_message[] = "\n\nMarlith kernel loader for AR7XXX/AR9XXX\n";
alignas(4) constexpr char notice_message[] =
    "Unpacks the kernel built into this image and starts it.\n";
alignas(4) constexpr char bad_properties_message[] = "Incorrect LZMA stream properties!\n";
alignas(4) constexpr char decompressing_message[] = "Decompressing kernel... ";
alignas(4) constexpr char failed_message[] = "failed, ";
alignas(4) constexpr char data_error_message[] = "data error!\n";
alignas(4) constexpr char done_message[] = "done!\n";
alignas(4) constexpr char halted_message[] = "\nSystem halted!\n";

// Printed as one text run, so the print engine's limit applies to the whole line.
static_assert(sizeof(notice_message) - 1 <= PRINT_FIELD_MAX);
static_assert(notice_message[sizeof(notice_message) - 2] == '\n');

// A header can be damaged after make-image has checked it. Size 0 would send the write-back round
// the whole address space; a size above the limit would let the kernel overwrite this program.
bool output_size_fits()
{
    return data_area.output_size != 0 && data_area.output_size <= OUTPUT_SIZE_MAX;
}

} // namespace

void halt_system()
{
    print_formatted(halted_message);
    halt_forever();
}

void boot_main(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3)
{
    const uint32_t boot_args[4] = {a0, a1, a2, a3};

    print_formatted(banner_message);
    print_formatted(notice_message);

    data_area.output_base = KERNEL_LOAD_ADDR;
    data_area.payload_cursor.next = ram_at(linked_payload_base());
    data_area.payload_cursor.unread = linked_image_end() - linked_payload_base();

    if (read_payload_header() != decode_outcome::decode_done || !output_size_fits()) {
        print_formatted(bad_properties_message);
        halt_system();
    }

    print_formatted(decompressing_message);
    uint32_t* const prob_table = reinterpret_cast<uint32_t*>(ram_at(linked_prob_table_base()));
    if (decode_payload(ram_at(KERNEL_LOAD_ADDR), prob_table) != decode_outcome::decode_done) {
        print_formatted(failed_message);
        print_formatted(data_error_message);
        halt_system();
    }
    print_formatted(done_message);

    flush_kernel_caches();
    start_kernel(boot_args);
}
