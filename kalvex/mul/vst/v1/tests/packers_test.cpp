// The byte-shuffle packers against the generic splitters, and the splitters
// against a byte-by-byte reading of the word stream (each field is whole
// bytes, so the reference needs no bit arithmetic), which in turn is held to
// GMP's bits of the operand.
#include "kalvex/mul/vst/v1/packers.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kalvex/testing/child_process.h"

namespace {

struct Layout {
    const char* name;
    std::uint64_t block_words;
    std::uint64_t block_slots;
    std::vector<int> field_bytes;  // one unit of the stream
    void (*generic)(std::uint64_t*, std::uint64_t, const std::uint64_t*, std::uint64_t);
    void (*aligned)(std::uint64_t*, std::uint64_t, const std::uint64_t*, std::uint64_t);
    void (*aligned_blocks)(std::uint64_t*, const std::uint64_t*, std::uint64_t);
};

const Layout layouts[] = {
    {"p4", km_VST::p4_block_words, km_VST::p4_block_slots, {6, 3}, km_VST::split_c64_p4, km_VST::pack_p4_aligned,
     km_VST::pack_p4_aligned_blocks},
    {"p8", km_VST::p8_block_words, km_VST::p8_block_slots, {6, 6, 6, 3}, km_VST::split_c64_p8,
     km_VST::pack_p8_aligned, km_VST::pack_p8_aligned_blocks},
};

std::vector<std::uint64_t> reference_slots(const Layout& l, const std::vector<std::uint64_t>& words,
                                           std::uint64_t slot_count) {
    std::vector<unsigned char> stream(words.size() * 8 + 64, 0);
    std::memcpy(stream.data(), words.data(), words.size() * 8);
    std::vector<std::uint64_t> slots(slot_count, 0);
    std::uint64_t byte = 0;
    for (std::uint64_t s = 0; s < slot_count; ++s) {
        const int n = l.field_bytes[s % l.field_bytes.size()];
        if (byte < words.size() * 8) std::memcpy(&slots[s], stream.data() + byte, n);
        byte += n;
    }
    return slots;
}

// The slots as GMP cuts the operand: slot s is the field of its width at its
// bit position in the number whose 64-bit digits are the words.
std::vector<std::uint64_t> packer_gmp_slots(const Layout& l, const std::vector<std::uint64_t>& words,
                                            std::uint64_t slot_count) {
    mpz_t number, field;
    mpz_init(number);
    mpz_init(field);
    mpz_import(number, words.size(), -1, sizeof(std::uint64_t), 0, 0, words.data());
    std::vector<std::uint64_t> slots(slot_count);
    std::uint64_t bit = 0;
    for (std::uint64_t s = 0; s < slot_count; ++s) {
        const unsigned width = 8 * l.field_bytes[s % l.field_bytes.size()];
        mpz_tdiv_q_2exp(field, number, bit);
        mpz_fdiv_r_2exp(field, field, width);
        slots[s] = mpz_get_ui(field);
        bit += width;
    }
    mpz_clear(field);
    mpz_clear(number);
    return slots;
}

// Patterns: random words, all ones, and alternating bits with the top bit
// of every word set (fields that straddle words meet both halves).
constexpr int packer_pattern_count = 3;

std::vector<std::uint64_t> operand(std::uint64_t count, int pattern, std::mt19937_64& random) {
    std::vector<std::uint64_t> words(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        words[i] = pattern == 0   ? random()
                   : pattern == 1 ? ~0ull
                                  : (i & 1 ? 0x5555555555555555ull : 0xAAAAAAAAAAAAAAAAull) | (1ull << 63);
    }
    return words;
}

// A buffer whose data start at the given offset in words past a 16-byte boundary.
struct Placed {
    Placed(std::uint64_t count, std::uint64_t offset) : storage(count + 4), data(aligned() + offset) {}
    std::uint64_t* aligned() {
        auto address = reinterpret_cast<std::uintptr_t>(storage.data());
        return reinterpret_cast<std::uint64_t*>((address + 15) & ~std::uintptr_t{15});
    }
    std::vector<std::uint64_t> storage;
    std::uint64_t* data;
};

TEST(VstPackers, AlignedAndGenericGiveTheReferenceSlots) {
    std::mt19937_64 random(48);
    for (const Layout& l : layouts) {
        for (std::uint64_t count = 0; count <= 3 * l.block_words + 1; ++count) {
            for (int pattern = 0; pattern < packer_pattern_count; ++pattern) {
                const std::vector<std::uint64_t> words = operand(count, pattern, random);
                // The fewest whole blocks that hold the words, then one more:
                // exact fill (no tail), a partial last block, cleared slots.
                const std::uint64_t blocks = (count + l.block_words - 1) / l.block_words;
                for (std::uint64_t slot_count : {blocks * l.block_slots, (blocks + 1) * l.block_slots}) {
                    if (slot_count == 0) continue;
                    const std::vector<std::uint64_t> expected = reference_slots(l, words, slot_count);
                    ASSERT_EQ(expected, packer_gmp_slots(l, words, slot_count))
                        << l.name << " byte reference, " << count << " words, " << slot_count << " slots";
                    for (std::uint64_t offset : {0, 1}) {  // 16-byte aligned, or 8 bytes past
                        Placed in(count, offset);
                        std::copy(words.begin(), words.end(), in.data);
                        Placed generic(slot_count, 0);
                        std::fill(generic.data, generic.data + slot_count, 0x5A5A5A5A5A5A5A5Aull);
                        l.generic(generic.data, slot_count, in.data, count);
                        ASSERT_EQ(std::vector<std::uint64_t>(generic.data, generic.data + slot_count), expected)
                            << l.name << " generic, " << count << " words, " << slot_count << " slots";
                        if (offset != 0) continue;  // unaligned input goes to the generic splitter
                        Placed aligned(slot_count, 0);
                        std::fill(aligned.data, aligned.data + slot_count, 0x5A5A5A5A5A5A5A5Aull);
                        l.aligned(aligned.data, slot_count, in.data, count);
                        ASSERT_EQ(std::vector<std::uint64_t>(aligned.data, aligned.data + slot_count), expected)
                            << l.name << " aligned, " << count << " words, " << slot_count << " slots";
                    }
                }
            }
        }
    }
}

TEST(VstPackers, WholeBlocksOnly) {
    std::mt19937_64 random(7);
    for (const Layout& l : layouts) {
        for (std::uint64_t blocks : {1, 3}) {
            const std::vector<std::uint64_t> words = operand(blocks * l.block_words, 0, random);
            Placed in(words.size(), 0);
            std::copy(words.begin(), words.end(), in.data);
            const std::uint64_t slot_count = blocks * l.block_slots;
            Placed out(slot_count, 0);
            l.aligned_blocks(out.data, in.data, slot_count);
            EXPECT_EQ(std::vector<std::uint64_t>(out.data, out.data + slot_count), reference_slots(l, words, slot_count))
                << l.name << " " << blocks << " blocks";
        }
    }
}

TEST(VstPackers, GenericSplitterStopsWhenTheSlotsCannotHoldTheWords) {
    for (const Layout& l : layouts) {
        // One block of slots holds exactly one block of words; one word more
        // does not fit.
        const auto run = kalvex_test::run_in_child("\n", [&] {
            std::vector<std::uint64_t> words(l.block_words + 1, 1);
            std::vector<std::uint64_t> slots(l.block_slots);
            l.generic(slots.data(), slots.size(), words.data(), words.size());
            return std::string("returned");
        });
        EXPECT_EQ(run.exit_status, 1) << l.name;
        EXPECT_NE(kalvex_test::strip_colours(run.output).find("Invalid Function Parameters:   "), std::string::npos);
    }
}

}  // namespace
