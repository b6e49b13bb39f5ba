/*
 * Checks how CaptureSetting writes one key and value in INI and in XML form: as a setting when a
 * script would accept the value, otherwise as a comment that still shows it. A single table drives
 * both forms, and each output is compared whole, line end included.
 */
#include "script/capture_setting.h"

#include <gtest/gtest.h>

#include "script/tests/script_model_devices.h"

namespace capture_setting_test {

namespace {

using ScriptModelTest::printed;

struct SettingCase {
    const char* name;
    const char* key;
    const char* value;
    // A refused value stays readable behind "; ", as StripSize 0 gives "; StripSize= 0".
    const char* ini;
    // Starts with the tab the test passes as indent. The comment form has no equals sign, so an
    // empty RAID value leaves two spaces before the closing mark.
    const char* xml;
};

// Every value a capture writes for these keys must be one a script accepts, or a
// comment.
const SettingCase CASES[] = {
    {"raid_level", "RAID", "5", "RAID= 5\n", "\t<RAID>5</RAID>\n"},
    {"raid_level_1e", "RAID", "1E", "RAID= 1E\n", "\t<RAID>1E</RAID>\n"},
    {"raid_level_61", "RAID", "61", "RAID= 61\n", "\t<RAID>61</RAID>\n"},
    {"raid_unread", "RAID", "", "; RAID= \n", "\t<!-- RAID  -->\n"},
    {"caching_io_bypass", "Caching", "IOBypass", "Caching= IOBypass\n", "\t<Caching>IOBypass</Caching>\n"},
    {"caching_io_accel", "Caching", "IOACCEL", "Caching= IOACCEL\n", "\t<Caching>IOACCEL</Caching>\n"},
    {"one_preferred_path", "PreferredPath", "2", "PreferredPath= 2\n", "\t<PreferredPath>2</PreferredPath>\n"},
    {"two_preferred_paths", "PreferredPath", "1;2", "; PreferredPath= 1;2\n", "\t<!-- PreferredPath 1;2 -->\n"},
    {"strip_size_zero", "StripSize", "0", "; StripSize= 0\n", "\t<!-- StripSize 0 -->\n"},
    {"priority_word", "RebuildPriority", "Medium", "RebuildPriority= Medium\n",
     "\t<RebuildPriority>Medium</RebuildPriority>\n"},
    {"scan_delay_over_bound", "SurfaceScanDelay", "31", "; SurfaceScanDelay= 31\n",
     "\t<!-- SurfaceScanDelay 31 -->\n"},
    {"text_with_line_feed", "ChassisName", "box\nAction= Reconfigure", "ChassisName= box?Action= Reconfigure\n",
     "\t<ChassisName>box?Action= Reconfigure</ChassisName>\n"},
    {"text_with_markup", "ChassisName", "a<b>&c", "ChassisName= a<b>&c\n",
     "\t<ChassisName>a&lt;b&gt;&amp;c</ChassisName>\n"},
    {"unknown_key", "NoSuchKey", "1", "; NoSuchKey= 1\n", "\t<!-- NoSuchKey 1 -->\n"},
};

// A line feed inside a value becomes "?", so "Action= Reconfigure" after it cannot start a line of
// its own and be read as a setting. Markup characters are escaped in XML only.
TEST(CaptureSettingTest, WritesAcceptedValuesAsSettingsAndOthersAsComments)
{
    for (const SettingCase& c : CASES) {
        // Names the case in a failure message, since the loop goes on after a failed EXPECT.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(printed([&](std::FILE* f) { CaptureSetting::writeIni(f, c.key, c.value); }), c.ini);
        EXPECT_EQ(printed([&](std::FILE* f) { CaptureSetting::writeXml(f, "\t", c.key, c.value); }), c.xml);
    }
}

}  // namespace

}  // namespace capture_setting_test
