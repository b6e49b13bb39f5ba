// The pseudo-random operands of the stress tester: a fixed cubic in the word
// index, so that every run and every executable fills the same words and a
// test never depends on another's data.
#pragma once

#include <cstdint>

// word(k) = ((k + A)^2 * B * (k + A) + C) mod 2^64, all in wrapping unsigned
// 64-bit arithmetic.
std::uint64_t kmb_RND_word64(std::uint64_t k);

// array[i] = word(first + i) for i < count.
void kmb_RND_fill64(std::uint64_t* array, std::uint64_t count, std::uint64_t first);
