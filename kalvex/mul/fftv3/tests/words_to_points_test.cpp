// Operand input: words cut into the b-bit fields of the staging form, checked
// against the bit-by-bit oracle at every packing, at lengths that take every
// step of the walks (wide kernels, narrow kernels, partial last group, empty
// high part), with the operand ending at an inaccessible page so that a read
// past it stops the program.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "kalvex/mul/fftv3/converters.h"
#include "kalvex/mul/fftv3/fftv3.h"
#include "kalvex/mul/fftv3/tests/conversion_reference.h"
#include "kalvex/mul/fftv3/tests/staging_buffer.h"
#include "kalvex/testing/child_process.h"

namespace words_to_points_test {

namespace {

using fftv3_test::FencedBuffer;
using fftv3_test::StagingBuffer;

// Runs operand words through the dispatcher or a single-packing loader and compares the staging
// integers with a reference, with known layouts, or with each other. Most tests go through this
// helper, which places the words in a fenced buffer, converts them into a guarded staging area and
// returns a copy of the integers. The area starts out filled with a pattern, so integers the
// conversion should have cleared show up as differences. Calls outside the contract run in a child
// process instead, because they end it.
std::vector<std::uint32_t> load(int b, std::uint64_t count, const std::vector<std::uint32_t>& words) {
    FencedBuffer operand(4 * words.size());
    if (!words.empty()) {
        std::memcpy(operand.data(), words.data(), 4 * words.size());
    }
    StagingBuffer staging(count);
    km_FFTv3::words_to_points(b, staging.data(), count, reinterpret_cast<const km_u32*>(operand.data()), words.size());
    EXPECT_TRUE(staging.guards_intact()) << "b=" << b << " count=" << count << " len=" << words.size();
    return std::vector<std::uint32_t>(staging.data(), staging.data() + count);
}

// Lengths around every switch of the walks: group multiples, the split point
// and the capacity, and a few from inside.
std::set<std::uint64_t> telling_lengths(int b, std::uint64_t count) {
    // Words in one group of fields: a group of g fields holds g * b bits. Packing 16 uses steps of
    // 2 words instead.
    const std::uint64_t group_words = b == 16 ? 2 : static_cast<std::uint64_t>(fftv3_test::group_fields(b)) * b / 32;
    // The low half of the fields takes count * b / 2 bits, so this is the number of words before
    // the high half, and twice it is the capacity. For b = 9 and count = 128 it is 18 of 36.
    const std::uint64_t split = count * b / 64;
    std::set<std::uint64_t> lengths;
    for (std::uint64_t base : {std::uint64_t{0}, split}) {
        for (std::uint64_t groups : {0, 1, 2, 3, 8, 9, 11}) {
            for (int delta : {-1, 0, 1}) {
                // Signed, so that one word below an empty operand becomes -1 and is dropped by the
                // test below instead of wrapping to a huge length. Group counts 8, 9 and 11 give a
                // full eight-group block, then one and three groups left over.
                const auto len = static_cast<std::int64_t>(base + groups * group_words) + delta;
                if (len >= 0 && static_cast<std::uint64_t>(len) <= 2 * split) {
                    lengths.insert(static_cast<std::uint64_t>(len));
                }
            }
        }
    }
    for (std::uint64_t len : {split / 3, split - 1, 2 * split - 1, 2 * split, split + split / 3}) {
        if (len <= 2 * split) {
            lengths.insert(len);
        }
    }
    return lengths;
}

TEST(WordsToPoints, MatchesTheBitByBitFieldsAtEveryPackingAndLength) {
    // The fixed seed makes the words the same on each run, so a failing length can be repeated.
    std::mt19937_64 rng(7);
    for (int b = 9; b <= 21; ++b) {
        const std::uint64_t m = fftv3_test::count_multiple(b);
        // One group per stream; a few; enough for several eight-group blocks.
        for (std::uint64_t count : {m, 3 * m, 40 * m}) {
            for (std::uint64_t len : telling_lengths(b, count)) {
                const auto words = fftv3_test::random_words(len, rng);
                EXPECT_EQ(load(b, count, words), fftv3_test::reference_staging(b, count, words))
                    << "b=" << b << " count=" << count << " len=" << len;
            }
        }
    }
}

// The operand fills the whole capacity with ones, so each field must be exactly 2^b - 1, 511 for b
// = 9. A lost bit makes it smaller, and a bit kept from a neighbouring field makes it larger.
TEST(WordsToPoints, AllOnesFillEveryFieldAndNoHigherBit) {
    for (int b = 9; b <= 21; ++b) {
        const std::uint64_t count = 16 * fftv3_test::count_multiple(b);
        const std::vector<std::uint32_t> ones(count * b / 32, 0xFFFFFFFFu);
        const auto staging = load(b, count, ones);
        for (std::uint64_t i = 0; i < count; ++i) {
            ASSERT_EQ(staging[i], (1u << b) - 1) << "b=" << b << " integer " << i;
        }
    }
}

struct KnownLoad {
    const char* name;
    int b;
    std::uint64_t count;
    std::vector<std::uint32_t> words;
    // Integers not listed here are expected to be zero; the offset is divided by 4 to index the
    // staging area.
    std::vector<std::pair<std::size_t, std::uint32_t>> nonzero;  // (byte offset, integer)
};

TEST(WordsToPoints, KnownLayouts) {
    std::vector<std::uint32_t> nineteen(19, 0);
    // For b = 9 and count = 128 the split is at word 18, so this last word is the first of the
    // high half. Its low nine bits go to integer 2, at byte 8, after low fields 0 and 1.
    nineteen[18] = 511;
    // The 16-bit row shows the interleaving: the low half's fields are 1, 2, 3, 4 and the high
    // half's are 5, 6 and two zeros. Pairs alternate between the halves, giving 1, 2, 5, 6, 3, 4,
    // 0, 0.
    const std::vector<KnownLoad> rows = {
        {"9-bit field 0 and the low bits of field 1", 9, 128, {1023}, {{0, 511}, {4, 1}}},
        {"word at the split point goes to high field 0", 9, 128, nineteen, {{8, 511}}},
        {"16-bit halves form with a one-word high part",
         16,
         8,
         {2 * 65536 + 1, 4 * 65536 + 3, 6 * 65536 + 5},
         {{0, 1}, {4, 2}, {8, 5}, {12, 6}, {16, 3}, {20, 4}}},
        {"empty operand clears the whole area", 12, 64, {}, {}},
    };
    for (const auto& row : rows) {
        const auto staging = load(row.b, row.count, row.words);
        std::vector<std::uint32_t> expected(row.count, 0);
        for (const auto& [byte, value] : row.nonzero) {
            expected[byte / 4] = value;
        }
        EXPECT_EQ(staging, expected) << row.name;
    }
}

// At exactly the split point the dispatcher takes the halves form; the single
// form must lay the same number out the same way.
TEST(WordsToPoints, BothFormsAgreeAtTheSplitPoint) {
    const km_FFTv3::loader singles[13] = {
        km_FFTv3::load_b9_single,  km_FFTv3::load_b10_single, km_FFTv3::load_b11_single, km_FFTv3::load_b12_single,
        km_FFTv3::load_b13_single, km_FFTv3::load_b14_single, km_FFTv3::load_b15_single, km_FFTv3::load_b16_single,
        km_FFTv3::load_b17_single, km_FFTv3::load_b18_single, km_FFTv3::load_b19_single, km_FFTv3::load_b20_single,
        km_FFTv3::load_b21_single};
    std::mt19937_64 rng(11);
    for (int b = 9; b <= 21; ++b) {
        const std::uint64_t count = 20 * fftv3_test::count_multiple(b);
        // Exactly the words of the low half: the longest operand the single form accepts and the
        // shortest for the halves form, so both may be called on it.
        const auto words = fftv3_test::random_words(count * b / 64, rng);
        StagingBuffer single(count);
        // Index 0 is packing 9, so the order of the array above must follow the packing.
        singles[b - 9](single.data(), count, words.data(), words.size());
        EXPECT_EQ(std::vector<std::uint32_t>(single.data(), single.data() + count), load(b, count, words)) << "b=" << b;
    }
}

// One call that must be refused. When a loader is given it is called directly, and b then serves
// only as a description, since the loader's packing is fixed.
struct BadLoad {
    const char* name;
    km_FFTv3::loader call;  // null: through the dispatcher
    int b;
    std::uint64_t count;
    std::uint64_t len;
};

TEST(WordsToPoints, ParametersOutsideTheContractStop) {
    // The limits are missed narrowly where a length is at fault: b = 12 with 32 integers holds 12
    // words and gets 13, while b = 9 with 128 splits at 18 and gets 19 for the single form and 17
    // for the halves form.
    const std::vector<BadLoad> rows = {
        {"packing 8", nullptr, 8, 128, 1},
        {"packing 22", nullptr, 22, 128, 1},
        {"count 0", nullptr, 13, 0, 0},
        {"count not a multiple of the group pair", nullptr, 13, 192, 1},
        {"16-bit count not a multiple of 8", nullptr, 16, 12, 1},
        {"longer than the capacity", nullptr, 12, 32, 13},
        {"single form reaching the high stream", km_FFTv3::load_b9_single, 9, 128, 19},
        {"halves form below the split point", km_FFTv3::load_b9_halves, 9, 128, 17},
        {"16-bit single form reaching the high stream", km_FFTv3::load_b16_single, 16, 8, 3},
    };
    for (const auto& row : rows) {
        // A refused call exits the process with status 1, so it has to run in a child for the
        // remaining rows to be tried.
        const auto run = kalvex_test::run_in_child("\n", [&row] {
            // The extra word and the extra 8 integers keep both buffers non-empty when the length
            // or the count is 0, so the count or length is what gets refused and not a null
            // pointer.
            std::vector<std::uint32_t> words(row.len + 1, 0);
            StagingBuffer staging(row.count + 8);
            if (row.call != nullptr) {
                row.call(staging.data(), row.count, words.data(), row.len);
            } else {
                km_FFTv3::words_to_points(row.b, staging.data(), row.count, words.data(), row.len);
            }
            // Reached only if the call was accepted; the text would then arrive as the result,
            // which must be empty.
            return std::string("returned");
        });
        EXPECT_EQ(run.exit_status, 1) << row.name;
        EXPECT_EQ(run.result, "") << row.name;
        // Colour codes are stripped first, as they could otherwise split the message being
        // searched for.
        EXPECT_NE(kalvex_test::strip_colours(run.output).find("Invalid Function Parameters:   "), std::string::npos)
            << row.name;
    }
}

}  // namespace

}  // namespace words_to_points_test
