// A stand-in kernel for the loader: prints what it was started with, through a copy of the
// loader's console code, and returns to its entry, which halts.
#include <stdint.h>

#include "console.h"

extern "C" void demo_main(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t sp)
{
    print_formatted("Demo kernel running.\n"
                    "  a0=%08x a1=%08x a2=%08x a3=%08x\n"
                    "  sp=%08x\n"
                    "Demo kernel halted.\n",
                    a0, a1, a2, a3, sp);
}
