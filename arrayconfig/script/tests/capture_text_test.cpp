#include "script/capture_text.h"

#include <gtest/gtest.h>

namespace capture_text_test {

namespace {

struct TextCase {
    const char* name;
    std::string value;
    const char* ini;
    const char* xmlText;
    const char* xmlComment;
};

const TextCase CASES[] = {
    {"plain", "SLOT 3", "SLOT 3", "SLOT 3", "SLOT 3"},
    {"empty", "", "", "", ""},
    {"line_feed_and_return", "a\nb\rc", "a?b?c", "a?b?c", "a?b?c"},
    {"tab_nul_and_delete", std::string("a\tb\0c\x7f", 6), "a?b?c?", "a?b?c?", "a?b?c?"},
    {"markup", "<a href='x'>&\"", "<a href='x'>&\"", "&lt;a href=&apos;x&apos;&gt;&amp;&quot;", "<a href='x'>&\""},
    {"comment_end", "x-->y", "x-->y", "x--&gt;y", "x- ->y"},
    {"dash_run", "a---b-", "a---b-", "a---b-", "a- - -b-"},
    {"high_bytes_kept", "caf\xc3\xa9", "caf\xc3\xa9", "caf\xc3\xa9", "caf\xc3\xa9"},
};

TEST(CaptureTextTest, MakesValuesSafeForEachPlace)
{
    for (const TextCase& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CaptureText::iniValue(c.value), c.ini);
        EXPECT_EQ(CaptureText::xmlText(c.value), c.xmlText);
        EXPECT_EQ(CaptureText::xmlComment(c.value), c.xmlComment);
    }
}

TEST(CaptureTextTest, DecodingGivesBackWhatWasEscaped)
{
    const std::string values[] = {"A&B", "<Array ID=\"x\">", "it's &amp; done", "&&;&lt", "plain"};
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        EXPECT_EQ(CaptureText::decodeXmlEntities(CaptureText::xmlText(value)), value);
    }
}

TEST(CaptureTextTest, DecodingLeavesOtherAmpersandsAlone)
{
    EXPECT_EQ(CaptureText::decodeXmlEntities("a & b &copy; &#60; &lt"), "a & b &copy; &#60; &lt");
    EXPECT_EQ(CaptureText::decodeXmlEntities("&amp;lt;"), "&lt;");
}

}  // namespace

}  // namespace capture_text_test
