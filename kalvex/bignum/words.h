#pragma once

#include <cstdint>

// The storage word of every big number, lengths counted in words, and positions
// in files. Numbers are little-endian arrays of km_u64 in base 2^64; the "c32"
// kernels read the same memory as twice as many 32-bit words.
using km_u64 = std::uint64_t;
using km_pL = std::uint64_t;
using km_fL = std::uint64_t;

// One 32-bit word of a "c32" array.
using km_u32 = std::uint32_t;
