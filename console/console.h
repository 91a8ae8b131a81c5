// Console output: polled UART transmit, console writes that follow each line feed with a
// carriage return, and the print engine lp_Print with its number formatting.
#pragma once

#include <stdarg.h>
#include <stdint.h>

// The longest text run and the longest field that lp_Print writes, and the size of its
// field buffer.
constexpr int32_t PRINT_FIELD_MAX = 256;

// Hands one character, widened to a 32-bit word, to the UART: waits for an empty transmit
// holding register, writes the word, and waits until the register is empty again.
void serial_put_char(uint32_t c);

// Writes count bytes from bytes, each line feed followed by a carriage return. A single NUL
// byte and a count of 0 or below write nothing. output_ctx is not read.
void console_write(uint32_t output_ctx, const char* bytes, int32_t count);

// Builds one numeric field in buffer[0..length-1] and returns length. Flags count as set for
// any nonzero word; width is compared as a signed number and never cuts the content.
int32_t format_number(char* buffer, uint32_t value, uint32_t base, uint32_t negative, int32_t width,
                      uint32_t left_adjust, char pad_char, uint32_t upper_case);

// Prints format with one 32-bit word per conversion that takes an argument ("%s" takes a
// string address). A text run or field longer than PRINT_FIELD_MAX is a fatal stop.
void lp_Print(const char* format, va_list args);
void print_formatted(const char* format, ...);

// The print engine's fatal stop: writes print_fatal_message and halts.
[[noreturn]] void print_fatal();

// Stored among the image's read-only strings, each aligned to 4.
extern const char print_fatal_message[25];
extern const char print_empty_string[1];
