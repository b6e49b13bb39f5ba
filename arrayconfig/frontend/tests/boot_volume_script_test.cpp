// Boot volumes chosen by script on the driver-library stand-in and read back
// by a capture on the same state. The controller keeps each choice as the
// 16 bytes of the volume's identifier in its parameter block: the primary at
// 156, the secondary at 172; bytes the identifier leaves zero stay unchanged.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "script_process.h"

namespace boot_volume_script_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::readFile;
using program_test::ScriptRun;
using program_test::bmicWritesWithChangedBytes;
using program_test::TemporaryDirectory;
using program_test::writeFile;

class BootVolumeScriptTest : public program_test::StandInFolderTest {
protected:
    void SetUp() override
    {
        StandInFolderTest::SetUp();
        if (IsSkipped())
            return;
        // The settings controller with firmware that keeps boot volumes.
        std::string fixture = readFile(program_test::fixturePath("settings_controller.json"));
        const std::string anchor = "\"dwEvenMoreControllerFlags\": \"0x8000\"";
        fixture.replace(fixture.find(anchor), anchor.size(), anchor + ", \"dwYetMoreControllerFlags\": \"0x10000000\"");
        useFixtureInFolder(fixture);
    }

    ScriptRun run(const std::vector<std::string>& arguments) { return program_test::runInFolder(m_directory, arguments); }
};

TEST_F(BootVolumeScriptTest, BothChoicesReadBackAndChangeOnlyTheirField)
{
    writeFile(m_directory.file("script.ini"), "Action= Reconfigure\nMethod= Custom\nController= SLOT 3\n"
                                              "BootVolumePrimary= 2\nBootVolumeSecondary= 1\n");
    const ScriptRun applied = run({"-i", "script.ini"});
    ASSERT_EQ(applied.status, 0) << applied.errors;
    EXPECT_EQ(applied.errors, "");
    // Logical drive 1 is 600508B1001C5A3F2B8D4E6A7C9E0F12, logical drive 0
    // the same but its last byte 11; the fifth byte of both is zero.
    EXPECT_EQ(bmicWritesWithChangedBytes(applied.log), (std::vector<std::string>{"0x63 changed=156-159,161-171", "0x63 changed=172-175,177-187"}))
        << applied.log;

    const ScriptRun captured = run({"-c", "capture.ini"});
    ASSERT_EQ(captured.status, 0) << captured.errors;
    const std::string capture = readFile(m_directory.file("capture.ini"));
    EXPECT_NE(capture.find("\nBootVolumePrimary= 2\nBootVolumeSecondary= 1\n"), std::string::npos) << capture;
}

#endif

}  // namespace

}  // namespace boot_volume_script_test
