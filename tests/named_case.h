// Rows of a test table go by plain names. A row that GoogleTest cannot print shows up in the test
// list as its raw bytes, pointers included, so each kind of row has an operator<< that writes its
// name, and each table is instantiated with by_name.
#pragma once

#include <gtest/gtest.h>

#include <ostream>

inline const testing::PrintToStringParamName by_name;

// The base of a row that spells its name out.
struct named_case {
    const char* name;

    friend std::ostream& operator<<(std::ostream& os, const named_case& c) { return os << c.name; }
};
