// The SoC UART: 16550-style registers at a 4-byte stride, reached uncached through KSEG1.
#pragma once

#include <stdint.h>

constexpr uint32_t UART_BASE = 0xB8020000;
constexpr uint32_t UART_THR = 0x00;      // transmit holding register
constexpr uint32_t UART_LSR = 0x14;      // line status register
constexpr uint32_t UART_LSR_THRE = 0x20; // the transmit holding register is empty
