// What the error file says when the controller refuses a script's request,
// run with the program against the driver-library stand-in: the request is
// named in the script's own words (its key and value as written, never the
// grammar's or the driver's names), a refusal names the drive and why, a
// refused size or strip size says what the controller allows, and an
// uncharged battery is not called a missing one. Each expected text is worked
// out from the fixture: its drive sizes, its offered strip sizes, its battery.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "script_process.h"

namespace actioneer_message_runs_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::readFile;
using program_test::ScriptRun;

const std::string SELKIRN = "\tController VXW Brivane RC Selkirn, SLOT 3";
const std::string ORVANTE = "\tController VXW Brivane RC Orvante, SLOT 1";
const std::string HALCYON = "\tController VXW Brivane Vault Halcyon, WWN 50014380029A4C00";

// Invalid field in the parameter list: a sense the retry rule does not repeat,
// so the faulted command is refused for good.
std::string refusing(const char* opcode)
{
    return std::string(R"([{"opcode": ")") + opcode + R"(", "sense_key": 5, "asc": "0x24", "ascq": 0}])";
}

// The fixture's text with each (from, to) replaced everywhere; a pair that
// does not occur fails the test, so the variant cannot silently be the
// shipped fixture.
std::string fixtureVariant(const char* name, const std::vector<std::pair<std::string, std::string>>& changes)
{
    std::string text = readFile(program_test::fixturePath(name));
    for (const auto& change : changes) {
        std::size_t at = text.find(change.first);
        EXPECT_NE(at, std::string::npos) << change.first;
        for (; at != std::string::npos; at = text.find(change.first, at + change.second.size()))
            text.replace(at, change.first.size(), change.second);
    }
    return text;
}

// transformations.json with its one battery present but not charged (no bit
// of wBatteryStatus set for wBatteryCount 1).
std::string unchargedBattery()
{
    return fixtureVariant("transformations.json", {{"\"wBatteryStatus\": 1", "\"wBatteryStatus\": 0"}});
}

// transformations.json with no battery-backed cache.
std::string noBattery()
{
    return fixtureVariant("transformations.json", {{"\"wBatteryCount\": 1", "\"wBatteryCount\": 0"}});
}

// transformations.json with no logical drive in use by the OS, so deleting one
// reaches the controller.
std::string drivesNotInUse()
{
    return fixtureVariant("transformations.json",
                          {{"\"logical_drive_config\": {", "\"in_use\": false, \"logical_drive_config\": {"}});
}

// host_access_storage_system.json where the logged-in host without a
// connection name, 5001438001A2B3E8, also has a record (default mode) in the
// host table of the box and of both controllers.
std::string unnamedHostInTheHostTable()
{
    const std::string named = "\"01000000000000005001438001A2B3D6000000000000000000000000000000000000000000000000\"";
    return fixtureVariant(
        "host_access_storage_system.json",
        {{named, named + ", \"00000000000000005001438001A2B3E8000000000000000000000000000000000000000000000000\""}});
}

// settings_controller.json whose cache is split (bit 13 of
// dwEvenMoreControllerFlags): its write cache is set offline only.
std::string splitCache()
{
    return fixtureVariant("settings_controller.json",
                          {{"\"dwEvenMoreControllerFlags\": \"0x8000\"", "\"dwEvenMoreControllerFlags\": \"0xA000\""}});
}

// creation_controller.json on a controller that takes two logical drives.
std::string twoLogicalDrivesAtMost()
{
    return fixtureVariant("creation_controller.json",
                          {{"\"sROMFirmwareRev\": \"7.00\"",
                            "\"sROMFirmwareRev\": \"7.00\", \"wMaximumLogicalDevicesSupported\": 2"}});
}

const std::string BATTERY_NOT_CHARGED =
    ". You cannot extend or migrate logical drives on this controller until the battery of its battery backed "
    "cache is charged. Without a charged battery, a loss of power or other interruption during extension or "
    "migration would cause data loss. ";

class ActioneerMessageRuns : public program_test::StandInFolderTest {
protected:
    // A fresh stand-in state on the shipped fixture, or on a variant's text.
    void startOn(const char* shipped, const std::string& variant)
    {
        ::unlink(m_directory.file("state.json").c_str());
        if (variant.empty()) {
            program_test::useFixture(shipped);
            return;
        }
        useFixtureInFolder(variant);
    }

    // A script run on a fresh state of a shipped fixture, and the entries and
    // status it ends with.
    struct EntryRow {
        const char* name;
        const char* fixture;
        std::string script;
        int code;
        std::string errors;
    };

    template <std::size_t N>
    void expectEntries(const EntryRow (&rows)[N])
    {
        for (const EntryRow& row : rows) {
            SCOPED_TRACE(row.name);
            startOn(row.fixture, "");
            const ScriptRun run = apply("script.ini", row.script);
            EXPECT_EQ(run.errors, row.errors);
            EXPECT_EQ(run.status, row.code & 0xFF);
        }
    }

    ScriptRun apply(const std::string& fileName, const std::string& script, const std::string& faults = "")
    {
        program_test::writeFile(m_directory.file(fileName), script);
        if (!faults.empty())
            ::setenv("KRNVXM_FAULTS", faults.c_str(), 1);
        const ScriptRun run = program_test::runInFolder(m_directory, {"-i", fileName});
        ::unsetenv("KRNVXM_FAULTS");
        return run;
    }
};

TEST_F(ActioneerMessageRuns, ARefusedRequestIsNamedInTheScriptsWordsAndSaysWhy)
{
    const std::string settings = "Action= Reconfigure\nMethod= Custom\nController= SLOT 3\n";
    const std::string reconfigure = "Action= Reconfigure\nMethod= Custom\nController= SLOT 1\n";
    const std::string create =
        "Action= Configure\nMethod= Custom\nController= SLOT 1\nArray= A\nDrive= 1I:1:1, 1I:1:2\nLogicalDrive= 1\n"
        "RAID= 1\n";
    struct Row {
        const char* name;
        const char* fixture;
        std::string variant;  // the fixture's text instead, when not empty
        std::string faults;
        const char* file;
        std::string script;
        int code;
        std::string errors;
    };
    const Row rows[] = {
        {"a priority the controller refuses", "settings_controller.json", "", refusing("0x63"), "script.ini",
         settings + "RebuildPriority= High\n", 3002,
         "ERROR: (3002) Command Failed, Command \"RebuildPriority= High\" Failed" + SELKIRN + "\n"},
        {"the same in XML, with the element's spelling", "settings_controller.json", "", refusing("0x63"),
         "script.xml",
         program_test::scriptText({{"Action", "Reconfigure"}, {"Method", "Custom"}, {"Controller", "SLOT 3"},
                                   {"rebuildPriority", "high"}},
                                  true),
         3002, "ERROR: (3002) Command Failed, Command \"rebuildPriority= high\" Failed" + SELKIRN + "\n"},
        // The mode is sent as the number 1; the user wrote High.
        {"a surface scan mode the controller refuses", "settings_controller.json", "", refusing("0x60"),
         "script.ini", settings + "SurfaceScanMode= High\n", 3002,
         "ERROR: (3002) Command Failed, Command \"SurfaceScanMode= High\" Failed" + SELKIRN + "\n"},
        {"logical-drive lines before any array", "settings_controller.json", "", "", "script.ini",
         "Action= Configure\nMethod= Custom\nController= SLOT 3\nLogicalDrive= 1\nRAID= 1\n", 3029,
         "ERROR: (3029) Invalid or out of order Command. Line Number 4, \"LogicalDrive= 1\"" + SELKIRN +
             "\nERROR: (3029) Invalid or out of order Command. Line Number 5, \"RAID= 1\"" + SELKIRN + "\n"},
        // Sent as a count of blocks; the user wrote megabytes.
        {"an extension the controller refuses", "transformations.json", "", refusing("0x54"), "script.ini",
         reconfigure + "Array= B\nLogicalDrive= 3\nSize= 600\n", 2841,
         "ERROR: (2841) Cannot extend Logical Drive, Command \"Size= 600\" Failed" + ORVANTE + "\n"},
        {"a deletion the controller refuses", "", drivesNotInUse(), refusing("0x51"), "script.ini",
         reconfigure + "Array= B\nLogicalDrive= 3\nSize= 0\n", 3036,
         "ERROR: (3036) Cannot delete Logical Drive, Volume = 3, status: failure" + ORVANTE + "\n"},
        {"a migration on an uncharged battery", "", unchargedBattery(), "", "script.ini",
         reconfigure + "Array= A\nLogicalDrive= 1\nRAID= 0\n", 2839,
         "ERROR: (2839) Cannot migrate Logical Drive Raid" + BATTERY_NOT_CHARGED + ORVANTE + "\n"},
        {"an extension on an uncharged battery", "", unchargedBattery(), "", "script.ini",
         reconfigure + "Array= B\nLogicalDrive= 3\nSize= 600\n", 2841,
         "ERROR: (2841) Cannot extend Logical Drive" + BATTERY_NOT_CHARGED + ORVANTE + "\n"},
        // Drive 2 is not the last of array B: its deletion moves drive 3.
        {"a deletion that moves a drive on an uncharged battery", "", unchargedBattery(), "", "script.ini",
         reconfigure + "Array= B\nLogicalDrive= 2\nSize= 0\n", 3036,
         "ERROR: (3036) Cannot delete Logical Drive, Volume = 2. Deleting a logical drive that is not the last of its "
         "array moves the logical drives after it, which this controller does only when the battery of its battery "
         "backed cache is charged. Without a charged battery, a loss of power or other interruption during the move "
         "would cause data loss." +
             ORVANTE + "\n"},
        {"a deletion that moves a drive without a battery-backed cache", "", noBattery(), "", "script.ini",
         reconfigure + "Array= B\nLogicalDrive= 2\nSize= 0\n", 3036,
         "ERROR: (3036) Cannot delete Logical Drive, Volume = 2. Deleting a logical drive that is not the last of its "
         "array moves the logical drives after it, which this controller does only with a battery backed cache, and "
         "it has none. Without a battery backed cache, a loss of power or other interruption during the move would "
         "cause data loss." +
             ORVANTE + "\n"},
        {"an expansion on an uncharged battery", "", unchargedBattery(), "", "script.ini",
         reconfigure + "Array= A\nDrive= 1I:1:1, 1I:1:2, 2I:1:3, 2I:1:4\n", 2830,
         "ERROR: (2830) Cannot expand Array" + BATTERY_NOT_CHARGED + ORVANTE + "\n"},
        // Two 1 TB drives of 1953525168 blocks, 32768 reserved, in RAID 1:
        // 1953492400 blocks, 953853 MB.
        {"a size above what the array holds", "creation_controller.json", "", "", "script.ini",
         create + "Size= 99999999\n", 2843,
         "ERROR: (2843) Invalid Size, Volume: 1, Requested: 99999999 MB, Maximum: 953853 MB" + ORVANTE + "\n"},
        // Refused before the first write: no drive is made, and so none
        // resets the controller's settings.
        {"a logical drive after one that takes all of its array", "creation_controller.json", "", "", "script.ini",
         create + "Size= MAX\nLogicalDrive= 2\nRAID= 1\nSize= 1000\n", 2838,
         "ERROR: (2838) Cannot create Logical Drive, Volume: 2. There is no space available on the array. Logical "
         "Drive 1 takes all of array A; a logical drive given Size= MAX takes all its array has left, so one after it "
         "on the same array needs a size of its own." +
             ORVANTE + "\n"},
        // The smallest logical drive is four cylinders of 255 heads and 32
        // sectors, 32640 blocks: 15.9 MB, so the least size taken is 16 MB.
        {"a size below the smallest", "creation_controller.json", "", "", "script.ini", create + "Size= 15\n", 2843,
         "ERROR: (2843) Invalid Size, Volume: 1, Requested: 15 MB, Minimum: 16 MB" + ORVANTE + "\n"},
        {"a strip size the controller does not offer", "creation_controller.json", "", "", "script.ini",
         create + "Size= 1000\nStripSize= 512\n", 2844,
         "ERROR: (2844) Invalid Strip Size, Volume: 1, Requested: 512, Allowed: 8, 16, 32, 64, 128, 256" + ORVANTE +
             "\n"},
        // One array holds both logical drives the controller takes: the
        // limit the new array meets is the logical drives', and the reason
        // text's own full stop follows the array's name. Refused before the
        // first write, as above.
        {"a new array past the logical-drive limit", "", twoLogicalDrivesAtMost(), "", "script.ini",
         create + "Size= 16\nLogicalDrive= 2\nRAID= 1\nSize= 16\nArray= B\nDrive= 1I:1:3, 1I:1:4\nLogicalDrive= 3\n"
                  "RAID= 1\nSize= 16\n",
         2829,
         "ERROR: (2829) Cannot create Array: B. The controller holds 2 logical drives, the most it takes (2); a new "
         "array needs a logical drive of its own." +
             ORVANTE + "\n"},
        // The letters given and expected, which the standard text names
        // neither of.
        {"an array letter out of its turn", "creation_controller.json", "", "", "script.ini",
         "Action= Configure\nMethod= Custom\nController= SLOT 1\nArray= B\nDrive= 1I:1:1, 1I:1:2\nLogicalDrive= 1\n"
         "RAID= 1\n",
         2827,
         "ERROR: (2827) New Array ID does not match the next available Array ID, requested Array ID: B, next "
         "available: A" +
             ORVANTE + "\n"},
        // A range is no drive ID: it is quoted whole, beside the form this
        // controller's drives take, the selection's text set apart once.
        {"a range of drives", "creation_controller.json", "", "", "script.ini",
         "Action= Configure\nMethod= Custom\nController= SLOT 1\nArray= A\nDrive= 1I:1:1-1I:1:4\nLogicalDrive= 1\n"
         "RAID= 1\n",
         2829,
         "ERROR: (2829) Cannot create Array, Disk Selection Error: Drive ID: \"1I:1:1-1I:1:4\" is invalid: this "
         "controller names a drive port:box:bay, and a list separates drives with \",\"" +
             ORVANTE + "\n"},
        {"a spare listed twice", "creation_controller.json", "", "", "script.ini",
         "Action= Configure\nMethod= Custom\nController= SLOT 1\nArray= A\nDrive= 1I:1:1, 1I:1:2\n"
         "OnlineSpare= 1I:1:3, 1I:1:3\nLogicalDrive= 1\nRAID= 1\n",
         2833, "ERROR: (2833) Invalid Spare, Duplicate drive: 1I:1:3 is listed twice" + ORVANTE + "\n"},
        // Eight drives split into two groups of four; one group is no RAID 60.
        {"RAID 60 in one parity group", "creation_controller.json", "", "", "script.ini",
         "Action= Configure\nMethod= Custom\nController= SLOT 1\nArray= A\nDrive= 1I:1:1, 1I:1:2, 1I:1:3, 1I:1:4, "
         "2I:1:5, 2I:1:6, 2I:1:7, 2I:1:8\nLogicalDrive= 1\nRAID= 60\nNPG= 1\n",
         3006,
         "ERROR: (3006) Invalid Number of Parity Groups, Volume: 1, Requested: 1; the array has 8 drives, and RAID60 "
         "needs at least 2 parity groups, Allowed: 2" +
             ORVANTE + "\n"},
        {"a surface scan mode without its delay", "settings_controller.json", "", "", "script.ini",
         settings + "SurfaceScanMode= Idle\n", 2857,
         "ERROR: (2857) Invalid Surface Scan Delay, Command missing: SurfaceScanMode= Idle needs a SurfaceScanDelay= "
         "line" +
             SELKIRN + "\n"},
        {"a write cache of a split cache online", nullptr, splitCache(), "", "script.ini",
         settings + "WriteCache= 50\n", 3046,
         "ERROR: (3046) This command is only available when running offline, Write Cache for this controller must be "
         "set in offline mode" +
             SELKIRN + "\n"},
        // A tab would read as the one before the controller; the bell of the
        // connection name shows nowhere unless its name is quoted.
        {"a chassis name with a tab", "host_access_storage_system.json", "", "", "script.ini",
         "Action= Reconfigure\nMethod= Custom\nController= WWN 50014380029A4C00\nChassisName= VAULT\t2040\n", 2851,
         "ERROR: (2851) Invalid Chassis Name, \"VAULT\\x092040\": '\\x09' is not a valid chassis name character." +
             HALCYON + "\n"},
        {"a connection name with a bell", "host_access_storage_system.json", "", "", "script.ini",
         "Action= Reconfigure\nMethod= Custom\nController= WWN 50014380029A4C00\nHBA_WW_ID= 5001438001A2B3D6\n"
         "ConnectionName= db\a01\n",
         3021,
         "ERROR: (3021) Invalid connection name. Syntax error at '\\x07' in \"db\\x0701\": it is not a valid "
         "connectionname character." +
             HALCYON + "\n"},
        {"a caching logical drive for a drive the controller lacks", "creation_ssd_caching.json", "", "", "script.ini",
         "Action= Configure\nMethod= Custom\nController= SLOT 1\nCachingArray= B\nDrive= 1I:1:3, 1I:1:4\n"
         "CachingLogicalDrive= 2\nRAID= 0\nSize= 2048\nCachedLogicalDrive= 9\n",
         2885,
         "ERROR: (2885) Cannot create Caching Logical Drive, Volume: 2, CachedLogicalDrive= 9: the controller holds "
         "no Logical Drive 9" +
             ORVANTE + "\n"},
        // The reader holds 9999 characters a line; the file itself opened.
        {"a line too long for the reader", "settings_controller.json", "", "", "script.ini",
         settings + "; " + std::string(9998, 'x') + "\nRebuildPriority= High\n", 2867,
         "ERROR: (2867) Failure reading input file. Error at line: 4, which is longer than the 9999 characters a line "
         "may hold\n"},
        {"a host mode for a host without a name", "host_access_storage_system.json", "", "", "script.ini",
         "Action= Reconfigure\nMethod= Custom\nController= WWN 50014380029A4C00\nHBA_WW_ID= 5001438001A2B3E8\n"
         "HostMode= LINUX\n",
         3025,
         "ERROR: (3025) This controller does not have host mode modification capability. Adapter: "
         "5001438001A2B3E8 has no ConnectionName; a host takes a HostMode once it is named." +
             HALCYON + "\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        startOn(row.fixture, row.variant);
        const ScriptRun run = apply(row.file, row.script, row.faults);
        EXPECT_EQ(run.errors, row.errors);
        EXPECT_EQ(run.status, row.code & 0xFF);
    }
}

TEST_F(ActioneerMessageRuns, AHostNamedInTheScriptTakesItsHostModeInTheSameRun)
{
    startOn(nullptr, unnamedHostInTheHostTable());
    const ScriptRun run =
        apply("script.ini", "Action= Reconfigure\nMethod= Custom\nController= WWN 50014380029A4C00\n"
                            "HBA_WW_ID= 5001438001A2B3E8\nConnectionName= app01\nHostMode= LINUX\n");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");

    const ScriptRun captured = program_test::runInFolder(m_directory, {"-c", "capture.ini"});
    ASSERT_EQ(captured.status, 0) << captured.errors;
    EXPECT_NE(readFile(m_directory.file("capture.ini"))
                  .find("HBA_WW_ID= 5001438001A2B3E8\nConnectionName= app01\nHostMode= LINUX\n"),
              std::string::npos);
}

// An entry's detail is set apart from the standard text of its code, which
// ends without a stop, and it names what the standard text does not; a byte
// that is no part of a character, as a binary file read as a script holds,
// reaches the error file as \xHH, as a control character does, while a
// well-formed character of the script stays as written.
TEST_F(ActioneerMessageRuns, AnEntrysDetailIsSetApartAndItsBytesAreText)
{
    const std::string vault = "Action= Reconfigure\nMethod= Custom\nController= WWN 50014380029A4C00\n";
    const EntryRow rows[] = {
        {"a split read cache set online", "host_access_storage_system.json", vault + "SplitReadCache= 64\n", 0,
         "Warning: (3046) This command is only available when running offline. Unable to execute the "
         "SplitReadCache command online." +
             HALCYON + "\n"},
        // The pair shares its logical drives between both controllers: it has
        // no preferred path to set.
        {"a path mode a symmetrical pair does not offer", "redundant_pair.json", vault + "PreferredPathMode= Manual\n",
         2861,
         "ERROR: (2861) Controller does not support redundancy settings, Command \"PreferredPathMode= Manual\" is "
         "not available. Redundancy mode not asymmetrical active active." +
             HALCYON + "\n"},
        // The controller has no VOD support, which the delay needs, as every
        // advanced parameter does.
        {"a delay the controller does not offer", "settings_controller.json",
         "Action= Reconfigure\nMethod= Custom\nController= SLOT 3\nMNPDelay= 5\n", 3002,
         "ERROR: (3002) Command Failed, Command \"MNPDelay= 5\" is not available. VOD not supported: this "
         "controller has no video-on-demand (VOD) support, which its advanced parameters need, so none of "
         "IRPEnable, DPOEnable, ElevatorSortEnable, QueueDepth and MNPDelay can be set on it." +
             SELKIRN + "\n"},
        {"a queue depth the controller does not offer", "settings_controller.json",
         "Action= Reconfigure\nMethod= Custom\nController= SLOT 3\nQueueDepth= 16\n", 3002,
         "ERROR: (3002) Command Failed, Command \"QueueDepth= 16\" is not available. VOD not supported: this "
         "controller has no video-on-demand (VOD) support, which its advanced parameters need, so none of "
         "IRPEnable, DPOEnable, ElevatorSortEnable, QueueDepth and MNPDelay can be set on it." +
             SELKIRN + "\n"},
        // db01 has the host mode WINDOWS.
        {"a connection name removed under a host mode", "host_access_storage_system.json",
         vault + "HBA_WW_ID= 5001438001A2B3D6\nConnectionName=\n", 3022,
         "ERROR: (3022) The connectionname cannot be removed when the hostmode has a non-default value. Adapter: "
         "5001438001A2B3D6, HostMode= WINDOWS." +
             HALCYON + "\n"},
        // A line of a picture's header (its line end trimmed), a Latin-1 e
        // acute and a byte that starts no character: each byte as \xHH. The
        // UTF-8 e acute stays; the two-byte form of a control character
        // (U+009B, which a terminal may take for an escape) does not. The
        // reader refuses the lines before any controller is named.
        {"a binary file read as a script", "host_access_storage_system.json",
         vault + "\x89PNG\r\n" + "Caf\xC3\xA9 caf\xE9\xFF" + "\xC2\x9B" + "2J= 1\n", 3001,
         "ERROR: (3001) Invalid Command, line 4: \"\\x89PNG\" has no \"=\"\nERROR: (3001) Invalid Command, line 5: "
         "\"CAF\xC3\xA9 CAF\\xE9\\xFF\\xC2\\x9B2J= 1\"\n"},
    };
    expectEntries(rows);
}

// A host is named by its WWN, a hexadecimal number, in either case: its lines
// in lower case change the host as they do in the case the controller writes
// it, read back by a capture.
TEST_F(ActioneerMessageRuns, AnAdapterIdInLowerCaseNamesTheSameHost)
{
    const std::string vault = "Action= Reconfigure\nMethod= Custom\nController= WWN 50014380029A4C00\n";
    const std::string lines = "ConnectionName= db02\nHostMode= LINUX\n";
    startOn("host_access_storage_system.json", "");
    const ScriptRun asWritten = apply("script.ini", vault + "HBA_WW_ID= 5001438001A2B3D6\n" + lines);
    ASSERT_EQ(asWritten.status, 0) << asWritten.errors;
    const std::string oracle = program_test::captureInFolder(m_directory);
    EXPECT_NE(oracle.find("HBA_WW_ID= 5001438001A2B3D6\n" + lines), std::string::npos) << oracle;

    startOn("host_access_storage_system.json", "");
    const ScriptRun lowerCase = apply("script.ini", vault + "HBA_WW_ID= 5001438001a2b3d6\n" + lines);
    EXPECT_EQ(lowerCase.status, 0) << lowerCase.errors;
    EXPECT_EQ(lowerCase.errors, "");
    EXPECT_EQ(program_test::captureInFolder(m_directory), oracle);
}

// What a controller gives as its reason reaches the error file as words a user
// reads, never as the name of an attribute value or its upper-case letters.
TEST_F(ActioneerMessageRuns, AReasonTheControllerGivesReadsAsPlainWords)
{
    const std::string reconfigure = "Action= Reconfigure\nMethod= Custom\nController= SLOT 1\n";
    const EntryRow rows[] = {
        // The shipped fixture's logical drives are all in use by the host.
        {"a deletion of a drive in use", "transformations.json", reconfigure + "Array= B\nLogicalDrive= 3\nSize= 0\n",
         3036, "ERROR: (3036) Cannot delete Logical Drive, Volume = 3. In use by the Operating System." + ORVANTE + "\n"},
    };
    expectEntries(rows);
}

#endif

}  // namespace

}  // namespace actioneer_message_runs_test
