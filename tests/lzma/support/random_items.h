// A pseudo-random mix of valid items: literals (matched ones equal to the match byte, with
// a differing top bit, or anything), new matches over every slot range and length tree,
// short reps and long reps of rep0 to rep3.
#pragma once

#include <cstdint>
#include <ostream>
#include <random>

#include "stream_writer.h"

void write_random_items(stream_writer& writer, std::mt19937& random, uint32_t count);

// A row of a table of random streams.
struct random_stream {
    stream_props props;
    uint32_t seed;
};

inline std::ostream& operator<<(std::ostream& os, const random_stream& c)
{
    return os << "lc" << c.props.lc << "_lp" << c.props.lp << "_pb" << c.props.pb;
}
