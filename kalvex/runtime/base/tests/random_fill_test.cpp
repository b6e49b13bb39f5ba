#include "kalvex/runtime/base/random_fill.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Expected words computed outside the program with exact integers, then
// reduced modulo 2^64.
struct WordCase {
    const char* name;
    std::uint64_t index;
    std::uint64_t word;
};

TEST(RandomFill, WordsOfTheCubic) {
    const WordCase cases[] = {
        {"first", 0, 0x916f3fa9fb3a2ed8ull},
        {"second_uses_a_plus_one", 1, 0xc7e4ce167aa50d63ull},
        {"third", 2, 0xb141df589f01a07aull},
        {"far", 1'000'000, 0x2a09aa47b6548898ull},
        // k + A wraps to 0: only the constant C is left.
        {"wrapped_to_zero", 0 - 2'760'733'047'673ull, 2'760'730'175'003ull},
    };
    for (const WordCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kmb_RND_word64(c.index), c.word);
    }
}

TEST(RandomFill, FillStartsAtTheGivenIndexAndTouchesNothingElse) {
    std::vector<std::uint64_t> words(6, 7);
    kmb_RND_fill64(words.data() + 1, 3, 1);
    EXPECT_EQ(words[0], 7u);
    EXPECT_EQ(words[1], 0xc7e4ce167aa50d63ull);
    EXPECT_EQ(words[2], 0xb141df589f01a07aull);
    EXPECT_EQ(words[3], kmb_RND_word64(3));
    EXPECT_EQ(words[4], 7u);
    kmb_RND_fill64(words.data(), 0, 0);
    EXPECT_EQ(words[0], 7u);
}

}  // namespace
