// Main-menu entry 3: the settings screen of one computation, the screens that
// change each setting, and the start of the computation.
#pragma once

#include <cstdint>

#include "kalvex/constants/computation.h"

void kxr_menu_custom_compute();

// The constant's name in its colour, and the algorithm's name in yellow.
void kxr_print_constant(const kxr_ComputeParameters& settings);
void kxr_print_algorithm(const kxr_ComputeParameters& settings);

// The "Press ENTER to continue . . ." pause (any line passes).
void kxr_wait_for_enter();

// Bytes, three significant digits, binary units.
void kxr_print_byte_size(std::uint64_t bytes);
