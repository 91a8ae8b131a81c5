// A pseudo-random mix of valid items: literals (matched ones equal to the match byte, with
// a differing top bit, or anything), new matches over every slot range and length tree,
// short reps and long reps of rep0 to rep3.
#pragma once

#include <cstdint>
#include <random>

#include "stream_writer.h"

void write_random_items(stream_writer& writer, std::mt19937& random, uint32_t count);
