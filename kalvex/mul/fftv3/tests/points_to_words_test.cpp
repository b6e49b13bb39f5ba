// Operand output: the staging form's fields packed back into words, checked
// against the bit-by-bit oracle at every packing and at lengths that take
// every step of the walks, with the output ending at an inaccessible page so
// that a write past the wanted words stops the program; and the round trip
// through input and output.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kalvex/mul/fftv3/converters.h"
#include "kalvex/mul/fftv3/fftv3.h"
#include "kalvex/mul/fftv3/tests/conversion_reference.h"
#include "kalvex/mul/fftv3/tests/staging_buffer.h"
#include "kalvex/testing/child_process.h"

namespace points_to_words_test {

namespace {

using fftv3_test::FencedBuffer;
using fftv3_test::StagingBuffer;

// Checks the packing of staging fields into words against a bit-by-bit reference, against
// hand-worked words and by a round trip through words_to_points. store is the path for the first
// two: it copies the fields into a guarded staging area, converts into an output of exactly len
// words, checks that the staging area was left alone and returns the words. telling_lengths picks
// the output lengths for the sweeps over packings 9 to 21. The last test runs calls with bad
// parameters in a child process, since they end the program.
std::vector<std::uint32_t> store(int b, std::uint64_t count, const std::vector<std::uint32_t>& fields, std::uint64_t len) {
    StagingBuffer staging(count);
    std::memcpy(staging.data(), fields.data(), 4 * count);
    FencedBuffer output(4 * len);
    // The fill makes a word that the storer skips show up as 0xEEEEEEEE in the comparison.
    std::memset(output.data(), 0xEE, 4 * len);
    km_FFTv3::points_to_words(b, staging.data(), count, reinterpret_cast<km_u32*>(output.data()), len);
    EXPECT_TRUE(staging.guards_intact());
    EXPECT_EQ(std::memcmp(staging.data(), fields.data(), 4 * count), 0) << "the staging area was written";
    std::vector<std::uint32_t> words(len);
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (len != 0) {
        std::memcpy(words.data(), output.data(), 4 * len);
    }
    return words;
}

// Random fields; in the packings with kernels also bits above bit b - 1, which
// the storers must drop.
std::vector<std::uint32_t> random_fields(int b, std::uint64_t count, std::mt19937_64& rng) {
    std::vector<std::uint32_t> fields(count);
    const std::uint32_t mask = b == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    for (auto& f : fields) {
        f = static_cast<std::uint32_t>(rng()) & mask;
    }
    return fields;
}

// The low stream fills the first count * b / 64 words and the high stream the equal half after
// them, so lengths are taken around whole groups from both starts. For b = 16 and count = 8 the
// split is 2 and the capacity 4; candidates -1 and 5 are dropped. Repeated lengths are harmless.
std::vector<std::uint64_t> telling_lengths(int b, std::uint64_t count) {
    const std::uint64_t group_words = b == 16 ? 2 : static_cast<std::uint64_t>(fftv3_test::group_fields(b)) * b / 32;
    const std::uint64_t split = count * b / 64;
    std::vector<std::uint64_t> lengths;
    for (std::uint64_t base : {std::uint64_t{0}, split}) {
        for (std::uint64_t groups : {0, 1, 2, 3, 8, 9, 11}) {
            for (int delta : {-1, 0, 1}) {
                const auto len = static_cast<std::int64_t>(base + groups * group_words) + delta;
                if (len >= 0 && static_cast<std::uint64_t>(len) <= 2 * split) {
                    lengths.push_back(static_cast<std::uint64_t>(len));
                }
            }
        }
    }
    lengths.push_back(2 * split);
    lengths.push_back(2 * split - 1);
    return lengths;
}

TEST(PointsToWords, MatchesTheBitByBitWordsAtEveryPackingAndLength) {
    std::mt19937_64 rng(5);
    for (int b = 9; b <= 21; ++b) {
        const std::uint64_t m = fftv3_test::count_multiple(b);
        for (std::uint64_t count : {m, 3 * m, 40 * m}) {
            const auto fields = random_fields(b, count, rng);
            for (std::uint64_t len : telling_lengths(b, count)) {
                EXPECT_EQ(store(b, count, fields, len), fftv3_test::reference_words(b, count, fields, len))
                    << "b=" << b << " count=" << count << " len=" << len;
            }
        }
    }
}

TEST(PointsToWords, KnownWords) {
    {
        std::vector<std::uint32_t> fields(128, 0);
        fields[0] = 1;        // low-stream field 0
        // Field 7 starts at bit 7 * 9 = 63, so the nine ones of 511 put one bit at the top of word
        // 1 and eight, 255, into word 2.
        fields[52 / 4] = 511;  // low-stream field 7, across the first 64-bit boundary
        fields[8 / 4] = 1;    // high-stream field 0
        // 128 fields of 9 bits make 36 words; the high stream starts halfway, at word 18.
        std::vector<std::uint32_t> expected(36, 0);
        expected[0] = 1;
        expected[1] = 1u << 31;
        expected[2] = 255;
        expected[18] = 1;
        EXPECT_EQ(store(9, 128, fields, 36), expected);
    }
    {
        // Fields 0, 1, 4 and 5 form the low stream and 2, 3, 6 and 7 the high one, so the pair 1,
        // 2 comes before 7, 9. Length 3 stops one word into the high stream.
        const std::vector<std::uint32_t> fields = {3, 5, 7, 9, 1, 2, 0, 0};
        const std::vector<std::uint32_t> expected = {3 + 5 * 65536, 1 + 2 * 65536, 7 + 9 * 65536};
        EXPECT_EQ(store(16, 8, fields, 3), expected);
    }
    EXPECT_TRUE(store(13, 128, std::vector<std::uint32_t>(128, 1), 0).empty());
}

TEST(PointsToWords, WordsSurviveTheRoundTripThroughTheStagingForm) {
    std::mt19937_64 rng(3);
    for (int b = 9; b <= 21; ++b) {
        const std::uint64_t count = 24 * fftv3_test::count_multiple(b);
        for (std::uint64_t len : telling_lengths(b, count)) {
            const auto words = fftv3_test::random_words(len, rng);
            StagingBuffer staging(count);
            km_FFTv3::words_to_points(b, staging.data(), count, words.data(), len);
            // One sentinel word beyond len shows an overrun; it is popped before the comparison
            // with the input.
            std::vector<std::uint32_t> back(len + 1, 0xEEEEEEEEu);
            km_FFTv3::points_to_words(b, staging.data(), count, back.data(), len);
            EXPECT_EQ(back.back(), 0xEEEEEEEEu) << "b=" << b << " len=" << len;
            back.pop_back();
            EXPECT_EQ(back, words) << "b=" << b << " len=" << len;
        }
    }
}

// The contract asks for a 32-byte aligned staging area; one aligned only to
// 16 bytes must still convert both ways, byte for byte.
TEST(PointsToWords, StagingAlignedToSixteenBytesOnly) {
    std::mt19937_64 rng(13);
    for (int b = 9; b <= 21; ++b) {
        const std::uint64_t count = 24 * fftv3_test::count_multiple(b);
        // One word short of the capacity, so the conversion has to end inside the high stream.
        const std::uint64_t len = count * b / 32 - 1;
        const auto words = fftv3_test::random_words(len, rng);
        // The start moves by four 4-byte fields, 16 bytes, so the buffer needs four extra fields
        // to still hold count of them.
        StagingBuffer staging(count + 4);
        std::uint32_t* const skewed = staging.data() + 4;
        km_FFTv3::words_to_points(b, skewed, count, words.data(), len);
        EXPECT_EQ(std::vector<std::uint32_t>(skewed, skewed + count), fftv3_test::reference_staging(b, count, words))
            << "b=" << b;
        std::vector<std::uint32_t> back(len);
        km_FFTv3::points_to_words(b, skewed, count, back.data(), len);
        EXPECT_EQ(back, words) << "b=" << b;
    }
}

struct BadStore {
    const char* name;
    km_FFTv3::storer call;  // null: through the dispatcher
    int b;
    std::uint64_t count;
    std::uint64_t len;
};

TEST(PointsToWords, ParametersOutsideTheContractStop) {
    // The limits follow from count and b: 20 * 32 / 32 = 20 words at most, so 21 is too many;
    // packing 11 with 128 fields splits at word 22, so 23 is past the single form and 21 short of
    // the halves form.
    const std::vector<BadStore> rows = {
        {"packing 8", nullptr, 8, 128, 1},
        {"packing 22", nullptr, 22, 128, 1},
        {"count 0", nullptr, 10, 0, 0},
        {"count not a multiple of the group pair", nullptr, 10, 96, 1},
        {"more words than the result has", nullptr, 20, 32, 21},
        {"single form reaching the high stream", km_FFTv3::store_b11_single, 11, 128, 23},
        {"halves form below the split point", km_FFTv3::store_b11_halves, 11, 128, 21},
        {"16-bit halves form beyond the capacity", km_FFTv3::store_b16_halves, 16, 8, 5},
    };
    for (const auto& row : rows) {
        const auto run = kalvex_test::run_in_child("\n", [&row] {
            StagingBuffer staging(row.count + 8);
            std::vector<std::uint32_t> words(row.len + 1, 0);
            if (row.call != nullptr) {
                row.call(staging.data(), row.count, words.data(), row.len);
            } else {
                km_FFTv3::points_to_words(row.b, staging.data(), row.count, words.data(), row.len);
            }
            // Reached only if the call returns; the non-empty result then fails the check below.
            return std::string("returned");
        });
        EXPECT_EQ(run.exit_status, 1) << row.name;
        EXPECT_EQ(run.result, "") << row.name;
        EXPECT_NE(kalvex_test::strip_colours(run.output).find("Invalid Function Parameters:   "), std::string::npos)
            << row.name;
    }
}

}  // namespace

}  // namespace points_to_words_test
