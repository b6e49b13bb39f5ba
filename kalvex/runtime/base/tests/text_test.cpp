#include "kalvex/runtime/base/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "kalvex/runtime/base/heap.h"
#include "kalvex/testing/child_process.h"
#include "kalvex/testing/locales.h"

namespace {

using kalvex_test::character_codes;
using kalvex_test::count_of;
using kalvex_test::run_in_child;
using kalvex_test::strip_colours;

struct JoinCase {
    const char* name;
    const wchar_t* directory;
    const wchar_t* file;
    const wchar_t* expected;
};

const JoinCase join_cases[] = {
    {"empty_directory", L"", L"a.txt", L"a.txt"},
    {"plain_directory", L"dir", L"a.txt", L"dir/a.txt"},
    {"slash_already_there", L"dir/", L"a.txt", L"dir/a.txt"},
    {"backslash_already_there", L"C:\\temp\\", L"a.txt", L"C:\\temp\\a.txt"},
    {"nested", L"/mnt/swap 1", L"kxr_Q.sf", L"/mnt/swap 1/kxr_Q.sf"},
    {"empty_file_name", L"dir", L"", L"dir/"},
};

class PathJoin : public ::testing::TestWithParam<JoinCase> {};

TEST_P(PathJoin, AddsOneSeparatorWhereNeeded) {
    const JoinCase& c = GetParam();
    std::wstring directory = c.directory;
    EXPECT_EQ(kmb_STR_path_join(directory, c.file), c.expected);
    EXPECT_TRUE(directory.empty());  // taken over
}

INSTANTIATE_TEST_SUITE_P(Table, PathJoin, ::testing::ValuesIn(join_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DirectConversion, RoundTripsEveryAsciiCharacter) {
    std::string ascii;
    for (int c = 1; c < 128; c++) ascii += static_cast<char>(c);
    std::wstring wide = kmb_STR_a_to_w_direct(ascii);
    ASSERT_EQ(wide.size(), ascii.size());
    for (std::size_t i = 0; i < ascii.size(); i++) EXPECT_EQ(wide[i], static_cast<wchar_t>(ascii[i]));
    EXPECT_EQ(kmb_STR_w_to_a_direct(wide), ascii);
    EXPECT_EQ(kmb_STR_w_to_a_direct(kmb_STR_a_to_w_direct("abc")), "abc");
}

TEST(DirectConversion, EmptyStaysEmpty) {
    EXPECT_EQ(kmb_STR_a_to_w_direct(""), L"");
    EXPECT_EQ(kmb_STR_w_to_a_direct(L""), "");
}

struct RefusedCase {
    const char* name;
    void (*convert)();
    const char* warning;
};

class DirectConversionRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(DirectConversionRefuses, CharactersOutsideAsciiAndEndsTheProgram) {
    const RefusedCase& c = GetParam();
    auto run = run_in_child("\n\n", [&] {
        c.convert();
        return std::string("returned");
    });
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.result, "");
    EXPECT_EQ(count_of(strip_colours(run.output), std::string("\n") + c.warning), 1u) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DirectConversionRefuses,
    ::testing::Values(
        RefusedCase{"narrow_byte_e9", [] { kmb_STR_a_to_w_direct("caf\xE9"); },
                    "kmb_STR_a_to_w_direct(): Direct Conversion of > 127 char to wchar_t."},
        RefusedCase{"narrow_byte_80", [] { kmb_STR_a_to_w_direct("\x80"); },
                    "kmb_STR_a_to_w_direct(): Direct Conversion of > 127 char to wchar_t."},
        RefusedCase{"wide_e_acute", [] { kmb_STR_w_to_a_direct(L"caf\u00E9"); },
                    "kmb_STR_w_to_a_direct(): Direct Conversion of > 127 wchar_t to char."},
        RefusedCase{"wide_negative", [] { kmb_STR_w_to_a_direct(std::wstring(1, static_cast<wchar_t>(-1))); },
                    "kmb_STR_w_to_a_direct(): Direct Conversion of > 127 wchar_t to char."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SixteenBitUnits, ConvertOneUnitPerCharacter) {
    EXPECT_EQ(kmb_STR_w_to_u16(L"AB"), u"AB");
    EXPECT_EQ(kmb_STR_u16_to_w(u"AB"), L"AB");
    // No surrogate pairs are formed or combined.
    EXPECT_EQ(kmb_STR_w_to_u16(std::wstring(1, static_cast<wchar_t>(0x1F600))), std::u16string(1, 0xF600));
    EXPECT_EQ(kmb_STR_u16_to_w(std::u16string(1, 0xD83D)), std::wstring(1, static_cast<wchar_t>(0xD83D)));
    EXPECT_EQ(kmb_STR_u16_to_w(std::u16string(1, 0xFFFF)), std::wstring(1, static_cast<wchar_t>(0xFFFF)));
    std::wstring bmp = L"Validation \u00E9\u4E2D";
    EXPECT_EQ(kmb_STR_u16_to_w(kmb_STR_w_to_u16(bmp)), bmp);
    EXPECT_EQ(kmb_STR_w_to_u16(L""), u"");
}

TEST(TextHeapCopies, WideDuplicateIsZeroTerminatedInTheGivenHeap) {
    kmb_Heap heap{};
    heap.init(nullptr, 4096);
    wchar_t* copy = kmb_STR_wdup(&heap, L"dir/a.txt");
    EXPECT_EQ(std::wstring(copy), L"dir/a.txt");
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(copy) % 4, 0u);
    EXPECT_EQ(heap.live_count, 1u);
    kmb_ALC_free_if(copy);
    wchar_t* empty = kmb_STR_wdup(nullptr, L"");
    EXPECT_EQ(empty[0], 0);
    kmb_ALC_free_if(empty);
    EXPECT_EQ(heap.live_count, 0u);
    heap.destroy();
}

struct Utf8Case {
    const char* name;
    std::wstring path;
    const char* expected;
};

// Byte sequences worked out from the UTF-8 encoding table. The characters whose
// low byte is '/', '.' or zero show that no character is cut to its low byte.
const Utf8Case utf8_cases[] = {
    {"ascii", L"swap/kxr_Q.sf", "swap/kxr_Q.sf"},
    {"empty", L"", ""},
    {"two_bytes", L"caf\u00E9", "caf\xC3\xA9"},
    {"low_byte_is_slash", L"a\u012Fb", "a\xC4\xAF" "b"},
    {"low_byte_is_dot", L"\u012E", "\xC4\xAE"},
    {"low_byte_is_zero", L"x\u0100y", "x\xC4\x80y"},
    {"three_bytes", L"\u4E2D", "\xE4\xB8\xAD"},
    {"largest_three_bytes", L"\uFFFD", "\xEF\xBF\xBD"},
    {"four_bytes", std::wstring(1, static_cast<wchar_t>(0x1F600)), "\xF0\x9F\x98\x80"},
    {"largest_code_point", std::wstring(1, static_cast<wchar_t>(0x10FFFF)), "\xF4\x8F\xBF\xBF"},
};

class PathsForTheFileSystem : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(PathsForTheFileSystem, AreUtf8) {
    const Utf8Case& c = GetParam();
    kmb_Heap heap{};
    heap.init(nullptr, 4096);
    char* narrow = kmb_STR_w_to_a_heap(&heap, c.path.c_str());
    EXPECT_EQ(std::string(narrow), c.expected);
    EXPECT_EQ(heap.live_count, 1u);
    kmb_ALC_free_if(narrow);
    heap.destroy();
}

INSTANTIATE_TEST_SUITE_P(Table, PathsForTheFileSystem, ::testing::ValuesIn(utf8_cases),
                         [](const auto& info) { return std::string(info.param.name); });

class NamesFromTheFileSystem : public ::testing::TestWithParam<Utf8Case> {};

// The same table read the other way: a name the C library gives back.
TEST_P(NamesFromTheFileSystem, AreReadAsUtf8) {
    EXPECT_EQ(kmb_STR_utf8_to_w(GetParam().expected), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(Table, NamesFromTheFileSystem, ::testing::ValuesIn(utf8_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Bytes that are no UTF-8 each become one U+FFFD, and what follows them is
// read again from the first byte that does not belong to the broken sequence.
TEST(NamesFromTheFileSystem, BytesThatAreNoTextBecomeTheReplacementCharacter) {
    const struct {
        const char* name;
        std::string bytes;
        std::wstring expected;
    } rows[] = {
        {"latin1_e_acute", "caf\xE9", L"caf\uFFFD"},
        {"lone_continuation", "a\x80" "b", L"a\uFFFDb"},
        {"cut_short_at_the_end", "x\xE4\xB8", L"x\uFFFD"},
        {"cut_short_by_ascii", "\xC3" "A", L"\uFFFDA"},
        {"overlong_slash", "\xC0\xAF", L"\uFFFD"},
        {"surrogate", "\xED\xA0\x80", L"\uFFFD"},
        {"beyond_unicode", "\xF4\x90\x80\x80", L"\uFFFD"},
        {"no_lead_byte", "\xFF", L"\uFFFD"},
    };
    for (const auto& row : rows) EXPECT_EQ(kmb_STR_utf8_to_w(row.bytes), row.expected) << row.name;
}

struct UnencodableCase {
    const char* name;
    wchar_t character;
};

class UnencodablePaths : public ::testing::TestWithParam<UnencodableCase> {};

TEST_P(UnencodablePaths, AreAFatalStop) {
    const UnencodableCase& c = GetParam();
    auto run = run_in_child("\n\n", [&] {
        std::wstring path = L"dir/";
        path += c.character;
        kmb_STR_w_to_a_heap(nullptr, path.c_str());
        return std::string("returned");
    });
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(count_of(run.output, "A file path contains a character that cannot be converted to UTF-8."), 1u)
        << run.output;
}

INSTANTIATE_TEST_SUITE_P(Table, UnencodablePaths,
                         ::testing::Values(UnencodableCase{"high_surrogate", static_cast<wchar_t>(0xD800)},
                                           UnencodableCase{"low_surrogate", static_cast<wchar_t>(0xDFFF)},
                                           UnencodableCase{"beyond_unicode", static_cast<wchar_t>(0x110000)},
                                           UnencodableCase{"negative", static_cast<wchar_t>(-2)}),
                         [](const auto& info) { return std::string(info.param.name); });

// A user whose character set is Latin-1: names go to the file system and come
// back in Latin-1, one byte a letter, and a letter Latin-1 lacks is a fatal
// stop rather than another file's name. The locale is built for the test from
// the system's sources into a scratch folder (skipped where it cannot be).
TEST(PathsInTheUsersCharacterSet, TravelInLatin1ForALatin1User) {
    kalvex_test::ScratchDirectory locales;
    if (!kalvex_test::build_locale(locales.path(), "en_US", "ISO-8859-1", "en_US.ISO-8859-1").empty()) {
        GTEST_SKIP() << "no Latin-1 locale can be built here";
    }
    const auto in_latin1 = [&](const std::function<std::string()>& body) {
        return kalvex_test::run_in_locale(locales.path(), "en_US.ISO-8859-1", body);
    };
    const auto round_trip = in_latin1([] {
        char* narrow = kmb_STR_w_to_a_heap(nullptr, L"/data/caf\u00E9 \u00FF");
        std::string result = narrow;
        kmb_ALC_free_if(narrow);
        const bool back = kmb_STR_path_to_w("/data/caf\xE9 \xFF") == L"/data/caf\u00E9 \u00FF";
        return result + (back ? "|read back" : "|read otherwise");
    });
    EXPECT_EQ(round_trip.result, "/data/caf\xE9 \xFF|read back");
    const auto euro = in_latin1([] {
        kmb_STR_w_to_a_heap(nullptr, L"/data/\u20AC");
        return std::string("returned");
    });
    EXPECT_EQ(euro.exit_status, 1);
    EXPECT_EQ(count_of(euro.output, "A file path contains a character that the current character set cannot hold."),
              1u)
        << euro.output;
    // Shown, the same name is its Latin-1 bytes, and the letter Latin-1 lacks
    // a "?" instead of a stop.
    const auto shown = in_latin1([] { return kmb_STR_w_to_shown(L"/data/caf\u00E9 \u20AC"); });
    EXPECT_EQ(shown.exit_status, 0);
    EXPECT_EQ(shown.result, "/data/caf\xE9 ?");
}

// A name shown where names are UTF-8 (the C locale here) is the bytes the
// file system gets for it: a byte kept as such is that byte, and a character
// without a UTF-8 form a "?" rather than a stop.
TEST(ShownNames, AreTheBytesTheFileSystemGets) {
    std::wstring name = L"/data/caf\u00E9 ";
    name += static_cast<wchar_t>(kmb_STR_byte_first + (0xE9 - 0x80));
    name += static_cast<wchar_t>(0xD800);
    EXPECT_EQ(kmb_STR_w_to_shown(name), "/data/caf\xC3\xA9 \xE9?");
}

// Names read back from a file that outlives the settings (a checkpoint)
// name the same bytes whatever the user's character set: each locale reads
// them as its own letters where it can, and any byte that starts no letter
// stands for itself, so the file system is given back exactly those bytes.
TEST(NamesKeptByTheirBytes, NameTheSameBytesInEveryCharacterSet) {
    kalvex_test::ScratchDirectory locales;
    const bool latin1 = kalvex_test::build_locale(locales.path(), "en_US", "ISO-8859-1", "en_US.ISO-8859-1").empty();
    const std::string names[] = {
        "swap\xC3\xA9",                        // UTF-8
        "caf\xE9",                             // Latin-1
        "\xE6\x97\xA5 \xF0\x9F\x99\x82 out",   // beyond 16 bits
        "\xED\xB2\x80 \xC0\xAF \xFF\xFE \x80", // no UTF-8: a surrogate's form, overlong, no lead byte
        "x\xE4\xB8",                           // cut short at the end
    };
    const char* settings[] = {"C.UTF-8", "C", "en_US.ISO-8859-1"};
    for (const char* setting : settings) {
        if (!latin1 && std::strcmp(setting, "en_US.ISO-8859-1") == 0) continue;
        for (const std::string& name : names) {
            SCOPED_TRACE(std::string(setting) + ": " + name);
            const auto run = kalvex_test::run_in_locale(locales.path(), setting, [&] {
                char* narrow = kmb_STR_w_to_a_heap(nullptr, kmb_STR_name_to_w(name).c_str());
                std::string bytes = narrow;
                kmb_ALC_free_if(narrow);
                // The kept form does not depend on the settings.
                if (kmb_STR_name_to_portable(name) != kmb_STR_name_to_portable(bytes)) return std::string("differs");
                return bytes + "|" + kmb_STR_portable_to_name(kmb_STR_name_to_portable(name));
            });
            EXPECT_EQ(run.result, name + "|" + name) << run.output;
        }
    }
}

// A user whose character set takes several bytes a letter but is not UTF-8:
// a byte that starts no letter, and a letter cut short by the end of the text,
// become a marked character in a path shown to the user (a cut letter ends the
// path, whose remaining bytes name nothing) but stand for themselves, byte by
// byte, in a name that goes back to the file system. The EUC-JP locale is
// built for the test into a scratch folder (skipped where it cannot be).
TEST(PathsInTheUsersCharacterSet, MarkOrKeepBytesThatAreNoLetterOfAMultibyteSet) {
    kalvex_test::ScratchDirectory locales;
    if (!kalvex_test::build_locale(locales.path(), "ja_JP", "EUC-JP", "ja_JP.EUC-JP").empty()) {
        GTEST_SKIP() << "no EUC-JP locale can be built here";
    }
    const auto byte = [](unsigned char value) { return static_cast<wchar_t>(0xDC00 + value); };
    const wchar_t mark = static_cast<wchar_t>(0xFFFD);
    const struct {
        const char* name;
        std::string bytes;
        std::wstring path;
        std::wstring kept_name;
    } rows[] = {
        {"two_byte_letter", "a\xA4\xA2", L"a\u3042", L"a\u3042"},
        {"no_lead_byte", "a\xFF" "b", std::wstring{L'a', mark, L'b'}, std::wstring{L'a', byte(0xFF), L'b'}},
        {"no_second_byte", "\xA4" "A", std::wstring{mark, L'A'}, std::wstring{byte(0xA4), L'A'}},
        {"two_byte_letter_cut", "a\xA4", std::wstring{L'a', mark}, std::wstring{L'a', byte(0xA4)}},
        {"three_byte_letter_cut", "a\x8F\xB0", std::wstring{L'a', mark},
         std::wstring{L'a', byte(0x8F), byte(0xB0)}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto run = kalvex_test::run_in_locale(locales.path(), "ja_JP.EUC-JP", [&] {
            return character_codes(kmb_STR_path_to_w(row.bytes)) + "|" + character_codes(kmb_STR_name_to_w(row.bytes));
        });
        EXPECT_EQ(run.result, character_codes(row.path) + "|" + character_codes(row.kept_name)) << run.output;
    }
}

// A user whose character set keeps a shift state (ISO-2022-JP: "ESC $ B"
// switches to the two-byte letters of JIS X 0208, "ESC ( B" back to ASCII).
// Bytes worked out from the JIS X 0208 table: U+30C7 is 0x2547 ("%G"),
// U+30FC 0x213C ("!<"), U+30BF 0x253F ("%?").
class SetWithAShiftState : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(kalvex_test::build_iso_2022_jp_locale(locales_.path()), "")
            << "the test needs a locale of a set with a shift state";
    }
    kalvex_test::ChildRun run(const std::function<std::string()>& body) const {
        return kalvex_test::run_in_locale(locales_.path(), "ja_JP.ISO-2022-JP", body);
    }
    // The bytes a wide path goes to the file system as.
    static std::string file_system_bytes(const std::wstring& path) {
        char* narrow = kmb_STR_w_to_a_heap(nullptr, path.c_str());
        const std::string bytes = narrow;
        kmb_ALC_free_if(narrow);
        return bytes;
    }

private:
    kalvex_test::ScratchDirectory locales_;
};

// A name read from the file system is its letters, the switches none of
// them, and given back it is the same bytes. (The switch back that ends a
// name was once read as a character 0.)
TEST_F(SetWithAShiftState, NamesFromTheFileSystemAreTheirLetters) {
    const struct {
        const char* name;
        std::string bytes;
        std::wstring letters;
    } rows[] = {
        {"ends_in_letters", "/data/\x1B$B%G!<%?\x1B(B", L"/data/\u30C7\u30FC\u30BF"},
        {"ascii_between_letters", "\x1B$B%G\x1B(Ba\x1B$B!<\x1B(B", L"\u30C7a\u30FC"},
        {"ascii_only", "swap", L"swap"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto run = this->run([&] {
            const std::wstring kept = kmb_STR_name_to_w(row.bytes);
            return character_codes(kmb_STR_path_to_w(row.bytes)) + "|" + character_codes(kept) + "|" +
                   file_system_bytes(kept);
        });
        EXPECT_EQ(run.result, character_codes(row.letters) + "|" + character_codes(row.letters) + "|" + row.bytes)
            << run.output;
    }
}

// A name given to the file system, and a name shown, end in ASCII whatever
// their last letter, so that a name's bytes are the same wherever they end
// up, and the "?" for a letter the set lacks is written in ASCII too. (A
// name shown once ended in the two-byte letters, and its "?" stood among
// them.)
TEST_F(SetWithAShiftState, PathsAndShownNamesEndInTheInitialShiftState) {
    const struct {
        const char* name;
        std::wstring text;
        std::string shown;
        bool names_a_file;  // every letter is one the set holds
    } rows[] = {
        {"ends_in_a_letter", L"/data/\u30C7\u30FC\u30BF", "/data/\x1B$B%G!<%?\x1B(B", true},
        {"ascii_after_a_letter", L"\u30C7a", "\x1B$B%G\x1B(Ba", true},
        {"unheld_after_a_letter", L"\u30C7\u20ACa", "\x1B$B%G\x1B(B?a", false},
        {"letter_after_an_unheld_one", L"\u30C7\u20AC\u30C7", "\x1B$B%G\x1B(B?\x1B$B%G\x1B(B", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto run = this->run([&] {
            const std::string shown = kmb_STR_w_to_shown(row.text);
            return row.names_a_file ? shown + "|" + file_system_bytes(row.text) : shown;
        });
        EXPECT_EQ(run.result, row.names_a_file ? row.shown + "|" + row.shown : row.shown) << run.output;
    }
}

// The kept form of a UTF-8 name is its text, as checkpoints always held it;
// a byte that is no part of a UTF-8 letter stands as U+DC80 + (byte - 0x80).
TEST(NamesKeptByTheirBytes, UseTheTextOfUtf8AndStandInsForOtherBytes) {
    const struct {
        const char* name;
        std::string bytes;
        std::wstring kept;
    } rows[] = {
        {"utf8", "swap\xC3\xA9", L"swap\u00E9"},
        {"beyond_16_bits", "\xF0\x9F\x99\x82", L"\U0001F642"},
        {"latin1", "caf\xE9", std::wstring(L"caf") + static_cast<wchar_t>(0xDCE9)},
        {"cut_short_by_ascii", "\xC3" "A", std::wstring(1, static_cast<wchar_t>(0xDCC3)) + L"A"},
        {"overlong", "\xC0\xAF", std::wstring{static_cast<wchar_t>(0xDCC0), static_cast<wchar_t>(0xDCAF)}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(kmb_STR_name_to_portable(row.bytes), row.kept) << row.name;
        EXPECT_EQ(kmb_STR_portable_to_name(row.kept), row.bytes) << row.name;
    }
}

TEST(SkipTab, StepsOverOneField) {
    const wchar_t* line = L"a\tb";
    EXPECT_EQ(kmb_STR_skip_tab(line), line + 2);
    const wchar_t* fields = L"\t\tname\tvalue";
    EXPECT_EQ(kmb_STR_skip_tab(fields), fields + 1);
    EXPECT_EQ(kmb_STR_skip_tab(fields + 1), fields + 2);
    EXPECT_EQ(kmb_STR_skip_tab(fields + 2), fields + 7);
}

TEST(SkipTab, StopsAtTheEndOfTheLineOrString) {
    struct Case {
        const wchar_t* text;
        const char* message;
    };
    for (Case c : {Case{L"ab\n\tc", "Unexpected end of line."}, Case{L"ab", "Unexpected end of string."}}) {
        auto run = run_in_child("\n\n", [&] {
            kmb_STR_skip_tab(c.text);
            return std::string("returned");
        });
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(count_of(run.output, c.message), 1u) << run.output;
    }
}

}  // namespace
