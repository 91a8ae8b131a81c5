// The end of a good boot: cache write-back over the kernel and the jump into it.
#include "boot.h"
#include "console.h"
#include "data_area.h"
#include "layout.h"
#include "platform.h"

namespace {

alignas(4) constexpr char starting_message[] = "Starting kernel at %08x...\n\n";

// The kernel is entered with the stack pointer startup gave boot_main.
constexpr uint32_t STACK_RESERVE = 16;

} // namespace

void flush_kernel_caches()
{
    constexpr uint32_t line_mask = ~(CACHE_LINE_SIZE - 1);
    uint32_t line = data_area.output_base & line_mask;
    const uint32_t last = (data_area.output_base + data_area.output_size - 1) & line_mask;
    // The first line is always done; a partial line at either end counts whole.
    for (;;) {
        cache_writeback_invalidate_data(line);
        cache_invalidate_instruction(line);
        if (line == last)
            break;
        line += CACHE_LINE_SIZE;
    }
}

void start_kernel(const uint32_t boot_args[4])
{
    print_formatted(starting_message, data_area.output_base);
    enter_kernel(data_area.output_base, linked_stack_top() - STACK_RESERVE, boot_args);
}
