/*
 * Checks the two conversions between 32-bit words and points of b bits, for widths 7 to 21.
 * Forward results are compared with a slow reference that moves one bit at a time. The way back is
 * checked by round trip, so those cases rely on the forward conversion being right. Where overruns
 * or zero fill are tested, the output starts with a nonzero pattern, so a stray write or a skipped
 * one shows.
 */
#include "kalvex/mul/fft/point_conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// Reference: bit by bit through the words' bit string.
std::vector<std::int32_t> points_by_bits(const std::vector<km_u32>& words, std::size_t P, int b) {
    // Points start at zero and only gain bits, so points past the end of the words stay zero, and
    // bits past point P are dropped. At width 21, bit 32 (bit 0 of word 1) goes to point 1 at
    // position 11.
    std::vector<std::int32_t> points(P, 0);
    for (std::size_t bit = 0; bit < 32 * words.size(); ++bit) {
        const std::size_t point = bit / static_cast<std::size_t>(b);
        if (point < P && ((words[bit / 32] >> (bit % 32)) & 1) != 0) {
            points[point] |= std::int32_t{1} << (bit % static_cast<std::size_t>(b));
        }
    }
    return points;
}

std::vector<km_u32> conversion_random_words(std::size_t n, std::uint64_t seed) {
    std::mt19937 random(static_cast<std::uint32_t>(seed));
    std::vector<km_u32> words(n);
    for (auto& w : words) w = random();
    return words;
}

// Larger than any 21-bit value, so no correctly converted point can equal it.
constexpr std::int32_t sentinel = 0x5A5A5A5A;

TEST(WordsToPoints, MatchesTheBitStringForEveryWidthAndLength) {
    for (int b = 7; b <= 21; ++b) {
        for (std::size_t n : {0u, 1u, 2u, 3u, 5u, 7u, 8u, 13u, 16u, 33u}) {
            const auto words = conversion_random_words(n, 1000u * static_cast<unsigned>(b) + n);
            // Rounds up to the points the words need, then adds three that must come out zero: one
            // word at width 7 needs 5, so P is 8. Element P of the buffer is the guard.
            const std::size_t P = (32 * n + static_cast<std::size_t>(b) - 1) / static_cast<std::size_t>(b) + 3;
            std::vector<std::int32_t> points(P + 1, sentinel);
            km_FFTv2::words_to_points(points.data(), P, words.data(), n, b);
            const auto expected = points_by_bits(words, P, b);
            for (std::size_t i = 0; i < P; ++i) {
                ASSERT_EQ(points[i], expected[i]) << "b " << b << " n " << n << " point " << i;
            }
            EXPECT_EQ(points[P], sentinel) << "written past P, b " << b << " n " << n;
        }
    }
}

TEST(WordsToPoints, NamedCases) {
    // Width 21, one word of all ones: 2^21 - 1, 2^11 - 1, then zeros.
    const km_u32 ones = 0xFFFFFFFFu;
    std::vector<std::int32_t> points(4, sentinel);
    km_FFTv2::words_to_points(points.data(), 4, &ones, 1, 21);
    EXPECT_EQ(points, (std::vector<std::int32_t>{(1 << 21) - 1, (1 << 11) - 1, 0, 0}));

    // Width 13 and 7 words: 18 points, the last holding the top 3 bits.
    const std::vector<km_u32> seven(7, 0xFFFFFFFFu);
    std::vector<std::int32_t> p13(20, sentinel);
    km_FFTv2::words_to_points(p13.data(), 20, seven.data(), 7, 13);
    for (int i = 0; i < 17; ++i) EXPECT_EQ(p13[static_cast<std::size_t>(i)], (1 << 13) - 1) << i;
    EXPECT_EQ(p13[17], 7);
    EXPECT_EQ(p13[18], 0);
    EXPECT_EQ(p13[19], 0);

    // No words: P zero points.
    std::vector<std::int32_t> empty(5, sentinel);
    // The word pointer is null here, so the conversion must not read through it, yet still has to
    // replace the sentinels with zeros.
    km_FFTv2::words_to_points(empty.data(), 5, nullptr, 0, 16);
    EXPECT_EQ(empty, std::vector<std::int32_t>(5, 0));
}

// Four words fill 8 points of width 16, but P is 3, so the value has to be cut at P.
TEST(WordsToPoints, NeverWritesPastPWhenTheWordsNeedMore) {
    const auto words = conversion_random_words(4, 7);
    std::vector<std::int32_t> points(4, sentinel);
    km_FFTv2::words_to_points(points.data(), 3, words.data(), 4, 16);
    EXPECT_EQ(points[3], sentinel);
    EXPECT_EQ(points[0], static_cast<std::int32_t>(words[0] & 0xFFFF));
}

TEST(PointsToWords, RoundTripsEveryWidthAndLength) {
    for (int b = 7; b <= 21; ++b) {
        for (std::size_t n : {1u, 2u, 3u, 5u, 7u, 14u, 15u, 31u}) {
            const auto words = conversion_random_words(n, 77u * static_cast<unsigned>(b) + n);
            // No spare points here, so the last one may be partly filled: one word at width 7
            // takes 5 points, the last holding 4 bits.
            const std::size_t P = (32 * n + static_cast<std::size_t>(b) - 1) / static_cast<std::size_t>(b);
            std::vector<std::int32_t> points(P);
            km_FFTv2::words_to_points(points.data(), P, words.data(), n, b);
            std::vector<km_u32> back(n + 1, 0xDEADBEEFu);
            km_FFTv2::points_to_words(points.data(), P, back.data(), n, b);
            for (std::size_t j = 0; j < n; ++j) {
                ASSERT_EQ(back[j], words[j]) << "b " << b << " n " << n << " word " << j;
            }
            EXPECT_EQ(back[n], 0xDEADBEEFu) << "written past n";
        }
    }
}

// The 12 points hold 192 bits and only 64 are asked for, so points 0 to 3 decide the result.
TEST(PointsToWords, FewerWordsGiveTheLowWordsOfTheValue) {
    const auto words = conversion_random_words(6, 3);
    std::vector<std::int32_t> points(12);
    km_FFTv2::words_to_points(points.data(), 12, words.data(), 6, 16);
    std::vector<km_u32> low(2);
    km_FFTv2::points_to_words(points.data(), 12, low.data(), 2, 16);
    EXPECT_EQ(low[0], words[0]);
    EXPECT_EQ(low[1], words[1]);
}

TEST(PointsToWords, WordsBeyondThePointsAreZero) {
    const std::vector<std::int32_t> points = {0x3FF, 0x155};  // 20 bits at width 10
    std::vector<km_u32> words(3, 0xFFFFFFFFu);
    km_FFTv2::points_to_words(points.data(), points.size(), words.data(), 3, 10);
    EXPECT_EQ(words[0], 0x3FFu | (0x155u << 10));
    EXPECT_EQ(words[1], 0u);
    EXPECT_EQ(words[2], 0u);
}

}  // namespace
