// UART transmit and console write: the only code that touches the UART.
#include "console.h"
#include "platform.h"

namespace {
void wait_transmit_empty()
{
    while ((uart_read(UART_LSR) & UART_LSR_THRE) == 0) {
    }
}
} // namespace

void serial_put_char(uint32_t c)
{
    wait_transmit_empty();
    uart_write(UART_THR, c);
    // Waiting again keeps at most one byte in the UART when the call returns.
    wait_transmit_empty();
}

void console_write(uint32_t, const char* bytes, int32_t count)
{
    // The print engine's closing call hands in the empty string with count 1.
    if (count == 1 && bytes[0] == '\0')
        return;
    if (count <= 0)
        return;
    for (const char* end = bytes + count; bytes != end; ++bytes) {
        // A character is signed: 0x80 goes out as the word 0xFFFFFF80.
        const int32_t c = static_cast<signed char>(*bytes);
        serial_put_char(static_cast<uint32_t>(c));
        if (c == '\n')
            serial_put_char('\r');
    }
}
