// The first logical drive of a storage system whose selective storage
// presentation is on, made by a Configure script with the program against
// the stand-in (presentation_empty_storage_system.json: presentation on with
// the key TOMVERAL, no arrays, six unassigned drives 1E:1:1-6) and read back
// from a capture on the same state and from the state file. Making the first
// drive sets the controller's settings back to their defaults; presentation
// stays as it was unless the script sets it, so that no host reaches the new
// volume unasked, and the settings the drive did change are named in one
// warning, except those the script sets itself.
#include <gtest/gtest.h>

#include <string>

#include "script_process.h"

namespace first_logical_drive_presentation_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::ScriptRun;

const std::string CREATE =
    "Action= Configure\nMethod= Custom\nController= WWN 50014380029A4C00\n"
    "Array= A\nDrive= 1E:1:1, 1E:1:2\nLogicalDrive= 1\nRAID= 1\nSize= 10000\n";
const std::string HALCYON = "\tController VXW Brivane Vault Halcyon, WWN 50014380029A4C00\n";
// The fixture's settings before the first drive, and the defaults it takes.
const char* const FIXTURE_SETTINGS = "ReadCache= 50\nWriteCache= 50\nRebuildPriority= Medium\n"
                                     "ExpandPriority= Medium\nSurfaceScanMode= Disabled\n";
const char* const DEFAULT_SETTINGS = "ReadCache= 20\nWriteCache= 80\nRebuildPriority= Medium\n"
                                     "ExpandPriority= Medium\nSurfaceScanMode= Idle\nSurfaceScanDelay= 3\n";

// The state document's presentation switch and key, blanks removed. The
// stand-in writes its access-control state once a command changed it.
std::string presentationOf(const std::string& state)
{
    std::string compact;
    for (const char c : state)
        if (c != ' ' && c != '\n')
            compact += c;
    const std::size_t at = compact.find("\"access_control\":{");
    if (at == std::string::npos)
        return "as the fixture has it";
    const std::string member = compact.substr(at, compact.find('}', at) - at);
    const auto value = [&member](const std::string& name) {
        const std::size_t start = member.find("\"" + name + "\":");
        if (start == std::string::npos)
            return std::string("-");
        const std::size_t from = start + name.size() + 3;
        return member.substr(from, member.find(',', from) - from);
    };
    return "enabled=" + value("enabled") + " key=" + value("key");
}

class FirstLogicalDrivePresentationTest : public program_test::ScriptFolderTest {
protected:
    FirstLogicalDrivePresentationTest() : ScriptFolderTest("presentation_empty_storage_system.json") {}

    std::string state() { return program_test::readFile(m_directory.file("state.json")); }
};

TEST_F(FirstLogicalDrivePresentationTest, TheFirstDriveKeepsPresentationAndNamesTheSettingsItReset)
{
    ASSERT_NE(capture().find(FIXTURE_SETTINGS), std::string::npos);

    const ScriptRun created = apply(CREATE);
    EXPECT_EQ(created.status, 0) << created.errors;
    EXPECT_EQ(created.errors,
              "Warning: (4011) The first logical drive of the controller set these controller settings to their "
              "defaults: ReadCache, WriteCache, SurfaceScanMode, SurfaceScanDelay" + HALCYON);
    EXPECT_EQ(presentationOf(state()), "as the fixture has it");

    const std::string after = capture();
    EXPECT_NE(after.find(DEFAULT_SETTINGS), std::string::npos) << after;
    EXPECT_NE(after.find("\nSSPState= Enabled\n"), std::string::npos) << after;
    EXPECT_NE(after.find("\nLogicalDrive= 1\nRAID= 1\n"), std::string::npos) << after;
}

TEST_F(FirstLogicalDrivePresentationTest, SettingsTheScriptSetsAreNeitherResetNorNamed)
{
    // The script keeps the cache ratio and the surface scan as they were and
    // turns presentation off itself: nothing is left to name.
    const ScriptRun created = apply(CREATE + "ReadCache= 50\nWriteCache= 50\nSurfaceScanMode= Disabled\n" +
                                    "SSPState= Disabled\n");
    EXPECT_EQ(created.status, 0) << created.errors;
    EXPECT_EQ(created.errors, "");
    EXPECT_EQ(presentationOf(state()).substr(0, 13), "enabled=false");

    const std::string after = capture();
    EXPECT_NE(after.find(FIXTURE_SETTINGS), std::string::npos) << after;
    EXPECT_NE(after.find("\nSSPState= Disabled\n"), std::string::npos) << after;
}

#endif

}  // namespace

}  // namespace first_logical_drive_presentation_test
