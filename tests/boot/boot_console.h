// What the console shows for each way a boot can end.
#pragma once

#include <string>

// A stored text as the console writes it: each LF followed by a CR.
inline std::string on_wire(const std::string& stored)
{
    std::string wire;
    for (char c : stored) {
        wire += c;
        if (c == '\n')
            wire += '\r';
    }
    return wire;
}

inline std::string after_greeting(const std::string& stored)
{
    return on_wire("\n\nMarlith kernel loader for AR7XXX/AR9XXX\n"
                   "Unpacks the kernel built into this image and starts it.\n" +
                   stored);
}

inline std::string success_console()
{
    return after_greeting("Decompressing kernel... done!\nStarting kernel at 80060000...\n\n");
}

inline std::string bad_properties_console()
{
    return after_greeting("Incorrect LZMA stream properties!\n\nSystem halted!\n");
}

inline std::string data_error_console()
{
    return after_greeting("Decompressing kernel... failed, data error!\n\nSystem halted!\n");
}
