// The vector word/digit kernels against the scalar kernels of the SSE3 build
// (byte for byte), and the 32-bit ones, which have no scalar twin, against the
// C library's formatting. Every count from 0 to 64 and every source and
// destination offset is covered, so each path (scalar head, vector steps,
// scalar tail) meets every alignment.
#include "kalvex/digits/sse41/vector_digit_kernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kalvex/digits/digit_kernels.h"
#include "kalvex/digits/scalar_digit_kernels.h"

namespace {

// The largest value of 19 decimal digits. Adding 1 to it still fits 64 bits, which the modulo
// expressions below rely on.
constexpr std::uint64_t ten_to_19_minus_1 = 9999999999999999999ull;
constexpr std::uint64_t ten_to_9 = 1000000000ull;
constexpr std::size_t max_count = 64;
// 0x5A is the letter Z: neither a raw digit (0 to 15) nor a character the text kernels write, so a
// stray digit always shows against it.
constexpr char guard = 0x5A;

// Decimal words that stress the 10^9 split and the digit extraction: 0, all
// nines, and the words next to k * 10^9 (the quotient correction).
std::vector<std::uint64_t> edge_decimal_words() {
    std::vector<std::uint64_t> words = {0, 1, 9, 10, ten_to_9 - 1, ten_to_9, ten_to_19_minus_1,
                                        ten_to_19_minus_1 - ten_to_9, 1000000000000000000ull, 999999999999999999ull};
    // The quotients include both sides of 2^32, where k stops fitting 32 bits, and 9999999999, the
    // largest quotient a 19-digit word can have.
    for (std::uint64_t k : {1ull, 2ull, 7ull, 999ull, 4294967295ull, 4294967296ull, 9999999998ull, 9999999999ull}) {
        // For k = 1 the three words are 999999999, 1000000000 and 1999999999: the last word of the
        // previous quotient, then the first and last of this one.
        words.push_back(k * ten_to_9 - 1);
        words.push_back(k * ten_to_9);
        // The largest k gives exactly 10^19 - 1, which the comparison still admits; it keeps any k
        // added later within 19 digits.
        if (k * ten_to_9 + 999999999 <= ten_to_19_minus_1) words.push_back(k * ten_to_9 + 999999999);
    }
    return words;
}

// Builds count words, with an edge word at positions 1, 4, 7 and so on. Those positions alternate
// between odd and even, so edge words reach both halves of a two-word step. Decimal results stay
// below 10^19, as the kernels need.
std::vector<std::uint64_t> words_for(bool decimal, std::size_t count, std::mt19937_64& random) {
    static const std::vector<std::uint64_t> edges = edge_decimal_words();
    std::vector<std::uint64_t> words(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Drawn once per word whichever branch uses it, so the sequence depends only on the seed
        // and the counts requested.
        const std::uint64_t r = random();
        if (i % 3 == 1) words[i] = decimal ? edges[r % edges.size()] : (r & 1 ? ~0ull : 0x0123456789ABCDEFull);
        else words[i] = decimal ? r % (ten_to_19_minus_1 + 1) : r;
    }
    return words;
}

using Unpacker = void (*)(char*, const std::uint64_t*, std::uint64_t);

// One vector kernel with its scalar reference. The decimal flag selects the range of the source
// words, and digits_per_word sets the expected output length.
struct UnpackerCase {
    const char* name;
    Unpacker vector;
    Unpacker scalar;
    bool decimal;
    std::uint64_t digits_per_word;
};

const UnpackerCase unpacker_cases[] = {
    {"u64_to_raw_dec_forward", kmh_CVN_u64_to_raw_dec_forward, kmh_CVN_scalar::u64_to_raw_dec_forward, true, 19},
    {"u64_to_str_dec", kmh_CVN_u64_to_str_dec, kmh_CVN_scalar::u64_to_str_dec, true, 19},
    {"u64_to_raw_dec", kmh_CVN_u64_to_raw_dec, kmh_CVN_scalar::u64_to_raw_dec, true, 19},
    {"u64_to_raw_hex_forward", kmh_CVN_u64_to_raw_hex_forward, kmh_CVN_scalar::u64_to_raw_hex_forward, false, 16},
    {"u64_to_str_hex", kmh_CVN_u64_to_str_hex, kmh_CVN_scalar::u64_to_str_hex, false, 16},
    {"u64_to_raw_hex", kmh_CVN_u64_to_raw_hex, kmh_CVN_scalar::u64_to_raw_hex, false, 16},
};

TEST(VectorDigitKernels, WordsToDigitsMatchScalarAtEveryCountAndAlignment) {
    std::mt19937_64 random(33);
    for (const UnpackerCase& c : unpacker_cases) {
        for (std::size_t count = 0; count <= max_count; ++count) {
            for (std::size_t source_offset : {0, 1}) {  // in words: 16-byte aligned, or 8 bytes past
                const std::vector<std::uint64_t> values = words_for(c.decimal, count, random);
                // Room for the largest count plus an offset of one word.
                alignas(16) std::uint64_t source[max_count + 2];
                std::memcpy(source + source_offset, values.data(), count * sizeof(std::uint64_t));
                std::string expected(count * c.digits_per_word, '\0');
                // The reference depends only on the words, so it is computed once and compared at
                // all 16 destination offsets.
                c.scalar(expected.data(), source + source_offset, count);
                for (std::size_t destination_offset = 0; destination_offset < 16; ++destination_offset) {
                    // The furthest write ends at 15 + 64 * 19 = 1231 of 1286 bytes, so at least 55
                    // guard bytes follow it.
                    alignas(16) char out[(max_count + 2) * 19 + 32];
                    std::memset(out, guard, sizeof out);
                    c.vector(out + destination_offset, source + source_offset, count);
                    const std::string got(out + destination_offset, expected.size());
                    ASSERT_EQ(got, expected) << c.name << " count " << count << " source offset " << source_offset
                                             << " destination offset " << destination_offset;
                    // Catches writes before the destination, which matters for the reverse
                    // kernels, as they may fill the buffer from its end.
                    for (std::size_t i = 0; i < destination_offset; ++i) ASSERT_EQ(out[i], guard) << c.name;
                    for (std::size_t i = destination_offset + expected.size(); i < sizeof out; ++i)
                        ASSERT_EQ(out[i], guard) << c.name << " count " << count << " wrote past its end";
                }
            }
        }
    }
}

TEST(VectorDigitKernels, ManyRandomDecimalWordsRoundTrip) {
    // Two hundred thousand random words and their digits back through the
    // vector packer; the digits are checked against the scalar unpacker.
    std::mt19937_64 random(1933);
    constexpr std::size_t count = 200000;
    std::vector<std::uint64_t> words(count);
    for (std::uint64_t& w : words) w = random() % (ten_to_19_minus_1 + 1);
    std::string expected(count * 19, '\0');
    std::string got(count * 19, '\0');
    kmh_CVN_scalar::u64_to_raw_dec_forward(expected.data(), words.data(), count);
    kmh_CVN_u64_to_raw_dec_forward(got.data(), words.data(), count);
    // Stops here on a wrong digit, so that a failure of the comparison below points to the packer.
    ASSERT_EQ(got, expected);
    std::vector<std::uint64_t> back(count);
    kmh_CVN_raw_to_u64_dec(back.data(), got.data(), count);
    EXPECT_EQ(back, words);
}

TEST(VectorDigitKernels, DigitsToWordsMatchScalarAtEverySourceOffset) {
    std::mt19937_64 random(7);
    for (std::size_t count = 0; count <= max_count; ++count) {
        // The 16 extra digits let the window of count words slide by up to 15 bytes.
        std::vector<char> digits(count * 19 + 16);
        for (std::size_t i = 0; i < digits.size(); ++i) {
            // Runs of nines and zeros next to random digits: the extreme words.
            const std::uint64_t r = random();
            const std::size_t word = i / 19;
            // Within each group of five words, the second is all nines and the third all zeros.
            digits[i] = static_cast<char>(word % 5 == 1 ? 9 : word % 5 == 2 ? 0 : r % 10);
        }
        std::vector<std::uint64_t> expected(count);
        for (std::size_t source_offset = 0; source_offset < 16; ++source_offset) {
            // Recomputed per offset because sliding regroups the digits: at offset 1 the second
            // word is 18 nines and a zero, 9999999999999999990.
            kmh_CVN_scalar::raw_to_u64_dec(expected.data(), digits.data() + source_offset, count);
            alignas(16) std::uint64_t out[max_count + 1];
            // Sits directly after the last result, so one extra stored word changes it.
            out[count] = 0x5A5A5A5A5A5A5A5Aull;
            kmh_CVN_raw_to_u64_dec(out, digits.data() + source_offset, count);
            ASSERT_EQ(std::vector<std::uint64_t>(out, out + count), expected)
                << "count " << count << " source offset " << source_offset;
            ASSERT_EQ(out[count], 0x5A5A5A5A5A5A5A5Aull) << "count " << count << " wrote past its end";
        }
    }
}

TEST(VectorDigitKernels, SingleWordNeedsNoAlignment) {
    // A count of 1 runs only the scalar path, for the writer's partial word.
    alignas(16) std::uint64_t words[3];
    const char nines[19] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    // words + 1 lies 8 bytes past a 16-byte boundary, where an aligned vector store would fault.
    kmh_CVN_raw_to_u64_dec(words + 1, nines, 1);
    EXPECT_EQ(words[1], ten_to_19_minus_1);
}

// The DeathTest suffix makes GoogleTest run this suite before the others.
TEST(VectorDigitKernelsDeathTest, DigitsToWordsStoreAligned) {
    // The kernel has no scalar head: a word buffer off 16-byte alignment
    // faults, which is why every caller hands it an aligned buffer.
    alignas(16) std::uint64_t words[5];
    const std::vector<char> digits(4 * 19, 1);
    // The statement runs in a child process, so the fault doesn't end the test program; the empty
    // pattern accepts any error output. Four words are enough to reach the vector steps.
    EXPECT_DEATH(kmh_CVN_raw_to_u64_dec(words + 1, digits.data(), 4), "");
}

TEST(VectorDigitKernels, HexEdgeWords) {
    // The nibbles of the first word count up from the top, so digit i must equal i, and its text
    // crosses from 9 to a.
    const std::uint64_t words[2] = {0x0123456789ABCDEFull, ~0ull};
    char raw[32];
    // The kernel writes 32 characters and no terminator; the zero-filled last byte ends the string
    // for the comparison.
    char text[33] = {};
    kmh_CVN_u64_to_raw_hex_forward(raw, words, 2);
    kmh_CVN_u64_to_str_hex(text, words, 2);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(raw[i], i);
        EXPECT_EQ(raw[16 + i], 15);
    }
    EXPECT_STREQ(text, "0123456789abcdefffffffffffffffff");
}

TEST(VectorDigitKernels, U32KernelsMatchTheCLibrary) {
    std::mt19937 random(3);
    alignas(16) std::uint32_t source[max_count + 3];
    for (int decimal = 0; decimal <= 1; ++decimal) {
        // A decimal word here is below 10^9 and takes 9 digits; a hexadecimal one takes 8.
        const std::size_t per_word = decimal ? 9 : 8;
        for (std::size_t count = 0; count <= max_count; ++count) {
            // Four offsets of 4 bytes cover each position a 32-bit word can have within 16 bytes.
            for (std::size_t source_offset = 0; source_offset < 4; ++source_offset) {
                std::uint32_t* words = source + source_offset;
                for (std::size_t i = 0; i < count; ++i) {
                    const std::uint32_t r = random();
                    // 99999999 needs a leading zero and 100000000 is the smallest word without
                    // one.
                    const std::uint32_t edges[] = {0, 999999999, 1, 100000000, 99999999};
                    words[i] = decimal ? (i % 4 == 2 ? edges[r % 5] : r % 1000000000u)
                                       : (i % 4 == 2 ? (r & 1 ? ~0u : 0u) : r);
                }
                std::string expected;
                // These kernels write the last word first, so the expected digits are built
                // backwards. Testing before the decrement also makes a count of 0 run no
                // iteration.
                for (std::size_t i = count; i-- > 0;) {
                    char spelled[16];
                    std::snprintf(spelled, sizeof spelled, decimal ? "%09u" : "%08x", words[i]);
                    // Turns each character back into its raw value, for example 'a' into 10, since
                    // the kernels write values and not text.
                    for (std::size_t k = 0; k < per_word; ++k)
                        expected += static_cast<char>(spelled[k] <= '9' ? spelled[k] - '0' : spelled[k] - 'a' + 10);
                }
                for (std::size_t destination_offset : {0, 3, 8}) {
                    // The furthest write ends at 8 + 64 * 9 = 584 of 601 bytes, so the guard byte
                    // checked below is inside the array.
                    char out[(max_count + 1) * 9 + 16];
                    std::memset(out, guard, sizeof out);
                    if (decimal) kmh_CVN_u32_to_raw_dec(out + destination_offset, words, count);
                    else kmh_CVN_u32_to_raw_hex(out + destination_offset, words, count);
                    ASSERT_EQ(std::string(out + destination_offset, expected.size()), expected)
                        << (decimal ? "dec" : "hex") << " count " << count << " source offset " << source_offset;
                    ASSERT_EQ(out[destination_offset + expected.size()], guard);
                }
            }
        }
    }
    // The pair that shows the order: 0x89ABCDEF first, 0x01234567 second.
    alignas(16) const std::uint32_t pair[2] = {0x89ABCDEFu, 0x01234567u};
    char digits[16];
    kmh_CVN_u32_to_raw_hex(digits, pair, 2);
    // The second word's digits 0 to 7 come first, then the first word's 8 to 15.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(digits[i], i);
}

}  // namespace
