// The generic splitters: plain shifts and masks of the word bits.
#include "kalvex/mul/vst/v1/pack_blocks.h"
#include "kalvex/mul/vst/v1/packers.h"
#include "kalvex/runtime/base/exceptions.h"

namespace {

constexpr unsigned short_field_bits = 24;
constexpr unsigned long_field_bits = 48;
// One unit fills two slots here and four in the p8 layout, with the short field last in both.
constexpr unsigned p4_unit_bits = long_field_bits + short_field_bits;           // 72
constexpr unsigned p8_unit_bits = 3 * long_field_bits + short_field_bits;       // 168

// bits (at most 48) of the word stream from bit position first on.
inline std::uint64_t field(const std::uint64_t* words, std::uint64_t first, unsigned bits) {
    const std::uint64_t word = first / 64;
    const unsigned shift = first % 64;
    std::uint64_t value = words[word] >> shift;
    // Reads the next word only when the field crosses into it, so a field ending at the last
    // word's top bit stays in bounds. The branch also implies shift > 16, which keeps the left
    // shift below 64. For first = 120 and bits = 24, 8 bits come from word 1 and 16 from word 2.
    if (shift + bits > 64) value |= words[word + 1] << (64 - shift);
    return value & ((std::uint64_t{1} << bits) - 1);
}

void split_block_p4(std::uint64_t* slots, const std::uint64_t* words) {
    for (std::uint64_t j = 0; j < km_VST::p4_block_slots / 2; ++j) {
        slots[2 * j] = field(words, j * p4_unit_bits, long_field_bits);
        slots[2 * j + 1] = field(words, j * p4_unit_bits + long_field_bits, short_field_bits);
    }
}

// Unit j = 1 starts at bit 168, which is word 2, shift 40.
void split_block_p8(std::uint64_t* slots, const std::uint64_t* words) {
    for (std::uint64_t j = 0; j < km_VST::p8_block_slots / 4; ++j) {
        for (unsigned i = 0; i < 3; ++i) slots[4 * j + i] = field(words, j * p8_unit_bits + i * long_field_bits, long_field_bits);
        slots[4 * j + 3] = field(words, j * p8_unit_bits + 3 * long_field_bits, short_field_bits);
    }
}

}  // namespace

namespace km_VST {

void split_c64_p4(std::uint64_t* slots, std::uint64_t slot_count, const std::uint64_t* words, std::uint64_t word_count) {
    // Nine words are 576 bits, or eight units in 16 slots; cross-multiplying avoids a division.
    // Ten words into 16 slots fail, as 144 < 160.
    if (slot_count * 9 < word_count * 16) kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"", L"");
    pack_blocks_and_tail<p4_block_words, p4_block_slots>(slots, slot_count, words, word_count, split_block_p4);
}

void split_c64_p8(std::uint64_t* slots, std::uint64_t slot_count, const std::uint64_t* words, std::uint64_t word_count) {
    // Here 21 words are 1344 bits, eight units in 32 slots.
    if (slot_count * 21 < word_count * 32) kmb_ERR_assert_fail(kmb_ERR_kind_invalid_parameters, L"", L"");
    pack_blocks_and_tail<p8_block_words, p8_block_slots>(slots, slot_count, words, word_count, split_block_p8);
}

}  // namespace km_VST
