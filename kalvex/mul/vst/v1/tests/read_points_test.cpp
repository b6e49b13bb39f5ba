// The 64-bit input converters' elements against GMP, in every build's program:
// the SSE4.1 and later builds cut words that start on a 16-byte boundary with
// the byte-shuffle packers and others with the generic splitters, so the
// operand is placed both on and 8 bytes past a boundary. A wrong choice of
// packer faults on the aligned loads or gives other residues.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kalvex/mul/vst/v1/tests/test_support.h"
#include "kalvex/mul/vst/v1/converters.h"

namespace {

using v1_test::Mpz;

// Lane pairs in a buffer of doubles, at a 16-byte boundary.
km_VST::vec2* read_points_lanes(std::vector<double>& storage) {
    const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
    return reinterpret_cast<km_VST::vec2*>((address + 15) / 16 * 16);
}

struct ReadPointsOperand {
    const char* name;
    int pattern;  // 0 random, 1 all ones, 2 alternating bits with a lone high bit per word
};

const ReadPointsOperand read_points_operands[] = {
    {"random words", 0},
    {"all ones", 1},
    {"alternating bits", 2},
};

std::uint64_t read_points_word(int pattern, std::uint64_t i, std::mt19937_64& random) {
    switch (pattern) {
        case 1: return ~std::uint64_t{0};
        case 2: return (i & 1 ? 0x5555555555555555ull : 0xAAAAAAAAAAAAAAAAull) | (std::uint64_t{1} << 63);
        default: return random();
    }
}

// Elements 0 to 3 of operands of one element exactly (no tail), one element
// and a part (a last partial block with cleared slots) and a few words less
// than two elements; elements past the operand hold zeros.
TEST(VstReadPoints, ElementsHoldGmpResiduesOnAndOffA16ByteBoundary) {
    std::mt19937_64 random(13103);
    for (int set = 0; set < km_VST::prime_set_count; ++set) {
        const km_VST::PrimeSet& primes = km_VST::prime_sets[set];
        // One set of each prime count keeps the program quick.
        if (set != 0 && primes.prime_count == km_VST::prime_sets[set - 1].prime_count) continue;
        const km_VST::Context& context = v1_test::context_of_set(set);
        const int d = primes.prime_count;
        const std::uint64_t digit_bits = d == 4 ? 72 : 168;
        const std::uint64_t L = context.block_stride;
        const std::uint64_t element_words = L * digit_bits / 64;
        std::vector<double> points_storage(2 * context.element_size + 2), scratch_storage(2 * context.element_size + 2);
        km_VST::vec2* points = read_points_lanes(points_storage);
        km_VST::vec2* scratch = read_points_lanes(scratch_storage);
        for (const std::uint64_t word_count : {element_words, element_words + 5, 2 * element_words - 3}) {
            for (const ReadPointsOperand& operand : read_points_operands) {
                std::vector<std::uint64_t> words(word_count);
                for (std::uint64_t i = 0; i < word_count; ++i) words[i] = read_points_word(operand.pattern, i, random);
                Mpz number, digit;
                mpz_import(number.v, word_count, -1, sizeof(std::uint64_t), 0, 0, words.data());
                for (const std::uint64_t offset : {0, 1}) {  // in words past a 16-byte boundary
                    std::vector<double> operand_storage(word_count + 4);
                    auto* placed = reinterpret_cast<std::uint64_t*>(read_points_lanes(operand_storage)) + offset;
                    std::memcpy(placed, words.data(), word_count * sizeof(std::uint64_t));
                    const std::string where = std::string(operand.name) + ", " + std::to_string(d) + " primes, " +
                                              std::to_string(word_count) + " words at offset " +
                                              std::to_string(offset);
                    km_VST::RIc64_p4 in_p4(&context, placed, word_count);
                    km_VST::RIc64_p8 in_p8(&context, placed, word_count);
                    km_VST::RawOperandIn* in = d == 4 ? static_cast<km_VST::RawOperandIn*>(&in_p4) : &in_p8;
                    for (std::uint64_t element = 0; element < 4; ++element) {
                        in->read_points(points, element, scratch);
                        for (std::uint64_t k = 0; k < L; ++k) {
                            mpz_tdiv_q_2exp(digit.v, number.v, (element * L + k) * digit_bits);
                            mpz_fdiv_r_2exp(digit.v, digit.v, digit_bits);
                            for (int j = 0; j < d; ++j) {
                                ASSERT_EQ(points[(j / 2) * L + k][j % 2], v1_test::scaled_residue(digit.v, primes.primes[j]))
                                    << where << ", element " << element << " point " << k << " prime " << j;
                            }
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
