/*
 * Checks the compressed digit reader against files from the project's own writers and against
 * headers built by hand. The fixture stores one fraction as text, as a single compressed file and
 * as a stream of 1000-digit files, and the tests read it back through readers opened at different
 * files of the set. Expected digits come from an integer square root and, in the round-trip test,
 * from the text reader too. Failure tests compare the exception captured by thrown_by, whose code
 * is -1 when nothing was thrown.
 */
#include "kalvex/digits/compressed_reader.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "kalvex/digits/compressed_writer.h"
#include "kalvex/digits/digit_readers.h"
#include "kalvex/digits/reader_opening.h"
#include "kalvex/digits/tests/digit_file_fixture.h"
#include "kalvex/digits/text_writer.h"

namespace {

// Digits of sqrt(2) from GMP, the independent oracle: the integer square root
// of 2 * radix^(2n) spells "1" and n fraction digits.
std::string sqrt2_fraction(int radix, unsigned long digits) {
    mpz_t value;
    mpz_init(value);
    // With radix 10 and 3 digits this gives 10^6, doubled to 2000000, whose integer root is 1414;
    // dropping the leading 1 leaves "414". The root is floored, so the last digit is truncated,
    // not rounded.
    mpz_ui_pow_ui(value, static_cast<unsigned long>(radix), 2 * digits);
    mpz_mul_ui(value, value, 2);
    mpz_sqrt(value, value);
    // mpz_sizeinbase leaves out the sign and the terminating zero, hence the 2 extra bytes.
    std::vector<char> text(mpz_sizeinbase(value, radix) + 2);
    mpz_get_str(text.data(), radix, value);
    mpz_clear(value);
    return std::string(text.data()).substr(1);
}

// Turns characters into digit values 0 to 15. Letters must be lower case, which is what
// mpz_get_str produces for these radices.
std::vector<char> to_raw(const std::string& text) {
    std::vector<char> raw;
    for (char c : text) raw.push_back(static_cast<char>(c <= '9' ? c - '0' : c - 'a' + 10));
    return raw;
}

// Not a multiple of 19 or of 16, the digits a 64-bit word holds in radix 10 and 16, so the last
// word of a full file is only partly used: 1000 = 52 * 19 + 12 = 62 * 16 + 8.
constexpr std::uint64_t per_file = 1000;
// The smallest size the reader takes; ReaderArguments shows 4095 refused.
constexpr std::uint64_t buffer_bytes = 4096;

class CompressedReaderTest : public DigitFileTest {
protected:
    // Writes the fraction as a text file, one compressed file and a split stream.
    void write_all(const std::string& fraction, int radix) {
        const std::string first = "1." + fraction.substr(0, 50);
        std::vector<char> raw = to_raw(fraction);
        {
            // Each writer gets a fresh copy, so nothing it does to its buffer reaches the next
            // one. The block also ends the writer's life before the tests open its file.
            std::vector<char> copy = raw;
            DigitIO::TextWriter text(path("n.txt"), first, true, radix);
            text.write(copy.data(), copy.size());
        }
        {
            std::vector<char> copy = raw;
            DigitIO::KXDWriter single(folder(), L"n", first, DigitIO::kxd_single_file, 0, radix, buffer_bytes,
                                      nullptr, nullptr);
            single.write(copy.data(), copy.size());
        }
        {
            std::vector<char> copy = raw;
            DigitIO::KXDWriter split(folder(), L"s", first, per_file, 0, radix, buffer_bytes, nullptr, nullptr);
            split.write(copy.data(), copy.size());
        }
    }
    // The split stream sits in a subfolder named after it, while the single file lies directly in
    // the folder as "n - 0.kxd".
    std::wstring split_file(int id) const { return path("s/s - " + std::to_string(id) + ".kxd"); }

    // A header in the writer's layout with free fields, and data words after it.
    void write_header_file(const std::string& name, const std::string& version, const std::string& radix,
                           const std::string& total, const std::string& per_file_text, const std::string& id,
                           std::size_t words) {
        std::string bytes = "#Compressed Digit File\r\n\r\n";
        // An empty version leaves the whole line out, which is how the missing-version case is
        // made.
        if (!version.empty()) bytes += "FileVersion:\t" + version + "\r\n\r\n";
        bytes += "Base:\t" + radix + "\r\n\r\nFirstDigits:\t1.4\r\n\r\nTotalDigits:\t" + total +
                 "\r\n\r\nBlocksize:\t" + per_file_text + "\r\nBlockID:\t" + id + "\r\n\r\nEndHeader\r\n\r\n";
        // A zero byte ends the header and the data words follow it directly. For 1000 digits,
        // callers pass 53 words in radix 10 and 63 in radix 16, the quotients by 19 and 16 rounded
        // up.
        bytes += '\0';
        bytes += std::string(8 * words, '\0');
        write_file(name, bytes);
    }
};

TEST_F(CompressedReaderTest, SingleAndSplitStreamsReadBackAtAnyPosition) {
    const unsigned long digits = 5123;
    for (int radix : {10, 16}) {
        SCOPED_TRACE(radix);
        const std::string fraction = sqrt2_fraction(radix, digits);
        write_all(fraction, radix);
        DigitIO::TextReader text(path("n.txt"), false, 0);
        ASSERT_EQ(text.get_digits(), digits);
        struct Range {
            std::uint64_t pos, count;
        };
        // Chosen around boundaries: {18, 2} crosses the first decimal word, {999, 2} goes from
        // file 0 to file 1, {500, 2200} covers parts of files 0 and 2 and all of file 1, and
        // {5122, 1} is the last digit.
        std::vector<Range> ranges = {{0, 1},    {0, 19},    {1, 18},   {18, 2},   {999, 2},   {500, 2200},
                                     {0, 5123}, {5100, 23}, {5122, 1}, {4000, 1}, {2015, 16}, {3999, 1124}};
        std::mt19937 random(radix);
        for (int i = 0; i < 40; ++i) {
            const std::uint64_t pos = random() % digits;
            // The count is between 1 and digits - pos, so a random range never passes the end.
            ranges.push_back({pos, 1 + random() % (digits - pos)});
        }
        // A stream must read the same whichever of its files is named. File 5 is the short last
        // one, with 123 digits.
        const std::vector<std::wstring> openings = {path("n - 0.kxd"), split_file(0), split_file(3), split_file(5)};
        for (const std::wstring& opening : openings) {
            for (bool raw : {false, true}) {
                std::unique_ptr<DigitIO::DigitReader> reader = DigitIO::open_reader(opening, raw, buffer_bytes);
                EXPECT_EQ(reader->get_radix(), radix);
                EXPECT_EQ(reader->get_first_digits(10), "1." + fraction.substr(0, 50));
                text.set_raw(raw);
                for (const Range& r : ranges) {
                    std::vector<char> got(r.count);
                    std::vector<char> expected(r.count);
                    reader->read_digits(r.pos, got.data(), r.count);
                    text.read_digits(r.pos, expected.data(), r.count);
                    ASSERT_EQ(got, expected) << r.pos << " + " << r.count;
                    // Comparing with the root as well catches an error that both readers might
                    // share.
                    const std::string oracle = fraction.substr(r.pos, r.count);
                    ASSERT_EQ(got, raw ? to_raw(oracle) : std::vector<char>(oracle.begin(), oracle.end()));
                }
                EXPECT_TRUE(reader->check_range(0, digits));
            }
        }
    }
}

TEST_F(CompressedReaderTest, SplitStreamLearnsItsTotalFromTheLastFile) {
    const std::string fraction = sqrt2_fraction(10, 2500);
    write_all(fraction, 10);
    DigitIO::KXDReader reader(split_file(0), false, buffer_bytes);
    // 2500 digits make files of 1000, 1000 and 500. A total of 0 means the reader does not know it
    // yet, as only file 0 has been opened.
    EXPECT_EQ(reader.get_digits(), 0u);
    std::string all(2500, ' ');
    // Consecutive reads continue where the last one stopped; the one at 900 runs over into file 1,
    // and the final one takes the remaining 100 digits.
    for (std::size_t at = 0; at < all.size(); at += 300) reader.read(all.data() + at, std::min<std::size_t>(300, all.size() - at));
    EXPECT_EQ(all, fraction);
    EXPECT_EQ(reader.get_digits(), 2500u);
    km_exception done = thrown_by([&] {
        char c;
        reader.read(&c, 1);
    });
    EXPECT_EQ(done.code, code_of(0x80008001));
    EXPECT_EQ(done.text, "2500");
}

TEST_F(CompressedReaderTest, ExactMultipleRecordsNoTotal) {
    write_all(sqrt2_fraction(16, 3000), 16);
    DigitIO::KXDReader reader(split_file(1), true, buffer_bytes);
    std::vector<char> out(10);
    // 3000 digits fill files 0 to 2 exactly, so there is no short file to reveal the end. The
    // range 2995 to 3004 is therefore not refused as out of range, but fails on opening file 3.
    km_exception missing = thrown_by([&] { reader.read_digits(2995, out.data(), 10); });
    EXPECT_EQ(missing.code, code_of(0x80004002));
    EXPECT_STREQ(missing.message, "Unable to open file #");
    EXPECT_EQ(missing.text, "3");
    // The same missing file makes check_range return false instead of throwing.
    EXPECT_FALSE(reader.check_range(0, 3001));
}

TEST_F(CompressedReaderTest, SingleFileKnowsItsTotal) {
    write_all(sqrt2_fraction(10, 1234), 10);
    DigitIO::KXDReader reader(path("n - 0.kxd"), true, buffer_bytes);
    EXPECT_EQ(reader.get_digits(), 1234u);
    EXPECT_EQ(reader.digits_per_file(), 1234u);
    std::vector<char> out(10);
    // Here the total is known, so 1230 + 10 = 1240 is refused against 1234.
    km_exception beyond = thrown_by([&] { reader.read_digits(1230, out.data(), 10); });
    EXPECT_EQ(beyond.code, code_of(0x80004008));
    EXPECT_STREQ(beyond.message, "Out of range.");
}

TEST_F(CompressedReaderTest, ZeroPaddedIdsAreFound) {
    const std::string fraction = sqrt2_fraction(10, 12345);
    write_all(fraction, 10);
    // Files 10 to 12 already have two-digit ids, so only the first ten need renaming.
    for (int id = 0; id < 10; ++id)
        std::filesystem::rename(folder_ / "s" / ("s - " + std::to_string(id) + ".kxd"),
                                folder_ / "s" / ("s - 0" + std::to_string(id) + ".kxd"));
    DigitIO::KXDReader reader(split_file(12), false, buffer_bytes);
    EXPECT_EQ(reader.max_id_length(), 2u);
    std::string out(20, ' ');
    // Digits 5490 to 5509 lie in file 5, which now exists only as "05".
    reader.read_digits(5490, out.data(), 20);
    EXPECT_EQ(out, fraction.substr(5490, 20));
}

TEST_F(CompressedReaderTest, MismatchedFileOfAStream) {
    write_all(sqrt2_fraction(10, 2500), 10);
    // File 1 replaced by a hexadecimal file of the same layout.
    write_header_file("s/s - 1.kxd", "1.1.0", "16", std::string(20, '0'), "1000", "1", 63);
    DigitIO::KXDReader reader(split_file(0), true, buffer_bytes);
    std::vector<char> out(10);
    // Opening at file 0 succeeds; the mismatch shows only when position 1500 needs file 1.
    km_exception radix = thrown_by([&] { reader.read_digits(1500, out.data(), 10); });
    EXPECT_EQ(radix.code, code_of(0x80002000));
    EXPECT_STREQ(radix.message, "Radix does not match.");
    EXPECT_FALSE(reader.check_range(0, 2500));

    // The same reader is used again, so after a failed read it must look at the replaced file 1
    // afresh.
    write_header_file("s/s - 1.kxd", "1.1.0", "10", std::string(20, '0'), "2000", "1", 106);
    EXPECT_STREQ(thrown_by([&] { reader.read_digits(1500, out.data(), 10); }).message,
                 "Digits per file does not match.");
}

TEST_F(CompressedReaderTest, HeaderChecks) {
    struct Case {
        const char* name;
        std::string version, radix, total, per_file, id;
        std::int32_t code;  // 0: accepted
        const char* message;
    };
    const Case cases[] = {
        {"version 1.1.0", "1.1.0", "10", std::string(20, '0'), "1000", "0", 0, nullptr},
        {"version 1.0.0", "1.0.0", "10", std::string(20, '0'), "1000", "0", 0, nullptr},
        {"later version", "2.0.0", "10", std::string(20, '0'), "1000", "0", code_of(0x80001000),
         "This .kxd file is of a later format version.\nThis version of the digit viewer is unable to view this "
         "file."},
        {"no version", "", "10", std::string(20, '0'), "1000", "0", code_of(0x80001000), "No version # found."},
        {"blocksize 99", "1.1.0", "10", std::string(20, '0'), "99", "0", code_of(0x80001000),
         "Invalid Digits per File"},
        {"radix 8", "1.1.0", "8", std::string(20, '0'), "1000", "0", code_of(0x80001003), "Unsupported Radix"},
        {"file past the total", "1.1.0", "10", "00000000000000003000", "1000", "3", code_of(0x80004008),
         "This file is out of range.\n"},
        {"garbage numbers", "1.1.0", "1x0", "zz", "1000", "0", code_of(0x80001003), "Unsupported Radix"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_header_file("h - 0.kxd", c.version, c.radix, c.total, c.per_file, c.id, 53);
        // The header's id decides the range, not the file name: the case with id 3 is also written
        // as "h - 0.kxd", yet it starts at 3 * 1000 = 3000, already past the last digit of a
        // 3000-digit total.
        km_exception failure = thrown_by([&] { KXDFile file(path("h - 0.kxd")); });
        if (c.code == 0) {
            EXPECT_EQ(failure.code, -1);
        } else {
            EXPECT_EQ(failure.code, c.code);
            EXPECT_STREQ(failure.message, c.message);
        }
    }
    // No data words follow, so the range error has to come from the header alone.
    write_header_file("h - 3.kxd", "1.1.0", "10", "00000000000000003000", "1000", "3", 0);
    EXPECT_EQ(thrown_by([&] { KXDFile file(path("h - 3.kxd")); }).text,
              "Start:        3000\nEnd:          4000\nTotal Digits: 3000\n");
}

TEST_F(CompressedReaderTest, ReaderArguments) {
    // No such file exists, yet the size error is expected: the buffer is checked before the file
    // is opened.
    EXPECT_STREQ(thrown_by([&] { DigitIO::KXDReader reader(path("x - 0.kxd"), true, 4095); }).message,
                 "Requested buffer size is too small.");
    EXPECT_EQ(thrown_by([&] { DigitIO::KXDReader reader(L"a.k", true, 4096); }).code, code_of(0x80001000));
    EXPECT_EQ(thrown_by([&] { DigitIO::KXDReader reader(path("x - 0.txt"), true, 4096); }).code, code_of(0x80001002));
    EXPECT_STREQ(thrown_by([&] { DigitIO::KXDReader reader(path("x - 0.kxd"), true, 4096); }).message,
                 "Unable to open file.");
}

// Every truncation of a file, inside the header or the data, ends in the
// reader's own error or in the digits still there, never in a crash.
TEST_F(CompressedReaderTest, TruncatedFilesGiveTheReadersError) {
    const std::string fraction = sqrt2_fraction(10, 200);
    write_all(fraction, 10);
    const std::string whole = contents("n - 0.kxd");
    for (std::size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        write_file("t - 0.kxd", whole.substr(0, length));
        std::string out(200, ' ');
        km_exception failure = thrown_by([&] {
            DigitIO::KXDReader reader(path("t - 0.kxd"), false, buffer_bytes);
            // All 200 digits are requested, so even a file that lacks just its last byte has to
            // throw. Construction and reading share the lambda because short headers fail in the
            // first and short data may fail in the second.
            reader.read_digits(0, out.data(), 200);
        });
        ASSERT_NE(failure.code, -1);
    }
    // Damaged bytes in the header are refused or read as a header; either way no crash.
    std::mt19937 random(4);
    // Limits the damage to the header and its closing zero byte; the data stays intact.
    const std::size_t header_size = whole.find('\0') + 1;
    for (int trial = 0; trial < 200; ++trial) {
        std::string damaged = whole;
        damaged[random() % header_size] = static_cast<char>(random());
        write_file("d - 0.kxd", damaged);
        std::string out(200, ' ');
        try {
            DigitIO::KXDReader reader(path("d - 0.kxd"), false, buffer_bytes);
            // A damaged total may still parse. The read goes ahead only when the total is unknown
            // or at least 200, and the digits it returns are not compared.
            if (reader.get_digits() != 0 && reader.get_digits() < 200) continue;
            reader.read_digits(0, out.data(), 200);
        } catch (const km_exception&) {
        }
    }
}

}  // namespace
