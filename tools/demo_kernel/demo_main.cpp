// A stand-in kernel for the loader: prints what it was started with and returns to its entry,
// which halts. It talks to the UART on its own, polled, with 32-bit register accesses.
#include <stdint.h>

namespace {

constexpr uint32_t UART_BASE = 0xB8020000;
constexpr uint32_t UART_THR = 0x00;
constexpr uint32_t UART_LSR = 0x14;
constexpr uint32_t UART_LSR_THRE = 0x20;

volatile uint32_t& uart(uint32_t offset)
{
    return *reinterpret_cast<volatile uint32_t*>(UART_BASE + offset);
}

void put_char(char c)
{
    while ((uart(UART_LSR) & UART_LSR_THRE) == 0) {
    }
    uart(UART_THR) = static_cast<uint8_t>(c);
    while ((uart(UART_LSR) & UART_LSR_THRE) == 0) {
    }
}

// Line feeds go out as LF CR, like the loader's own console.
void put_text(const char* text)
{
    for (; *text != '\0'; ++text) {
        put_char(*text);
        if (*text == '\n')
            put_char('\r');
    }
}

void put_hex(uint32_t value)
{
    for (int shift = 28; shift >= 0; shift -= 4) {
        uint32_t digit = (value >> shift) & 0xF;
        put_char(static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10));
    }
}

} // namespace

extern "C" void demo_main(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t sp)
{
    put_text("Demo kernel running.\n  a0=");
    put_hex(a0);
    put_text(" a1=");
    put_hex(a1);
    put_text(" a2=");
    put_hex(a2);
    put_text(" a3=");
    put_hex(a3);
    put_text("\n  sp=");
    put_hex(sp);
    put_text("\nDemo kernel halted.\n");
}
