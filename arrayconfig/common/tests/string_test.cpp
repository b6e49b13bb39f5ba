/*
 * Checks the length-counted text classes Common::string and Common::istring through their public
 * calls. Contents are compared by length, so bytes behind an embedded NUL count, while C-text
 * arguments end at their NUL. Copies share one buffer until either side changes, which the tests
 * observe by comparing c_str() pointers and, near the end, by copying from two threads. Searches
 * are checked against a table and then against plain loops over std::string. The istring tests
 * repeat many of these operations with case folded.
 */
#include "common/string.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace string_test {

namespace {

using Common::istring;
using Common::string;

constexpr size_t npos = string::npos;

// Copies length() bytes, since building from c_str() alone would cut "a\0z" down to "a" and hide a
// difference after the NUL.
std::string bytes(const string& s) { return std::string(s.c_str(), s.length()); }

TEST(CommonString, DefaultIsEmpty)
{
    string s;
    EXPECT_EQ(s.length(), 0u);
    EXPECT_TRUE(s.empty());
    EXPECT_STREQ(s.c_str(), "");
}

TEST(CommonString, Construction)
{
    const char five[] = {'a', 'b', '\0', 'c', 'd'};
    struct Case {
        const char* name;
        string value;
        std::string expected;
    };
    // A count of npos ends at the first NUL, so the five-byte text from offset 1 gives "b" and not
    // four bytes. A finite count is clipped to what is left: offset 3 with count 10 on "hello"
    // gives "lo". A start past the end and a null pointer both give an empty text.
    const Case cases[] = {
        {"c text", string("hello"), "hello"},
        {"byte count", string("hello", 3), "hel"},
        {"embedded NUL", string(five, 5), std::string(five, 5)},
        {"offset and count", string("hello", 1, 3), "ell"},
        {"offset to NUL", string("hello", 2, npos), "llo"},
        {"substring", string(string("hello"), 1, 2), "el"},
        {"substring to NUL", string(string(five, 5), 1, npos), "b"},
        {"substring clipped", string(string("hello"), 3, 10), "lo"},
        {"substring past end", string(string("hello"), 9, 1), ""},
        {"one character", string('x'), "x"},
        {"NUL character", string('\0'), std::string(1, '\0')},
        {"null pointer", string(static_cast<const char*>(nullptr)), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bytes(c.value), c.expected) << c.name;
}

TEST(CommonString, AssignCharacter)
{
    string s("abc");
    s = 'q';
    EXPECT_EQ(bytes(s), "q");
    // Assigning NUL empties the text, whereas constructing from the character '\0' gives a text of
    // length one.
    s = '\0';
    EXPECT_TRUE(s.empty());
}

// Self-assignment must neither free the shared buffer nor read freed memory
// (the sanitizer build checks the latter).
TEST(CommonString, SelfAssignment)
{
    string s("self");
    string& alias = s;
    s = alias;
    EXPECT_EQ(bytes(s), "self");

    string shared(s);
    // Both objects already use this buffer, so the assignment must leave the count balanced; equal
    // pointers show that no second buffer was made.
    s = shared;
    EXPECT_EQ(bytes(s), "self");
    EXPECT_EQ(s.c_str(), shared.c_str());

    string only("solo text");
    only = only.c_str();  // C text inside its own buffer, sole owner
    EXPECT_EQ(bytes(only), "solo text");
    // The source starts 5 bytes into the buffer being replaced, so those 4 bytes must be copied
    // out before the old storage is released or overwritten.
    only.assign(only.c_str() + 5, 4);
    EXPECT_EQ(bytes(only), "text");
}

// Applies each change to one of two sharers, in both directions, and checks that the other keeps
// its text and that the two buffers are now separate.
TEST(CommonString, CopiesShareUntilChanged)
{
    struct Case {
        const char* name;
        void (*change)(string&);
        std::string changed;
    };
    const Case cases[] = {
        {"append", [](string& s) { s += "!"; }, "base!"},
        {"append string", [](string& s) { s += string("++"); }, "base++"},
        {"assign c text", [](string& s) { s = "other"; }, "other"},
        {"assign string", [](string& s) { s = string("x"); }, "x"},
        {"replace", [](string& s) { s.replace(0, 1, "B"); }, "Base"},
        {"clear", [](string& s) { s.clear(); }, ""},
        {"assign char", [](string& s) { s = 'c'; }, "c"},
    };
    for (const Case& c : cases) {
        for (bool changeOriginal : {true, false}) {
            string original("base");
            string copy(original);
            EXPECT_EQ(copy.c_str(), original.c_str()) << c.name;  // one shared buffer
            string& changed = changeOriginal ? original : copy;
            const string& other = changeOriginal ? copy : original;
            c.change(changed);
            EXPECT_EQ(bytes(changed), c.changed) << c.name;
            EXPECT_EQ(bytes(other), "base") << c.name;
            EXPECT_NE(changed.c_str(), other.c_str()) << c.name;
        }
    }
}

TEST(CommonString, Equality)
{
    const char left[] = {'a', 'b', '\0', 'c', 'd'};
    const char right[] = {'a', 'b', '\0', 'x', 'y'};
    // a and c hold the same bytes in separately built buffers, so equality has to look at
    // contents. b first differs at index 3, behind the NUL.
    string a(left, 5), b(right, 5), c(left, 5);
    EXPECT_TRUE(a == c);
    EXPECT_FALSE(a == b);  // bytes after the NUL count
    EXPECT_FALSE(a != a);
    EXPECT_TRUE(a != b);
    EXPECT_FALSE(a == "ab");  // strlen differs from the length
    EXPECT_TRUE(string("ab") == "ab");
    EXPECT_TRUE("ab" == string("ab"));
    EXPECT_TRUE(string("ab") != "abc");
    EXPECT_FALSE(string("abc") == "ab");
    // An empty text does not equal a null pointer, although constructing from a null pointer gives
    // an empty text.
    EXPECT_FALSE(string("") == static_cast<const char*>(nullptr));
}

TEST(CommonString, OrderIsStrcmp)
{
    struct Case {
        const char* left;
        const char* right;
    };
    const Case cases[] = {{"a", "b"}, {"ab", "abc"}, {"", "a"}, {"B", "a"}, {"abc", "abd"}, {"x", "x"}};
    for (const Case& c : cases) {
        // Only the sign of strcmp matters. "B" sorts before "a" because 66 is less than 97, and
        // "x" against "x" must give false, as the order is strict.
        bool expected = std::strcmp(c.left, c.right) < 0;
        EXPECT_EQ(string(c.left) < string(c.right), expected) << c.left << " " << c.right;
        EXPECT_EQ(string(c.left) < c.right, expected) << c.left << " " << c.right;
    }
}

// Straightforward reference searches, written from the definition.
size_t referenceFind(const std::string& text, const std::string& s, size_t pos)
{
    if (s.size() > text.size())
        return npos;
    // An empty needle matches wherever i is at most text.size(): with 11 bytes, pos 11 returns 11
    // and pos 12 returns npos. Callers pass at most text.size() + 1, so the sum cannot wrap.
    for (size_t i = pos; i + s.size() <= text.size(); ++i)
        if (text.compare(i, s.size(), s) == 0)
            return i;
    return npos;
}

// Finds the last match that starts at or before pos by walking backwards, after pulling the start
// into range.
size_t referenceRfind(const std::string& text, const std::string& s, size_t pos)
{
    if (s.size() > text.size())
        return npos;
    // The start is capped at the last byte and not at the end, so an empty needle in "abc" with
    // pos 3 gives 2.
    size_t start = text.empty() ? 0 : std::min(pos, text.size() - 1);
    if (start + s.size() > text.size())
        start = text.size() - s.size();
    // The decrement sits in the condition so that the unsigned index visits start first and 0 last
    // without wrapping inside the body.
    for (size_t i = start + 1; i-- > 0;)
        if (text.compare(i, s.size(), s) == 0)
            return i;
    return npos;
}

TEST(CommonString, Searches)
{
    struct Case {
        const char* text;
        const char* needle;
        size_t pos;
        size_t find;
        size_t rfind;
    };
    // pos is the lowest allowed match start for find and the highest for rfind: in "abcabc", "bc"
    // from 2 is found at 4 forwards and at 1 backwards.
    const Case cases[] = {
        {"abc", "", 2, 2, 2},
        {"abc", "", 3, 3, 2},
        {"abc", "", 4, npos, 2},
        {"abc", "abcd", 0, npos, npos},
        {"abc", "abc", npos, npos, 0},
        {"abc", "abc", 0, 0, 0},
        {"abc", "b", 0, 1, npos},
        {"aXa", "a", npos, npos, 2},
        {"aXa", "a", 1, 2, 0},
        {"aXa", "a", 0, 0, 0},
        {"abcabc", "bc", 2, 4, 1},
        {"", "", 0, 0, 0},
        {"", "a", 0, npos, npos},
    };
    for (const Case& c : cases) {
        string text(c.text);
        EXPECT_EQ(text.find(c.needle, c.pos), c.find) << c.text << "/" << c.needle << "@" << c.pos;
        EXPECT_EQ(text.rfind(c.needle, c.pos), c.rfind) << c.text << "/" << c.needle << "@" << c.pos;
        EXPECT_EQ(text.find(string(c.needle), c.pos), c.find);
        EXPECT_EQ(text.rfind(string(c.needle), c.pos), c.rfind);
    }
    // Every start position against the reference.
    const std::string text = "abracadabra";
    for (const char* needle : {"a", "abra", "cad", "ra", "x", ""})
        for (size_t pos = 0; pos <= text.size() + 1; ++pos) {
            EXPECT_EQ(string(text.c_str()).find(needle, pos), referenceFind(text, needle, pos)) << needle << pos;
            EXPECT_EQ(string(text.c_str()).rfind(needle, pos), referenceRfind(text, needle, pos)) << needle << pos;
        }
    EXPECT_EQ(string("abc").find('c'), 2u);
    EXPECT_EQ(string("abc").rfind('a'), 0u);
    const char withNul[] = {'x', '\0', 'y'};
    EXPECT_EQ(string(withNul, 3).find('y'), 2u);
    EXPECT_EQ(string(withNul, 3).find('\0'), 1u);
}

TEST(CommonString, Replace)
{
    struct Case {
        const char* text;
        size_t pos;
        size_t n;
        const char* by;
        const char* expected;
    };
    // Both numbers are clipped to the text: pos 99 on "abc" acts as 3, which leaves nothing to
    // replace, so the new text is appended. With pos 1 and n 99, two bytes are replaced.
    const Case cases[] = {
        {"abc", 1, 1, "ZZ", "aZZc"},
        {"abc", 0, 3, "", ""},
        {"abc", 3, 0, "d", "abcd"},
        {"abc", 0, 0, ">", ">abc"},
        {"abc", 1, 99, "-", "a-"},   // n clipped
        {"abc", 99, 1, "-", "abc-"}, // pos clipped
    };
    for (const Case& c : cases) {
        string s(c.text);
        s.replace(c.pos, c.n, c.by);
        EXPECT_EQ(bytes(s), c.expected) << c.text << " " << c.pos << " " << c.n;
    }
}

TEST(CommonString, Concatenation)
{
    EXPECT_EQ(bytes(string("ab") + "cd"), "abcd");
    EXPECT_EQ(bytes("ab" + string("cd")), "abcd");
    EXPECT_EQ(bytes(string("ab") + string("cd")), "abcd");
    const char nul[] = {'\0', 'z'};
    EXPECT_EQ(bytes(string("a") + string(nul, 2)), std::string("a\0z", 3));
    string s("x");
    s += s;  // appending itself
    EXPECT_EQ(bytes(s), "xx");
}

TEST(CommonString, TrimAndUpper)
{
    struct Case {
        const char* text;
        const char* left;
        const char* right;
        const char* both;
    };
    const Case cases[] = {
        {"  a b ", "a b ", "  a b", "a b"},
        {"\t\r\n ", "", "", ""},
        {"", "", "", ""},
        {"x", "x", "x", "x"},
        {" \f ", "\f ", " \f", "\f"},  // form feed is not whitespace here
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bytes(Common::trimLeft(c.text)), c.left) << '"' << c.text << '"';
        EXPECT_EQ(bytes(Common::trimRight(c.text)), c.right) << '"' << c.text << '"';
        EXPECT_EQ(bytes(Common::trim(c.text)), c.both) << '"' << c.text << '"';
    }
    EXPECT_EQ(bytes(Common::toUpper("ab1z")), "AB1Z");
    // Conversion runs over the length, so the q after the NUL changes too, while the byte 0xE9
    // outside ASCII stays as it is.
    const char high[] = {'a', '\xe9', '\0', 'q'};
    EXPECT_EQ(bytes(Common::toUpper(string(high, 4))), std::string("A\xe9\0Q", 4));
    for (char c : {' ', '\t', '\n', '\r'})
        EXPECT_TRUE(Common::isWhitespace(c));
    for (char c : {'\v', '\f', 'a', '\0'})
        EXPECT_FALSE(Common::isWhitespace(c));
}

TEST(CommonIstring, FoldedComparisons)
{
    EXPECT_TRUE(istring("ABC") == istring("abc"));
    EXPECT_TRUE(istring("ABC") == "abc");
    EXPECT_TRUE(istring("ABC") == string("aBc"));
    EXPECT_TRUE(string("aBc") == istring("ABC"));
    EXPECT_FALSE(istring("ABC") != "abc");
    EXPECT_TRUE(istring("ABC") != "abd");
    EXPECT_TRUE(istring("abc") < istring("ABD"));
    // Under strcmp order this would be false, since 'a' (97) follows 'A' (65). Folded, the shorter
    // text is a prefix and comes first.
    EXPECT_TRUE(istring("ab") < istring("ABC"));
    EXPECT_FALSE(istring("ABC") < istring("ab"));
    EXPECT_FALSE(istring("abc") < "ABC");
    EXPECT_TRUE(istring("a") < string("B"));
}

TEST(CommonIstring, Searches)
{
    istring text("abc");
    EXPECT_EQ(text.find("B", 0, 1), 1u);
    EXPECT_EQ(text.find("B"), npos);  // the C-text form compares exactly
    EXPECT_EQ(text.find("b"), 1u);
    EXPECT_EQ(text.find('C'), 2u);
    EXPECT_EQ(text.find(istring("BC")), 1u);
    EXPECT_EQ(text.find(string("BC")), 1u);
    // Unlike find with C text alone, rfind folds case here, so "A" matches the last 'a'.
    EXPECT_EQ(istring("aXa").rfind("A"), 2u);
    EXPECT_EQ(istring("aXa").rfind('x'), 1u);
    EXPECT_EQ(istring("aXa").rfind(istring("XA")), 1u);
    EXPECT_EQ(istring("aXa").rfind("A", 0), 0u);
}

TEST(CommonIstring, SharingAndConversions)
{
    istring a("Mixed");
    istring b(a);
    EXPECT_EQ(a.c_str(), b.c_str());
    b += "!";
    EXPECT_STREQ(a.c_str(), "Mixed");
    EXPECT_STREQ(b.c_str(), "Mixed!");
    // str() hands out the same shared buffer and not a copy of the text.
    EXPECT_EQ(a.str().c_str(), a.c_str());

    const char nul[] = {'a', '\0', 'b'};
    string s(nul, 3);
    istring fromString(s);
    EXPECT_EQ(fromString.length(), 1u);  // a C text: stops at the NUL
    EXPECT_NE(fromString.c_str(), s.c_str());

    EXPECT_STREQ(istring("Hello").substr(1, 3).c_str(), "ell");
    istring r("abc");
    r.replace(1, 1, string("ZZ"));
    EXPECT_STREQ(r.c_str(), "aZZc");
    EXPECT_STREQ((istring("a") + string("b")).c_str(), "ab");
    EXPECT_STREQ((string("a") + istring("b")).c_str(), "ab");
    EXPECT_STREQ(("a" + istring("b")).c_str(), "ab");
    istring self("same");
    istring& alias = self;
    self = alias;
    EXPECT_STREQ(self.c_str(), "same");
}

// Two threads copy and drop sharers of one text. With a plain counter the
// count tears and the buffer is freed early (the sanitizer build sees it).
TEST(CommonString, SharedAcrossThreads)
{
    const string shared("shared across threads");
    // Both threads capture the same object by reference, so they raise and lower one count
    // concurrently. A failing ASSERT_EQ leaves just the lambda, not the test.
    auto work = [&shared] {
        for (int i = 0; i < 20000; ++i) {
            string copy(shared);
            string another;
            another = copy;
            ASSERT_EQ(another.length(), shared.length());
        }
    };
    std::thread first(work), second(work);
    first.join();
    second.join();
    EXPECT_STREQ(shared.c_str(), "shared across threads");
}

}  // namespace

}  // namespace string_test
