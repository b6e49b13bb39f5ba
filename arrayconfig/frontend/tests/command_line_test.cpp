/*
 * Runs the argument check and the choice of actioneer over tables of inputs and expected results.
 * Each command-line row gives its arguments and an Expected; the test swaps the path placeholders
 * for real paths in a temporary directory, builds an argv, calls checkCommandLine, then compares
 * the result, the collected errors, the settings and the two globals DOTIMER and OFFLINE. Those
 * globals outlive a call, so they are cleared before every row. The second table needs no files of
 * its own: it pairs three flags with a choice and at most one error.
 */
#include "frontend/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/program_process.h"
#include "script/error_collector.h"

namespace command_line_test {

namespace {

using program_test::TemporaryDirectory;
using program_test::writeFile;

// Stands for the path of a script file that exists.
const std::string EXISTING = "<existing>";
// Stands for the path of a script file that does not.
const std::string MISSING = "<missing>";

// The defaults describe a valid run with no option given, so a row states only what its arguments
// change. An errorFileName of error.ini is expected both without -e and with an -e that has no
// name after it.
struct Expected {
    CommandLineCheck check = CommandLineCheck::VALID;
    bool capture = false;
    std::string inputFileName;
    std::string captureFileName;
    std::string errorFileName = "error.ini";
    bool reset = false;
    bool internalOnly = false;
    bool externalOnly = false;
    bool timer = false;
    bool offline = false;
};

struct Case {
    const char* name;
    std::vector<std::string> arguments;
    Expected expected;
};

Expected capture(const std::string& file)
{
    Expected expected;
    expected.capture = true;
    expected.captureFileName = file;
    return expected;
}

// Only the check is set, because the test stops comparing a usage row before it reaches the
// settings.
Expected usage()
{
    Expected expected;
    expected.check = CommandLineCheck::SHOW_USAGE;
    return expected;
}

std::vector<Case> cases()
{
    std::vector<Case> all;
    all.push_back({"CaptureWithDefaultName", {"-c"}, capture("zrqoutput.ini")});
    all.push_back({"CaptureNamed", {"-c", "out.xml"}, capture("out.xml")});
    all.push_back({"LastCaptureNameWins", {"-c", "a.ini", "-c", "b.ini"}, capture("b.ini")});
    {
        Expected e = capture("out.ini");
        e.reset = true;
        e.internalOnly = true;
        all.push_back({"OptionsIgnoreCase", {"-C", "out.ini", "-RESET", "-Internal"}, e});
    }
    {
        // This spelling turns reset on without asking for an input file: with -c beside it the run
        // is still a capture and inputFileName stays empty.
        Expected e = capture("zrqoutput.ini");
        e.reset = true;
        all.push_back({"InputWithResetSpelling", {"-i-with-reset", "-c"}, e});
    }
    {
        Expected e = capture("out.ini");
        e.errorFileName = "my.err";
        e.externalOnly = true;
        all.push_back({"ErrorFileNamed", {"-c", "out.ini", "-e", "my.err", "-external"}, e});
    }
    {
        // A word starting with a dash is not taken as the error file's name: errorFileName stays
        // error.ini and -internal still takes effect as an option.
        Expected e = capture("zrqoutput.ini");
        e.internalOnly = true;
        all.push_back({"ErrorFileDefaultBeforeAnOption", {"-c", "-e", "-internal"}, e});
    }
    {
        Expected e = capture("zrqoutput.ini");
        e.timer = true;
        e.offline = true;
        all.push_back({"TimerAndOffline", {"-c", "-timer", "-offline"}, e});
    }
    {
        Expected e;
        e.inputFileName = EXISTING;
        all.push_back({"InputThatExists", {"-i", EXISTING}, e});
    }
    {
        // The -e comes after the missing file, so this row also shows that the rest of the line is
        // still read and both names are filled in.
        Expected e;
        e.check = CommandLineCheck::INPUT_FILE_MISSING;
        e.inputFileName = MISSING;
        e.errorFileName = "other.err";
        all.push_back({"InputThatIsMissing", {"-i", MISSING, "-e", "other.err"}, e});
    }
    all.push_back({"NoArguments", {}, usage()});
    all.push_back({"InputAndCapture", {"-c", "out.ini", "-i", EXISTING}, usage()});
    all.push_back({"NeitherInputNorCapture", {"-e", "my.err"}, usage()});
    all.push_back({"InternalAndExternal", {"-c", "-internal", "-external"}, usage()});
    all.push_back({"UnknownOption", {"-c", "-verbose"}, usage()});
    // Unlike -c and -e, -i has no default name to fall back on, so a following option or an empty
    // word leads to the usage text.
    all.push_back({"DashWordAfterInput", {"-i", "-x"}, usage()});
    all.push_back({"EmptyArgumentAfterInput", {"-i", ""}, usage()});
    all.push_back({"BareFileName", {"out.ini"}, usage()});
    return all;
}

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DOTIMER = false;
        OFFLINE = false;
        writeFile(m_directory.file("script.ini"), "Action= Configure\n");
    }
    void TearDown() override
    {
        DOTIMER = false;
        OFFLINE = false;
    }

    // Applied to the arguments and to the expected input name alike, so both sides hold the same
    // path; other text, the empty string included, passes through unchanged.
    std::string resolve(const std::string& argument) const
    {
        if (argument == EXISTING)
            return m_directory.file("script.ini");
        if (argument == MISSING)
            return m_directory.file("missing.ini");
        return argument;
    }

    TemporaryDirectory m_directory;
};

TEST_F(CommandLineTest, ChecksEveryForm)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // Without this, TimerAndOffline would leave both globals true and the next row,
        // InputThatExists, which expects false, would fail.
        DOTIMER = false;
        OFFLINE = false;
        std::vector<std::string> arguments{"vxwzrqscripting"};
        for (const std::string& argument : c.arguments)
            arguments.push_back(resolve(argument));
        // Pointers are taken only once the list is complete, since a later push_back could move
        // the strings and leave them dangling.
        std::vector<const char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(argument.c_str());
        CError errors(m_directory.file("startup.err"));
        CommandLineSettings settings;
        const CommandLineCheck check =
            checkCommandLine(static_cast<int>(argv.size()), argv.data(), settings, errors);

        const Expected& e = c.expected;
        // A mismatch here ends the whole test, so the rows after it do not run.
        ASSERT_EQ(check, e.check);
        // A missing input is the one outcome that records an error; a usage result leaves the
        // collector empty.
        if (check == CommandLineCheck::INPUT_FILE_MISSING) {
            ASSERT_EQ(errors.entries().size(), 1u);
            EXPECT_EQ(errors.entries()[0].code, 2867);
            EXPECT_EQ(errors.entries()[0].detail, ", File: " + resolve(MISSING));
        } else {
            EXPECT_TRUE(errors.entries().empty());
        }
        if (check == CommandLineCheck::SHOW_USAGE)
            continue;
        EXPECT_EQ(settings.capture, e.capture);
        EXPECT_EQ(settings.inputFileName, resolve(e.inputFileName));
        EXPECT_EQ(settings.captureFileName, e.captureFileName);
        EXPECT_EQ(settings.errorFileName, e.errorFileName);
        EXPECT_EQ(settings.reset, e.reset);
        EXPECT_EQ(settings.internalOnly, e.internalOnly);
        EXPECT_EQ(settings.externalOnly, e.externalOnly);
        EXPECT_EQ(DOTIMER, e.timer);
        EXPECT_EQ(OFFLINE, e.offline);
    }
}

TEST(ChooseActioneer, FollowsActionMethodAndReset)
{
    struct Row {
        bool configure;
        bool custom;
        bool reset;
        ActioneerChoice choice;
        int code;  // 0: no error
        const char* detail;
    };
    // Action is decided before method, and method before reset: false, false, true gives 2818 for
    // the method, not 2817 for the reset. Reset alone never changes the choice for a configure
    // action.
    const Row rows[] = {
        {true, true, false, ActioneerChoice::CONFIGURE, 0, ""},
        {true, true, true, ActioneerChoice::CONFIGURE, 0, ""},
        {true, false, false, ActioneerChoice::AUTO_CONFIGURE, 0, ""},
        {true, false, true, ActioneerChoice::AUTO_CONFIGURE, 0, ""},
        {false, true, false, ActioneerChoice::RECONFIGURE, 0, ""},
        {false, true, true, ActioneerChoice::NONE, 2817, ", -reset cannot be combined with Action= Reconfigure"},
        {false, false, false, ActioneerChoice::NONE, 2818, ", Not valid for Action= Reconfigure"},
        {false, false, true, ActioneerChoice::NONE, 2818, ", Not valid for Action= Reconfigure"},
    };
    TemporaryDirectory directory;
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.configure << row.custom << row.reset);
        // A new collector for each row keeps the entry count below to that row's own errors.
        CError errors(directory.file("error.ini"));
        EXPECT_EQ(chooseActioneer(row.configure, row.custom, row.reset, errors), row.choice);
        if (row.code == 0) {
            EXPECT_TRUE(errors.entries().empty());
        } else {
            ASSERT_EQ(errors.entries().size(), 1u);
            EXPECT_TRUE(errors.entries()[0].isError);
            EXPECT_EQ(errors.entries()[0].code, row.code);
            EXPECT_EQ(errors.entries()[0].detail, row.detail);
        }
    }
}

}  // namespace

}  // namespace command_line_test
