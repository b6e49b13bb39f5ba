// The byte-shuffle packers. Every field starts and ends on a byte, so a pair of
// slots is one byte move of its 9 or 12 bytes to byte 2 of a register (byte
// shift, or byte alignment of two neighbouring vectors), one mask, and one
// rotation of the four low 16-bit lanes that brings bytes 2 to 7 down to 0 to
// 5 and the two cleared bytes up to 6 and 7.
//
// A kernel of the SSE4.1 and later builds, compiled with each one's own flags
// (all of them have SSSE3); the SSE3 build links vst/v1/sse3/ instead.
#include <emmintrin.h>
#include <tmmintrin.h>

#include <utility>

#include "kalvex/mul/vst/v1/pack_blocks.h"
#include "kalvex/mul/vst/v1/packers.h"

namespace {

constexpr int pair_start = 2;  // the pair is moved to begin at byte 2
constexpr int p4_pair_bytes = 9;  // 6 + 3
constexpr int p8_long_pair_bytes = 12;  // 6 + 6
constexpr int p4_unit_bytes = 9;
constexpr int p8_unit_bytes = 21;

// Bytes 2 to 1 + Bytes kept, all others cleared.
template <int Bytes>
inline __m128i pair_mask() {
    alignas(16) static constexpr unsigned char mask[16] = {
        0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        Bytes > 9 ? 0xFF : 0, Bytes > 9 ? 0xFF : 0, Bytes > 9 ? 0xFF : 0, 0, 0};
    return _mm_load_si128(reinterpret_cast<const __m128i*>(mask));
}

// The pair of Bytes bytes at byte Offset of the block, as two slots.
template <int Offset, int Bytes>
inline __m128i pair_at(const __m128i* block) {
    constexpr int v = Offset / 16;
    constexpr int r = Offset % 16;
    __m128i moved;
    if constexpr (r == pair_start) {
        moved = _mm_load_si128(block + v);
    } else if constexpr (r + Bytes <= 16 && r > pair_start) {
        moved = _mm_srli_si128(_mm_load_si128(block + v), r - pair_start);
    } else if constexpr (r + Bytes <= 16) {
        moved = _mm_slli_si128(_mm_load_si128(block + v), pair_start - r);
    } else {
        moved = _mm_alignr_epi8(_mm_load_si128(block + v + 1), _mm_load_si128(block + v), r - pair_start);
    }
    return _mm_shufflelo_epi16(_mm_and_si128(moved, pair_mask<Bytes>()), 0x39);
}

template <std::size_t... J>
inline void block_p4(__m128i* slots, const __m128i* block, std::index_sequence<J...>) {
    ((_mm_store_si128(slots + J, pair_at<static_cast<int>(J) * p4_unit_bytes, p4_pair_bytes>(block))), ...);
}

template <std::size_t... J>
inline void block_p8(__m128i* slots, const __m128i* block, std::index_sequence<J...>) {
    ((_mm_store_si128(slots + 2 * J, pair_at<static_cast<int>(J) * p8_unit_bytes, p8_long_pair_bytes>(block)),
      _mm_store_si128(slots + 2 * J + 1,
                      pair_at<static_cast<int>(J) * p8_unit_bytes + p8_long_pair_bytes, p4_pair_bytes>(block))),
     ...);
}

void pack_block_p4(std::uint64_t* slots, const std::uint64_t* words) {
    block_p4(reinterpret_cast<__m128i*>(slots), reinterpret_cast<const __m128i*>(words),
             std::make_index_sequence<km_VST::p4_block_slots / 2>());
}

void pack_block_p8(std::uint64_t* slots, const std::uint64_t* words) {
    block_p8(reinterpret_cast<__m128i*>(slots), reinterpret_cast<const __m128i*>(words),
             std::make_index_sequence<km_VST::p8_block_slots / 4>());
}

}  // namespace

namespace km_VST {

void pack_p4_aligned(std::uint64_t* slots, std::uint64_t slot_count, const std::uint64_t* words,
                     std::uint64_t word_count) {
    pack_blocks_and_tail<p4_block_words, p4_block_slots>(slots, slot_count, words, word_count, pack_block_p4);
}

void pack_p8_aligned(std::uint64_t* slots, std::uint64_t slot_count, const std::uint64_t* words,
                     std::uint64_t word_count) {
    pack_blocks_and_tail<p8_block_words, p8_block_slots>(slots, slot_count, words, word_count, pack_block_p8);
}

void pack_p4_aligned_blocks(std::uint64_t* slots, const std::uint64_t* words, std::uint64_t slot_count) {
    std::uint64_t written = 0;
    do {
        pack_block_p4(slots + written, words);
        words += p4_block_words;
        written += p4_block_slots;
    } while (written < slot_count);
}

void pack_p8_aligned_blocks(std::uint64_t* slots, const std::uint64_t* words, std::uint64_t slot_count) {
    std::uint64_t written = 0;
    do {
        pack_block_p8(slots + written, words);
        words += p8_block_words;
        written += p8_block_slots;
    } while (written < slot_count);
}

const AlignedPackers* aligned_packers_of_this_build() {
    static constexpr AlignedPackers packers{pack_p4_aligned, pack_p8_aligned};
    return &packers;
}

}  // namespace km_VST
