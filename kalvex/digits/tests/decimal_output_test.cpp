/*
 * Checks the decimal digit output against GMP, which computes the digits and their hash
 * independently from the same words. The DecimalOutput tests hand a number to kxr_output_decimal_B
 * inside a child process, then judge such things as the exit status, the console text, the
 * returned string and the files left in a scratch folder. The child is needed because a failed
 * output ends the process, and because the fault hooks are globals that some tests set and leave
 * set. DecimalVerify calls the modular verification directly, without a child.
 */
#include "kalvex/digits/decimal_output.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "kalvex/digits/radix_convert.h"
#include "kalvex/runtime/base/hash.h"
#include "kalvex/testing/child_process.h"

namespace {

using kalvex_test::count_of;
using kalvex_test::read_file;
using kalvex_test::run_in_child;
using kalvex_test::ScratchDirectory;
using kalvex_test::strip_colours;

const km_MULv3::TwiddleTables no_tables{};

// A result 3.xxx with random fraction words, kept with its buffer.
struct Result {
    std::vector<km_u64> words;  // fraction, least significant first, then the integer word
    // The negative exponent puts the point just below the last word: with 9 words exp is -8, so
    // words 0 to 7 are the fraction and word 8 is the integer 3. The number points into words, so
    // this Result has to outlive it.
    kob_cdi_GFP number() {
        kob_cdi_GFP x(words.data(), words.size());
        x.T = words.data();
        x.L = words.size();
        x.exp = -static_cast<std::int64_t>(words.size() - 1);
        return x;
    }
};

Result random_result(km_u64 dec, std::mt19937_64& random) {
    Result r;
    // 0.0519051 is log2(10) / 64, the share of a 64-bit word that one decimal digit needs. For 100
    // digits, 5.19 + 4 is cut to 9 words: the integer word and 8 of fraction, where 6 would
    // already hold the digits.
    r.words.resize(static_cast<size_t>(static_cast<double>(dec) * 0.0519051 + 4));
    for (auto& w : r.words) w = random();
    r.words.back() = 3;
    return r;
}

// floor(x * 10^dec) by GMP: the decimal digits "3" followed by dec digits.
std::string oracle_digits(const Result& r, km_u64 dec, km_u64* hash) {
    mpz_t x, power;
    mpz_inits(x, power, nullptr);
    mpz_import(x, r.words.size(), -1, sizeof(km_u64), 0, 0, r.words.data());
    mpz_ui_pow_ui(power, 10, dec);
    mpz_mul(x, x, power);
    // Shifting by the bits of all fraction words removes their scale and leaves the floor, as the
    // value is positive. The hash is then taken from this whole integer, its leading 3 included.
    mpz_tdiv_q_2exp(x, x, 64 * (r.words.size() - 1));
    *hash = mpz_fdiv_ui(x, kmb_HSH_modulus);
    // mpz_sizeinbase counts neither a sign nor the terminating NUL and can be one too high in base
    // 10, hence the 2 spare characters and the cut to the real length afterwards.
    std::string text(mpz_sizeinbase(x, 10) + 2, '\0');
    mpz_get_str(text.data(), 10, x);
    text.resize(std::char_traits<char>::length(text.c_str()));
    mpz_clears(x, power, nullptr);
    return text;
}

// The text file: the integer digit, the point and the fraction digits.
std::string expected_file(const std::string& digits) {
    std::string text = "3.";
    // With a std::string argument the 1 is a start position, not a count: it skips the integer
    // digit, which the text already has.
    text.append(digits, 1);
    return text;
}

struct Output {
    ScratchDirectory folder;
    kxr_Computation computation;
    kxr_DigitFiles files;

    Output(km_u64 dec, km_u64 threads) {
        computation.dec = dec;
        computation.threads = threads;
        computation.tables = &no_tables;
        computation.name_short = "Pi";
        computation.algorithm_short = "Test";
        files.path = folder.path().wstring();
    }
    std::string decimal_file() const { return read_file(folder.path() / "Pi - Dec - Test.txt"); }
};

struct SizeCase {
    const char* name;
    km_u64 dec;
    km_u64 threads;
    // Number of fraction digits before the recorded last digits. In these cases it is dec rounded
    // up to a multiple of 50, minus 100: 101 gives 150 - 100 = 50 and leaves 51 digits, while 150
    // also gives 50 and leaves 100.
    km_u64 last_position;
};

TEST(DecimalOutput, DigitsCountsAndHashMatchGmp) {
    const SizeCase cases[] = {
        {"hundred", 100, 1, 0},        {"hundred_one", 101, 1, 50},   {"hundred_fifty", 150, 1, 50},
        {"hundred_fifty_one", 151, 1, 100}, {"multiple_of_19", 1900, 1, 1800}, {"large_two_threads", 30000, 2, 29900},
    };
    std::mt19937_64 random(42);
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = random_result(c.dec, random);
        km_u64 hash = 0;
        const std::string digits = oracle_digits(r, c.dec, &hash);
        Output out(c.dec, c.threads);
        const auto run = run_in_child("", [&] {
            kxr_output_decimal_B(out.computation, out.files, r.number());
            // What the child changes in out.files does not reach the parent, so the values travel
            // back as one string. The expected string below must keep the same order and spacing.
            std::string record = std::to_string(out.files.binary_hash) + " " +
                                 std::to_string(out.files.last_digits_position) + " " + out.files.last_digits;
            for (km_u64 count : out.files.dec_counts) {
                record += ' ';
                record += std::to_string(count);
            }
            return record;
        });
        ASSERT_EQ(run.exit_status, 0) << strip_colours(run.output);
        EXPECT_EQ(out.decimal_file(), expected_file(digits));
        std::string expected = std::to_string(hash);
        expected += " ";
        expected += std::to_string(c.last_position);
        expected += " ";
        // Index 0 of digits is the integer 3, so the fraction digit at position p sits at index p
        // + 1. The counts below leave out the 3 for the same reason.
        expected.append(digits, 1 + c.last_position);
        for (char d = '0'; d <= '9'; d++) {
            expected += ' ';
            expected += std::to_string(std::count(digits.begin() + 1, digits.end(), d));
        }
        EXPECT_EQ(run.result, expected);
        const std::string text = strip_colours(run.output);
        EXPECT_NE(text.find("Base Converting:\n"), std::string::npos);
        EXPECT_NE(text.find("Verifying Base Conversion..."), std::string::npos);
        EXPECT_EQ(count_of(text, "Reattempting"), 0u);
    }
}

// The conversion seam: a leaf fault on the first attempts (or on all of
// them), seen by the overlap check of the real conversion.
int failing_attempts = 0;

void corrupt_leaf(km_u64* digits_end, km_u64 RL) {
    // Reducing by the radix keeps the word a valid group of digits, so only its value is wrong and
    // a check has to notice it. An empty leaf has no word to change.
    if (RL > 0) digits_end[-1] = (digits_end[-1] + 5) % kxr_decimal_radix;
}

int convert_with_faults(const km_MULv3::TwiddleTables* tables, km_u64 R, km_u64* digits_end, km_u64 N,
                        km_u64* overlap, const km_u64* fraction_end, km_u64 fraction_words, void* block,
                        km_u64 threads, kmb_StatusLine* status) {
    // The counter is tested before it is lowered: 1 spoils this call and lets the next one
    // through, while -1 is not lowered and spoils every call. The hook is cleared after the
    // conversion so that the fault stays confined to it.
    kxr_CBR_leaf_fault = failing_attempts != 0 ? corrupt_leaf : nullptr;
    if (failing_attempts > 0) failing_attempts--;
    const int result =
        kxr_CBR_convert_B(tables, R, digits_end, N, overlap, fraction_end, fraction_words, block, threads, status);
    kxr_CBR_leaf_fault = nullptr;
    return result;
}

TEST(DecimalOutput, FailedConversionIsRedoneOnce) {
    std::mt19937_64 random(5);
    // Has to be large enough for more than one leaf, since a single leaf has no overlap in which
    // the fault could show.
    const km_u64 dec = 5000;
    Result r = random_result(dec, random);
    km_u64 hash = 0;
    const std::string digits = oracle_digits(r, dec, &hash);
    Output out(dec, 1);
    const auto run = run_in_child("", [&] {
        failing_attempts = 1;
        kxr_CBR_convert_override = convert_with_faults;
        kxr_output_decimal_B(out.computation, out.files, r.number());
        return std::to_string(out.files.binary_hash);
    });
    ASSERT_EQ(run.exit_status, 0) << strip_colours(run.output);
    EXPECT_EQ(count_of(strip_colours(run.output), "Radix Conversion Failed - Reattempting...\n\n"), 1u);
    EXPECT_EQ(out.decimal_file(), expected_file(digits));
    EXPECT_EQ(run.result, std::to_string(hash));
}

TEST(DecimalOutput, ConversionFailingEveryTimeStopsAfterBoundedAttempts) {
    std::mt19937_64 random(6);
    const km_u64 dec = 2000;
    Result r = random_result(dec, random);
    Output out(dec, 1);
    const auto run = run_in_child("\n", [&] {
        failing_attempts = -1;
        kxr_CBR_convert_override = convert_with_faults;
        kxr_output_decimal_B(out.computation, out.files, r.number());
        return std::string("returned");
    });
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.result, "");
    const std::string text = strip_colours(run.output);
    // The last failed attempt ends in the final message instead of announcing another try, so
    // there is one announcement fewer than attempts.
    EXPECT_EQ(count_of(text, "Radix Conversion Failed - Reattempting..."),
              static_cast<size_t>(kxr_conversion_attempts - 1));
    EXPECT_NE(text.find("Radix Conversion Failed: the conversion fails on every attempt."), std::string::npos);
}

TEST(DecimalOutput, WrongDigitsThatPassTheConversionFailTheChecksum) {
    // 100 digits are one leaf: no overlap sees its corrupted top digit, only
    // the modular verification does.
    std::mt19937_64 random(8);
    Result r = random_result(100, random);
    Output out(100, 1);
    const auto run = run_in_child("\n", [&] {
        // Installed directly, without the override, so the ordinary conversion runs and the fault
        // stays in place for the rest of the child.
        kxr_CBR_leaf_fault = corrupt_leaf;
        kxr_output_decimal_B(out.computation, out.files, r.number());
        return std::string("returned");
    });
    EXPECT_EQ(run.exit_status, 1);
    const std::string text = strip_colours(run.output);
    EXPECT_NE(text.find("R = "), std::string::npos);
    EXPECT_NE(text.find("Base Conversion Failed: Checksum Mismatch"), std::string::npos);
    // The refused digits keep no name a reader would take for the result.
    EXPECT_TRUE(std::filesystem::is_empty(out.folder.path()));
}

// The hexadecimal digits, written and named first, are the words' own and
// stay when the decimal check fails afterwards: the stop says that the
// decimal files went and names the one that stays (it said that no digit
// file was kept).
TEST(DecimalOutput, FailedChecksumNamesTheHexadecimalFileThatStays) {
    std::mt19937_64 random(9);
    Result r = random_result(100, random);
    constexpr km_u64 hex = 64;
    Output out(100, 1);
    out.computation.hex = hex;
    const auto run = run_in_child("\n", [&] {
        // Runs before the fault is installed, so the hexadecimal file is already complete when the
        // decimal check fails. Both calls share out.files.
        kxr_output_hex_B(out.computation, out.files, r.number());
        kxr_CBR_leaf_fault = corrupt_leaf;
        kxr_output_decimal_B(out.computation, out.files, r.number());
        return std::string("returned");
    });
    EXPECT_EQ(run.exit_status, 1);
    // GMP's hexadecimal digits of the fraction words, most significant first.
    mpz_t fraction;
    mpz_init(fraction);
    mpz_import(fraction, r.words.size() - 1, -1, sizeof(km_u64), 0, 0, r.words.data());
    std::string digits(mpz_sizeinbase(fraction, 16) + 2, '\0');
    mpz_get_str(digits.data(), 16, fraction);
    mpz_clear(fraction);
    digits.resize(std::char_traits<char>::length(digits.c_str()));
    // GMP drops leading zeros, but in a fraction they are digits. Here the fraction has 8 words,
    // so the text is padded to 16 * 8 = 128 characters before its first 64 are compared.
    digits.insert(0, 16 * (r.words.size() - 1) - digits.size(), '0');
    const std::filesystem::path hex_file = out.folder.path() / "Pi - Hex - Test.txt";
    EXPECT_EQ(read_file(hex_file), "3." + digits.substr(0, hex));
    EXPECT_FALSE(std::filesystem::exists(out.folder.path() / "Pi - Dec - Test.txt"));
    const std::string text = strip_colours(run.output);
    EXPECT_NE(text.find("Base Conversion Failed: Checksum Mismatch\n\n"
                        "The decimal digit files written from this conversion were deleted.\n"
                        "This digit file, whose digits were checked before, stays:\n    " +
                        hex_file.string() + "\n"),
              std::string::npos)
        << text;
}

TEST(DecimalOutput, NumberAboveOneWordIsOutOfRange) {
    std::vector<km_u64> words = {1, 2};
    Output out(10, 1);
    const auto run = run_in_child("\n", [&] {
        kob_cdi_GFP x(words.data(), words.size());
        x.T = words.data();
        x.L = 2;
        // Exponent 0 makes both words part of the integer, so the value is 2 * 2^64 + 1; with -1
        // it would be 2 plus a fraction.
        x.exp = 0;
        kxr_output_decimal_B(out.computation, out.files, x);
        return std::string("returned");
    });
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(strip_colours(run.output).find("Number is out of range."), std::string::npos);
}

TEST(DecimalVerify, HashIsFloorOfFractionTimesPowerModP) {
    std::mt19937_64 random(9);
    for (km_u64 N : {1u, 2u, 3u, 16u, 57u, 400u}) {
        SCOPED_TRACE(N);
        std::vector<km_u64> fraction(N + 4);
        for (auto& w : fraction) w = random();
        const std::int64_t bytes = kxr_CBR_memory_verify(kxr_decimal_radix, N, 1);
        ASSERT_GT(bytes, 0);
        // The size is in bytes. Dividing by 8 drops any remainder, which the 2 extra words more
        // than cover.
        std::vector<km_u64> block(static_cast<size_t>(bytes) / 8 + 2);
        km_u64 hash = 0;
        // The fraction is passed by its end, one past the most significant word. It has no integer
        // word, which is why GMP's product below is shifted by the bits of all its words.
        ASSERT_EQ(kxr_CBR_verify_B(&no_tables, kxr_decimal_radix, N, fraction.data() + fraction.size(),
                                   fraction.size(), &hash, block.data(), 1, nullptr),
                  0);
        mpz_t x, power;
        mpz_inits(x, power, nullptr);
        mpz_import(x, fraction.size(), -1, sizeof(km_u64), 0, 0, fraction.data());
        mpz_ui_pow_ui(power, kxr_decimal_radix, N);
        mpz_mul(x, x, power);
        mpz_tdiv_q_2exp(x, x, 64 * fraction.size());
        const km_u64 expected = mpz_fdiv_ui(x, kmb_HSH_modulus);
        mpz_clears(x, power, nullptr);
        // The verification reads only the fraction's top words: one below is allowed.
        EXPECT_TRUE(hash == expected || hash + 1 == expected) << hash << " vs " << expected;
    }
    km_u64 hash = 1;
    // Radix 1 is refused by both functions, each with its own negative code. The null fraction and
    // block show that the refusal comes before either is used.
    EXPECT_EQ(kxr_CBR_verify_B(&no_tables, 1, 5, nullptr, 0, &hash, nullptr, 1, nullptr), -3);
    EXPECT_EQ(kxr_CBR_memory_verify(1, 5, 1), -1);
}

}  // namespace
