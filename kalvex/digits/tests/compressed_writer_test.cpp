/*
 * Compares the digit files that DigitIO::KXDWriter and the lower-level KXDOutputFile produce with
 * expected bytes. Those come from a header template and a slow digit-by-digit packing kept here,
 * so the writer is not compared with itself. The writer tests close the writer's scope before
 * reading a file back, because its destruction is what completes the output. The remaining tests
 * check which arguments and calls are refused and what happens when a single file fills up.
 */
#include "kalvex/digits/compressed_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "kalvex/digits/tests/digit_file_fixture.h"

namespace {

using CompressedWriterTest = DigitFileTest;

// total is text because the field takes several forms: a zero-padded count of 20 characters, 20
// zeros in a full split file, or empty where just the header's length is wanted. The final NUL
// separates the header from the packed words.
std::string header(const std::string& radix, const std::string& first, const std::string& total,
                   const std::string& per_file, const std::string& id) {
    return std::string("#Compressed Digit File\r\n\r\nFileVersion:\t1.1.0\r\n\r\nBase:\t") + radix +
           "\r\n\r\nFirstDigits:\t" + first + "\r\n\r\nTotalDigits:\t" + total + "\r\n\r\nBlocksize:\t" + per_file +
           "\r\nBlockID:\t" + id + "\r\n\r\nEndHeader\r\n\r\n" + std::string(1, '\0');
}

std::string word_bytes(std::uint64_t word) {
    std::string bytes(8, '\0');
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(word >> (8 * i));
    return bytes;
}

// Reference packing, one digit at a time; missing digits past the end are 0.
std::string reference_data(const std::vector<char>& digits, std::size_t from, std::size_t to, int radix) {
    // A 64-bit word holds 19 decimal digits, since 10^19 is below 2^64 and 10^20 is not, or
    // exactly 16 hexadecimal ones.
    const std::size_t per_word = radix == 10 ? 19 : 16;
    std::string data;
    for (std::size_t start = from; start < to; start += per_word) {
        std::uint64_t word = 0;
        // Runs over the full word even past the end, so a short last word keeps the scale of a
        // full one: 5 decimal digits are followed by 14 zeros.
        for (std::size_t i = start; i < start + per_word; ++i)
            word = word * static_cast<std::uint64_t>(radix) + (i < to ? static_cast<unsigned char>(digits[i]) : 0u);
        data += word_bytes(word);
    }
    return data;
}

std::vector<char> random_digits(std::size_t count, int radix, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<char> digits(count);
    for (char& d : digits) d = static_cast<char>(random() % static_cast<unsigned>(radix));
    return digits;
}

TEST_F(CompressedWriterTest, SingleFileExactBytes) {
    std::vector<char> digits = {1, 4, 1, 5, 9};
    {
        DigitIO::KXDWriter writer(folder(), L"Pi - Dec - Chudnovsky", "3.14159", DigitIO::kxd_single_file, 0, 10,
                                  4096, nullptr, nullptr);
        writer.write(digits.data(), digits.size());
    }
    const std::string expected = header("10", "3.14159", "00000000000000000005", "18446744073709551615", "0") +
                                 word_bytes(1415900000000000000ull);
    EXPECT_EQ(contents("Pi - Dec - Chudnovsky - 0.kxd"), expected);
}

TEST_F(CompressedWriterTest, SplitStreamsRecordTheTotalOnlyInAPartialLastFile) {
    struct Case {
        const char* name;
        int radix;
        std::size_t digits;
        // The sizes must add up to digits. In the second case 1 + 18 completes the first word, 20
        // runs one digit into the third, and the calls of 100 and 104 cross the file boundaries at
        // 100 and 200.
        std::vector<std::size_t> pieces;  // sizes of successive write calls
    };
    const Case cases[] = {
        {"decimal partial last file, one call", 10, 250, {250}},
        {"decimal, calls starting inside words", 10, 250, {1, 18, 20, 7, 100, 104}},
        {"hexadecimal partial last file", 16, 333, {5, 328}},
        {"decimal exact multiple", 10, 200, {200}},
        {"hexadecimal exact multiple in two calls ending on the boundary", 16, 200, {100, 100}},
    };
    const std::size_t per_file = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder. The 333-digit case leaves four files, and its E - 2.kxd
        // would otherwise fail the check for a surplus file in the 200-digit case that follows.
        std::filesystem::remove_all(folder_ / "E");
        const std::vector<char> digits = random_digits(c.digits, c.radix, 99);
        {
            std::vector<char> copy = digits;
            DigitIO::KXDWriter writer(folder(), L"E", "2.7", per_file, 0, c.radix, 4096, nullptr, nullptr);
            std::size_t at = 0;
            for (std::size_t piece : c.pieces) {
                writer.write(copy.data() + at, piece);
                at += piece;
            }
        }
        const std::size_t files = (c.digits + per_file - 1) / per_file;
        for (std::size_t id = 0; id < files; ++id) {
            const std::size_t from = id * per_file;
            const std::size_t to = std::min(c.digits, from + per_file);
            // A short last file records the total of the whole stream, not its own count: of 250
            // digits, file 2 holds 50 but says 00000000000000000250. Full files say 20 zeros, so
            // an exact multiple records its total nowhere.
            const bool partial = to - from != per_file;
            const std::string total =
                partial ? std::string(20 - std::to_string(c.digits).size(), '0') + std::to_string(c.digits)
                        : std::string(20, '0');
            const std::string expected = header(std::to_string(c.radix), "2.7", total, "100", std::to_string(id)) +
                                         reference_data(digits, from, to, c.radix);
            EXPECT_EQ(read_all(folder_ / "E" / ("E - " + std::to_string(id) + ".kxd")), expected) << "file " << id;
        }
        EXPECT_FALSE(std::filesystem::exists(folder_ / "E" / ("E - " + std::to_string(files) + ".kxd")));
    }
}

TEST_F(CompressedWriterTest, HexadecimalWordsSpellTheirDigits) {
    std::vector<char> digits = random_digits(64, 16, 5);
    const std::vector<char> values = digits;
    {
        DigitIO::KXDWriter writer(folder(), L"H", "0.", DigitIO::kxd_single_file, 0, 16, 4096, nullptr, nullptr);
        writer.write(digits.data(), digits.size());
    }
    const std::string file = contents("H - 0.kxd");
    // The header holds no other NUL, so the first one marks where the words begin.
    const std::string data = file.substr(file.find('\0') + 1);
    ASSERT_EQ(data.size(), 32u);
    for (int k = 0; k < 4; ++k) {
        std::uint64_t word;
        // Reads the bytes in host order, so the comparison expects a little-endian machine. The
        // format below keeps leading zeros, which lines character i up with digit i.
        std::memcpy(&word, data.data() + 8 * k, 8);
        char spelled[17];
        std::snprintf(spelled, sizeof spelled, "%016llx", static_cast<unsigned long long>(word));
        for (int i = 0; i < 16; ++i) {
            const int v = values[16 * k + i];
            EXPECT_EQ(spelled[i], v < 10 ? '0' + v : 'a' + v - 10);
        }
    }
}

TEST_F(CompressedWriterTest, CallersBufferIsReleasedThroughTheCallback) {
    static std::uint64_t* released = nullptr;
    std::vector<std::uint64_t> buffer(512);
    {
        DigitIO::KXDWriter writer(folder(), L"R", "1.", DigitIO::kxd_single_file, 0, 10, 4096, buffer.data(),
                                  [](std::uint64_t* block) { released = block; });
        std::vector<char> digits = random_digits(19 * 600, 10, 3);  // more words than the buffer holds
        writer.write(digits.data(), digits.size());
    }
    EXPECT_EQ(released, buffer.data());
    // The header is built with an empty total, so the field's 20 characters are added by hand;
    // 11400 digits then take 600 words of 8 bytes.
    EXPECT_EQ(contents("R - 0.kxd").size(), header("10", "1.", "", "18446744073709551615", "0").size() + 20 + 600 * 8);
}

TEST_F(CompressedWriterTest, RefusedArguments) {
    // 4095 is one byte below the size the other tests use, which pins the lower limit. If nothing
    // were thrown, thrown_by would return code -1 and the checks would fail.
    km_exception small = thrown_by([&] {
        DigitIO::KXDWriter writer(folder(), L"S", "1.", DigitIO::kxd_single_file, 0, 10, 4095, nullptr, nullptr);
    });
    EXPECT_EQ(small.code, code_of(0x80000001));
    EXPECT_STREQ(small.message, "Requested buffer size is too small.");
    km_exception radix = thrown_by([&] {
        DigitIO::KXDWriter writer(folder(), L"S", "1.", DigitIO::kxd_single_file, 0, 8, 4096, nullptr, nullptr);
    });
    EXPECT_EQ(radix.code, code_of(0x80001003));
    km_exception no_digits = thrown_by(
        [&] { DigitIO::KXDWriter writer(folder(), L"S", "1.", 0, 0, 10, 4096, nullptr, nullptr); });
    EXPECT_EQ(no_digits.code, code_of(0x80000001));
    km_exception output_radix = thrown_by([&] { KXDOutputFile file(path("x.kxd"), "1.", 100, 0, 2); });
    EXPECT_STREQ(output_radix.message, "Unsupported Radix");
}

TEST_F(CompressedWriterTest, OutputFileRefusesMisuse) {
    KXDOutputFile file(path("x.kxd"), "1.", 100, 0, 10);
    std::vector<std::uint64_t> words(10);
    km_exception beyond = thrown_by([&] { file.write_words(words.data(), 7); });  // 100 digits = 6 words
    EXPECT_EQ(beyond.code, code_of(0x80004000));
    EXPECT_STREQ(beyond.message, "Attempted to write beyond the range of this file.");
    file.close();
    // One digit is well within the file's range of 100, so the refusal that follows comes from the
    // closed state alone.
    char digit = 1;
    km_exception closed = thrown_by([&] { file.write(&digit, 1, words.data(), words.size()); });
    EXPECT_STREQ(closed.message, "This file is already closed.");
}

TEST_F(CompressedWriterTest, OutputFileStopsWhenFull) {
    std::vector<char> digits = random_digits(150, 10, 8);
    std::vector<std::uint64_t> buffer(4);
    KXDOutputFile file(path("x.kxd"), "1.", 100, 0, 10);
    // The return value counts the digits taken, 100 of the 150 offered, and filling the file
    // closes it. Those digits need 6 words but the buffer holds 4, so one call has to use it more
    // than once.
    EXPECT_EQ(file.write(digits.data(), digits.size(), buffer.data(), buffer.size()), 100u);
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(contents("x.kxd"),
              header("10", "1.", std::string(20, '0'), "100", "0") + reference_data(digits, 0, 100, 10));
}

}  // namespace
