/*
 * Exercises the text digit reader on small files: finding the decimal point, detecting the radix,
 * reading digits as raw values or characters, and failing with the right code and message. Digit
 * positions count from 0 at the first digit after the point, and a range excludes its end. Calls
 * expected to fail go through thrown_by, which hands back the exception so that its fields can be
 * compared. The last test uses open_reader, which goes by the extension of the file name.
 */
#include "kalvex/digits/digit_readers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kalvex/digits/reader_opening.h"
#include "kalvex/digits/tests/digit_file_fixture.h"

namespace {

using TextReaderTest = DigitFileTest;

TEST_F(TextReaderTest, ReadsRawAndCharacters) {
    write_file("pi.txt", "3.14159");
    DigitIO::TextReader reader(path("pi.txt"), true, 0);
    EXPECT_EQ(reader.get_radix(), 10);
    // The point is byte 1 of "3.14159", so the digits begin at byte 2 and five of them remain.
    EXPECT_EQ(reader.data_offset(), 2u);
    EXPECT_EQ(reader.get_digits(), 5u);
    char out[5];
    reader.read_digits(0, out, 5);
    EXPECT_EQ(std::vector<char>(out, out + 5), (std::vector<char>{1, 4, 1, 5, 9}));
    reader.set_raw(false);
    reader.read_digits(0, out, 5);
    EXPECT_EQ(std::string(out, 5), "14159");
    // The argument counts characters from the start of the number, the point included, so 4 gives
    // "3.14" and not four fraction digits.
    EXPECT_EQ(reader.get_first_digits(4), "3.14");
}

// Detection looks at the first 64 bytes only. In the third case "0." and 62 ones fill bytes 0 to
// 63, so the 'a' at byte 64 goes unseen and the radix comes out as 10. A blank or an upper-case
// letter inside those bytes makes the constructor throw.
TEST_F(TextReaderTest, RadixDetection) {
    struct Case {
        const char* name;
        std::string text;
        int radix;  // 0: detection fails with "Invalid Digit"
    };
    const Case cases[] = {
        {"letter early", "0.1a", 16},
        {"no letter", "3.14159", 10},
        {"letter only after 64 bytes", "0." + std::string(62, '1') + "a", 10},
        {"blank in the first bytes", "3.14 15", 0},
        {"upper case", "3.1A", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("x.txt", c.text);
        if (c.radix == 0) {
            km_exception failure = thrown_by([&] { DigitIO::TextReader reader(path("x.txt"), true, 0); });
            EXPECT_EQ(failure.code, 0);
            EXPECT_STREQ(failure.message, "Invalid Digit");
        } else {
            DigitIO::TextReader reader(path("x.txt"), true, 0);
            EXPECT_EQ(reader.get_radix(), c.radix);
        }
    }
}

TEST_F(TextReaderTest, DecimalPointWithinTheFirst63Bytes) {
    // 62 ones put the point at byte 62, the last place where it is accepted. One more digit moves
    // it to byte 63, and the file is refused.
    write_file("ok.txt", std::string(62, '1') + ".5");
    DigitIO::TextReader accepted(path("ok.txt"), true, 10);
    EXPECT_EQ(accepted.data_offset(), 63u);
    EXPECT_EQ(accepted.get_digits(), 1u);

    write_file("far.txt", std::string(63, '1') + ".5");
    km_exception far = thrown_by([&] { DigitIO::TextReader reader(path("far.txt"), true, 10); });
    EXPECT_EQ(far.code, code_of(0x80001005));
    EXPECT_STREQ(far.message, "A decimal place was not found within the first 63 bytes of the file.");

    write_file("short.txt", "123");
    EXPECT_STREQ(thrown_by([&] { DigitIO::TextReader reader(path("short.txt"), true, 10); }).message,
                 "Unexpected End of File");
    EXPECT_STREQ(thrown_by([&] { DigitIO::TextReader reader(path("missing.txt"), true, 10); }).message,
                 "Unable to open file.");
}

TEST_F(TextReaderTest, RangesAndPositions) {
    write_file("five.txt", "3.14159");
    DigitIO::TextReader reader(path("five.txt"), true, 0);
    km_exception out = thrown_by([&] {
        char buffer[3];
        // Three digits from position 3 would end at 6, past the five that exist.
        reader.read_digits(3, buffer, 3);
    });
    EXPECT_EQ(out.code, code_of(0x80004008));
    EXPECT_STREQ(out.message, "Out of range.");
    EXPECT_TRUE(reader.check_range(0, 5));
    EXPECT_FALSE(reader.check_range(0, 6));
    // An empty range counts as a wrong call and throws, while a range that is merely too long
    // returns false.
    km_exception parameters = thrown_by([&] { reader.check_range(2, 2); });
    EXPECT_EQ(parameters.code, code_of(0x80000001));
    EXPECT_STREQ(parameters.message, "Invalid Parameters");

    // read starts at the set position and moves it on. Positions 2 and 3 of 14159 hold 1 and 5,
    // which leaves one digit unread.
    reader.set_pos(2);
    char two[2];
    reader.read(two, 2);
    EXPECT_EQ(two[0], 1);
    EXPECT_EQ(two[1], 5);
    // The last reload places the remaining digits at the end of the buffer.
    EXPECT_EQ(reader.buffer_offset(), reader.buffer_size() - 1);
    // Position 5, just behind the last digit, may be set; it is the read there that fails, with
    // the position in the exception's text. Position 6 is refused by set_pos itself.
    reader.set_pos(5);
    km_exception done = thrown_by([&] {
        char one;
        reader.read(&one, 1);
    });
    EXPECT_EQ(done.code, code_of(0x80008001));
    EXPECT_STREQ(done.message, "No more digits left: ");
    EXPECT_EQ(done.text, "5");
    EXPECT_EQ(thrown_by([&] { reader.set_pos(6); }).code, code_of(0x80004008));
}

// With the radix given as 16 the file opens without complaint, and the 'B' is noticed only when
// the digits are read. The exception's text names the range that was read, "0 - 5", not the place
// of the bad digit.
TEST_F(TextReaderTest, StrayUpperCaseFailsTheRawRead) {
    write_file("hex.txt", "0.1a2B3");
    DigitIO::TextReader reader(path("hex.txt"), true, 16);
    km_exception failure = thrown_by([&] {
        char buffer[5];
        reader.read_digits(0, buffer, 5);
    });
    EXPECT_EQ(failure.code, code_of(0x80001006));
    EXPECT_STREQ(failure.message, "Invalid Digit: ");
    EXPECT_EQ(failure.text, "0 - 5");
    // A given radix is checked too: 8 is refused in the constructor.
    EXPECT_EQ(thrown_by([&] { DigitIO::TextReader reader(path("hex.txt"), true, 8); }).code, code_of(0x80001003));
}

// The extension is compared with its case, so ".TXT" is not recognised although ".txt" is. The
// test never creates "noextension", yet the error is about its name, so the name is examined
// before a missing file is reported.
TEST_F(TextReaderTest, OpenReaderPicksByExactExtension) {
    write_file("pi.txt", "3.14");
    std::unique_ptr<DigitIO::DigitReader> reader = DigitIO::open_reader(path("pi.txt"), false, 4096);
    EXPECT_EQ(reader->get_digits(), 2u);
    write_file("pi.TXT", "3.14");
    km_exception upper = thrown_by([&] { DigitIO::open_reader(path("pi.TXT"), false, 4096); });
    EXPECT_EQ(upper.code, 0);
    EXPECT_STREQ(upper.message, "Unrecognized Extension");
    EXPECT_STREQ(thrown_by([&] { DigitIO::open_reader(L"noextension", false, 4096); }).message, "No Extension found.");
}

}  // namespace
