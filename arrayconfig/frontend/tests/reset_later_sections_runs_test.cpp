// A backup restored with -reset and a second section for the same controller
// after it: the controller is cleared once, before its first section, and the
// second applies on top of what the first made. Each row is run twice: with
// -reset on the fixture as it stands, and without it on a copy of the
// fixture cleared beforehand, which is what -reset promises. Both end in the
// same configuration with the same errors; where the second refuses, the
// -reset run writes nothing at all.
//
// transformations_moves.json: arrays A to C with logical drives 1 to 4 and
// six free drives 2I:1:1 to 2I:1:6. host_access_storage_system.json: two
// logical drives on one RAID 5 array, hosts named and granted access. Every
// logical drive out of use, as a clear requires.
//
// A Reconfigure section that clears by its own ClearConfigurationWithDataLoss=
// YES is held to the same: its rows are whole scripts, run as they are on the
// fixture and on the copy cleared beforehand.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "script_process.h"

namespace reset_later_sections_runs_test {

#ifdef KRNVXM_DIRECTORY

namespace {

using program_test::ClearedCopy;
using program_test::dataOutRequests;
using program_test::errorLines;
using program_test::ScriptRun;
using program_test::TemporaryDirectory;

const char LOCAL[] = "transformations_moves.json";
const char STORAGE[] = "host_access_storage_system.json";

struct LaterSectionRow {
    const char* name;
    const char* fixture;
    const char* controller;  // the Controller= value of the fixture's section
    const char* later;       // the lines after the backup
    // A whole script instead of the backup and its later lines, run without
    // -reset.
    const char* whole = nullptr;
};


void PrintTo(const LaterSectionRow& row, std::ostream* out)
{
    *out << row.name;
}

const std::vector<LaterSectionRow> ROWS = {
    {"ASettingOfItsOwn", LOCAL, "SLOT 1", "Controller= SLOT 1\nRebuildPriority= High\n"},
    {"TheFirstController", LOCAL, "SLOT 1", "Controller= First\nRebuildPriority= High\n"},
    // The next array after the three the backup makes again.
    {"AFourthArray", LOCAL, "SLOT 1",
     "Controller= SLOT 1\nArray= D\nDrive= 2I:1:1, 2I:1:2\nLogicalDrive= 5\nRAID= 1\nSize= 100\n"},
    // Out of turn after those three, refused as the next is D.
    {"AnArrayOutOfTurn", LOCAL, "SLOT 1",
     "Controller= SLOT 1\nArray= E\nDrive= 2I:1:1, 2I:1:2\nLogicalDrive= 5\nRAID= 1\nSize= 100\n"},
    // A section's own clear clears where it stands: array A again.
    {"ASectionThatClears", LOCAL, "SLOT 1",
     "Controller= SLOT 1\nClearConfigurationWithDataLoss= Yes\nArray= A\nDrive= 2I:1:1, 2I:1:2\nLogicalDrive= 1\n"
     "RAID= 1\nSize= 100\n"},
    {"AHostLineOfAStorageSystem", STORAGE, "WWN 50014380029A4C00",
     "Controller= WWN 50014380029A4C00\nHBA_WW_ID= 5001438001A2B3E8\nConnectionName= app01\n"},
    // The clear removes the array the section changes.
    {"AReconfigureThatClearsAnArraysDrive", LOCAL, "SLOT 1", "",
     "Action= Reconfigure\nMethod= Custom\nController= SLOT 1\nClearConfigurationWithDataLoss= Yes\nArray= B\n"
     "LogicalDrive= 2\nSize= 0\n"},
    {"AReconfigureThatClearsAStorageSystemsArray", STORAGE, "WWN 50014380029A4C00", "",
     "Action= Reconfigure\nMethod= Custom\nController= WWN 50014380029A4C00\nClearConfigurationWithDataLoss= Yes\n"
     "Array= A\nLogicalDrive= 1\nSize= 0\n"},
    // Nothing the clear removes: the setting meets a controller without a
    // logical drive, as on the copy.
    {"AReconfigureThatClearsForASetting", LOCAL, "SLOT 1", "",
     "Action= Reconfigure\nMethod= Custom\nController= SLOT 1\nClearConfigurationWithDataLoss= Yes\n"
     "RebuildPriority= High\n"},
};

// A capture with its hosts, and the hosts of each access list, in one order:
// the order the box lists its hosts in is that of its own table, which the
// clear beforehand and the restore write anew.
std::string hostsInOrder(const std::string& capture)
{
    static const std::regex ACCESS("(SSPAdaptersWithAccess = )([^\n]*)");
    std::string text;
    auto at = capture.cbegin();
    for (std::sregex_iterator it(capture.begin(), capture.end(), ACCESS), end; it != end; ++it) {
        std::vector<std::string> hosts;
        std::istringstream list((*it)[2].str());
        for (std::string host; std::getline(list >> std::ws, host, ',');)
            hosts.push_back(host);
        std::sort(hosts.begin(), hosts.end());
        text.append(at, (*it)[0].first).append((*it)[1].str());
        for (std::size_t i = 0; i < hosts.size(); ++i)
            text += (i == 0 ? "" : ", ") + hosts[i];
        at = (*it)[0].second;
    }
    text.append(at, capture.cend());
    const std::string HOST = "\n; HBA SSP Specifications\n";
    const std::size_t first = text.find(HOST);
    if (first == std::string::npos)
        return text;
    std::vector<std::string> blocks;
    for (std::size_t from = first; from != std::string::npos;) {
        const std::size_t next = text.find(HOST, from + 1);
        blocks.push_back(text.substr(from, next == std::string::npos ? std::string::npos : next - from));
        from = next;
    }
    std::sort(blocks.begin(), blocks.end());
    std::string ordered = text.substr(0, first);
    for (const std::string& block : blocks)
        ordered += block;
    return ordered;
}

class ResetLaterSectionsRunsTest : public program_test::StandInTest,
                                   public ::testing::WithParamInterface<LaterSectionRow> {
protected:
    void useFolder(const TemporaryDirectory& folder) { program_test::useFixtureOutOfUseIn(folder, GetParam().fixture); }

    TemporaryDirectory m_reset;
    TemporaryDirectory m_cleared;
};

TEST_P(ResetLaterSectionsRunsTest, TheRunIsThatOfTheScriptOnAControllerClearedBeforehand)
{
    const LaterSectionRow& row = GetParam();
    useFolder(m_reset);
    const std::string before = program_test::captureInFolder(m_reset);
    ASSERT_NE(before.find("LogicalDrive= 1\n"), std::string::npos) << before;
    const std::string script = row.whole != nullptr ? std::string(row.whole) : before + row.later;
    const ScriptRun reset = program_test::applyScriptInFolder(
        m_reset, script, row.whole != nullptr ? std::vector<std::string>{} : std::vector<std::string>{"-reset"});
    // Read before the stand-in's files move to the other folder.
    const std::string afterReset = program_test::captureInFolder(m_reset);

    const ClearedCopy copy = program_test::clearedCopyIn(m_cleared, row.fixture, row.controller);
    ASSERT_TRUE(errorLines(copy.clear.errors).empty()) << copy.clear.errors;
    ASSERT_EQ(copy.capture.find("Array= "), std::string::npos);
    const ScriptRun oracle = program_test::applyScriptInFolder(m_cleared, script, {});
    const std::string afterOracle = program_test::captureInFolder(m_cleared);

    EXPECT_EQ(errorLines(reset.errors), errorLines(oracle.errors)) << reset.errors << "----\n" << oracle.errors;
    EXPECT_EQ(reset.status, oracle.status);
    if (oracle.status != 0) {
        EXPECT_NE(oracle.errors.find("ERROR"), std::string::npos) << oracle.errors;
        EXPECT_EQ(dataOutRequests(reset.log), std::vector<std::string>{});
        EXPECT_EQ(afterReset, before);
        return;
    }
    EXPECT_EQ(hostsInOrder(afterReset), hostsInOrder(afterOracle));
}

INSTANTIATE_TEST_SUITE_P(Rows, ResetLaterSectionsRunsTest, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<LaterSectionRow>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

#endif

}  // namespace reset_later_sections_runs_test
