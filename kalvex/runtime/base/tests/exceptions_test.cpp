/*
 * Checks the exception that carries an error number, a message and two optional texts: how
 * kmb_ERR_throw_code fills it in and what print writes. The throwing tests catch it in this
 * process and look at its fields, while the printing test runs in a child to capture the console
 * output.
 */
#include "kalvex/runtime/base/exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "kalvex/testing/child_process.h"

namespace {

using kalvex_test::run_in_child;
using kalvex_test::strip_colours;

// Numbers without an entry of their own, here 30, 0 and -1, get the fallback message but keep
// their number in the code field.
TEST(ThrowCode, MessageByErrorNumberAndTheWideTextTakenOver) {
    const struct {
        int32_t code;
        const char* message;
    } rows[] = {
        {2, "File Does Not Exist"}, {5, "Hardware Error"}, {12, "Not Enough Memory"}, {13, "Access Denied"},
        {28, "Disk is Full"},       {30, "Unknown C/C++ Error"}, {0, "Unknown C/C++ Error"},
        {-1, "Unknown C/C++ Error"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        // Made anew for each row, because the call takes the text out of the caller's string and
        // leaves it empty.
        std::wstring path = L"swap/kxr_T.sf";
        try {
            kmb_ERR_throw_code(row.code, path);
            FAIL() << "did not throw";
        } catch (const km_exception& e) {
            EXPECT_EQ(e.code, row.code);
            EXPECT_STREQ(e.message, row.message);
            EXPECT_EQ(e.text, "");
            EXPECT_EQ(e.wtext, L"swap/kxr_T.sf");
            EXPECT_STREQ(e.name, "Generic Exception");
        }
        EXPECT_TRUE(path.empty());
    }
}

// A code with a reason of its own (EFBIG) shows the reason as its message,
// with no "Unknown C/C++ Error" above it.
TEST(ThrowCode, CodeWithAReasonShowsTheReasonAsItsMessage) {
    std::wstring path = L"swap/kxr_T.sf";
    try {
        kmb_ERR_throw_code(27, path);
        FAIL() << "did not throw";
    } catch (const km_exception& e) {
        EXPECT_EQ(e.code, 27);
        // Compared with the lookup function rather than a literal, so the wording of the reason
        // can change without touching this test.
        EXPECT_STREQ(e.message, kmb_ERR_code_reason(27));
        EXPECT_EQ(e.text, "");
        EXPECT_EQ(e.wtext, L"swap/kxr_T.sf");
    }
}

// A null message still takes up its line, while an empty text takes none. With code -4 and no
// texts the code line is therefore followed by two bare line feeds: the empty message line and the
// closing blank one.
TEST(ExceptionPrint, ShowsNameCodeMessageAndTexts) {
    const struct {
        const char* name;
        km_exception exception;
        std::string expected;
    } rows[] = {
        {"all_parts", km_exception(28, "Disk is Full", "narrow", L"wide.sf"),
         "\n\nException Encountered: Generic Exception\nError Code: 28\nDisk is Full\nnarrow\nwide.sf\n\n"},
        {"no_message_no_texts", km_exception(-4, nullptr),
         "\n\nException Encountered: Generic Exception\nError Code: -4\n\n\n"},
        // Codes are signed: 0x80004008 shows as a negative number.
        {"high_bit_code", km_exception(static_cast<int32_t>(0x80004008u), "m"),
         "\n\nException Encountered: Generic Exception\nError Code: -2147467256\nm\n\n"},
        {"wide_text_only", km_exception(2, "File Does Not Exist", "", L"x.txt"),
         "\n\nException Encountered: Generic Exception\nError Code: 2\nFile Does Not Exist\nx.txt\n\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto run = run_in_child("", [&] {
            row.exception.print();
            return std::string();
        });
        EXPECT_EQ(strip_colours(run.output), row.expected);
        // The text is compared without colours, so the raw output is checked separately: red comes
        // before the leading blank lines and white after the last one.
        EXPECT_TRUE(run.output.starts_with("\x1b[01;31m"));
        EXPECT_TRUE(run.output.ends_with("\x1b[01;37m"));
    }
}

}  // namespace
