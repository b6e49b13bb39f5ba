/*
 * Pins down the edge cases of the text helpers: where a search resumes, which pieces a split
 * keeps, where a moved position stops and how many bytes a character takes. Positions count bytes
 * from 0. The skipping helpers change the position they are given, so their tests set it again
 * before each call.
 */
#include "texts/text_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace text_helpers_test {

namespace {

std::string str(const Common::string& s)
{
    return std::string(s.c_str(), s.length());
}

TEST(ReplaceAll, ResumesAfterTheInsertedText)
{
    // The replacement contains the searched text, so searching the inserted part again would never
    // end. Three letters, each doubled once, give six.
    std::string text = "aaa";
    replaceAll(text, "a", "aa");
    EXPECT_EQ(text, "aaaaaa");
    Common::string common("x--y--");
    replaceAll(common, "--", "-");
    EXPECT_EQ(str(common), "x-y-");
    std::string unchanged = "abc";
    replaceAll(unchanged, "", "z");
    EXPECT_EQ(unchanged, "abc");
}

TEST(Escaping, QuotedCAndMarkup)
{
    EXPECT_EQ(str(escapeQuotedText("say \"hi\"\n\r\t")), "say \"\"hi\"\"\\n\\r\\t");
    EXPECT_EQ(str(escapeCText("a\r\n\"b\"")), "a\\n\\\"b\\\"");
    EXPECT_EQ(str(htmlToText("a<BR>b<BR/>c&nbsp;d")), "a\nb\nc d");
    EXPECT_EQ(str(textToHtml("a\nb")), "a<BR/>b");
}

TEST(SplitToList, KeepsEmptyPieces)
{
    struct Case {
        const char* text;
        const char* delimiter;
        std::vector<std::string> pieces;
    };
    // A text with n delimiters gives n + 1 pieces: "a,b,,c" has three commas and four pieces, and
    // "," alone gives two empty ones.
    const Case cases[] = {
        {"a,b,,c", ",", {"a", "b", "", "c"}},
        {"abc", ",", {"abc"}},
        {",", ",", {"", ""}},
        {"a::b", "::", {"a", "b"}},
        {"a,b", "", {"a,b"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> pieces;
        for (const Common::string& piece : splitToList(c.text, c.delimiter)) {
            pieces.push_back(str(piece));
        }
        EXPECT_EQ(pieces, c.pieces) << c.text;
    }
}

TEST(SkipBlanks, StaysInsideTheText)
{
    // Seven characters, with a at 2 and b at 3, so 6 is the last valid position.
    const Common::string text("  ab \t ");
    size_t position = 0;
    skipBlanks(text, position, true);
    EXPECT_EQ(position, 2u);
    position = 6;
    skipBlanks(text, position, false);
    EXPECT_EQ(position, 3u);
    // Brought back to 6 first, then moved down over the blanks to 3.
    position = 100;
    skipBlanks(text, position, false);
    EXPECT_EQ(position, 3u);
    const Common::string blanks("   ");
    position = 0;
    skipBlanks(blanks, position, true);
    // With nothing but blanks the position stops on the last one, not at the length 3, so it can
    // still be used as an index.
    EXPECT_EQ(position, 2u);
    size_t first = 0;
    size_t last = 6;
    trimBlankRange(text, first, last);
    EXPECT_EQ(first, 2u);
    EXPECT_EQ(last, 3u);
}

TEST(SkipRepeated, AtMostTheLimit)
{
    const Common::string text("0000x");
    size_t position = 0;
    skipRepeated(text, position, '0', true, 2);
    EXPECT_EQ(position, 2u);
    position = 0;
    skipRepeated(text, position, '0', true, 10);
    EXPECT_EQ(position, 4u);
    // Going down from 3, the start of the text ends the move after three steps, well before the
    // limit of 10.
    position = 3;
    skipRepeated(text, position, '0', false, 10);
    EXPECT_EQ(position, 0u);
}

TEST(CharacterLengthAt, TakesAWholeWellFormedSequenceAndOneByteOtherwise)
{
    struct Row {
        const char* name;
        std::string text;
        size_t position;
        size_t length;
    };
    // Some literals are split because a hex escape takes in every hex digit that follows: without
    // the split, the 01 after "\xA9" would become part of the escape.
    const Row rows[] = {
        {"plain letter", "db$01", 2, 1},
        {"two bytes (e acute)", "db\xC3\xA9" "01", 2, 2},
        {"three bytes (euro sign)", "db\xE2\x82\xAC" "01", 2, 3},
        {"four bytes (U+1F600)", "db\xF0\x9F\x98\x80", 2, 4},
        {"last code point U+10FFFF", "\xF4\x8F\xBF\xBF", 0, 4},
        {"cut short by the end", "db\xE2\x82", 2, 1},
        {"cut short by a plain letter", "\xC3" "A", 0, 1},
        {"stray continuation byte", "\xA9", 0, 1},
        {"overlong two bytes", "\xC0\x80", 0, 1},
        {"overlong three bytes", "\xE0\x80\x80", 0, 1},
        {"surrogate half", "\xED\xA0\x80", 0, 1},
        {"past the last code point", "\xF4\x90\x80\x80", 0, 1},
        {"no lead byte of the encoding", "\xF5\x80\x80\x80", 0, 1},
        {"at the end", "db", 2, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(characterLengthAt(row.text, row.position), row.length) << row.name;
}

}  // namespace

}  // namespace text_helpers_test
