// Cutting 64-bit operand words into the 48- and 24-bit digits of the version-1
// Vector Transform's input (fields of whole bytes of the little-endian word
// stream, each zero-extended into its own 64-bit slot):
//   p4: each 9 bytes give a 6-byte field and a 3-byte field; a block of 18
//       words (144 bytes) gives 32 slots;
//   p8: each 21 bytes give fields of 6, 6, 6 and 3 bytes; a block of 42 words
//       (336 bytes) gives 64 slots.
// The slot count is a whole number of blocks. A last partial block is packed
// as if zero-filled, and the slots after it up to the slot count are cleared.
//
// The generic splitters work at any alignment and are the reference. The
// aligned packers give the same slots with byte moves inside 16-byte registers
// (SSSE3), for words and slots both 16-byte aligned; they check nothing. They
// are kernels of the SSE4.1 and later builds (vst/v1/sse41/, the row mul/vst/v1
// of kalvex/levels.cmake), and only those builds define them.
#pragma once

#include <cstdint>

namespace km_VST {

inline constexpr std::uint64_t p4_block_words = 18;
inline constexpr std::uint64_t p4_block_slots = 32;
inline constexpr std::uint64_t p8_block_words = 42;
inline constexpr std::uint64_t p8_block_slots = 64;

// Stop through "Invalid Function Parameters:   " when the slots cannot hold
// the words' digits (slot count * 9 < word count * 16 for p4, * 21 < * 32 for p8).
void split_c64_p4(std::uint64_t* slots, std::uint64_t slot_count, const std::uint64_t* words, std::uint64_t word_count);
void split_c64_p8(std::uint64_t* slots, std::uint64_t slot_count, const std::uint64_t* words, std::uint64_t word_count);

void pack_p4_aligned(std::uint64_t* slots, std::uint64_t slot_count, const std::uint64_t* words,
                     std::uint64_t word_count);
void pack_p8_aligned(std::uint64_t* slots, std::uint64_t slot_count, const std::uint64_t* words,
                     std::uint64_t word_count);

// Whole blocks only, at least one, until the slot count is reached.
void pack_p4_aligned_blocks(std::uint64_t* slots, const std::uint64_t* words, std::uint64_t slot_count);
void pack_p8_aligned_blocks(std::uint64_t* slots, const std::uint64_t* words, std::uint64_t slot_count);

// The aligned packers of the build this program links, or null where the
// build's processors may lack SSSE3 (the SSE3 build): there the generic
// splitters cut every operand.
struct AlignedPackers {
    void (*p4)(std::uint64_t* slots, std::uint64_t slot_count, const std::uint64_t* words, std::uint64_t word_count);
    void (*p8)(std::uint64_t* slots, std::uint64_t slot_count, const std::uint64_t* words, std::uint64_t word_count);
};
const AlignedPackers* aligned_packers_of_this_build();

}  // namespace km_VST
