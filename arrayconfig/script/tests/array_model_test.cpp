#include "script/array_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/tests/script_model_devices.h"

namespace array_model_test {

namespace {

using namespace ScriptModelTest;

const char TYPE_DRIVE[] = "ATTR_VALUE_TYPE_PHYSICAL_DRIVE";

struct ArrayTree {
    Ptr top = makeDevice("");
    Ptr controller = addChild(top, "ATTR_VALUE_TYPE_ARRAY_CONTROLLER");
    Ptr array;

    explicit ArrayTree(const Attributes& attributes)
    {
        array = addChild(controller, "ATTR_VALUE_TYPE_ARRAY", attributes);
    }
    Ptr drive(const std::string& bay, const Attributes& more = Attributes())
    {
        Attributes attributes = {{"ATTR_NAME_PORT", "1I"}, {"ATTR_NAME_BOX", "1"}, {"ATTR_NAME_BAY", bay},
                                 {"ATTR_NAME_TOTAL_BLOCKS", "585937500"},
                                 {"ATTR_NAME_INTERFACE", "ATTR_VALUE_INTERFACE_SAS"}};
        attributes.insert(attributes.end(), more.begin(), more.end());
        return addChild(controller, TYPE_DRIVE, attributes);
    }
};

std::string ini(const Array& array)
{
    return printed([&](std::FILE* f) { array.printIni(f); });
}
std::string xml(const Array& array)
{
    return printed([&](std::FILE* f) { array.printXml(f); });
}

const std::initializer_list<std::pair<const std::string, std::string> > TEXTS = {
    {"ATTR_VALUE_STATUS_OK", "OK"},
    {"ATTR_VALUE_STATUS_FAILED", "Failed"},
    {"ATTR_VALUE_INTERFACE_SAS", "SAS"},
};

TEST(ArrayModelTest, ArrayWithDrivesRoamingSparesAndAuthenticationFailure)
{
    DisplayTexts texts(TEXTS);
    ArrayTree tree(Attributes{{"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_FAILED"}, {"ATTR_NAME_ARRAY_LABEL", "A"},
                    {"ATTR_NAME_FREE_BLOCKS", "2097152"},
                    {"ATTR_NAME_SPARE_REBUILD_MODE", "ATTR_VALUE_SPARE_REBUILD_MODE_ROAMING"}});
    Ptr d1 = tree.drive("1", {{"ATTR_NAME_CARRIER_AUTHENTICATION_STATUS",
                               "ATTR_VALUE_CARRIER_AUTHENTICATION_STATUS_FAIL"}});
    Ptr d2 = tree.drive("2", {{"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_PREDICTIVE_FAILURE"}});
    Ptr s1 = tree.drive("3");
    Ptr s2 = tree.drive("4");
    associate(tree.array, "ASSOCIATION_DATA_DRIVE", {d1, d2});
    associate(tree.array, "ASSOCIATION_SPARE_DRIVE", {s1, s2});
    addChild(tree.array, "ATTR_VALUE_TYPE_LOGICAL_DRIVE", {{"ATTR_NAME_DRIVE_NUMBER", "0"}});
    addChild(tree.array, "ATTR_VALUE_TYPE_MIRROR_GROUP");

    const Array array(tree.array);
    ASSERT_EQ(array.m_logicalDrives.size(), 1u);
    const std::string size = "300 GB, SAS";
    const std::string logicalDriveIni = printed([&](std::FILE* f) { array.m_logicalDrives[0].printIni(f); });
    const std::string logicalDriveXml = printed([&](std::FILE* f) { array.m_logicalDrives[0].printXml(f); });
    EXPECT_EQ(ini(array),
              "\n; Array Specifications\nArray= A\n; Array Status is Failed\n; Array Drive Type is SAS\n"
              "; The data hard drive located at: 1I:1:1 could not be authenticated as a genuine VXW hard drive.\n"
              "; 1I:1:1 (" + size + "), 1I:1:2 (" + size + ") Predictive Fail State\n"
              "Drive= 1I:1:1, 1I:1:2\nOnlineSpareMode= AutoReplace\nOnlineSpare= 1I:1:3, 1I:1:4\n" +
                  logicalDriveIni);
    EXPECT_EQ(xml(array),
              "\t<Array ID=\"A\">\n\t\t<!-- Array Status is Failed -->\n\t\t<!-- Array Drive Type is SAS -->\n"
              "\t\t<!-- Free space   1 GBytes -->\n"
              "\t\t<!-- 1I:1:1 (" + size + "),1I:1:2 (" + size + ") Predictive Fail State -->\n"
              "\t\t<Drive>1I:1:1, 1I:1:2</Drive>\n"
              "\t\t<OnlineSpareMode>AutoReplace</OnlineSpareMode>\t\t<OnlineSpare>1I:1:3 1I:1:4</OnlineSpare>\n" +
                  logicalDriveXml + "\t</Array>\n");
}

TEST(ArrayModelTest, HealthyArrayWithoutDrivesOrSpares)
{
    DisplayTexts texts(TEXTS);
    ArrayTree tree(Attributes{{"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_OK"}, {"ATTR_NAME_ARRAY_LABEL", "B"},
                    {"ATTR_NAME_SPARE_REBUILD_MODE", "ATTR_VALUE_SPARE_REBUILD_MODE_ROAMING"}});
    const Array array(tree.array);
    EXPECT_EQ(ini(array), "\n; Array Specifications\nArray= B\n; Array Drive Type is \nOnlineSpare= No\n");
    EXPECT_EQ(xml(array), "\t<Array ID=\"B\">\n\t\t<!-- Array Drive Type is  -->\n\t\t<!-- Free space   0 GBytes -->\n"
                          "\t\t<OnlineSpare>No</OnlineSpare>\n\t</Array>\n");
}

TEST(ArrayModelTest, EmptyStatusStillWritesTheStatusLine)
{
    ArrayTree tree(Attributes{{"ATTR_NAME_ARRAY_LABEL", "C"}});
    const Array array(tree.array);
    EXPECT_NE(ini(array).find("; Array Status is \n"), std::string::npos);
    EXPECT_NE(xml(array).find("\t\t<!-- Array Status is  -->\n"), std::string::npos);
}

TEST(ArrayModelTest, CachingArray)
{
    DisplayTexts texts(TEXTS);
    ArrayTree tree(Attributes{{"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_OK"}, {"ATTR_NAME_ARRAY_LABEL", "D"},
                    {"ATTR_NAME_ARRAY_TYPE", "ATTR_VALUE_ARRAY_TYPE_CACHE"}, {"ATTR_NAME_FREE_BLOCKS", "not a number"}});
    const Array array(tree.array);
    EXPECT_EQ(ini(array), "\n; Caching Array Specifications\nCachingArray= D\n; Array Drive Type is \nOnlineSpare= No\n");
    EXPECT_EQ(xml(array), "\t<CachingArray ID=\"D\">\n\t\t<!-- Array Drive Type is  -->\n"
                          "\t\t<!-- Free space   0 GBytes -->\n\t\t<OnlineSpare>No</OnlineSpare>\n\t</CachingArray>\n");
}

TEST(ArrayModelTest, DedicatedSpareWritesNoMode)
{
    ArrayTree tree(Attributes{{"ATTR_NAME_SPARE_REBUILD_MODE", "ATTR_VALUE_SPARE_REBUILD_MODE_DEDICATED"}});
    associate(tree.array, "ASSOCIATION_SPARE_DRIVE", {tree.drive("9")});
    const Array array(tree.array);
    EXPECT_EQ(ini(array).find("OnlineSpareMode"), std::string::npos);
    EXPECT_NE(ini(array).find("\nOnlineSpare= 1I:1:9\n"), std::string::npos);
    EXPECT_NE(xml(array).find("\n\t\t<OnlineSpare>1I:1:9</OnlineSpare>\n"), std::string::npos);
}

// Arrays lettered in turn, each holding the logical drives of the numbers
// given, in the order the controller lists them; "3@200" is drive 3 starting
// at block 200 of its array's drives.
std::vector<Array> arraysHolding(const std::vector<std::vector<const char*>>& numbers)
{
    std::vector<Array> arrays;
    for (const std::vector<const char*>& held : numbers) {
        arrays.emplace_back(Ptr());
        for (const std::string drive : held) {
            arrays.back().m_logicalDrives.emplace_back(Ptr());
            const size_t at = drive.find('@');
            arrays.back().m_logicalDrives.back().m_number = drive.substr(0, at);
            if (at != std::string::npos)
                arrays.back().m_logicalDrives.back().m_dataOffset = drive.substr(at + 1);
        }
    }
    return arrays;
}

// Each section as its array's index, "+" for the array's first section, and
// the numbers of the drives it holds.
std::vector<std::string> sectionsOf(const std::vector<Array>& arrays)
{
    std::vector<std::string> written;
    for (const ArraySection& section : captureSections(arrays)) {
        std::string text = std::to_string(section.array) + (section.first ? "+" : "");
        for (size_t drive : section.drives)
            text += " " + arrays[section.array].m_logicalDrives[drive].m_number;
        written.push_back(text);
    }
    return written;
}

TEST(ArrayModelTest, LogicalDrivesAreWrittenInNumberOrder)
{
    const struct {
        std::vector<std::vector<const char*>> numbers;
        std::vector<std::string> sections;
    } cases[] = {
        {{{"1", "2"}, {"3"}}, {"0+ 1 2", "1+ 3"}},
        {{{"1", "3"}, {"2"}}, {"0+ 1", "1+ 2", "0 3"}},
        {{{"1", "3"}, {"2", "4"}}, {"0+ 1", "1+ 2", "0 3", "1 4"}},
        // The controller's own order within an array does not count.
        {{{"3", "1"}, {"2"}}, {"0+ 1", "1+ 2", "0 3"}},
        // An array is written in full before a later one, even with no
        // drive of its own yet; one without drives comes in its turn.
        {{{"2"}, {"1"}}, {"0+", "1+ 1", "0 2"}},
        {{{"1"}, {}, {"2"}}, {"0+ 1", "1+", "2+ 2"}},
        {{{}, {}}, {"0+", "1+"}},
        // A drive without a number comes last.
        {{{"", "2"}, {"1"}}, {"0+", "1+ 1", "0 2 "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.sections));
        EXPECT_EQ(sectionsOf(arraysHolding(c.numbers)), c.sections);
    }
}

// A restore makes each drive after the last one of its array: an array's
// drives are written in the order they lie on it, whatever their numbers.
TEST(ArrayModelTest, LogicalDrivesAreWrittenInTheOrderTheyLieOnTheirArray)
{
    const struct {
        std::vector<std::vector<const char*>> numbers;
        std::vector<std::string> sections;
    } cases[] = {
        // Numbers and starts agree: number order, as without starts.
        {{{"1@0", "3@500"}, {"2@0"}}, {"0+ 1", "1+ 2", "0 3"}},
        {{{"3@500", "1@0"}, {"2@0"}}, {"0+ 1", "1+ 2", "0 3"}},
        // Drive 2 was deleted and its number given to a drive made after
        // drive 3 on B: B's drives stay in the order they lie.
        {{{"1@0"}, {"2@51199968", "3@0"}}, {"0+ 1", "1+ 3 2"}},
        // Where they disagree on one array, the other arrays still follow
        // in number order around it.
        {{{"1@0", "4@900"}, {"3@0", "2@700"}, {"5@0"}}, {"0+ 1", "1+ 3 2", "0 4", "2+ 5"}},
        // A drive whose start is not known follows those whose start is.
        {{{"1", "2@0"}}, {"0+ 2 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.sections));
        EXPECT_EQ(sectionsOf(arraysHolding(c.numbers)), c.sections);
    }
}

// An array named again carries its name alone, so that a restore adds the
// drives to the array it made.
TEST(ArrayModelTest, AnArrayNamedAgainCarriesOnlyItsName)
{
    DisplayTexts texts(TEXTS);
    ArrayTree tree(Attributes{{"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_OK"}, {"ATTR_NAME_ARRAY_LABEL", "A"}});
    associate(tree.array, "ASSOCIATION_DATA_DRIVE", {tree.drive("1"), tree.drive("2")});
    associate(tree.array, "ASSOCIATION_SPARE_DRIVE", {tree.drive("3")});
    addChild(tree.array, "ATTR_VALUE_TYPE_LOGICAL_DRIVE", {{"ATTR_NAME_DRIVE_NUMBER", "2"}});
    const Array array(tree.array);
    ArraySection again;
    again.first = false;
    again.drives = {0};
    const std::string ini = printed([&](std::FILE* f) { array.printIni(f, again); });
    EXPECT_EQ(ini.substr(0, ini.find("\n\n; Logical Drive")), "\n; Array Specifications\nArray= A");
    EXPECT_NE(ini.find("\nLogicalDrive= 3\n"), std::string::npos) << ini;
    const std::string xml = printed([&](std::FILE* f) { array.printXml(f, again); });
    EXPECT_EQ(xml.substr(0, xml.find("\t\t\t")), "\t<Array ID=\"A\">\n\t\t<LogicalDrive ID=\"3\">\n") << xml;
    const std::string end = "\t\t</LogicalDrive>\n\t</Array>\n";
    ASSERT_GE(xml.size(), end.size());
    EXPECT_EQ(xml.substr(xml.size() - end.size()), end) << xml;
    for (const char* setting : {"<Drive>", "<OnlineSpare>", "Free space"})
        EXPECT_EQ(xml.find(setting), std::string::npos) << xml;
    for (const char* setting : {"\nDrive=", "\nOnlineSpare=", "Drive Type"})
        EXPECT_EQ(ini.find(setting), std::string::npos) << ini;
}

}  // namespace

}  // namespace array_model_test
