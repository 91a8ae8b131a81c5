// Wall time for the benchmarks.
#pragma once

#include <chrono>

// Counts from construction on the monotonic steady_clock, so changes to the system time cannot
// distort it.
class stopwatch {
public:
    double seconds() const { return std::chrono::duration<double>(clock::now() - start_).count(); }

private:
    using clock = std::chrono::steady_clock;
    clock::time_point start_ = clock::now();
};
