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
    std::wstring differing(const kxr_DigitFileContent& content) const {
        return kxr_differing_digit_file(held_, {}, digits_per_file(), folder(), content);
    }

    kxr_HeldDigitFiles held_;
};

// A stream as written passes; a file changed anywhere (a bit of its integer
// part or header, of a digit, of its last word, a byte more or less) or gone
// is found, each held file in turn.
TEST_P(DigitFileCheck, FindsAnyChangeToAnyFile) {
    const Stream& s = GetParam();
    std::mt19937_64 random(5);
    const std::string fraction = random_digits(stream_digits, s.radix, random);
    const std::string first = "3." + fraction.substr(0, 50);
    write(first, fraction);
    const kxr_DigitFileContent content{s.radix, first, stream_digits, gmp_hash(fraction, s.radix)};
    ASSERT_EQ(held_.files.size(), s.format == Format::split ? 3u : 1u);
    EXPECT_EQ(differing(content), L"");
    // Other digits than computed.
    kxr_DigitFileContent other = content;
    other.digit_hash = gmp_hash(random_digits(stream_digits, s.radix, random), s.radix);
    EXPECT_NE(differing(other), L"");

    for (const kxr_HeldDigitFiles::File& file : held_.files) {
        const std::filesystem::path path(file.unfinished);
        const std::string bytes = read_all(path);
        const auto rewrite = [&](const std::string& changed) {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << changed;
        };
        const std::size_t size = bytes.size();
        for (const std::size_t at : {std::size_t{0}, size / 3, size / 2, size - 8, size - 1}) {
            SCOPED_TRACE(path.filename().string() + ", byte " + std::to_string(at));
            std::string changed = bytes;
            changed[at] = static_cast<char>(changed[at] ^ 1);
            rewrite(changed);
            EXPECT_NE(differing(content), L"");
        }
        rewrite(bytes + "0");
        EXPECT_NE(differing(content), L"") << "a byte more";
        rewrite(bytes.substr(0, size - 1));
        EXPECT_NE(differing(content), L"") << "a byte less";
        std::filesystem::remove(path);
        EXPECT_NE(differing(content), L"") << "gone";
        rewrite(bytes);
        EXPECT_EQ(differing(content), L"");
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, DigitFileCheck, ::testing::ValuesIn(streams),
                         [](const ::testing::TestParamInfo<Stream>& info) { return info.param.label; });

}  // namespace
