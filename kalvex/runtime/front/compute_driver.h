// The compute driver, and the pieces of its report that other screens share.
#pragma once

#include <cstdint>
#include <string>

#include "kalvex/constants/computation.h"

class kxr_Checkpoint;

// Runs the computation the settings describe; the computation seconds. With
// a buffer, its 101 bytes receive the last decimal digits and a terminating
// zero. With a loaded checkpoint the computation resumes from it.
double kxr_compute(kxr_ComputeParameters& settings, char* last_digits, kxr_Checkpoint* resumed = nullptr);

// Position before the first of the last digits shown: 0 below 100 digits,
// else the multiple of 50 that leaves 51 to 100 digits.
std::uint64_t kxr_last_digits_start(std::uint64_t dec);
// The last digits in lines of five groups of ten, each full line ending with
// the position of its last digit.
void kxr_print_last_digits(const char* digits, std::uint64_t dec);
// Version, processor, cores, memory and frequency after a computation.
void kxr_print_system_info(const kxr_Computation& computation);
// The version text a checkpoint carries: the program's version and the
// build, so that no other build resumes it.
std::wstring kxr_checkpoint_version();
