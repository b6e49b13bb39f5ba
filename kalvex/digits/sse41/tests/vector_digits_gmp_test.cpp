// The vector word/digit kernels of the SSE4.1 and later builds against GMP's
// notation of the same numbers. Each program links one build's kernels, so
// every build that carries them is checked on its own link line (the 32-bit
// kernels exist only in the vector set: a build that linked the scalar set
// would not link this program).
//
// A row of words is read as one big number: least significant word first for
// the reverse kernels, most significant first for the forward ones, in base
// 10^19 (10^9 for 32-bit words) or 2^64 (2^32). mpz_get_str of that number,
// padded with leading zeros to the full width, is the digit string every
// kernel must write. Counts run from 0 to 64, so that every block boundary
// (scalar head, vector steps of two and four words, scalar tail) is met, at
// every source alignment the kernels admit and at several destination offsets.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kalvex/digits/digit_kernels.h"
#include "kalvex/digits/sse41/vector_digit_kernels.h"

namespace {

constexpr std::uint64_t gmp_dec_top_word = 9999999999999999999ull;  // 10^19 - 1
constexpr std::uint64_t gmp_ten_to_9 = 1000000000ull;
constexpr std::size_t gmp_max_count = 64;
constexpr char gmp_guard_byte = 0x5A;

struct GmpInteger {
    mpz_t v;
    GmpInteger() { mpz_init(v); }
    ~GmpInteger() { mpz_clear(v); }
    GmpInteger(const GmpInteger&) = delete;
    GmpInteger& operator=(const GmpInteger&) = delete;
};

enum class WordOrder { least_first, most_first };

struct GmpKernelRow {
    const char* name;
    unsigned word_bytes;      // 8 or 4
    bool decimal;
    unsigned digits_per_word;
    WordOrder order;
    bool characters;          // characters, else digit values
    void (*run)(char* out, const void* words, std::uint64_t count);
};

template <void (*Kernel)(char*, const std::uint64_t*, std::uint64_t)>
void gmp_run_u64(char* out, const void* words, std::uint64_t count) {
    Kernel(out, static_cast<const std::uint64_t*>(words), count);
}

template <void (*Kernel)(char*, const std::uint32_t*, std::uint64_t)>
void gmp_run_u32(char* out, const void* words, std::uint64_t count) {
    Kernel(out, static_cast<const std::uint32_t*>(words), count);
}

const GmpKernelRow gmp_kernel_rows[] = {
    {"u64_to_raw_dec (reverse)", 8, true, 19, WordOrder::least_first, false, gmp_run_u64<kmh_CVN_u64_to_raw_dec>},
    {"u64_to_raw_dec_forward", 8, true, 19, WordOrder::most_first, false,
     gmp_run_u64<kmh_CVN_u64_to_raw_dec_forward>},
    {"u64_to_str_dec", 8, true, 19, WordOrder::most_first, true, gmp_run_u64<kmh_CVN_u64_to_str_dec>},
    {"u64_to_raw_hex (reverse)", 8, false, 16, WordOrder::least_first, false, gmp_run_u64<kmh_CVN_u64_to_raw_hex>},
    {"u64_to_raw_hex_forward", 8, false, 16, WordOrder::most_first, false,
     gmp_run_u64<kmh_CVN_u64_to_raw_hex_forward>},
    {"u64_to_str_hex", 8, false, 16, WordOrder::most_first, true, gmp_run_u64<kmh_CVN_u64_to_str_hex>},
    {"u32_to_raw_dec (reverse)", 4, true, 9, WordOrder::least_first, false, gmp_run_u32<kmh_CVN_u32_to_raw_dec>},
    {"u32_to_raw_hex (reverse)", 4, false, 8, WordOrder::least_first, false, gmp_run_u32<kmh_CVN_u32_to_raw_hex>},
};

// Words of a row: random words of the base, with edge words mixed in (zero,
// the largest word, words next to multiples of 10^9, the hexadecimal
// counting word, all ones), and a zero word at the top now and then so that
// the number's notation has leading zeros.
std::vector<std::uint64_t> gmp_row_words(const GmpKernelRow& row, std::size_t count, std::mt19937_64& random) {
    std::vector<std::uint64_t> edges;
    if (row.decimal && row.word_bytes == 8) {
        edges = {0, 1, gmp_dec_top_word, gmp_ten_to_9 - 1, gmp_ten_to_9, gmp_dec_top_word - gmp_ten_to_9};
        for (std::uint64_t k : {1ull, 3ull, 4294967296ull, 9999999999ull}) {
            edges.push_back(k * gmp_ten_to_9 - 1);
            edges.push_back(k * gmp_ten_to_9);
            edges.push_back(k * gmp_ten_to_9 + gmp_ten_to_9 - 1);
        }
    } else if (row.decimal) {
        edges = {0, 1, gmp_ten_to_9 - 1, 100000000, 99999999};
    } else if (row.word_bytes == 8) {
        edges = {0, 0x0123456789ABCDEFull, ~0ull, 1ull << 63};
    } else {
        edges = {0, 0x89ABCDEFu, 0x01234567u, 0xFFFFFFFFu};
    }
    const std::uint64_t limit = row.decimal ? (row.word_bytes == 8 ? gmp_dec_top_word : gmp_ten_to_9 - 1)
                                            : (row.word_bytes == 8 ? ~0ull : 0xFFFFFFFFull);
    std::vector<std::uint64_t> words(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t r = random();
        words[i] = i % 3 == 1 ? edges[r % edges.size()] : (limit == ~0ull ? r : r % (limit + 1));
    }
    // The most significant word is the last one for the reverse kernels and
    // the first one for the forward ones.
    if (count != 0 && random() % 3 == 0) words[row.order == WordOrder::least_first ? count - 1 : 0] = 0;
    return words;
}

// GMP's notation of the row's number, with leading zeros to the full width,
// as the kernel writes it (digit values or characters).
std::string gmp_expected_digits(const GmpKernelRow& row, const std::vector<std::uint64_t>& words) {
    GmpInteger number, base;
    if (row.decimal) mpz_ui_pow_ui(base.v, 10, row.digits_per_word);
    else mpz_ui_pow_ui(base.v, 2, 8 * row.word_bytes);
    const std::size_t count = words.size();
    for (std::size_t k = 0; k < count; ++k) {
        // Most significant word first, by Horner's rule.
        const std::uint64_t w = row.order == WordOrder::most_first ? words[k] : words[count - 1 - k];
        mpz_mul(number.v, number.v, base.v);
        mpz_add_ui(number.v, number.v, w);
    }
    const int radix = row.decimal ? 10 : 16;
    std::string text(mpz_sizeinbase(number.v, radix) + 2, '\0');
    mpz_get_str(text.data(), radix, number.v);
    text.resize(std::strlen(text.c_str()));
    if (text == "0") text.clear();
    const std::size_t width = count * row.digits_per_word;
    EXPECT_LE(text.size(), width);
    text.insert(0, width - text.size(), '0');
    if (!row.characters) {
        for (char& c : text) c = static_cast<char>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    return text;
}

TEST(VectorDigitsAgainstGmp, EveryKernelAtEveryCountAndAlignment) {
    std::mt19937_64 random(0x13101);
    alignas(16) unsigned char source[(gmp_max_count + 2) * 8];
    alignas(16) char out[(gmp_max_count + 1) * 19 + 32];
    for (const GmpKernelRow& row : gmp_kernel_rows) {
        SCOPED_TRACE(row.name);
        // Source offsets in words: 8-byte words start on or 8 bytes past a
        // 16-byte boundary; 32-bit words at each of the four 4-byte offsets.
        const std::size_t source_offsets = 16 / row.word_bytes;
        for (std::size_t count = 0; count <= gmp_max_count; ++count) {
            for (std::size_t source_offset = 0; source_offset < source_offsets; ++source_offset) {
                const std::vector<std::uint64_t> words = gmp_row_words(row, count, random);
                unsigned char* first = source + source_offset * row.word_bytes;
                for (std::size_t i = 0; i < count; ++i) {
                    if (row.word_bytes == 8) std::memcpy(first + 8 * i, &words[i], 8);
                    else {
                        const auto narrow = static_cast<std::uint32_t>(words[i]);
                        std::memcpy(first + 4 * i, &narrow, 4);
                    }
                }
                const std::string expected = gmp_expected_digits(row, words);
                for (std::size_t destination_offset : {0, 1, 7, 8, 15}) {
                    std::memset(out, gmp_guard_byte, sizeof out);
                    row.run(out + destination_offset, first, count);
                    ASSERT_EQ(std::string(out + destination_offset, expected.size()), expected)
                        << "count " << count << ", source offset " << source_offset << " words, destination offset "
                        << destination_offset;
                    for (std::size_t i = 0; i < sizeof out; ++i) {
                        if (i >= destination_offset && i < destination_offset + expected.size()) continue;
                        ASSERT_EQ(out[i], gmp_guard_byte) << "count " << count << ": byte " << i << " written";
                    }
                }
            }
        }
    }
}

// Digits to words: GMP reads the digit string as a number; the words the
// kernel makes, read as base-10^19 digits, must be that number.
TEST(VectorDigitsAgainstGmp, DigitsToWordsGiveGmpsNumber) {
    std::mt19937_64 random(0x13102);
    for (std::size_t count = 0; count <= gmp_max_count; ++count) {
        for (std::size_t source_offset : {0, 3, 13}) {
            std::string text(count * 19, '0');
            for (std::size_t i = 0; i < text.size(); ++i) {
                // Whole words of nines and of zeros beside random digits, and
                // a zero lead now and then.
                const std::size_t word = i / 19;
                text[i] = word % 4 == 1 ? '9' : word % 4 == 2 ? '0' : static_cast<char>('0' + random() % 10);
            }
            std::vector<char> digits(source_offset + text.size() + 16);
            for (std::size_t i = 0; i < text.size(); ++i) digits[source_offset + i] = static_cast<char>(text[i] - '0');
            alignas(16) std::uint64_t words[gmp_max_count + 1];
            words[count] = 0x5A5A5A5A5A5A5A5Aull;
            kmh_CVN_raw_to_u64_dec(words, digits.data() + source_offset, count);
            ASSERT_EQ(words[count], 0x5A5A5A5A5A5A5A5Aull) << "count " << count << " wrote past its end";

            GmpInteger expected, got, base;
            if (count != 0) mpz_set_str(expected.v, text.c_str(), 10);
            mpz_ui_pow_ui(base.v, 10, 19);
            for (std::size_t k = 0; k < count; ++k) {
                ASSERT_LE(words[k], gmp_dec_top_word) << "count " << count << " word " << k;
                mpz_mul(got.v, got.v, base.v);
                mpz_add_ui(got.v, got.v, words[k]);
            }
            ASSERT_EQ(mpz_cmp(got.v, expected.v), 0) << "count " << count << ", source offset " << source_offset;
        }
    }
}

}  // namespace
