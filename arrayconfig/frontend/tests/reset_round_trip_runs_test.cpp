// The backup and restore of a storage administrator: capture a shipped
// fixture, apply the capture with -reset, capture again. A controller that
// can take its own configuration back gets it back, INI and XML alike; one
// whose configuration holds a value it does not offer (a strip size, a RAID
// level) refuses the script before anything is deleted, and the second
// capture is the first. Every logical drive is out of use, as the clear
// requires.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "script_process.h"

namespace reset_round_trip_runs_test {

#ifdef KRNVXM_DIRECTORY

namespace {

using program_test::fixturePath;
using program_test::fixtureWithDrivesOutOfUse;
using program_test::maskDate;
using program_test::readFile;
using program_test::runInFolder;
using program_test::ScriptRun;
using program_test::writeFile;

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    return all;
}

// A logical drive whose record gives no geometry is captured with its
// sectors as a comment; the script leaves them to the creation, whose
// default the re-created drive then has.
bool geometryChosen(const std::string& before, const std::string& after)
{
    static const std::regex NONE("^\\s*(; Sectors= 0|<!-- Sectors 0 -->)$");
    static const std::regex CHOSEN("^\\s*(Sectors= 32|<Sectors>32</Sectors>)$");
    return std::regex_match(before, NONE) && std::regex_match(after, CHOSEN);
}

// Both captures line by line: equal, sizes to the block, every drive
// restored through the count its capture gives beside its size.
void expectRestored(const std::string& first, const std::string& second)
{
    const std::vector<std::string> before = lines(first), after = lines(second);
    ASSERT_EQ(before.size(), after.size()) << first << "\n----\n" << second;
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(before[i] == after[i] || geometryChosen(before[i], after[i]))
            << "line " << i + 1 << ": \"" << before[i] << "\" became \"" << after[i] << "\"";
}

struct RoundTripRow {
    const char* fixture;
    // Empty: the configuration comes back; else the entry that refuses it.
    const char* refusal;
    // A fixture without logical drives has none to take out of use.
    bool withoutLogicalDrives = false;
};

void PrintTo(const RoundTripRow& row, std::ostream* out)
{
    *out << row.fixture;
}

const char STORAGE_SYSTEM_REFUSAL[] =
    "ERROR: (2843) Invalid Size, Volume: 1, Requested: 15628116672 blocks, Maximum: 15628116144 blocks";

// Every shipped fixture that captures a configuration on drives with
// locations. Fixtures with an empty controller stand for the others of their
// kind (a local controller, a storage system, a modular box).
const std::vector<RoundTripRow> ROUND_TRIP_ROWS = {
    {"capture_empty_controller.json", "", true},
    {"presentation_empty_storage_system.json", "", true},
    {"discovery_box.json", "", true},
    {"transformations_moves.json", ""},
    // A storage system with two logical drives of half its RAID 5 array
    // each, 256 KiB strips, access lists, host names and modes (one host
    // with none kept).
    {"host_access_storage_system.json", ""},
    // A storage system whose access list takes the empty key, its drives
    // in the controller cache.
    {"host_access_empty_key.json", ""},
    // One logical drive, the host the program runs on listed without access
    // as switching presentation on leaves it; alone, as a pair, as a pair in
    // asymmetric active-active mode.
    // Another tool made its drive of the whole of every drive, partial strip
    // and all: 528 blocks more than the creation can make of it, which the
    // restore will not make silently.
    {"capture_storage_system.json", STORAGE_SYSTEM_REFUSAL},
    {"redundant_pair.json", STORAGE_SYSTEM_REFUSAL},
    {"asymmetrical_pair.json", STORAGE_SYSTEM_REFUSAL},
    // The storage system with presentation off, and as a modular box
    // without it.
    {"host_access_ssp_off.json", ""},
    {"host_access_no_ssp.json", ""},
    // A controller model without host modes: its hosts are captured with an
    // empty HostMode.
    {"host_access_no_host_modes.json", ""},
    // RAID 6 and RAID 1ADM on controllers that do not offer them.
    {"capture_arrays_and_spares.json", "ERROR: (2842) Invalid Raid, Volume: 3, Requested: RAID6, which the controller does not offer"},
    {"settings_controller.json", "ERROR: (2842) Invalid Raid, Volume: 3, Requested: RAID6, which the controller does not offer"},
    {"settings_advanced_controller.json", "ERROR: (2842) Invalid Raid, Volume: 3, Requested: RAID6, which the controller does not offer"},
    {"maintenance_controller.json", "ERROR: (2842) Invalid Raid, Volume: 3, Requested: RAID6, which the controller does not offer"},
    {"drive_erase_controller.json", "ERROR: (2842) Invalid Raid, Volume: 3, Requested: RAID6, which the controller does not offer"},
    {"split_mirrors.json", "ERROR: (2842) Invalid Raid, Volume: 4, Requested: RAID1ADM, which the controller does not offer"},
    // Array D holds a failed drive, which no new array takes.
    {"transformations.json",
     "ERROR: (2829) Cannot create Array, Disk Selection Error: Drive \"2I:1:7\" cannot go into a new array, its status "
     "is Failed"},
};

class ResetRoundTripRunsTest : public program_test::StandInFolderTest,
                               public ::testing::WithParamInterface<RoundTripRow> {
protected:
    void SetUp() override
    {
        StandInFolderTest::SetUp();
        if (IsSkipped())
            return;
        const RoundTripRow& row = GetParam();
        useFixtureInFolder(row.withoutLogicalDrives ? readFile(fixturePath(row.fixture))
                                                    : fixtureWithDrivesOutOfUse(row.fixture));
    }

    std::string capture(const std::string& name)
    {
        const ScriptRun captured = runInFolder(m_directory, {"-c", name});
        EXPECT_EQ(captured.status, 0) << captured.errors;
        return maskDate(readFile(m_directory.file(name)));
    }

    // Applies the capture with -reset and checks its outcome against the row.
    void applyWithReset(const std::string& name)
    {
        const RoundTripRow& row = GetParam();
        const ScriptRun applied = runInFolder(m_directory, {"-i", name, "-reset"});
        if (row.refusal[0] == '\0') {
            EXPECT_EQ(applied.status, 0) << applied.errors;
            EXPECT_EQ(applied.errors.find("ERROR"), std::string::npos) << applied.errors;
            return;
        }
        EXPECT_NE(applied.status, 0);
        // The whole entry, up to the controller it names: its reason is part of it.
        EXPECT_NE(applied.errors.find(std::string(row.refusal) + "\tController "), std::string::npos)
            << applied.errors;
        // Nothing deleted, nothing written: the stand-in kept no state of
        // its own, and no BMIC write went out.
        EXPECT_FALSE(applied.stateWritten);
        EXPECT_TRUE(program_test::bmicWritesWithChangedBytes(applied.log).empty())
            << "refused, yet written to:\n" << applied.log;
    }
};

// Applied as INI, captured as XML and INI; that XML applied, captured as INI:
// each capture compared with the one before it of its form.
TEST_P(ResetRoundTripRunsTest, TheCaptureComesBackOrIsRefusedBeforeTheClear)
{
    const std::string firstIni = capture("first.ini");
    const std::string firstXml = capture("first.xml");
    ASSERT_NE(firstIni.find("Controller= "), std::string::npos) << firstIni;
    EXPECT_FALSE(std::regex_search(firstIni, std::regex("\nController= *\n"))) << "an empty controller id";

    applyWithReset("first.ini");
    expectRestored(firstXml, capture("second.xml"));
    const std::string secondIni = capture("second.ini");

    applyWithReset("second.xml");
    expectRestored(secondIni, capture("third.ini"));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ResetRoundTripRunsTest, ::testing::ValuesIn(ROUND_TRIP_ROWS),
                         [](const ::testing::TestParamInfo<RoundTripRow>& info) {
                             const std::string name = info.param.fixture;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace

#endif

}  // namespace reset_round_trip_runs_test
