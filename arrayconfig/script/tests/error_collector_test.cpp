#include "script/error_collector.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "testing/program_process.h"

namespace error_collector_test {

namespace {

using program_test::readFile;
using program_test::TemporaryDirectory;
using program_test::writeFile;

const std::string TEXT_3026 = "You need to have administrator rights to continue.";
const std::string TEXT_3027 =
    "Another instance of ZRQ is already running (possibly a service). Please terminate the ZRQ application "
    "before running the ZRQ scripting. ";

class ErrorCollectorTest : public ::testing::Test {
protected:
    std::string errorFile() const { return m_directory.file("error.ini"); }

    // The file the collector writes as it ends.
    std::string written(const std::function<void(CError&)>& fill) const
    {
        {
            CError errors(errorFile());
            fill(errors);
        }
        return readFile(errorFile());
    }

    TemporaryDirectory m_directory;
};

TEST_F(ErrorCollectorTest, EntryLinesJoinTextDetailAndContextWithoutSeparator)
{
    const std::string text = written([](CError& errors) {
        errors.addError(2825, ", Array: A");
        errors.setControllerContext("SLOT 3", "Box Seven");
        errors.addWarning(4004, " REPEAT");
        errors.setControllerContext("", "");
        errors.addError(3026, "");
    });
    EXPECT_EQ(text,
              "ERROR: (2825) Invalid Array, Array: A\n"
              "Warning: (4004) Using Repeat function REPEAT\tController VXW Box Seven, SLOT 3\n"
              "ERROR: (3026) " + TEXT_3026 + "\n");
}

// A value's escape sequence or carriage return would act on the terminal
// that shows the file, and its tab would read as the one before the
// controller's context; the tab and the line break of the entries' own
// lists, and the context's own tab, stay as they are.
TEST_F(ErrorCollectorTest, ControlCharactersOfADetailAreWrittenEscaped)
{
    const std::string text = written([](CError& errors) {
        errors.addError(3001, ", \"Shelf\x1B[2J\", \"A\rB\", \"\x7F\x01\"");
        errors.addError(3023, ". Available options: \n\tDefault\n\tLinux");
        errors.setControllerContext("WWN 50014380029A4C00", "Vault\tHalcyon");
        errors.addError(2851, ", \"VAULT\t2040\"");
    });
    EXPECT_EQ(text,
              "ERROR: (3001) Invalid Command, \"Shelf\\x1B[2J\", \"A\\x0DB\", \"\\x7F\\x01\"\n"
              "ERROR: (3023) Invalid Host Mode. Available options: \n\tDefault\n\tLinux\n"
              "ERROR: (2851) Invalid Chassis Name, \"VAULT\\x092040\"\tController VXW Vault\\x09Halcyon, WWN "
              "50014380029A4C00\n");
}

TEST_F(ErrorCollectorTest, EntryKeepsTheContextOfWhenItWasAdded)
{
    CError errors(errorFile());
    errors.setControllerContext("WWN 500143800", "Box");
    errors.addError(2819, "");
    errors.setControllerContext("SLOT 1", "Other");
    errors.addError(2819, "");
    // A name without an identifier gives no context at all.
    errors.setControllerContext("", "Named");
    errors.addError(2819, "");
    ASSERT_EQ(errors.entries().size(), 3u);
    EXPECT_EQ(errors.entries()[0].context, "\tController VXW Box, WWN 500143800");
    EXPECT_EQ(errors.entries()[1].context, "\tController VXW Other, SLOT 1");
    EXPECT_EQ(errors.entries()[2].context, "");
}

TEST_F(ErrorCollectorTest, LastErrorCodeFollowsErrorsOnly)
{
    CError errors(errorFile());
    EXPECT_EQ(errors.lastErrorCode(), 0);
    errors.addWarning(4001, "");
    EXPECT_EQ(errors.lastErrorCode(), 0);
    EXPECT_TRUE(errors.hasWarnings());
    EXPECT_FALSE(errors.hasErrors());
    errors.addError(2829, "");
    errors.addError(2867, "");
    errors.addWarning(4002, "");
    EXPECT_EQ(errors.lastErrorCode(), 2867);
    EXPECT_TRUE(errors.hasErrors());
}

// A later look may find the advice of an error's standard text wrong: only
// that error is reworded, never a warning given after it.
TEST_F(ErrorCollectorTest, RewordingChangesTheLastErrorOnly)
{
    const std::string file = written([](CError& errors) {
        errors.addError(2829, " first");
        errors.addError(2836, " Requested Logical Drive: 3");
        errors.rewordLastError("New text.", " Requested Logical Drive: 3; why.");
        errors.addWarning(4001, "");
        errors.rewordLastError("Not this.", " nor this");
    });
    EXPECT_EQ(file,
              "ERROR: (2829) Cannot create Array first\n"
              "ERROR: (2836) New text. Requested Logical Drive: 3; why.\n"
              "Warning: (4001) Clear configuration command warning - configuration is already cleared\n");
}

TEST_F(ErrorCollectorTest, WarningsAloneAreWrittenAsWarnings)
{
    EXPECT_EQ(written([](CError& errors) { errors.addWarningAtLine(3001, 12, ", Key= Value"); }),
              "Warning: (3001) Invalid Command Line = 12, Key= Value\n");
}

TEST_F(ErrorCollectorTest, CodeWithoutTextShowsTheDetailRightAfterTheCode)
{
    EXPECT_EQ(written([](CError& errors) { errors.addError(2877, ", Array: B"); }), "ERROR: (2877) , Array: B\n");
}

TEST_F(ErrorCollectorTest, TextWithLineBreaksSpansThreeLines)
{
    EXPECT_EQ(written([](CError& errors) { errors.addWarning(3033, " Controller: \"SLOT 1\""); }),
              "Warning: (3033) This controller has been configured with a more recent version of software.\n"
              "To prevent data loss, configuration changes to this controller are not allowed.\n"
              "Please upgrade to the latest version to be able to continue to configure this controller."
              " Controller: \"SLOT 1\"\n");
}

TEST_F(ErrorCollectorTest, CollectorWithoutEntriesLeavesAnEarlierFile)
{
    writeFile(errorFile(), "earlier run\n");
    { CError errors(errorFile()); }
    EXPECT_EQ(readFile(errorFile()), "earlier run\n");
}

TEST_F(ErrorCollectorTest, ErrorFileThatIsALinkSomebodyElsePlantedIsReplacedNotFollowed)
{
    if (const std::string why = program_test::whyNobodyIsOutOfReach(); !why.empty())
        GTEST_SKIP() << why;
    const std::string victim = m_directory.file("victim");
    writeFile(victim, "precious\n");
    ASSERT_EQ(::symlink(victim.c_str(), errorFile().c_str()), 0);
    ASSERT_EQ(::lchown(errorFile().c_str(), program_test::NOBODY_USER, program_test::NOBODY_GROUP), 0);
    written([](CError& errors) { errors.addError(2821, ""); });
    EXPECT_EQ(readFile(victim), "precious\n");
    struct stat status {};
    ASSERT_EQ(::lstat(errorFile().c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(readFile(errorFile()), "ERROR: (2821) No controllers detected\n");
    EXPECT_EQ(m_directory.names(), (std::vector<std::string>{"error.ini", "victim"}));
}

TEST_F(ErrorCollectorTest, UnwritableErrorFileGoesToStandardError)
{
    const std::string missing = m_directory.file("no-such-directory/error.ini");
    ::testing::internal::CaptureStderr();
    {
        CError errors(missing);
        errors.addError(3027, "");
    }
    // The lines come after one that says why they are not in the file.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "ERROR: (2868) Failure opening error file, File: " + missing + ": No such file or directory\n"
              "ERROR: (3027) " + TEXT_3027 + "\n");
    EXPECT_EQ(m_directory.names(), std::vector<std::string>{});
}

TEST(ErrorCodeTexts, HoldTheStandardTexts)
{
    const auto& texts = standardErrorTexts();
    EXPECT_EQ(texts.size(), 107u);
    const std::pair<int, std::string> samples[] = {
        {2053, "Too many coinciding expansion,migration, or extension operations"},
        {2821, "No controllers detected"},
        {2866, "Failure opening capture file"},
        {2867, "Failure opening input file"},
        {3021, "Invalid connection name. "},
        {3026, TEXT_3026},
        {3027, TEXT_3027},
        {3045, "The RENUMBER command is not availalbe for this volume"},
        {4010, "Rapid Parity Initialization is not available"},
        {4011, "The first logical drive of the controller set these controller settings to their defaults"},
        {4012, "Clearing the configuration set these controller settings to their defaults"},
        {4013, "The logical drive was made with another number than the script gives"},
    };
    for (const auto& [code, text] : samples)
        EXPECT_EQ(texts.at(code), text) << code;
    EXPECT_EQ(texts.count(2877), 0u);
}

TEST(UnavailableReasonText, MapsKnownReasonsAndSpellsOutOthers)
{
    CError errors("/nonexistent/never-written");
    const std::pair<std::string, std::string> cases[] = {
        {"ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_TRANSFORMING", ". The array is transforming."},
        {"ATTR_VALUE_OPERATION_FAILURE_REASON_VOLUME_COUNT_TOO_BIG",
         ". The maximum volume count for this controller has been reached."},
        // Any other reason reads as a sentence of plain words.
        {"ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_ERASING", ". Array is erasing."},
        {"ATTR_VALUE_UNAVAILABLE_REASON_SSP_NOT_ENABLED", ". SSP not enabled."},
        {"ATTR_VALUE_UNAVAILABLE_REASON_IN_USE_BY_OS", ". In use by the Operating System."},
        {"ATTR_VALUE_UNAVAILABLE_REASON_CACHE_IS_BUSY", ". Cache is busy."},
        {"ATTR_VALUE_UNAVAILABLE_REASON", " "},
        {"SHORT", " "},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(CError::getUnavailableReasonText(value), text) << value;
}

TEST(ExitStatus, KeepsTheLowByteAndNeverTurnsAFailureIntoSuccess)
{
    struct Case {
        int code;
        int status;
    };
    const Case cases[] = {
        {0, 0}, {3026, 210}, {3027, 211}, {2867, 51}, {2821, 5}, {255, 255},
        // Multiples of 256 would read as success.
        {256, 1}, {2816, 1}, {4096, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exitStatusForErrorCode(c.code), c.status) << c.code;
}

}  // namespace

}  // namespace error_collector_test
