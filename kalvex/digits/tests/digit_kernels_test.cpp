/*
 * Checks the digit kernels, which turn 64-bit words into runs of digits and back, against slow
 * one-digit-at-a-time references and a few literal values. The word tests send boundary and random
 * operands through both radices, with 19 decimal or 16 hexadecimal digits to a word. The character
 * tests convert buffers in place between raw digit values and ASCII, where a return value of 0
 * means that no invalid byte was found. The last test covers the short text made of an integer
 * part and the leading fraction digits. The random generators have fixed seeds, so a failing
 * operand comes back on the next run.
 */
#include "kalvex/digits/digit_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Slow references: one digit at a time by repeated division, most significant
// digit first.
std::vector<char> reference_digits(std::uint64_t word, int radix) {
    // A decimal word holds 19 digits because 10^19 - 1 still fits in 64 bits and 10^20 - 1 does
    // not. The loop keeps just the low 19 digits, so a decimal word of 10^19 or more would lose
    // its top digit here.
    const int count = radix == 10 ? 19 : 16;
    std::vector<char> digits(count);
    for (int i = count - 1; i >= 0; --i) {
        digits[i] = static_cast<char>(word % static_cast<std::uint64_t>(radix));
        word /= static_cast<std::uint64_t>(radix);
    }
    return digits;
}

// Horner's rule over one word's digits, undoing reference_digits: the digits 1, 2, 3 in radix 10
// build up as 1, 12, 123. It reads a full word of 19 or 16 bytes, so the pointer must have that
// many behind it.
std::uint64_t reference_word(const char* digits, int radix) {
    const int count = radix == 10 ? 19 : 16;
    std::uint64_t word = 0;
    for (int i = 0; i < count; ++i) word = word * static_cast<std::uint64_t>(radix) + static_cast<unsigned char>(digits[i]);
    return word;
}

// Meant for values 0 to 15: 9 gives '9' and 10 gives 'a', so the expected letters are lower case.
char reference_char(int value) { return static_cast<char>(value < 10 ? '0' + value : 'a' + value - 10); }

// Operands built to break carries and divisions beside random ones.
std::vector<std::uint64_t> test_words(int radix, int random_count) {
    const std::uint64_t dec_max = 9999999999999999999ull;
    std::vector<std::uint64_t> words = {0, 1, 9, 10, 99, 1000000000000000000ull, 999999999999999999ull,
                                        dec_max, 1234567890123456789ull, 100000000000ull, 99999999999ull};
    // Kept out of the decimal list because ~0 and 0xaaaaaaaaaaaaaaaa are above 10^19 - 1 and have
    // no 19-digit form.
    if (radix == 16) words.insert(words.end(), {~0ull, 0x8000000000000000ull, 0xaaaaaaaaaaaaaaaaull,
                                                0x5555555555555555ull, 0x0123456789abcdefull});
    std::mt19937_64 random(12345);
    // dec_max + 1 is 10^19, which does not wrap in 64 bits, so the remainder can be any valid
    // decimal word from 0 to dec_max.
    for (int i = 0; i < random_count; ++i) words.push_back(radix == 10 ? random() % (dec_max + 1) : random());
    return words;
}

// One radix with its kernels. The three unpackers share a type, so swapped entries in the table
// would compile and show up only as failing digits. digits_per_word has to agree with the count
// used in reference_digits.
struct RadixCase {
    const char* name;
    int radix;
    std::uint64_t digits_per_word;
    kmh_CVN_packer pack;
    kmh_CVN_unpacker to_raw_forward;
    kmh_CVN_unpacker to_str;
    kmh_CVN_unpacker to_raw_number_order;
};

const RadixCase radix_cases[] = {
    {"decimal", 10, 19, kmh_CVN_raw_to_u64_dec, kmh_CVN_u64_to_raw_dec_forward, kmh_CVN_u64_to_str_dec,
     kmh_CVN_u64_to_raw_dec},
    {"hexadecimal", 16, 16, kmh_CVN_raw_to_u64_hex, kmh_CVN_u64_to_raw_hex_forward, kmh_CVN_u64_to_str_hex,
     kmh_CVN_u64_to_raw_hex},
};

TEST(DigitKernels, PackersAndUnpackersMatchTheReference) {
    for (const RadixCase& c : radix_cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint64_t> words = test_words(c.radix, 200);
        // Odd word counts (1, 3, ...) exercise the lone last word of the two-at-a-time loops.
        for (std::size_t count : {std::size_t{1}, std::size_t{2}, std::size_t{3}, words.size()}) {
            std::vector<char> expected;
            for (std::size_t k = 0; k < count; ++k) {
                const std::vector<char> d = reference_digits(words[k], c.radix);
                expected.insert(expected.end(), d.begin(), d.end());
            }
            // 99 is no digit in either radix, so a byte the kernel leaves unwritten fails the
            // comparison.
            std::vector<char> raw(count * c.digits_per_word, 99);
            c.to_raw_forward(raw.data(), words.data(), count);
            EXPECT_EQ(raw, expected) << count << " words";

            std::vector<char> text(count * c.digits_per_word);
            c.to_str(text.data(), words.data(), count);
            for (std::size_t i = 0; i < text.size(); ++i) ASSERT_EQ(text[i], reference_char(expected[i])) << i;

            std::vector<std::uint64_t> packed(count, 7);
            c.pack(packed.data(), expected.data(), count);
            for (std::size_t k = 0; k < count; ++k) {
                ASSERT_EQ(packed[k], words[k]) << k;
                // The check above ties the packed word to the input; this one also confirms that
                // reference_word undoes reference_digits.
                ASSERT_EQ(packed[k], reference_word(expected.data() + k * c.digits_per_word, c.radix)) << k;
            }

            // Number order: the last input word's digits come first.
            std::vector<char> reversed(count * c.digits_per_word);
            // Only the order of the words is turned round. Within a word the digits still run from
            // the most significant down, so with three words the blocks hold words 2, 1 and 0.
            c.to_raw_number_order(reversed.data(), words.data(), count);
            for (std::size_t k = 0; k < count; ++k) {
                const std::vector<char> d = reference_digits(words[count - 1 - k], c.radix);
                ASSERT_TRUE(std::equal(d.begin(), d.end(), reversed.begin() + k * c.digits_per_word)) << k;
            }
        }
    }
}

// The expected values are literals that do not pass through the reference functions, so a mistake
// shared by a reference and a kernel would still show here.
TEST(DigitKernels, KnownWords) {
    const std::uint64_t hex_word = 0x0123456789ABCDEFull;
    char raw[16];
    kmh_CVN_u64_to_raw_hex_forward(raw, &hex_word, 1);
    // The constant is chosen so that the digit at position i is i itself.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(raw[i], i);
    char text[16];
    kmh_CVN_u64_to_str_hex(text, &hex_word, 1);
    EXPECT_EQ(std::string(text, 16), "0123456789abcdef");
    std::uint64_t word = 0;
    kmh_CVN_raw_to_u64_hex(&word, raw, 1);
    EXPECT_EQ(word, hex_word);

    const char dec_digits[19] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    kmh_CVN_raw_to_u64_dec(&word, dec_digits, 1);
    EXPECT_EQ(word, 1234567890123456789ull);
    const char zeros[19] = {};
    // word still holds the previous result, so reading 0 afterwards shows that the kernel
    // overwrites its output.
    kmh_CVN_raw_to_u64_dec(&word, zeros, 1);
    EXPECT_EQ(word, 0u);

    const std::uint64_t number[2] = {0x1111111111111111ull, 0x2222222222222222ull};
    char digits[32];
    kmh_CVN_u64_to_raw_hex(digits, number, 2);
    // number[1] is the more significant word and comes out first: sixteen 2s, then sixteen 1s.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(digits[i], i < 16 ? 2 : 1) << i;
}

// 12 * 10^18 needs 20 decimal digits, one more than the 19 places of a word. The excess stays in
// the first place, which holds word / 10^18 = 12 instead of a digit from 0 to 9. reference_digits
// would drop the leading 1, so the expected values are written out.
TEST(DigitKernels, DecimalWordAboveRangeShowsInTheFirstDigit) {
    const std::uint64_t word = 12000000000000000000ull;  // 12 * 10^18
    char raw[19];
    kmh_CVN_u64_to_raw_dec_forward(raw, &word, 1);
    EXPECT_EQ(raw[0], 12);
    EXPECT_EQ(raw[1], 0);
}

struct CharacterCase {
    const char* name;
    std::string text;
    bool hex;
    bool valid;
};

// Several rejected characters sit right beside the accepted ranges in ASCII: '/' before '0', ':'
// after '9' and 'g' after 'f'. The kernels overwrite their input, so they work on a copy and
// c.text stays available for the expected values.
TEST(DigitKernels, CharacterToRawChecksEveryByte) {
    const CharacterCase cases[] = {
        {"hex digits and letters", "0a9f", true, true},
        {"hex upper case", "0A", true, false},
        {"hex letter after f", "0g", true, false},
        {"hex colon", "9:", true, false},
        {"decimal letter", "12a", false, false},
        {"decimal slash", "1/", false, false},
        {"decimal all digits", "0123456789", false, true},
    };
    for (const CharacterCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string buffer = c.text;
        const int invalid = c.hex ? kmh_CVN_str_to_raw_hex(buffer.data(), buffer.size())
                                  : kmh_CVN_str_to_raw_dec(buffer.data(), buffer.size());
        EXPECT_EQ(invalid == 0, c.valid);
        // After a rejected text the buffer's contents are left unchecked; only the return value
        // counts.
        if (c.valid) {
            for (std::size_t i = 0; i < buffer.size(); ++i) {
                const char ch = c.text[i];
                EXPECT_EQ(buffer[i], ch <= '9' ? ch - '0' : ch - 'a' + 10);
            }
        }
    }
}

// The furthest byte range ends at 7 + 255 = 262, inside the 300 bytes of storage. Each round goes
// from raw values to text and back in the same bytes, so the second kernel reads what the first
// one wrote. Length 0 must report no invalid byte.
TEST(DigitKernels, CharacterKernelsConvertEveryByteAtAnyAlignmentAndLength) {
    std::mt19937 random(7);
    std::vector<char> storage(300);
    for (std::size_t offset : {0u, 1u, 3u, 7u}) {
        // Lengths at and beside multiples of 16 leave tails of different sizes to a kernel that
        // works in blocks.
        for (std::size_t length : {0u, 1u, 3u, 5u, 15u, 17u, 33u, 63u, 64u, 65u, 131u, 255u}) {
            for (int radix : {10, 16}) {
                char* buffer = storage.data() + offset;
                std::vector<char> values(length);
                for (char& v : values) v = static_cast<char>(random() % static_cast<unsigned>(radix));
                std::copy(values.begin(), values.end(), buffer);
                if (radix == 10) kmh_CVN_raw_to_str_dec(buffer, length);
                else kmh_CVN_raw_to_str_hex(buffer, length);
                for (std::size_t i = 0; i < length; ++i)
                    ASSERT_EQ(buffer[i], reference_char(values[i])) << offset << " " << length << " " << i;
                const int invalid = radix == 10 ? kmh_CVN_str_to_raw_dec(buffer, length)
                                                : kmh_CVN_str_to_raw_hex(buffer, length);
                EXPECT_EQ(invalid, 0);
                ASSERT_TRUE(std::equal(values.begin(), values.end(), buffer));
                if (length != 0) {
                    // One bad byte at the very end is still seen.
                    buffer[length - 1] = 'G';
                    // 'G' is invalid in both radices, since the hexadecimal kernel takes
                    // lower-case letters only.
                    const int bad = radix == 10 ? kmh_CVN_str_to_raw_dec(buffer, length)
                                                : kmh_CVN_str_to_raw_hex(buffer, length);
                    EXPECT_NE(bad, 0);
                }
            }
        }
    }
}

// count is the number of digits asked for and fraction_digits the number expected back. They
// differ where count is above 50: asking for 60 gives 50.
struct FirstDigitsCase {
    const char* name;
    bool hex;
    std::uint64_t count;
    std::uint64_t integer_word;
    std::string expected_prefix;  // integer part and "."
    std::uint64_t fraction_digits;
};

TEST(DigitKernels, FirstDigitsText) {
    // Fraction words least significant first; the text reads them from the top.
    const std::uint64_t dec_fraction[3] = {2384626433832795028ull, 5358979323846264338ull, 1415926535897932384ull};
    const std::uint64_t hex_fraction[4] = {0x082efa98ec4e6c89ull, 0x13198a2e03707344ull, 0xa4093822299f31d0ull,
                                           0x243f6a8885a308d3ull};
    std::string dec_text;
    // Three words give 57 digits, enough for the 50 that the longest decimal case expects.
    for (int k = 2; k >= 0; --k)
        for (char d : reference_digits(dec_fraction[k], 10)) dec_text += reference_char(d);
    std::string hex_text;
    for (int k = 3; k >= 0; --k)
        for (char d : reference_digits(hex_fraction[k], 16)) hex_text += reference_char(d);

    const FirstDigitsCase cases[] = {
        {"decimal 60 digits to write", false, 60, 3, "3.", 50},
        {"decimal 20 digits to write", false, 20, 3, "3.", 20},
        {"decimal below one", false, 7, 0, "0.", 7},
        {"decimal integer of 19 digits", false, 2, 1234567890123456789ull, "1234567890123456789.", 2},
        {"decimal no digits", false, 0, 3, "3.", 0},
        {"hex integer 10", true, 5, 10, "a.", 5},
        {"hex 60 digits to write", true, 60, 3, "3.", 50},
        {"hex 17 digits to write", true, 17, 0xff, "ff.", 17},
    };
    for (const FirstDigitsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected = c.expected_prefix + (c.hex ? hex_text : dec_text).substr(0, c.fraction_digits);
        // The kernels get the address one past the top fraction word and read downwards from it.
        // Asking for 20 decimal digits therefore takes all 19 of the top word and one from the
        // word below.
        const std::string text = c.hex ? kmh_CVN_first_digits_hex(c.count, hex_fraction + 4, c.integer_word)
                                       : kmh_CVN_first_digits_dec(c.count, dec_fraction + 3, c.integer_word);
        EXPECT_EQ(text, expected);
    }
}

}  // namespace
