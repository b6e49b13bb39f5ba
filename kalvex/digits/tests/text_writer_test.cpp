/*
 * Checks the text digit writer through the files it leaves behind. The tests open a writer in the
 * fixture's folder, feed it raw digit values or ready characters, and compare the file's whole
 * contents. Where contents are compared, the writer sits in a block of its own, since its
 * destructor flushes pushed digits and gives the file its final name; reading before that would
 * find no finished file.
 */
#include "kalvex/digits/text_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kalvex/digits/tests/digit_file_fixture.h"

namespace {

using TextWriterTest = DigitFileTest;

// Takes digit values, not characters: 10 becomes the byte 10, which the hexadecimal conversion
// later turns into 'a'.
std::vector<char> raw(std::initializer_list<int> values) {
    std::vector<char> digits;
    for (int v : values) digits.push_back(static_cast<char>(v));
    return digits;
}

TEST_F(TextWriterTest, ExactLayout) {
    struct Case {
        const char* name;
        std::string first_digits;
        int radix;
        std::vector<char> digits;
        std::string expected;
    };
    // Only the part of first_digits up to and including the point is written: "12.34" gives "12.",
    // and the digit 3 then makes "12.3".
    const Case cases[] = {
        {"decimal", "3.14159", 10, raw({1, 4, 1, 5, 9}), "3.14159"},
        {"hexadecimal letters lower case", "3.243f", 16, raw({10, 11, 12, 13, 14, 15, 0, 9}), "3.abcdef09"},
        {"below one", "0.5", 10, raw({5, 0, 0}), "0.500"},
        {"empty first digits", "", 10, raw({7, 8}), "78"},
        {"integer part only up to the point", "12.34", 10, raw({3}), "12.3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy, because the table is const and write() converts the array it is given.
        std::vector<char> digits = c.digits;
        {
            DigitIO::TextWriter writer(path("out.txt"), c.first_digits, true, c.radix);
            writer.write(digits.data(), digits.size());
        }
        EXPECT_EQ(contents("out.txt"), c.expected);
    }
}

TEST_F(TextWriterTest, ConvertsTheCallersArrayInPlace) {
    std::vector<char> digits = raw({1, 4, 1});
    DigitIO::TextWriter writer(path("out.txt"), "3.", true, 10);
    writer.write(digits.data(), digits.size());
    EXPECT_EQ(std::string(digits.begin(), digits.end()), "141");
}

TEST_F(TextWriterTest, SeveralWritesEqualOne) {
    std::vector<char> all = raw({1, 2, 3, 4, 5, 6, 7});
    // Both halves are copied before the first write, which turns the values in all into
    // characters; copied later, they would be converted twice.
    std::vector<char> first(all.begin(), all.begin() + 3);
    std::vector<char> second(all.begin() + 3, all.end());
    {
        DigitIO::TextWriter writer(path("one.txt"), "0.", true, 10);
        writer.write(all.data(), all.size());
    }
    {
        DigitIO::TextWriter writer(path("two.txt"), "0.", true, 10);
        writer.write(first.data(), first.size());
        writer.write(second.data(), second.size());
    }
    EXPECT_EQ(contents("one.txt"), "0.1234567");
    EXPECT_EQ(contents("two.txt"), contents("one.txt"));
}

TEST_F(TextWriterTest, CharactersPassUnchangedWithoutConversion) {
    std::string text = "abc";
    {
        // Radix 99 is accepted here because the constructor looks at the radix only when it has to
        // convert.
        DigitIO::TextWriter writer(path("out.txt"), "1.", false, 99);
        writer.write(text.data(), text.size());
    }
    EXPECT_EQ(contents("out.txt"), "1.abc");
}

TEST_F(TextWriterTest, PushedDigitsStayInFrontAndReachTheFile) {
    std::vector<char> pushed = raw({1, 2});
    std::vector<char> direct = raw({3});
    std::vector<char> tail = raw({4});
    {
        DigitIO::TextWriter writer(path("out.txt"), "0.", true, 10);
        writer.push(pushed.data(), pushed.size());
        // A write from another array first flushes the pushed 1 and 2, which keeps them ahead of
        // the 3.
        writer.write(direct.data(), direct.size());
        writer.push(tail.data(), tail.size());
        // Two and one pushed digits make 3; the directly written digit is not counted.
        EXPECT_EQ(writer.total_pushed(), 3u);
    }
    EXPECT_EQ(contents("out.txt"), "0.1234");
}

TEST_F(TextWriterTest, RefusedArguments) {
    km_exception no_point = thrown_by([&] { DigitIO::TextWriter writer(path("a.txt"), "314", true, 10); });
    EXPECT_EQ(no_point.code, code_of(0x80000001));
    EXPECT_STREQ(no_point.message, "No decimal place was found.");
    km_exception radix = thrown_by([&] { DigitIO::TextWriter writer(path("b.txt"), "3.", true, 8); });
    EXPECT_EQ(radix.code, code_of(0x80001003));
    EXPECT_STREQ(radix.message, "Unsupported Radix");
}

}  // namespace
