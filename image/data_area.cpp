#include "data_area.h"

// Lands in .bss, which the link layout places at DATA_AREA_BASE; startup zeroes it.
constinit data_area_t data_area{};
