// Every backup from every starting point: each shipped fixture that the
// program captures a controller of is backed up by the program itself, and
// the backup is restored with -reset from the four states an administrator
// meets it in:
//
// - the fixture as it is;
// - the fixture cleared beforehand by ClearConfigurationWithDataLoss;
// - after a restore with -reset whose first creation failed, once the clear
//   had deleted every logical drive: refused with a medium error, refused
//   with a command status, or never delivered;
// - after a restore with -reset that died just after the clear, the power
//   gone with the last deletion.
//
// The oracle is the run itself: the same backup without -reset on the
// cleared copy. From each starting point the restore either ends where the
// oracle ends (the same capture, and every logical drive on the same drives,
// at the same level and size, from the same block, read from the stand-in's
// state), or it is refused with the oracle's entry and nothing written. From
// the fixture as it is, a restore whose oracle would move a volume the
// controller holds, known by its drives, level and size, is refused too:
// its data would go with it. A controller that cannot be cleared refuses the
// restore with the entry its clear gives, and nothing written.
//
// Every logical drive is out of use, as the clear requires. Each fixture's
// backup, cleared copy and oracle are made once and serve all its starting
// points. A backup refused before anything is written from the fixture as it
// is never reaches the faults of the later starting points, which strike
// writes only: those are not run. Each fixture's row says which starting
// points its backup reaches, and is held to it: a backup that stops short of
// one where it reached it before fails, rather than testing less unseen.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/app_lock.h"
#include "script_process.h"

namespace backup_starting_points_runs_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::dataOutRequests;
using program_test::errorLines;
using program_test::fileExists;
using program_test::maskDate;
using program_test::readFile;
using program_test::runInFolder;
using program_test::ScriptRun;
using program_test::StateDrive;
using program_test::stateDrives;
using program_test::TemporaryDirectory;
using program_test::withAccessListsSorted;
using program_test::writeFile;

// How far a fixture's backup reaches through the starting points.
enum class Reach {
    // No drive of the controller is in working order: the clear refuses the
    // restore before anything is written.
    NOT_CLEARED,
    // The backup without -reset on the cleared copy is refused (a size no
    // controller would make, a level the fixture does not offer): the restore
    // is refused with its entry from the fixture as it is and from the copy
    // cleared beforehand, and writes nothing to meet a fault with.
    REFUSED_BY_THE_ORACLE,
    // The controller holds no logical drive: the clear changes nothing, and
    // there is no deletion to die after; the fixture as it is alone.
    AS_IT_IS_ONLY,
    // The fixture as it is, cleared beforehand and all four interrupted
    // restores.
    EVERY_STARTING_POINT,
};

struct FixtureRow {
    const char* name;
    Reach reach;
};

void PrintTo(const FixtureRow& row, std::ostream* out)
{
    *out << row.name;
}

// Every shipped fixture of which the program captures a controller; the
// others (the device, discovery-detail and command fixtures) give 2821, no
// controller. Local controllers with and without a cache board, storage
// systems alone, as pairs and as modular boxes, a controller with SSD
// caching, hosts with and without host modes, controllers of two kinds side
// by side, six controllers that cannot be cleared since none of their drives
// is in working order, and three histories the program's own runs made: a
// logical drive deleted from the middle of its array and its number taken on
// a new array lettered before an older one; RAID 50 of two parity groups
// and a RAID 6 made after it on one array with a spare; a caching logical
// drive.
const FixtureRow FIXTURES[] = {
    {"asymmetrical_pair.json", Reach::REFUSED_BY_THE_ORACLE},
    {"capture_arrays_and_spares.json", Reach::REFUSED_BY_THE_ORACLE},
    {"capture_empty_controller.json", Reach::AS_IT_IS_ONLY},
    {"capture_storage_system.json", Reach::REFUSED_BY_THE_ORACLE},
    {"creation_18_drives.json", Reach::AS_IT_IS_ONLY},
    {"creation_controller.json", Reach::AS_IT_IS_ONLY},
    {"creation_controller_no_raid6.json", Reach::AS_IT_IS_ONLY},
    {"creation_ssd_caching.json", Reach::REFUSED_BY_THE_ORACLE},
    {"devices_initiators.json", Reach::NOT_CLEARED},
    {"discovery_adapters.json", Reach::AS_IT_IS_ONLY},
    {"discovery_box.json", Reach::AS_IT_IS_ONLY},
    {"discovery_host_modes.json", Reach::NOT_CLEARED},
    {"discovery_local.json", Reach::AS_IT_IS_ONLY},
    {"discovery_paired.json", Reach::AS_IT_IS_ONLY},
    {"discovery_storage.json", Reach::AS_IT_IS_ONLY},
    {"drive_erase_controller.json", Reach::REFUSED_BY_THE_ORACLE},
    {"empty_controller.json", Reach::AS_IT_IS_ONLY},
    {"external_storage.json", Reach::NOT_CLEARED},
    {"flash_controller.json", Reach::AS_IT_IS_ONLY},
    {"flash_parts.json", Reach::AS_IT_IS_ONLY},
    {"history_caching_drive.json", Reach::EVERY_STARTING_POINT},
    {"history_deletion_and_freed_number.json", Reach::EVERY_STARTING_POINT},
    {"history_raid50_and_spare.json", Reach::EVERY_STARTING_POINT},
    {"host_access_empty_key.json", Reach::EVERY_STARTING_POINT},
    {"host_access_no_host_modes.json", Reach::EVERY_STARTING_POINT},
    {"host_access_no_ssp.json", Reach::EVERY_STARTING_POINT},
    {"host_access_ssp_off.json", Reach::EVERY_STARTING_POINT},
    {"host_access_storage_system.json", Reach::EVERY_STARTING_POINT},
    {"iterator_objects.json", Reach::NOT_CLEARED},
    {"maintenance_controller.json", Reach::REFUSED_BY_THE_ORACLE},
    {"obdr_tapes.json", Reach::NOT_CLEARED},
    {"presentation_empty_storage_system.json", Reach::AS_IT_IS_ONLY},
    {"raid_levels.json", Reach::NOT_CLEARED},
    {"redundant_pair.json", Reach::REFUSED_BY_THE_ORACLE},
    {"sep_flash_controller.json", Reach::AS_IT_IS_ONLY},
    {"settings_advanced_controller.json", Reach::REFUSED_BY_THE_ORACLE},
    {"settings_controller.json", Reach::REFUSED_BY_THE_ORACLE},
    {"split_mirrors.json", Reach::REFUSED_BY_THE_ORACLE},
    {"transformations.json", Reach::REFUSED_BY_THE_ORACLE},
    {"transformations_moves.json", Reach::EVERY_STARTING_POINT},
};

// How a restore with -reset is cut short after its clear, which leaves the
// starting point of the next one: the action of a fault rule on a
// configuration write (BMIC 0x51). The clear deletes the logical drives by
// one such write each; the first creation after it is the next one.
struct Interruption {
    const char* name;
    const char* action;
    bool killed;  // the power goes with the clear's last deletion, once it is made
};

const Interruption INTERRUPTIONS[] = {
    {"after a restore whose first creation the controller refused with a medium error",
     R"("sense_key": 3, "asc": "0x0C", "ascq": 0)", false},
    {"after a restore whose first creation the controller refused with a command status", R"("command_status": 4)",
     false},
    {"after a restore whose first creation never reached the controller", R"("status": "0x80000001")", false},
    {"after a restore killed just after the clear", R"("power_loss": true)", true},
};

std::string faultRule(const Interruption& interruption, std::size_t deletions)
{
    const std::size_t nth = interruption.killed ? deletions : deletions + 1;
    return R"([{"opcode": "0x51", "nth": )" + std::to_string(nth) + ", " + interruption.action + "}]";
}

// A logical drive as a restore must keep it: its drives, level and size.
std::string volumeKey(const StateDrive& drive)
{
    return "RAID " + drive.raid + " on drives " + drive.drives + ", " + drive.blocks + " blocks";
}

// Every logical drive of a state with where it lies, by number.
std::map<unsigned long long, std::string> volumes(const std::string& state)
{
    std::map<unsigned long long, std::string> found;
    for (const StateDrive& drive : stateDrives(state))
        found[drive.number] = volumeKey(drive) + " from block " + drive.firstBlock;
    return found;
}

// The first blocks of the volumes of each key. A fixture's drive record
// without its extent lies where the stand-in puts it, after the one before
// it: a volume of no known block is not compared.
std::map<std::string, std::multiset<std::string>> firstBlocks(const std::string& state)
{
    std::map<std::string, std::multiset<std::string>> found;
    for (const StateDrive& drive : stateDrives(state))
        if (!drive.firstBlock.empty())
            found[volumeKey(drive)].insert(drive.firstBlock);
    return found;
}

// The held volumes that the other state holds elsewhere: on the same drives,
// at the same level and size, from another block.
std::vector<std::string> movedVolumes(const std::string& held, const std::string& after)
{
    const auto before = firstBlocks(held), later = firstBlocks(after);
    std::vector<std::string> moved;
    for (const auto& [volume, blocks] : before) {
        const auto found = later.find(volume);
        if (found != later.end() && found->second != blocks)
            moved.push_back(volume);
    }
    return moved;
}

// The data-out requests of a log that carry data. The discovery of every
// run, a capture's too, asks some controllers to rescan their drives by a
// data-out request without data, which writes nothing.
std::vector<std::string> writes(const std::string& log)
{
    std::vector<std::string> found;
    for (const std::string& request : dataOutRequests(log))
        if (request.find(" dlen=0 ") == std::string::npos)
            found.push_back(request);
    return found;
}

// A clear of every controller the backup names, as its own sections.
std::string clearScript(const std::string& backup)
{
    std::string script = "Action= Configure\nMethod= Custom\n";
    std::istringstream lines(backup);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Controller= ", 0) == 0)
            script += line + "\nClearConfigurationWithDataLoss= Yes\n";
    return script;
}

// What every starting point of a fixture is compared with.
struct Oracle {
    std::string fixture;       // the stand-in's document before any run
    std::string backup;        // the program's capture of it
    std::string clearedState;  // "" where the clear changed nothing
    ScriptRun run;             // the backup without -reset on the cleared copy
    std::string state;         // the stand-in's document after it
    std::string capture;       // the capture after it, where it succeeded
};

class BackupStartingPointsRunsTest : public program_test::StandInTest,
                                     public ::testing::WithParamInterface<FixtureRow> {
protected:
    // The folder's stand-in starts from the fixture, and from the state
    // where one is given.
    void startFrom(const TemporaryDirectory& folder, const std::string& state)
    {
        program_test::keepStandInFilesIn(folder);
        writeFile(folder.file("fixture.json"), m_oracle.fixture);
        ::setenv("KRNVXM_FIXTURE", folder.file("fixture.json").c_str(), 1);
        if (!state.empty())
            writeFile(folder.file("state.json"), state);
    }

    static std::string capture(const TemporaryDirectory& folder)
    {
        const ScriptRun run = runInFolder(folder, {"-c", "capture.ini"});
        EXPECT_EQ(run.status, 0) << run.errors;
        return maskDate(readFile(folder.file("capture.ini")));
    }

    static ScriptRun apply(const TemporaryDirectory& folder, const std::string& script,
                           const std::vector<std::string>& extra)
    {
        writeFile(folder.file("script.ini"), script);
        std::vector<std::string> arguments = {"-i", "script.ini"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return runInFolder(folder, arguments);
    }

    // The state the folder's stand-in holds: its state file, else the
    // fixture.
    static std::string heldState(const TemporaryDirectory& folder)
    {
        return readFile(folder.file(fileExists(folder.file("state.json")) ? "state.json" : "fixture.json"));
    }

    // The backup, the cleared copy and the run on it, made once for the
    // fixture's starting points. False where the controller cannot be
    // cleared: its restore is then checked against the clear's refusal.
    bool makeOracle()
    {
        const std::string shipped = readFile(program_test::fixturePath(GetParam().name));
        m_oracle.fixture = stateDrives(shipped).empty() ? shipped : program_test::drivesOutOfUse(shipped);
        TemporaryDirectory backup;
        startFrom(backup, "");
        m_oracle.backup = capture(backup);
        EXPECT_NE(m_oracle.backup.find("\nController= "), std::string::npos) << m_oracle.backup;

        TemporaryDirectory cleared;
        startFrom(cleared, "");
        const ScriptRun clear = apply(cleared, clearScript(m_oracle.backup), {});
        if (clear.status != 0) {
            m_clearRefusal = clear;
            return false;
        }
        EXPECT_EQ(errorLines(clear.errors), std::vector<std::string>{}) << clear.errors;
        if (clear.stateWritten)
            m_oracle.clearedState = readFile(cleared.file("state.json"));
        m_oracle.run = apply(cleared, m_oracle.backup, {});
        m_oracle.state = heldState(cleared);
        if (m_oracle.run.status == 0)
            m_oracle.capture = capture(cleared);
        return true;
    }

    // The backup restored with -reset in the folder, which holds the
    // starting point: the oracle's state, or the oracle's refusal with
    // nothing written. True where the restore wrote to the controller.
    bool expectTheOraclesOutcome(const TemporaryDirectory& folder, bool volumesHeld)
    {
        const std::string start = heldState(folder);
        const bool startWritten = fileExists(folder.file("state.json"));
        const ScriptRun run = apply(folder, m_oracle.backup, {"-reset"});
        const std::vector<std::string> moved =
            volumesHeld ? movedVolumes(start, m_oracle.state) : std::vector<std::string>{};
        if (m_oracle.run.status != 0 || !moved.empty()) {
            if (m_oracle.run.status != 0) {
                EXPECT_EQ(run.status, m_oracle.run.status) << run.errors;
                EXPECT_EQ(errorLines(run.errors), errorLines(m_oracle.run.errors)) << run.errors;
            } else {
                EXPECT_NE(run.status, 0) << "the cleared run moves " << ::testing::PrintToString(moved);
                EXPECT_NE(errorLines(run.errors), std::vector<std::string>{}) << run.errors;
            }
            EXPECT_EQ(writes(run.log), std::vector<std::string>{});
            EXPECT_EQ(fileExists(folder.file("state.json")), startWritten);
            EXPECT_TRUE(heldState(folder) == start) << "refused, yet the stand-in's state changed";
            return !writes(run.log).empty();
        }
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(errorLines(run.errors), std::vector<std::string>{}) << run.errors;
        // A failed restore ends short of the oracle's state, for the reason
        // its entry gives.
        if (run.status != 0)
            return true;
        EXPECT_EQ(volumes(heldState(folder)), volumes(m_oracle.state));
        EXPECT_EQ(withAccessListsSorted(capture(folder)), withAccessListsSorted(m_oracle.capture));
        return true;
    }

    // A restore with -reset from the fixture as it is, under the fault, in
    // the folder, which keeps the state the fault left as the next starting
    // point. False where the fault never struck.
    bool interruptedRestore(const TemporaryDirectory& folder, const std::string& faults, bool killed)
    {
        startFrom(folder, "");
        writeFile(folder.file("script.ini"), m_oracle.backup);
        ::setenv("KRNVXM_FAULTS", faults.c_str(), 1);
        const program_test::Outcome outcome =
            program_test::runProgram({"-i", "script.ini", "-reset"}, folder.path());
        ::unsetenv("KRNVXM_FAULTS");
        const std::string log = readFile(folder.file("commands.log"));
        ::unlink(folder.file("commands.log").c_str());
        ::unlink(folder.file("error.ini").c_str());
        if (log.find(" fault=") == std::string::npos) {
            ADD_FAILURE() << "the restore wrote to the controller but never met its fault " << faults;
            return false;
        }
        if (killed) {
            EXPECT_FALSE(outcome.exited);
            EXPECT_EQ(outcome.signal, SIGKILL);
            // The killed run could not release its single-instance lock.
            ::sem_unlink(APP_LOCK_NAME);
        } else {
            EXPECT_TRUE(outcome.exited);
            EXPECT_NE(outcome.status, 0);
        }
        // The clear deleted every logical drive before the fault.
        EXPECT_EQ(volumes(heldState(folder)), (std::map<unsigned long long, std::string>{}));
        return true;
    }

    Oracle m_oracle;
    ScriptRun m_clearRefusal;
};

TEST_P(BackupStartingPointsRunsTest, EveryStartingPointEndsWhereTheClearedRunEndsOrIsRefusedBeforeTheClear)
{
    if (!makeOracle()) {
        SCOPED_TRACE("a controller that cannot be cleared");
        EXPECT_EQ(GetParam().reach, Reach::NOT_CLEARED);
        TemporaryDirectory asItIs;
        startFrom(asItIs, "");
        const ScriptRun run = apply(asItIs, m_oracle.backup, {"-reset"});
        EXPECT_EQ(run.status, m_clearRefusal.status) << run.errors;
        EXPECT_EQ(errorLines(run.errors), errorLines(m_clearRefusal.errors)) << run.errors;
        EXPECT_EQ(writes(run.log), std::vector<std::string>{});
        EXPECT_FALSE(run.stateWritten);
        return;
    }
    const std::size_t deletions = stateDrives(m_oracle.fixture).size();
    bool written = false;
    {
        SCOPED_TRACE("the fixture as it is");
        TemporaryDirectory folder;
        startFrom(folder, "");
        written = expectTheOraclesOutcome(folder, true);
    }
    // A clear that changed nothing leaves the fixture as it is.
    if (!m_oracle.clearedState.empty()) {
        SCOPED_TRACE("the fixture cleared beforehand");
        TemporaryDirectory folder;
        startFrom(folder, m_oracle.clearedState);
        expectTheOraclesOutcome(folder, false);
    }
    // A restore that writes nothing from the fixture as it is, refused
    // before its clear, meets no fault on a write; without a logical drive
    // there is no deletion to die after.
    if (!written || deletions == 0) {
        EXPECT_EQ(GetParam().reach, m_oracle.run.status != 0 ? Reach::REFUSED_BY_THE_ORACLE : Reach::AS_IT_IS_ONLY);
        EXPECT_EQ(GetParam().reach == Reach::AS_IT_IS_ONLY, m_oracle.clearedState.empty());
        return;
    }
    std::size_t reached = 0;
    for (const Interruption& interruption : INTERRUPTIONS) {
        SCOPED_TRACE(interruption.name);
        TemporaryDirectory folder;
        if (interruptedRestore(folder, faultRule(interruption, deletions), interruption.killed)) {
            ++reached;
            expectTheOraclesOutcome(folder, false);
        }
    }
    EXPECT_EQ(GetParam().reach, Reach::EVERY_STARTING_POINT);
    EXPECT_EQ(reached, std::size(INTERRUPTIONS));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BackupStartingPointsRunsTest, ::testing::ValuesIn(FIXTURES),
                         [](const ::testing::TestParamInfo<FixtureRow>& info) {
                             const std::string name = info.param.name;
                             return name.substr(0, name.find('.'));
                         });

#endif

}  // namespace

}  // namespace backup_starting_points_runs_test
