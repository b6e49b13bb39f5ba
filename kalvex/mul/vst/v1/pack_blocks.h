// The block loop shared by the generic and the aligned packers of
// packers.h: whole blocks, then a last partial block from a cleared copy,
// then cleared slots up to the slot count.
#pragma once

#include <algorithm>
#include <cstdint>

namespace km_VST {

template <std::uint64_t BlockWords, std::uint64_t BlockSlots>
void pack_blocks_and_tail(std::uint64_t* slots, std::uint64_t slot_count, const std::uint64_t* words,
                          std::uint64_t word_count, void (*block)(std::uint64_t*, const std::uint64_t*)) {
    std::uint64_t written = 0;
    for (; word_count >= BlockWords; word_count -= BlockWords, words += BlockWords, written += BlockSlots)
        block(slots + written, words);
    if (written == slot_count) return;
    // The capacity condition admits a partial block only with room for a
    // whole one (the slot count is a whole number of blocks). The copy is
    // aligned for the aligned packers.
    alignas(16) std::uint64_t last[BlockWords] = {};
    std::copy(words, words + word_count, last);
    block(slots + written, last);
    std::fill(slots + written + BlockSlots, slots + slot_count, std::uint64_t{0});
}

}  // namespace km_VST
