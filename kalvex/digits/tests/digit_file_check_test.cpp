#include "kalvex/digits/digit_file_check.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "kalvex/digits/compressed_writer.h"
#include "kalvex/digits/tests/digit_file_fixture.h"
#include "kalvex/digits/text_writer.h"
#include "kalvex/runtime/base/hash.h"

namespace {

constexpr const char* characters = "0123456789abcdef";

std::string random_digits(std::uint64_t count, int radix, std::mt19937_64& random) {
    std::string text(count, '0');
    for (char& c : text) c = characters[random() % static_cast<std::uint64_t>(radix)];
    return text;
}

std::vector<char> to_values(const std::string& text) {
    std::vector<char> values;
    for (const char c : text) values.push_back(static_cast<char>(c <= '9' ? c - '0' : c - 'a' + 10));
    return values;
}

// GMP's value of the digit string modulo 2^61 - 1.
std::uint64_t gmp_hash(const std::string& text, int radix) {
    mpz_t value;
    mpz_t modulus;
    mpz_init_set_str(value, text.c_str(), radix);
    mpz_init_set_ui(modulus, 1);
    mpz_mul_2exp(modulus, modulus, 61);
    mpz_sub_ui(modulus, modulus, 1);
    mpz_fdiv_r(value, value, modulus);
    const std::uint64_t hash = mpz_get_ui(value);
    mpz_clear(value);
    mpz_clear(modulus);
    return hash;
}

TEST(DigitHash, IsTheDigitsModuloTheHashPrimeHoweverTheyArrive) {
    std::mt19937_64 random(11);
    for (const int radix : {10, 16}) {
        const std::uint64_t per_word = radix == 10 ? 19 : 16;
        for (const std::uint64_t piece : {std::uint64_t{1}, std::uint64_t{7}, per_word, std::uint64_t{1000}}) {
            SCOPED_TRACE("radix " + std::to_string(radix) + ", pieces of " + std::to_string(piece));
            const std::string text = random_digits(1013, radix, random);
            const std::vector<char> values = to_values(text);
            kxr_DigitHash digits(radix);
            for (std::uint64_t at = 0; at < values.size(); at += piece) {
                digits.add_digits(values.data() + at, std::min<std::uint64_t>(piece, values.size() - at));
            }
            EXPECT_EQ(digits.value(), gmp_hash(text, radix));
            // Whole groups after loose digits, as a compressed file's words
            // follow a partial word.
            kxr_DigitHash groups(radix);
            std::uint64_t at = piece % per_word;
            groups.add_digits(values.data(), at);
            for (; at < values.size(); at += per_word) {
                const std::uint64_t n = std::min(per_word, values.size() - at);
                std::uint64_t value = 0;
                for (std::uint64_t i = 0; i < n; i++) {
                    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(values[at + i]);
                }
                groups.add_group(value, n);
            }
            EXPECT_EQ(groups.value(), gmp_hash(text, radix));
        }
    }
}

// Whole words at once, in one chain or in the lanes the writer's long runs
// take (counts about the switch and lanes of unequal length), after loose
// digits or not, give GMP's value of the digits.
TEST(DigitHash, WholeWordsAtOnceAreTheDigitsModuloTheHashPrime) {
    std::mt19937_64 random(13);
    for (const int radix : {10, 16}) {
        const std::uint64_t per_word = radix == 10 ? 19 : 16;
        for (const std::uint64_t words : {0u, 1u, 63u, 64u, 65u, 67u, 1001u}) {
            for (const std::uint64_t loose : {0u, 5u}) {
                SCOPED_TRACE("radix " + std::to_string(radix) + ", " + std::to_string(words) + " words after " +
                             std::to_string(loose) + " digits");
                const std::string text = random_digits(loose + words * per_word, radix, random);
                const std::vector<char> values = to_values(text);
                std::vector<std::uint64_t> packed(words);
                for (std::uint64_t w = 0; w < words; w++) {
                    for (std::uint64_t i = 0; i < per_word; i++) {
                        packed[w] = packed[w] * static_cast<std::uint64_t>(radix) +
                                    static_cast<std::uint64_t>(values[loose + w * per_word + i]);
                    }
                }
                kxr_DigitHash hash(radix);
                hash.add_digits(values.data(), loose);
                hash.add_words(packed.data(), words);
                EXPECT_EQ(hash.value(), text.empty() ? 0u : gmp_hash(text, radix));
            }
        }
    }
}

enum class Format { text, one_file, split };
constexpr std::uint64_t stream_digits = 2000;
// Not a multiple of a word's digits: every file ends in a partial word.
constexpr std::uint64_t split_digits = 700;

struct Stream {
    const char* label;
    Format format;
    int radix;
};

const Stream streams[] = {
    {"DecimalText", Format::text, 10},       {"HexadecimalText", Format::text, 16},
    {"DecimalOneFile", Format::one_file, 10}, {"HexadecimalOneFile", Format::one_file, 16},
    {"DecimalSplit", Format::split, 10},     {"HexadecimalSplit", Format::split, 16},
};

class DigitFileCheck : public DigitFileTest, public ::testing::WithParamInterface<Stream> {
protected:
    std::int64_t digits_per_file() const {
        const Stream& s = GetParam();
        return s.format == Format::text ? 0 : s.format == Format::one_file ? -1 : std::int64_t{split_digits};
    }
    // The stream written by the program's own writer, its files held.
    void write(const std::string& first, const std::string& fraction) {
        const Stream& s = GetParam();
        std::vector<char> raw = to_values(fraction);
        if (s.format == Format::text) {
            DigitIO::TextWriter writer(path("n.txt"), first, true, s.radix, &held_);
            writer.write(raw.data(), raw.size());
            writer.finish();
            return;
        }
        const std::uint64_t per_file = s.format == Format::one_file ? DigitIO::kxd_single_file : split_digits;
        DigitIO::KXDWriter writer(folder(), L"n", first, per_file, 0, s.radix, 4096, nullptr, nullptr, &held_);
        writer.write(raw.data(), raw.size());
        writer.finish();
    }
    std::vector<std::wstring> differing(const kxr_DigitFileContent& content) const {
        return kxr_differing_digit_files(held_, {}, digits_per_file(), folder(), content);
    }

    kxr_HeldDigitFiles held_;
};

// A stream as written passes; a file changed anywhere (a bit of its integer
// part or header, of a digit, of its last word, a byte more or less) or gone
// is found and named, each held file in turn, and two files changed are both
// named. (A digit changed in one file of a split stream named the stream's
// folder, and of two changed files only the first was named.)
TEST_P(DigitFileCheck, NamesEveryFileChangedAnywhere) {
    const Stream& s = GetParam();
    std::mt19937_64 random(5);
    const std::string fraction = random_digits(stream_digits, s.radix, random);
    const std::string first = "3." + fraction.substr(0, 50);
    write(first, fraction);
    const kxr_DigitFileContent content{s.radix, first, stream_digits, gmp_hash(fraction, s.radix)};
    ASSERT_EQ(held_.files.size(), s.format == Format::split ? 3u : 1u);
    const std::vector<std::wstring> none;
    EXPECT_EQ(differing(content), none);
    // Other digits than computed, in files that each hold what their writer
    // was handed: the difference may lie in any file of a split stream.
    kxr_DigitFileContent other = content;
    other.digit_hash = gmp_hash(random_digits(stream_digits, s.radix, random), s.radix);
    const std::vector<std::wstring> whole_stream{s.format == Format::split ? folder() + L"/n/"
                                                                           : held_.files[0].final_name};
    EXPECT_EQ(differing(other), whole_stream);

    const auto flip_bit = [](const std::filesystem::path& path, std::size_t at) {
        std::string changed = read_all(path);
        changed[at] = static_cast<char>(changed[at] ^ 1);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << changed;
    };
    for (const kxr_HeldDigitFiles::File& file : held_.files) {
        const std::filesystem::path path(file.unfinished);
        const std::string bytes = read_all(path);
        const auto rewrite = [&](const std::string& changed) {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << changed;
        };
        const std::vector<std::wstring> this_file{file.final_name};
        const std::size_t size = bytes.size();
        for (const std::size_t at : {std::size_t{0}, size / 3, size / 2, size - 8, size - 1}) {
            SCOPED_TRACE(path.filename().string() + ", byte " + std::to_string(at));
            flip_bit(path, at);
            EXPECT_EQ(differing(content), this_file);
            rewrite(bytes);
        }
        rewrite(bytes + "0");
        EXPECT_EQ(differing(content), this_file) << "a byte more";
        rewrite(bytes.substr(0, size - 1));
        EXPECT_EQ(differing(content), this_file) << "a byte less";
        std::filesystem::remove(path);
        EXPECT_EQ(differing(content), this_file) << "gone";
        rewrite(bytes);
        EXPECT_EQ(differing(content), none);
    }
    if (held_.files.size() < 3) return;
    // A digit in the middle of the first and of the last file.
    for (const std::size_t id : {0u, 2u}) {
        const std::filesystem::path path(held_.files[id].unfinished);
        flip_bit(path, std::filesystem::file_size(path) - 16);
    }
    const std::vector<std::wstring> both{held_.files[0].final_name, held_.files[2].final_name};
    EXPECT_EQ(differing(content), both);
}

INSTANTIATE_TEST_SUITE_P(Streams, DigitFileCheck, ::testing::ValuesIn(streams),
                         [](const ::testing::TestParamInfo<Stream>& info) { return info.param.label; });

}  // namespace
