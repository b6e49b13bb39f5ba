// Main-menu entry 0: Pi in RAM at a size from two fixed lists, judged by the
// last ten decimal digits known for that size.
#pragma once

#include <cstdint>

void kxr_benchmark_pi();

// Runs Pi to digits decimal digits on threads threads and compares the last
// ten digits with expected (read as one decimal number). A wrong result is
// reported and the run marked failed (exit status 1).
void kxr_run_benchmark(std::uint64_t digits, std::uint64_t threads, std::uint64_t expected);

// The value of the last ten characters of a digit text, as one decimal number.
std::uint64_t kxr_last_ten_digits(const char* digits);
