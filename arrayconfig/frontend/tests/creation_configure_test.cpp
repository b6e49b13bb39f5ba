// Configure scripts that create arrays and logical drives, run with the
// program against the driver-library stand-in and proven by capturing the
// result with the program: the captures equal golden files whose sizes are
// worked out by hand below, the command log shows the commands of each new
// logical drive, refused scripts write nothing and leave the state file as it
// was, and a failed write leaves exactly the drives before it; deleting a
// drive before an array's last moves the others down; an SSD cache drive is
// linked to its primary, or taken back when the controller refuses the link.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "script_process.h"

namespace creation_configure_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::goldenPath;
using program_test::maskDate;
using program_test::readFile;
using program_test::ScriptRun;
using program_test::TemporaryDirectory;
using program_test::useFixture;
using program_test::writeFile;

// The BMIC opcodes of the control calls in the log, in order, each with "<"
// for data in and ">" for data out.
std::vector<std::string> bmicCommands(const std::string& log)
{
    std::vector<std::string> commands;
    std::istringstream lines(log);
    std::string line;
    static const std::regex BMIC(" code=0x8001 .*dir=(in|out) .*opcode=(0x[0-9A-F]+)");
    while (std::getline(lines, line)) {
        std::smatch what;
        if (std::regex_search(line, what, BMIC))
            commands.push_back((what[1].str() == "in" ? "<" : ">") + what[2].str());
    }
    return commands;
}

// Data-out control calls; the information classes the program sets at
// discovery change nothing in the stand-in.
bool writesAnything(const std::string& log)
{
    return log.find(" dir=out") != std::string::npos;
}

// The fixture's drives: 1953525168 blocks, 32768 of them reserved.
constexpr std::uint64_t DRIVE_BLOCKS = 1953525168;
constexpr std::uint64_t RESERVED_BLOCKS = 32768;
constexpr std::uint64_t USABLE_PER_DRIVE = DRIVE_BLOCKS - RESERVED_BLOCKS;  // 1953492400
constexpr std::uint64_t BLOCKS_PER_MEGABYTE = 2048;
// A drive without a block count in its record is cylinders x 255 heads x
// sectors; smaller drives get whole cylinders.
constexpr std::uint64_t CYLINDER_32 = 255 * 32;
constexpr std::uint64_t CYLINDER_63 = 255 * 63;
// Without large-drive support a logical drive stops at a 32-bit block count.
constexpr std::uint64_t SMALL_CONTROLLER_LIMIT = 0xFFFFFFFFull;

std::string sizeBlocksLine(std::uint64_t blocks)
{
    return "; SizeBlocks= " + std::to_string(blocks) + "\n";
}

const char* const LEVELS_SCRIPT =
    "Action= Configure\nMethod= Custom\nController= SLOT 1\n"
    "Array= A\nDrive= 1I:1:1, 1I:1:2\nOnlineSpare= 1I:1:3\n"
    "LogicalDrive= 1\nRAID= 1\nSize= MAX\n"
    "Array= B\nDrive= 1I:1:4, 2I:1:5, 2I:1:6, 2I:1:7, 2I:1:8\n"
    "LogicalDrive= 2\nRAID= 6\nSize= 20000\nStripSize= 32\n"
    "LogicalDrive= 3\nRAID= 5\nSizeBlocks= 4000000\nSectors= 63\n"
    "LogicalDrive= 4\nRAID= 0\nSize= 2000\n"
    "LogicalDrive= 5\nRAID= 5\nSize= MAX\n";

const char* const GROUPS_SCRIPT =
    "Action= Configure\nMethod= Custom\nController= SLOT 1\n"
    "Array= A\nDrive= 1I:1:1, 1I:1:2, 1I:1:3, 1I:1:4, 2I:1:5, 2I:1:6\n"
    "LogicalDrive= 1\nRAID= 50\nNumberOfParityGroups= 2\nSize= 50000\n"
    "LogicalDrive= 2\nRAID= 10\nSize= 1000\nRepeat= 2\n"
    "Array= B\nDrive= 2I:1:7, 2I:1:8\n"
    "LogicalDrive= 4\nRAID= 0\nSizeBlocks= 100000\nStripSize= 256\n";

class CreationConfigureTest : public program_test::StandInFolderTest {
protected:
    // One folder keeps the stand-in's state across the runs of a test.
    void SetUp() override
    {
        StandInFolderTest::SetUp();
        if (IsSkipped())
            return;
        useFixture("creation_controller.json");
    }

    ScriptRun run(const std::vector<std::string>& arguments) { return program_test::runInFolder(m_directory, arguments); }

    ScriptRun apply(const std::string& script)
    {
        writeFile(m_directory.file("script.ini"), script);
        return run({"-i", "script.ini"});
    }

    std::string capture(const char* name = "capture.ini")
    {
        const ScriptRun captured = run({"-c", name});
        EXPECT_EQ(captured.status, 0) << captured.errors;
        return maskDate(readFile(m_directory.file(name)));
    }
};

TEST_F(CreationConfigureTest, LevelsSparesAndSizesReadBackAsTheScriptAsked)
{
    const ScriptRun applied = apply(LEVELS_SCRIPT);
    ASSERT_EQ(applied.status, 0) << applied.errors;
    // The controller's first logical drive set the surface scan (disabled in
    // the fixture) to its default; the script does not set it.
    EXPECT_EQ(applied.errors, "Warning: (4011) The first logical drive of the controller set these controller "
                              "settings to their defaults: SurfaceScanMode, SurfaceScanDelay\tController VXW "
                              "Brivane RC Orvante, SLOT 1\n");

    const std::string ini = capture("capture.ini");
    EXPECT_EQ(ini, readFile(goldenPath("creation_levels.ini")));
    EXPECT_EQ(capture("capture.xml"), readFile(goldenPath("creation_levels.xml")));

    // RAID 1 on two drives, MAX: one drive's usable blocks; far beyond the
    // boot boundary, so no cylinder rounding.
    EXPECT_NE(ini.find(sizeBlocksLine(USABLE_PER_DRIVE)), std::string::npos);
    // 20000 MB at 32 sectors: whole cylinders of 8160 blocks.
    EXPECT_NE(ini.find(sizeBlocksLine(20000 * BLOCKS_PER_MEGABYTE / CYLINDER_32 * CYLINDER_32)), std::string::npos);
    // 4000000 blocks at 63 sectors: whole cylinders of 16065 blocks.
    EXPECT_NE(ini.find(sizeBlocksLine(4000000 / CYLINDER_63 * CYLINDER_63)), std::string::npos);
    EXPECT_NE(ini.find(sizeBlocksLine(2000 * BLOCKS_PER_MEGABYTE / CYLINDER_32 * CYLINDER_32)), std::string::npos);
    // RAID 5 MAX on what is left of five drives is far above 2^32 blocks.
    EXPECT_NE(ini.find(sizeBlocksLine(SMALL_CONTROLLER_LIMIT)), std::string::npos);
    EXPECT_NE(ini.find("OnlineSpare= 1I:1:3\n"), std::string::npos);

    // Nothing is written for an array; each logical drive: its slot, the
    // controller's count, the record, the cache map, the read-back, block 0.
    std::vector<std::string> writes;
    for (const std::string& command : bmicCommands(applied.log))
        if (command[0] == '>')
            writes.push_back(command);
    const std::vector<std::string> perDrive = {">0x51", ">0xC0", ">0x30"};
    // The controller's first logical drive brings its settings to their
    // defaults: drive write cache, cache split, priorities, surface analysis.
    const std::vector<std::string> firstDriveSettings = {">0x63", ">0xC0", ">0x63", ">0x60"};
    std::vector<std::string> expected;
    for (int drive = 0; drive < 5; ++drive) {
        expected.insert(expected.end(), perDrive.begin(), perDrive.end());
        if (drive == 0)
            expected.insert(expected.end(), firstDriveSettings.begin(), firstDriveSettings.end());
    }
    EXPECT_EQ(writes, expected);
    const std::vector<std::string> commands = bmicCommands(applied.log);
    const std::vector<std::string> sequence = {"<0x50", "<0x11", ">0x51", "<0xC1", ">0xC0", "<0x50", "<0x20", ">0x30"};
    EXPECT_NE(std::search(commands.begin(), commands.end(), sequence.begin(), sequence.end()), commands.end());
}

TEST_F(CreationConfigureTest, ParityGroupsRepeatAndGivenStripReadBackAsTheScriptAsked)
{
    const ScriptRun applied = apply(GROUPS_SCRIPT);
    ASSERT_EQ(applied.status, 0) << applied.errors;
    const std::string ini = capture("capture.ini");
    EXPECT_EQ(ini, readFile(goldenPath("creation_groups.ini")));
    EXPECT_EQ(capture("capture.xml"), readFile(goldenPath("creation_groups.xml")));
    EXPECT_NE(ini.find(sizeBlocksLine(50000 * BLOCKS_PER_MEGABYTE / CYLINDER_32 * CYLINDER_32)), std::string::npos);
    // Repeat= 2 of 1000 MB: two drives of 1000 MB each.
    const std::string repeated = sizeBlocksLine(1000 * BLOCKS_PER_MEGABYTE / CYLINDER_32 * CYLINDER_32);
    const std::size_t first = ini.find(repeated);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(ini.find(repeated, first + 1), std::string::npos);
    EXPECT_NE(ini.find("LogicalDrive= 3\nRAID= 10\n"), std::string::npos);
    EXPECT_NE(ini.find(sizeBlocksLine(100000 / CYLINDER_32 * CYLINDER_32)), std::string::npos);
    EXPECT_NE(ini.find("StripSize= 256\n"), std::string::npos);
}

struct Refusal {
    const char* name;
    const char* fixture;
    const char* setup;  // a script applied first, or null
    const char* script;
    const char* error;
};

const std::string ORVANTE = "\tController VXW Brivane RC Orvante, SLOT 1\n";

const char* const MIRROR_SCRIPT = "Action= Configure\nMethod= Custom\nController= SLOT 1\nArray= A\n"
                                  "Drive= 1I:1:1, 1I:1:2\nLogicalDrive= 1\nRAID= 1\nSize= 1000\n";

const Refusal REFUSALS[] = {
    {"RAID 5 on two drives", "creation_controller.json", nullptr,
     "Action= Configure\nMethod= Custom\nController= SLOT 1\nArray= A\nDrive= 1I:1:1, 1I:1:2\n"
     "LogicalDrive= 1\nRAID= 5\nSize= 1000\n",
     "ERROR: (2842) Invalid Raid, Volume: 1, Requested: RAID5, which takes at least 3 drives; the array has 2 drives"},
    {"a size above the free space", "creation_controller.json", nullptr,
     "Action= Configure\nMethod= Custom\nController= SLOT 1\nArray= A\nDrive= 1I:1:1, 1I:1:2\n"
     "LogicalDrive= 1\nRAID= 1\nSize= 2000000\n",
     "ERROR: (2843) Invalid Size, Volume: 1, Requested: 2000000 MB, Maximum: 953853 MB"},
    {"RAID 60 on six drives", "creation_controller.json", nullptr,
     "Action= Configure\nMethod= Custom\nController= SLOT 1\nArray= A\n"
     "Drive= 1I:1:1, 1I:1:2, 1I:1:3, 1I:1:4, 2I:1:5, 2I:1:6\nLogicalDrive= 1\nRAID= 60\nNPG= 2\nSize= 1000\n",
     "ERROR: (2842) Invalid Raid, Volume: 1, Requested: RAID60, which takes at least 8 drives in equal parity groups "
     "of at least 4; the array has 6 drives"},
    // Enough drives for the level, which do not split into its equal groups.
    {"RAID 60 in two groups on nine drives", "creation_18_drives.json", nullptr,
     "Action= Configure\nMethod= Custom\nController= SLOT 1\nArray= A\n"
     "Drive= 1I:1:1, 1I:1:2, 1I:1:3, 1I:1:4, 2I:1:5, 2I:1:6, 2I:1:7, 2I:1:8, 3I:2:1\nLogicalDrive= 1\nRAID= 60\n"
     "NPG= 2\nSize= 1000\n",
     "ERROR: (2842) Invalid Raid, Volume: 1, Requested: RAID60, which takes at least 8 drives in equal parity groups "
     "of at least 4; the array has 9 drives, which do not divide into 2 equal parity groups"},
    {"RAID 60 in three groups on nine drives", "creation_18_drives.json", nullptr,
     "Action= Configure\nMethod= Custom\nController= SLOT 1\nArray= A\n"
     "Drive= 1I:1:1, 1I:1:2, 1I:1:3, 1I:1:4, 2I:1:5, 2I:1:6, 2I:1:7, 2I:1:8, 3I:2:1\nLogicalDrive= 1\nRAID= 60\n"
     "NPG= 3\nSize= 1000\n",
     "ERROR: (2842) Invalid Raid, Volume: 1, Requested: RAID60, which takes at least 8 drives in equal parity groups "
     "of at least 4; the array has 9 drives, too few for 3 parity groups of at least 4"},
    {"RAID 6 on a controller without it", "creation_controller_no_raid6.json", nullptr,
     "Action= Configure\nMethod= Custom\nController= SLOT 1\nArray= A\nDrive= 1I:1:1, 1I:1:2, 1I:1:3, 1I:1:4\n"
     "LogicalDrive= 1\nRAID= 6\nSize= 1000\n",
     "ERROR: (2842) Invalid Raid, Volume: 1, Requested: RAID6, which the controller does not offer"},
    {"a drive already in an array", "creation_controller.json", MIRROR_SCRIPT,
     "Action= Configure\nMethod= Custom\nController= SLOT 1\nArray= B\nDrive= 1I:1:1\n"
     "LogicalDrive= 2\nRAID= 0\nSize= 1000\n",
     "ERROR: (2829) Cannot create Array, Disk Selection Error: Drive \"1I:1:1\" is not valid"},
    // The fixture's controller offers a caching drive RAID 0 alone: its
    // other caching levels are switched off.
    {"a caching drive at RAID 1", "creation_ssd_caching.json", nullptr,
     "Action= Configure\nMethod= Custom\nController= SLOT 1\nCachingArray= B\nDrive= 1I:1:3, 1I:1:4\n"
     "CachingLogicalDrive= 2\nRAID= 1\nSize= 2048\nCachedLogicalDrive= 1\n",
     "ERROR: (2842) Invalid Raid, Volume: 2, Requested: RAID1, which the controller does not offer for a caching "
     "logical drive"},
    {"a caching drive at RAID 5 on two drives", "creation_ssd_caching.json", nullptr,
     "Action= Configure\nMethod= Custom\nController= SLOT 1\nCachingArray= B\nDrive= 1I:1:3, 1I:1:4\n"
     "CachingLogicalDrive= 2\nRAID= 5\nSize= 2048\nCachedLogicalDrive= 1\n",
     "ERROR: (2842) Invalid Raid, Volume: 2, Requested: RAID5, which takes at least 3 drives; the array has 2 drives"},
};

TEST_F(CreationConfigureTest, RefusedScriptsWriteNothingAndLeaveTheStateAsItWas)
{
    for (const Refusal& refusal : REFUSALS) {
        SCOPED_TRACE(refusal.name);
        useFixture(refusal.fixture);
        ::unlink(m_directory.file("state.json").c_str());
        // Without a change before it the stand-in has written no state file,
        // and a refused script must not make one.
        if (refusal.setup != nullptr) {
            ASSERT_EQ(apply(refusal.setup).status, 0);
        }
        const bool existed = program_test::fileExists(m_directory.file("state.json"));
        ASSERT_EQ(existed, refusal.setup != nullptr);
        const std::string before = readFile(m_directory.file("state.json"));

        const ScriptRun refused = apply(refusal.script);
        EXPECT_NE(refused.status, 0);
        EXPECT_EQ(refused.errors, refusal.error + ORVANTE);
        EXPECT_FALSE(writesAnything(refused.log)) << refused.log;
        EXPECT_EQ(program_test::fileExists(m_directory.file("state.json")), existed);
        EXPECT_EQ(readFile(m_directory.file("state.json")), before);
    }
}

TEST_F(CreationConfigureTest, AFailedWriteKeepsTheDrivesBeforeItAndNoneAfter)
{
    // Three writes: two sections and a repeated one.
    const std::string script =
        "Action= Configure\nMethod= Custom\nController= SLOT 1\n"
        "Array= A\nDrive= 1I:1:1, 1I:1:2, 1I:1:3\n"
        "LogicalDrive= 1\nRAID= 5\nSize= 1000\n"
        "LogicalDrive= 2\nRAID= 5\nSize= 1000\nRepeat= 2\n";
    for (int failing = 1; failing <= 3; ++failing) {
        SCOPED_TRACE("the write that fails: " + std::to_string(failing));
        ::unlink(m_directory.file("state.json").c_str());
        const std::string rule = "[{\"opcode\": \"0x51\", \"nth\": " + std::to_string(failing) +
                                 ", \"count\": 0, \"command_status\": 4}]";
        ::setenv("KRNVXM_FAULTS", rule.c_str(), 1);
        const ScriptRun applied = apply(script);
        ::unsetenv("KRNVXM_FAULTS");
        EXPECT_NE(applied.status, 0);
        EXPECT_NE(applied.errors.find("ERROR: (2838) Cannot create Logical Drive"), std::string::npos) << applied.errors;

        const std::string ini = capture();
        for (int drive = 1; drive <= 3; ++drive) {
            const bool kept = drive < failing;
            EXPECT_EQ(ini.find("LogicalDrive= " + std::to_string(drive) + "\n") != std::string::npos, kept)
                << "logical drive " << drive << "\n" << ini;
        }
        // The drives that were made lie one after the other within the
        // drives, and the controller counts exactly them.
        const std::string state = readFile(m_directory.file("state.json"));
        std::size_t made = 0;
        for (std::size_t at = state.find("\"data_offset\""); at != std::string::npos;
             at = state.find("\"data_offset\"", at + 1))
            ++made;
        EXPECT_EQ(made, static_cast<std::size_t>(failing - 1));
    }
}

// Two arrays of two logical drives each: A holds 2000 MB then 1000 MB
// (RAID 1), B 100 MB twice (RAID 0 on two drives).
const char* const TWO_ARRAYS_SCRIPT =
    "Action= Configure\nMethod= Custom\nController= SLOT 1\n"
    "Array= A\nDrive= 1I:1:1, 1I:1:2\nLogicalDrive= 1\nRAID= 1\nSize= 2000\nLogicalDrive= 2\nRAID= 1\nSize= 1000\n"
    "Array= B\nDrive= 1I:1:3, 1I:1:4\nLogicalDrive= 3\nRAID= 0\nSize= 100\nLogicalDrive= 4\nRAID= 0\nSize= 100\n";

std::string deleteScript(const char* array, const char* drive)
{
    return std::string("Action= Reconfigure\nMethod= Custom\nController= SLOT 1\nArray= ") + array +
           "\nLogicalDrive= " + drive + "\nSize= 0\n";
}

// The units of the configuration records written (0x51), or changed (0x54),
// in order.
std::vector<std::string> writtenUnits(const std::string& log, const std::string& opcode = "0x51")
{
    std::vector<std::string> units;
    std::istringstream lines(log);
    std::string line;
    const std::regex WRITE(" dir=out .*opcode=" + opcode + " .*unit=(0x[0-9A-F]+)");
    while (std::getline(lines, line)) {
        std::smatch what;
        if (std::regex_search(line, what, WRITE))
            units.push_back(what[1].str());
    }
    return units;
}

std::string layout(const std::string& capture)
{
    std::string shown;
    std::istringstream lines(capture);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("Array= ", 0) == 0 || line.rfind("LogicalDrive= ", 0) == 0)
            shown += line + ";";
    return shown;
}

TEST_F(CreationConfigureTest, DeletionsAndAClearedConfigurationReadBackAsAsked)
{
    ASSERT_EQ(apply(TWO_ARRAYS_SCRIPT).status, 0);
    ASSERT_EQ(layout(capture()), "Array= A;LogicalDrive= 1;LogicalDrive= 2;Array= B;LogicalDrive= 3;LogicalDrive= 4;");

    // The last drive of an array goes with one record of no drives.
    ScriptRun deleted = apply(deleteScript("B", "4"));
    EXPECT_EQ(deleted.status, 0) << deleted.errors;
    EXPECT_EQ(writtenUnits(deleted.log), std::vector<std::string>{"0x0003"});
    EXPECT_EQ(layout(capture()), "Array= A;LogicalDrive= 1;LogicalDrive= 2;Array= B;LogicalDrive= 3;");

    // The array's only drive: the array goes with it.
    deleted = apply(deleteScript("B", "3"));
    EXPECT_EQ(deleted.status, 0) << deleted.errors;
    EXPECT_EQ(writtenUnits(deleted.log), std::vector<std::string>{"0x0002"});
    EXPECT_EQ(layout(capture()), "Array= A;LogicalDrive= 1;LogicalDrive= 2;");
    EXPECT_NE(capture().find("; 1I:1:3 (1000.2 GB, SAS), 1I:1:4"), std::string::npos);  // unassigned again

    // A clear takes the drives down from the highest offset: A's second
    // drive (behind 2000 MB) before its first.
    const ScriptRun cleared =
        apply("Action= Configure\nMethod= Custom\nController= SLOT 1\nClearConfigurationWithDataLoss= Yes\n");
    EXPECT_EQ(cleared.status, 0) << cleared.errors;
    EXPECT_EQ(writtenUnits(cleared.log), (std::vector<std::string>{"0x0001", "0x0000"}));
    EXPECT_EQ(layout(capture()), "");
}

TEST_F(CreationConfigureTest, DeletingADriveBeforeTheLastMovesTheOthersDown)
{
    // A controller that can move logical drives, with its cache battery
    // charged: logical drive 1 (20 GiB) on 1I:1:1 and 1I:1:2, and a second
    // drive of 1000 MB made behind it.
    useFixture("creation_ssd_caching.json");
    ASSERT_EQ(apply("Action= Configure\nMethod= Custom\nController= SLOT 1\nArray= A\n"
                    "LogicalDrive= 2\nRAID= 1\nSize= 1000\n")
                  .status,
              0);
    // The first drive goes with one record of no drives; the second then
    // moves down to block 0 with a change record of its own.
    const ScriptRun deleted = apply(deleteScript("A", "1"));
    EXPECT_EQ(deleted.status, 0) << deleted.errors;
    EXPECT_EQ(writtenUnits(deleted.log), std::vector<std::string>{"0x0000"});
    EXPECT_EQ(writtenUnits(deleted.log, "0x54"), std::vector<std::string>{"0x0001"});
    EXPECT_EQ(layout(capture()), "Array= A;LogicalDrive= 2;");
    const std::string state = readFile(m_directory.file("state.json"));
    static const std::regex MOVED("\"number\": 1,[^}]*\"data_offset\": ([0-9]+)");
    std::smatch offset;
    ASSERT_TRUE(std::regex_search(state, offset, MOVED)) << state;
    EXPECT_EQ(offset[1].str(), "0");
}

TEST_F(CreationConfigureTest, AClearTakesDrivesAcrossArraysFromTheHighestOffset)
{
    ASSERT_EQ(apply(TWO_ARRAYS_SCRIPT).status, 0);
    const ScriptRun cleared =
        apply("Action= Configure\nMethod= Custom\nController= SLOT 1\nClearConfigurationWithDataLoss= Yes\n");
    EXPECT_EQ(cleared.status, 0) << cleared.errors;
    // A's second drive starts 2000 MB in, B's second 50 MB in (100 MB over
    // two drives); the two first drives start at block 0.
    const std::vector<std::string> units = writtenUnits(cleared.log);
    ASSERT_EQ(units.size(), 4u);
    EXPECT_EQ(units[0], "0x0001");
    EXPECT_EQ(units[1], "0x0003");
    EXPECT_EQ(layout(capture()), "");
}

TEST_F(CreationConfigureTest, AutoConfigurationBuildsArraysSparesAndFillsThem)
{
    useFixture("creation_18_drives.json");
    const ScriptRun applied = apply("Action= Configure\nMethod= Auto\nController= SLOT 1\n");
    ASSERT_EQ(applied.status, 0) << applied.errors;
    const std::string ini = capture();
    // Eighteen equal drives, RAID 6 offered and a spare asked for: one drive
    // stands by and the other seventeen make one array, which is then filled
    // with drives of the largest size a controller without large-drive
    // support takes, the last one with what is left.
    EXPECT_NE(ini.find("OnlineSpare= 3I:2:10\n"), std::string::npos);
    EXPECT_EQ(ini.find("Array= B"), std::string::npos);
    std::uint64_t total = 0;
    std::size_t drives = 0;
    std::size_t full = 0;
    static const std::regex SIZE("; SizeBlocks= ([0-9]+)\n");
    for (auto it = std::sregex_iterator(ini.begin(), ini.end(), SIZE); it != std::sregex_iterator(); ++it) {
        const std::uint64_t blocks = std::stoull((*it)[1].str());
        total += blocks;
        ++drives;
        full += blocks == SMALL_CONTROLLER_LIMIT ? 1 : 0;
    }
    // Fifteen data drives' worth of usable blocks hold 6.8 drives of 2^32 - 1.
    const std::uint64_t capacity = 15 * USABLE_PER_DRIVE;
    EXPECT_EQ(full, capacity / SMALL_CONTROLLER_LIMIT);
    EXPECT_EQ(drives, full + 1);
    EXPECT_LE(total, capacity);
    EXPECT_EQ(ini.find("RAID= 5\n"), std::string::npos);
}

// SSD caching on a controller that supports it: logical drive 1 (RAID 1,
// 20 GiB) on 1I:1:1 and 1I:1:2, and the solid-state drives 1I:1:3 and 1I:1:4
// unassigned.
const char* const CACHING_SCRIPT =
    "Action= Configure\nMethod= Custom\nController= SLOT 1\n"
    "CachingArray= B\nDrive= 1I:1:3, 1I:1:4\n"
    "CachingLogicalDrive= 2\nRAID= 0\nSize= 2048\nCachedLogicalDrive= 1\n";

// The cache drive is unit 1 and caches unit 0: the link, sub-operation 1 in
// the parameter's upper half, goes to the primary.
const char LINK_WRITE[] = ">0xC0 0x00010001 0x0001";

// The data-out BMIC calls of a log: opcode, parameter and unit.
std::vector<std::string> bmicWrites(const std::string& log)
{
    std::vector<std::string> writes;
    std::istringstream lines(log);
    std::string line;
    static const std::regex WRITE(" code=0x8001 .*dir=out .*opcode=(0x[0-9A-F]+) param=(0x[0-9A-F]+) unit=(0x[0-9A-F]+)");
    while (std::getline(lines, line)) {
        std::smatch what;
        if (std::regex_search(line, what, WRITE))
            writes.push_back(">" + what[1].str() + " " + what[2].str() + " " + what[3].str());
    }
    return writes;
}

// The cached drive is array A's one drive; its caching drive is the caching
// array's one drive: deleting it takes all four, and the warning names them.
TEST_F(CreationConfigureTest, DeletingACachedDriveNamesTheCachingDriveAndArrayThatGoWithIt)
{
    useFixture("creation_ssd_caching.json");
    ASSERT_EQ(apply(CACHING_SCRIPT).status, 0);
    const ScriptRun deleted =
        apply("Action= Reconfigure\nMethod= Custom\nController= SLOT 1\nArray= A\nLogicalDrive= 1\nSize= 0\n");
    EXPECT_EQ(deleted.status, 0) << deleted.errors;
    EXPECT_EQ(deleted.errors, "Warning: (2843) Invalid Size, SIZE=0 deleted Logical Drive 1 and Array A; with it went "
                              "its caching Logical Drive 2 and Caching Array B." +
                                  ORVANTE);
    const std::string ini = capture();
    EXPECT_EQ(ini.find("Array= "), std::string::npos) << ini;
    EXPECT_EQ(ini.find("LogicalDrive= "), std::string::npos) << ini;
}

TEST_F(CreationConfigureTest, ALinkedCacheDriveReadsBackWithItsPrimary)
{
    useFixture("creation_ssd_caching.json");
    const ScriptRun applied = apply(CACHING_SCRIPT);
    ASSERT_EQ(applied.status, 0) << applied.errors;
    EXPECT_EQ(applied.errors, "");

    // The cache drive's record and its controller cache switched off, then
    // the link: the primary's controller cache on with the whole cache for
    // writes, and the pair made. No block of a cache drive is written.
    const std::vector<std::string> expected = {">0x51 0x00000000 0x0001", ">0xC0 0x00000000 0x0000",
                                               ">0xC0 0x00000000 0x0000", LINK_WRITE};
    EXPECT_EQ(bmicWrites(applied.log), expected) << applied.log;

    // 2048 MB in whole cylinders of 8160 blocks: 514 cylinders, 4,194,240
    // blocks, which the capture shows in whole megabytes.
    const std::uint64_t cacheBlocks = 2048 * BLOCKS_PER_MEGABYTE / CYLINDER_32 * CYLINDER_32;
    const std::string ini = capture();
    EXPECT_NE(ini.find("CachingArray= B\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Drive= 1I:1:3, 1I:1:4\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("CachingLogicalDrive= 2\nCachedLogicalDrive= 1\nRAID= 0\nSize= " +
                       std::to_string(cacheBlocks / BLOCKS_PER_MEGABYTE) + "\n"),
              std::string::npos)
        << ini;
    // The fixture's split is 25 / 75.
    EXPECT_NE(ini.find("ReadCache= 0\nWriteCache= 100\n"), std::string::npos) << ini;
}

TEST_F(CreationConfigureTest, ARefusedLinkTakesTheCacheDriveBack)
{
    useFixture("creation_ssd_caching.json");
    // The controller refuses the link, the run's third cache write.
    ::setenv("KRNVXM_FAULTS", "[{\"opcode\": \"0xC0\", \"nth\": 3, \"command_status\": 4}]", 1);
    const ScriptRun applied = apply(CACHING_SCRIPT);
    ::unsetenv("KRNVXM_FAULTS");
    EXPECT_NE(applied.status, 0);
    EXPECT_NE(applied.errors.find("ERROR: (2885)"), std::string::npos) << applied.errors;

    // After the refused link the new drive's record goes back with no drives.
    const std::vector<std::string> writes = bmicWrites(applied.log);
    ASSERT_GE(writes.size(), 2u) << applied.log;
    EXPECT_EQ(writes[writes.size() - 2], LINK_WRITE);
    EXPECT_EQ(writes.back(), ">0x51 0x00000000 0x0001");

    const std::string ini = capture();
    EXPECT_EQ(ini.find("CachingLogicalDrive="), std::string::npos) << ini;
    EXPECT_EQ(ini.find("CachingArray="), std::string::npos) << ini;
    EXPECT_NE(ini.find("LogicalDrive= 1\n"), std::string::npos) << ini;
    EXPECT_EQ(readFile(m_directory.file("state.json")).find("\"number\": 1,"), std::string::npos);
}

#endif

}  // namespace

}  // namespace creation_configure_test
