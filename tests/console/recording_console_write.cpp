/*
 * Appends each console_write call to one function-local static list, which grows until a test
 * clears it.
 */
#include "recording_console_write.h"

#include "console.h"

std::vector<console_write_call>& recorded_console_writes()
{
    static std::vector<console_write_call> calls;
    return calls;
}

void console_write(uint32_t output_ctx, const char* bytes, int32_t count)
{
    // Copies the bytes now, because a later field may overwrite them; a zero or negative count
    // gives an empty string.
    recorded_console_writes().push_back(
        {output_ctx, bytes, count, count > 0 ? std::string(bytes, count) : std::string()});
}
