// Carry additions into a file-resident number (through the in-memory
// stand-in file) against GMP's addition of the same numbers, and the chunk
// sizes of a long ripple.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kalvex/mul/common/carry_ripple.h"

namespace {

struct Case {
    const char* name;
    km_u64 n;         // words of the file-resident number
    km_u64 k;         // words added
    km_u64 ones_from; // the number's words from here on are all ones
    km_u32 carry_in;
};

const Case cases[] = {
    {"random, carry dies", 300, 10, 300, 1},
    {"ripple through all ones", 300, 10, 5, 0},
    {"ripple off the end", 300, 10, 0, 1},
    {"nothing added but the carry", 70, 0, 0, 1},
    {"whole number added", 40, 40, 40, 1},
};

// Fills the number and returns it with x; the number starts at byte 12 of the file.
constexpr km_u64 offset = 12;

template <typename Word>
void run_case(const Case& c, km_u64 cap) {
    std::mt19937_64 rng(59);
    km_SFP_memory_runs file(offset + c.n * sizeof(Word) + 8);
    std::vector<Word> number(c.n), x(c.k);
    for (km_u64 i = 0; i < c.n; ++i) number[i] = i >= c.ones_from ? ~Word{0} : static_cast<Word>(rng());
    for (Word& w : x) w = c.ones_from == 0 ? ~Word{0} : static_cast<Word>(rng());
    std::memcpy(file.data.data() + offset, number.data(), c.n * sizeof(Word));

    // GMP: number + x + carry_in, the carry out as the bit above n words.
    mpz_t want, add;
    mpz_inits(want, add, nullptr);
    mpz_import(want, c.n, -1, sizeof(Word), 0, 0, number.data());
    mpz_import(add, c.k, -1, sizeof(Word), 0, 0, x.data());
    mpz_add(want, want, add);
    mpz_add_ui(want, want, c.carry_in);
    std::vector<Word> want_words(c.n + 1, 0);
    mpz_export(want_words.data(), nullptr, -1, sizeof(Word), 0, 0, want);
    mpz_clears(want, add, nullptr);

    std::vector<Word> scratch(std::max<km_u64>(cap, c.k));
    km_u32 carry;
    if constexpr (sizeof(Word) == 4) {
        carry = km_SFP_add_carry_c32(file, offset, c.n, x.data(), c.k, scratch.data(), cap, c.carry_in);
    } else {
        carry = km_SFP_add_carry_c64(file, offset, c.n, x.data(), c.k, scratch.data(), cap, c.carry_in);
    }
    std::vector<Word> got(c.n);
    std::memcpy(got.data(), file.data.data() + offset, c.n * sizeof(Word));
    const std::string label = std::string(c.name) + (sizeof(Word) == 4 ? " c32" : " c64");
    EXPECT_EQ(got, std::vector<Word>(want_words.begin(), want_words.begin() + static_cast<long>(c.n))) << label;
    EXPECT_EQ(carry, static_cast<km_u32>(want_words[c.n])) << label;
}

TEST(CarryRipple, AgainstGmp) {
    for (const Case& c : cases) {
        for (const km_u64 cap : {km_u64{1}, km_u64{100}, km_u64{4096}}) {
            run_case<km_u32>(c, cap);
            run_case<km_u64>(c, cap);
        }
    }
}

TEST(CarryRipple, ChunksGrowFrom64WordsUpToTheScratch) {
    // All ones after the added words: the carry runs to the end.
    const km_u64 n = 1000, k = 4, cap = 300;
    km_SFP_memory_runs file(4 * n);
    std::memset(file.data.data(), 0xFF, 4 * n);
    const std::vector<km_u32> x(k, 0);
    std::vector<km_u32> scratch(cap);
    EXPECT_EQ(km_SFP_add_carry_c32(file, 0, n, x.data(), k, scratch.data(), cap, 1), 1u);
    const std::vector<km_u64> words = {4 * 4, 64 * 4, 128 * 4, 256 * 4, 300 * 4, 248 * 4};
    EXPECT_EQ(file.read_sizes, words);
    // A carry that dies at once costs one read of the added words.
    km_SFP_memory_runs quiet(4 * n);
    EXPECT_EQ(km_SFP_add_carry_c32(quiet, 0, n, x.data(), k, scratch.data(), cap, 1), 0u);
    EXPECT_EQ(quiet.read_sizes, std::vector<km_u64>{16});
}

}  // namespace
