// Backups as an administrator keeps them: the program's own capture of a
// controller, applied back to it with -reset, again and again. Every logical
// drive comes back with its number, its array and its block count, however
// often the backup is restored and whatever the order in which its drives
// were made. The block counts expected are worked out from the fixtures and
// the scripts: a drive the creation describes by its geometry holds whole
// cylinders of 255 heads of 32 sectors (8160 blocks), and a megabyte of the
// script is 2048 blocks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bmic_log_lines.h"
#include "script_process.h"
#include "testing/advised_steps.h"
#include "testing/text_replacement.h"

namespace backup_restore_runs_test {

#ifdef KRNVXM_DIRECTORY

namespace {

using program_test::fixtureWithDrivesOutOfUse;
using program_test::fixturePath;
using program_test::LayoutByNumber;
using program_test::maskDate;
using program_test::readFile;
using program_test::runInFolder;
using program_test::ScriptRun;
using program_test::stateLayout;
using program_test::writeFile;

const std::string ORVANTE = "\tController VXW Brivane RC Orvante, SLOT 1\n";
const std::string CUSTOM = "Action= Configure\nMethod= Custom\nController= SLOT 1\n";

typedef std::map<unsigned long long, unsigned long long> BlocksByNumber;

// The stand-in's logical drives: zero-based number and block count.
BlocksByNumber stateBlocks(const std::string& state)
{
    static const std::regex DRIVE("\"number\":\\s*([0-9]+),(\\s*\"in_use\":\\s*\\w+,)?\\s*\"raid\":\\s*\"[^\"]*\",\\s*"
                                  "\"blocks\":\\s*([0-9]+)");
    BlocksByNumber blocks;
    for (auto it = std::sregex_iterator(state.begin(), state.end(), DRIVE); it != std::sregex_iterator(); ++it)
        blocks[std::stoull((*it)[1].str())] = std::stoull((*it)[3].str());
    return blocks;
}

// The lines of a capture that say which array holds which logical drive and
// how large it is, in order; XML elements written as their INI lines.
std::vector<std::string> layoutLines(const std::string& capture)
{
    static const std::regex INI("^(Array|CachingArray|LogicalDrive|CachingLogicalDrive|CachedLogicalDrive|Size)= .*$|"
                                "^; SizeBlocks= .*$");
    static const std::regex XML_SECTION("^\\t*<(Array|CachingArray|LogicalDrive|CachingLogicalDrive) ID=\"([^\"]*)\">$");
    static const std::regex XML_VALUE("^\\t*<(Size|CachedLogicalDrive)>([^<]*)</[A-Za-z]+>$");
    static const std::regex XML_BLOCKS("^\\t*<!--SizeBlocks= ([0-9]+) -->$");
    std::vector<std::string> lines;
    std::istringstream text(capture);
    for (std::string line; std::getline(text, line);) {
        std::smatch what;
        if (std::regex_match(line, INI))
            lines.push_back(line);
        else if (std::regex_match(line, what, XML_SECTION) || std::regex_match(line, what, XML_VALUE))
            lines.push_back(what[1].str() + "= " + what[2].str());
        else if (std::regex_match(line, what, XML_BLOCKS))
            lines.push_back("; SizeBlocks= " + what[1].str());
    }
    return lines;
}

class BackupRunsTest : public program_test::ScriptFolderTest {
protected:
    BackupRunsTest() : ScriptFolderTest(nullptr) {}

    void useFixtureOutOfUse(const char* name) { useFixtureText(fixtureWithDrivesOutOfUse(name)); }

    // A fixture as it is: one that holds no logical drive, whose drives a
    // history makes through the program.
    void useFixture(const char* name) { useFixtureText(readFile(fixturePath(name))); }

    void useFixtureText(const std::string& text)
    {
        writeFile(m_directory.file("fixture.json"), text);
        ::setenv("KRNVXM_FIXTURE", m_directory.file("fixture.json").c_str(), 1);
    }

    // Applies the script; it must succeed without an error entry.
    void applyCleanly(const std::string& script, const std::vector<std::string>& extra = {})
    {
        writeFile(m_directory.file("script.ini"), script);
        std::vector<std::string> arguments = {"-i", "script.ini"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const ScriptRun run = runInFolder(m_directory, arguments);
        EXPECT_EQ(run.status, 0) << script << run.errors;
        EXPECT_EQ(run.errors.find("ERROR"), std::string::npos) << script << run.errors;
    }

    std::string capture(const std::string& name)
    {
        const ScriptRun run = runInFolder(m_directory, {"-c", name});
        EXPECT_EQ(run.status, 0) << run.errors;
        return maskDate(readFile(m_directory.file(name)));
    }

    // The backup restored with -reset: the program succeeds without an
    // error entry, and the next capture is the backup.
    void restore(const std::string& name, const std::string& backup)
    {
        const ScriptRun run = runInFolder(m_directory, {"-i", name, "-reset"});
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors.find("ERROR"), std::string::npos) << run.errors;
        EXPECT_EQ(capture(name), backup);
    }

    // The stand-in's drives: its state once a run changed it, else the fixture's.
    BlocksByNumber blocks() const
    {
        const std::string state = m_directory.file("state.json");
        return stateBlocks(readFile(program_test::fileExists(state) ? state : std::getenv("KRNVXM_FIXTURE")));
    }

    // Backs the controller up as INI and as XML, then restores the backups
    // in turn, five times, checking the layout and the block counts after
    // each restore.
    void expectFiveCycles(const std::vector<std::string>& layout, const BlocksByNumber& sizes)
    {
        const std::string backups[] = {capture("backup.ini"), capture("backup.xml")};
        for (const std::string& backup : backups)
            EXPECT_EQ(layoutLines(backup), layout) << backup;
        EXPECT_EQ(blocks(), sizes);
        for (int cycle = 0; cycle < 5; ++cycle) {
            SCOPED_TRACE("restore " + std::to_string(cycle + 1));
            restore(cycle % 2 == 0 ? "backup.ini" : "backup.xml", backups[cycle % 2]);
            EXPECT_EQ(blocks(), sizes);
        }
    }

};

// transformations_moves.json: four RAID 0 and RAID 5 drives of 126 cylinders
// (1,028,160 blocks, 502.03 MB), which the capture writes as "Size= 502".
const std::vector<std::string> MOVES_LAYOUT = {
    "Array= A",        "LogicalDrive= 1", "Size= 502", "; SizeBlocks= 1028160",
    "Array= B",        "LogicalDrive= 2", "Size= 502", "; SizeBlocks= 1028160",
    "LogicalDrive= 3", "Size= 502",       "; SizeBlocks= 1028160",
    "Array= C",        "LogicalDrive= 4", "Size= 502", "; SizeBlocks= 1028160",
};
const BlocksByNumber MOVES_BLOCKS = {{0, 1028160}, {1, 1028160}, {2, 1028160}, {3, 1028160}};

TEST_F(BackupRunsTest, FiveRestoresKeepEveryBlock)
{
    useFixtureOutOfUse("transformations_moves.json");
    expectFiveCycles(MOVES_LAYOUT, MOVES_BLOCKS);
}

// A data drive of 20480 MB and its SSD cache of 2048 MB, both made by the
// program. Neither size is whole cylinders: the data drive gets 5140
// cylinders (41,942,400 blocks, 20479.69 MB), the cache 514 (4,194,240
// blocks, 2047.97 MB). The capture gives each its count beside its size. The
// fixture's own data drive is 20480 MB to the block, which the creation
// cannot make again: the script asks for the cylinders below in blocks,
// knowing that the last 640 are lost.
const std::string CACHED_DRIVE_SCRIPT = CUSTOM +
                                        "Array= A\nDrive= 1I:1:1, 1I:1:2\nLogicalDrive= 1\nRAID= 1\nSizeBlocks= 41942400\n"
                                        "CachingArray= B\nDrive= 1I:1:3, 1I:1:4\n"
                                        "CachingLogicalDrive= 2\nRAID= 0\nSize= 2048\nCachedLogicalDrive= 1\n";
const std::vector<std::string> CACHED_LAYOUT = {
    "Array= A",        "LogicalDrive= 1",       "Size= 20479", "; SizeBlocks= 41942400",
    "CachingArray= B", "CachingLogicalDrive= 2", "CachedLogicalDrive= 1", "Size= 2047", "; SizeBlocks= 4194240",
};
const BlocksByNumber CACHED_BLOCKS = {{0, 41942400}, {1, 4194240}};

TEST_F(BackupRunsTest, FiveRestoresOfACachedDriveKeepItsCache)
{
    useFixtureOutOfUse("creation_ssd_caching.json");
    applyCleanly(CACHED_DRIVE_SCRIPT, {"-reset"});
    expectFiveCycles(CACHED_LAYOUT, CACHED_BLOCKS);
}

// A script that fills one drive of creation_controller.json (1,953,525,168
// blocks less the 32,768 the controller keeps) with four RAID 0 drives of
// 238464 MB: each asks for 488,374,272 blocks and is made as the 59,849 whole
// cylinders of 8160 blocks below that, 488,367,840 blocks; the fourth finds
// 488,388,880 blocks left. With -reset the check before the clear holds
// every drive to what the one before it took.
TEST_F(BackupRunsTest, FourDrivesOfAFullSizeFillTheirArray)
{
    ::setenv("KRNVXM_FIXTURE", fixturePath("creation_controller.json").c_str(), 1);
    std::string script = CUSTOM + "Array= A\nDrive= 1I:1:1\n";
    for (int number = 1; number <= 4; ++number)
        script += "LogicalDrive= " + std::to_string(number) + "\nRAID= 0\nSize= 238464\n";
    const BlocksByNumber filled = {{0, 488367840}, {1, 488367840}, {2, 488367840}, {3, 488367840}};
    applyCleanly(script);
    EXPECT_EQ(blocks(), filled);
    applyCleanly(script, {"-reset"});
    EXPECT_EQ(blocks(), filled);
}

// creation_ssd_caching.json's data drive was made by another tool: 20 GiB,
// 41,943,040 blocks, which is not whole cylinders of 8160 blocks (5140
// cylinders are 41,942,400, 5141 are 41,950,560), and the creation makes
// whole cylinders only. Its backup is refused before the clear, every time,
// naming the counts the drive can have: the one below and, as the array has
// the room, the one above that keeps every block; the drive keeps its blocks.
// The backup edited to ask for the count below restores, and then comes back
// to the block again and again.
TEST_F(BackupRunsTest, ADriveTheGeometryCannotMakeIsRefusedBeforeTheClear)
{
    useFixtureOutOfUse("creation_ssd_caching.json");
    const std::string backup = capture("backup.ini");
    ASSERT_NE(backup.find("\nSize= 20480\n; SizeBlocks= 41943040\n"), std::string::npos) << backup;
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE("restore " + std::to_string(attempt + 1));
        const ScriptRun run = runInFolder(m_directory, {"-i", "backup.ini", "-reset"});
        EXPECT_EQ(run.status, 2843 & 0xFF) << run.errors;
        EXPECT_EQ(run.errors, "ERROR: (2843) Invalid Size, Volume: 1, Requested: 41943040 blocks, not whole cylinders "
                              "of 8160 blocks; nearest that can be made: 41942400 blocks; 41950560 blocks, the next "
                              "count above, keep every block of the volume" +
                                  ORVANTE);
        EXPECT_FALSE(run.stateWritten);
        EXPECT_TRUE(program_test::bmicWritesWithChangedBytes(run.log).empty()) << run.log;
        EXPECT_EQ(blocks(), (BlocksByNumber{{0, 41943040}}));
    }

    std::string edited = backup;
    const std::string asked = "Size= 20480\n; SizeBlocks= 41943040\n";
    edited.replace(edited.find(asked), asked.size(), "SizeBlocks= 41942400\n");
    writeFile(m_directory.file("edited.ini"), edited);
    const ScriptRun run = runInFolder(m_directory, {"-i", "edited.ini", "-reset"});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(blocks(), (BlocksByNumber{{0, 41942400}}));
    expectFiveCycles({"Array= A", "LogicalDrive= 1", "Size= 20479", "; SizeBlocks= 41942400"}, {{0, 41942400}});
}

// creation_controller.json: eight drives of 1,953,525,168 blocks. Drives of
// more than 65,535 cylinders (534,765,600 blocks at 32 sectors) are beyond the
// cylinder table and hold exactly the blocks asked for, most often not a
// whole number of megabytes: 600,000,001 blocks read as 292968 MB, and
// 1,234,567,891 as 602816 MB. The restore asks for the capture's own block
// count, so the end of no volume is lost and a drive after a large one
// starts where it did (1000 MB, 2,048,000 blocks, made as 250 cylinders,
// 2,040,000 blocks).
const std::string LARGE_DRIVES_SCRIPT =
    CUSTOM +
    "Array= A\nDrive= 1I:1:1, 1I:1:2\nLogicalDrive= 1\nRAID= 1\nSizeBlocks= 600000001\n"
    "LogicalDrive= 2\nRAID= 1\nSize= 1000\n"
    "Array= B\nDrive= 1I:1:3, 1I:1:4, 2I:1:5\nLogicalDrive= 3\nRAID= 5\nSizeBlocks= 1234567891\n";
const BlocksByNumber LARGE_BLOCKS = {{0, 600000001}, {1, 2040000}, {2, 1234567891}};

// Most large volumes are made of all the free space of their array
// (Size= MAX), the last drive of each array here; they come back to the
// block too. Each drive keeps 32,768 blocks for the controller, so A's
// mirror holds 1,953,492,400 blocks and drive 4 the 1,351,452,399 left. B's
// RAID 5 has two data drives; drive 3 takes 617,283,945.5 blocks of each,
// rounded up to whole strips of 128 blocks (617,283,968), which leaves
// 1,336,208,432 on each: drive 5 is 1,336,208,384 whole strips times two
// plus the 48-block part strip, 2,672,416,816 blocks.
TEST_F(BackupRunsTest, FiveRestoresKeepEveryBlockOfDrivesBeyondTheCylinderTable)
{
    ::setenv("KRNVXM_FIXTURE", fixturePath("creation_controller.json").c_str(), 1);
    applyCleanly(LARGE_DRIVES_SCRIPT + "Array= A\nLogicalDrive= 4\nRAID= 1\nSize= MAX\n"
                                       "Array= B\nLogicalDrive= 5\nRAID= 5\nSize= MAX\n");
    BlocksByNumber sizes = LARGE_BLOCKS;
    sizes[3] = 1351452399;
    sizes[4] = 2672416816;
    expectFiveCycles({"Array= A",     "LogicalDrive= 1",          "Size= 292968", "; SizeBlocks= 600000001",
                      "LogicalDrive= 2", "Size= 996",             "; SizeBlocks= 2040000", "Array= B",
                      "LogicalDrive= 3", "Size= 602816",          "; SizeBlocks= 1234567891", "Array= A",
                      "LogicalDrive= 4", "Size= 659888",          "; SizeBlocks= 1351452399", "Array= B",
                      "LogicalDrive= 5", "Size= 1304891",         "; SizeBlocks= 2672416816"},
                     sizes);
}

// A backup whose Size= the user changed asks for that size: the capture's
// block count after it no longer reads as the size and is not taken. 292000
// MB is 598,016,000 blocks, beyond the cylinder table, but the drive after
// it on its array, made again as the controller holds it, would start
// 1,984,001 blocks lower and lose its data: refused before the clear, the
// controller keeping its drives.
TEST_F(BackupRunsTest, AChangedSizeOfALargeDriveBeforeAnotherIsRefusedBeforeTheClear)
{
    ::setenv("KRNVXM_FIXTURE", fixturePath("creation_controller.json").c_str(), 1);
    applyCleanly(LARGE_DRIVES_SCRIPT);
    const std::string forms[] = {"backup.ini", "backup.xml"};
    const std::string written[] = {"Size= 292968\n", "<Size>292968</Size>"};
    const std::string changed[] = {"Size= 292000\n", "<Size>292000</Size>"};
    for (int form = 0; form < 2; ++form) {
        SCOPED_TRACE(forms[form]);
        capture(forms[form]);
        std::string backup = readFile(m_directory.file(forms[form]));
        ASSERT_NE(backup.find(written[form]), std::string::npos) << backup;
        backup.replace(backup.find(written[form]), written[form].size(), changed[form]);
        writeFile(m_directory.file(forms[form]), backup);
        const ScriptRun run = runInFolder(m_directory, {"-i", forms[form], "-reset"});
        EXPECT_EQ(run.status, 2843 & 0xFF) << run.errors;
        EXPECT_EQ(run.errors.rfind("ERROR: (2843) Invalid Size, Logical Drive 2 on Array A (1I:1:1, 1I:1:2) would "
                                   "move from block 600000001 to block 598016000 of each drive, and its data with "
                                   "it: \"Size= 292000\" (line ",
                                   0),
                  0u)
            << run.errors;
        EXPECT_TRUE(program_test::dataOutUnits(run.log, "0x51").empty()) << run.log;
        EXPECT_EQ(blocks(), LARGE_BLOCKS);
    }
}

// The check before the clear judges the size the run will ask for. A backup
// edited to fill A's mirror (1,953,492,400 blocks) after a drive of 292968 MB
// (599,998,464 blocks) with 1,353,493,936 more: with the capture's count
// after that size the first drive is 600,000,001 blocks, 1,537 more, and the
// second no longer fits; it is refused before the clear, and the controller
// keeps its drives. Without the count the same script would make the first
// drive 1,537 blocks short, its data lost at its end: refused too.
TEST_F(BackupRunsTest, TheCheckBeforeTheClearJudgesTheCapturesBlockCount)
{
    ::setenv("KRNVXM_FIXTURE", fixturePath("creation_controller.json").c_str(), 1);
    applyCleanly(LARGE_DRIVES_SCRIPT);
    const std::string first = CUSTOM + "Array= A\nDrive= 1I:1:1, 1I:1:2\nLogicalDrive= 1\nRAID= 1\nSize= 292968\n";
    const std::string second = "LogicalDrive= 2\nRAID= 1\nSizeBlocks= 1353493936\n";
    writeFile(m_directory.file("edited.ini"), first + "; SizeBlocks= 600000001\n" + second);
    const ScriptRun run = runInFolder(m_directory, {"-i", "edited.ini", "-reset"});
    EXPECT_EQ(run.status, 2843 & 0xFF) << run.errors;
    EXPECT_EQ(run.errors.rfind("ERROR: (2843) ", 0), 0u) << run.errors;
    // Asked in blocks, answered in blocks: in megabytes the two counts read
    // as 660884 and 660885 MB.
    EXPECT_NE(run.errors.find(", Volume: 2, Requested: 1353493936 blocks, Maximum: 1353492399 blocks"),
              std::string::npos)
        << run.errors;
    EXPECT_TRUE(program_test::dataOutUnits(run.log, "0x51").empty()) << run.log;
    EXPECT_EQ(blocks(), LARGE_BLOCKS);

    writeFile(m_directory.file("stripped.ini"), first + second);
    const ScriptRun stripped = runInFolder(m_directory, {"-i", "stripped.ini", "-reset"});
    EXPECT_EQ(stripped.status, 2843 & 0xFF) << stripped.errors;
    EXPECT_NE(stripped.errors.find("ERROR: (2843) Invalid Size, Logical Drive 1 on Array A (1I:1:1, 1I:1:2) would be "
                                   "made with 599998464 blocks where the controller holds 600000001, and the data "
                                   "of its last 1537 blocks would be lost: "),
              std::string::npos)
        << stripped.errors;
    EXPECT_TRUE(program_test::dataOutUnits(stripped.log, "0x51").empty()) << stripped.log;
    EXPECT_EQ(blocks(), LARGE_BLOCKS);
}

// A size the script gives in megabytes asks for that many times 2048
// blocks, of which the creation makes whole cylinders of 8160 blocks: 1000
// MB as 250 cylinders (2,040,000 blocks, 996 MB), 2000 MB as 501
// (4,088,160, 1996 MB), 3000 MB as 752 (6,136,320, 2996 MB), 700 MB as 175
// (1,428,000 blocks, 697 MB). The backup gives each drive's count beside its
// size, and its restore makes that count.
struct GrowthRow {
    const char* name;
    const char* fixture;
    std::vector<std::string> scripts;
    std::vector<std::string> layout;
    BlocksByNumber blocks;
    // The XML backup is restored too; the forms differ only in their text,
    // so one history stands for the others.
    bool xml;
};

void PrintTo(const GrowthRow& row, std::ostream* out)
{
    *out << row.name;
}

// Drives 1 on A, 2 on B, 3 on A.
const std::vector<std::string> THIRD_ON_A_LAYOUT = {
    "Array= A", "LogicalDrive= 1", "Size= 996", "; SizeBlocks= 2040000", "Array= B", "LogicalDrive= 2",
    "Size= 1996", "; SizeBlocks= 4088160", "Array= A", "LogicalDrive= 3", "Size= 2996", "; SizeBlocks= 6136320"};
const BlocksByNumber THIRD_ON_A_BLOCKS = {{0, 2040000}, {1, 4088160}, {2, 6136320}};

const std::vector<GrowthRow> GROWTH_ROWS = {
    // Array A with drive 1, array B with drive 2, then drive 3 on A: the
    // backup names A again for drive 3, with no drives or spares.
    {"ThirdDriveOnTheFirstArray",
     "creation_controller.json",
     {CUSTOM + "Array= A\nDrive= 1I:1:1, 1I:1:2\nLogicalDrive= 1\nRAID= 1\nSize= 1000\n"
               "Array= B\nDrive= 1I:1:3, 1I:1:4\nLogicalDrive= 2\nRAID= 1\nSize= 2000\n",
      CUSTOM + "Array= A\nLogicalDrive= 3\nRAID= 1\nSize= 3000\n"},
     THIRD_ON_A_LAYOUT,
     THIRD_ON_A_BLOCKS,
     true},
    // The same with every drive of the controller in an array: no new
    // array could be made, and drive 3 still goes into A's free space.
    {"ThirdDriveOnAFullController",
     "creation_controller.json",
     {CUSTOM + "Array= A\nDrive= 1I:1:1, 1I:1:2, 1I:1:3, 1I:1:4\nLogicalDrive= 1\nRAID= 5\nSize= 1000\n"
               "Array= B\nDrive= 2I:1:5, 2I:1:6, 2I:1:7, 2I:1:8\nLogicalDrive= 2\nRAID= 5\nSize= 2000\n",
      CUSTOM + "Array= A\nLogicalDrive= 3\nRAID= 5\nSize= 3000\n"},
     THIRD_ON_A_LAYOUT,
     THIRD_ON_A_BLOCKS,
     false},
    // Drives 1 on A, 2 and 3 on B; the last one deleted, then drive 3 made
    // on A and drive 4 on B: both arrays are named twice.
    {"LastDriveDeletedThenTwoMore",
     "creation_controller.json",
     {CUSTOM + "Array= A\nDrive= 1I:1:1, 1I:1:2\nLogicalDrive= 1\nRAID= 1\nSize= 1000\n"
               "Array= B\nDrive= 1I:1:3, 1I:1:4\nLogicalDrive= 2\nRAID= 1\nSize= 2000\n"
               "LogicalDrive= 3\nRAID= 1\nSize= 500\n",
      "Action= Reconfigure\nMethod= Custom\nController= SLOT 1\nArray= B\nLogicalDrive= 3\nSize= 0\n",
      CUSTOM + "Array= A\nLogicalDrive= 3\nRAID= 1\nSize= 3000\nArray= B\nLogicalDrive= 4\nRAID= 1\nSize= 700\n"},
     {"Array= A", "LogicalDrive= 1", "Size= 996", "; SizeBlocks= 2040000", "Array= B", "LogicalDrive= 2",
      "Size= 1996", "; SizeBlocks= 4088160", "Array= A", "LogicalDrive= 3", "Size= 2996", "; SizeBlocks= 6136320",
      "Array= B", "LogicalDrive= 4", "Size= 697", "; SizeBlocks= 1428000"},
     {{0, 2040000}, {1, 4088160}, {2, 6136320}, {3, 1428000}},
     false},
};

class GrowthHistoryRunsTest : public BackupRunsTest, public ::testing::WithParamInterface<GrowthRow> {};

// The history made, then its backup restored (as INI, and as XML where the
// row says): each restore gives the same drives back, and its capture is the
// backup.
TEST_P(GrowthHistoryRunsTest, TheBackupRestoresInNumberOrder)
{
    const GrowthRow& row = GetParam();
    ::setenv("KRNVXM_FIXTURE", fixturePath(row.fixture).c_str(), 1);
    for (const std::string& script : row.scripts)
        applyCleanly(script);
    const std::string ini = capture("backup.ini");
    const std::string xml = capture("backup.xml");
    EXPECT_EQ(layoutLines(ini), row.layout) << ini;
    EXPECT_EQ(layoutLines(xml), row.layout) << xml;
    EXPECT_EQ(blocks(), row.blocks);
    // An array named again carries nothing but its name: the drives and
    // spares stay with its first section.
    EXPECT_NE(ini.find("\n; Array Specifications\nArray= A\n\n; Logical Drive Specifications\nLogicalDrive= 3\n"),
              std::string::npos)
        << ini;
    EXPECT_NE(xml.find("\t<Array ID=\"A\">\n\t\t<LogicalDrive ID=\"3\">\n"), std::string::npos) << xml;

    restore("backup.ini", ini);
    EXPECT_EQ(blocks(), row.blocks);
    if (!row.xml)
        return;
    restore("backup.xml", xml);
    EXPECT_EQ(blocks(), row.blocks);
}

INSTANTIATE_TEST_SUITE_P(Histories, GrowthHistoryRunsTest, ::testing::ValuesIn(GROWTH_ROWS),
                         [](const ::testing::TestParamInfo<GrowthRow>& info) { return std::string(info.param.name); });

// One size refusal: the script's array section and the entry it gets,
// worked out by hand from creation_controller.json: a drive holds
// 1,953,525,168 blocks less the 32,768 the controller keeps, 1,953,492,400 or
// 953,853.7 MB; three RAID 0 drives of 238464 MB on one drive take 59,849
// cylinders of 8160 blocks each and leave 488,388,880 blocks, of which a
// drive within the cylinder table gets the 59,851 whole cylinders, 488,384,160
// blocks or 238,468.8 MB. Empty entry: both take the drive.
struct SizeRefusalRow {
    const char* name;
    std::string arrays;
    std::string entry;
};

void PrintTo(const SizeRefusalRow& row, std::ostream* out)
{
    *out << row.name;
}

const std::string MIRROR = "Array= A\nDrive= 1I:1:1, 1I:1:2\nLogicalDrive= 1\nRAID= 1\n";
const std::string THREE_ON_ONE_DRIVE = "Array= A\nDrive= 1I:1:1\nLogicalDrive= 1\nRAID= 0\nSize= 238464\n"
                                       "LogicalDrive= 2\nRAID= 0\nSize= 238464\nLogicalDrive= 3\nRAID= 0\n"
                                       "Size= 238464\nLogicalDrive= 4\nRAID= 0\n";
// A first RAID 0 drive that leaves 32,400 blocks of the drive: too few for
// the smallest 32-sector drive (32,640), so the creation offers the next one
// only 63 sectors, in whole cylinders of 16065 blocks: 32,130 blocks.
const std::string LEAVES_ONLY_63_SECTORS = "Array= A\nDrive= 1I:1:1\nLogicalDrive= 1\nRAID= 0\nSizeBlocks= 1953460000\n"
                                           "LogicalDrive= 2\nRAID= 0\n";
// One that leaves 40,800 blocks, five whole 32-sector cylinders: the next
// drive gets 32 sectors and their smallest size.
const std::string LEAVES_32_SECTORS = "Array= A\nDrive= 1I:1:1\nLogicalDrive= 1\nRAID= 0\nSizeBlocks= 1953451600\n"
                                      "LogicalDrive= 2\nRAID= 0\n";
const std::string SIZE_ENTRY = "ERROR: (2843) Invalid Size";

const std::vector<SizeRefusalRow> SIZE_REFUSAL_ROWS = {
    {"NotAWholeSize", MIRROR + "Size= 1.5\n", SIZE_ENTRY + ", Volume: 1, Requested: \"1.5\""},
    {"OverTheMaximumInMegabytes", MIRROR + "Size= 953854\n",
     SIZE_ENTRY + ", Volume: 1, Requested: 953854 MB, Maximum: 953853 MB"},
    {"TheMaximumInMegabytes", MIRROR + "Size= 953853\n", ""},
    {"OverTheMaximumInBlocks", MIRROR + "SizeBlocks= 1953492401\n",
     SIZE_ENTRY + ", Volume: 1, Requested: 1953492401 blocks, Maximum: 1953492400 blocks"},
    {"OverWhatEarlierDrivesLeaveInMegabytes", THREE_ON_ONE_DRIVE + "Size= 238470\n",
     SIZE_ENTRY + ", Volume: 4, Requested: 238470 MB, Maximum: 238468 MB"},
    {"WhatEarlierDrivesLeaveInMegabytes", THREE_ON_ONE_DRIVE + "Size= 238468\n", ""},
    {"OverWhatEarlierDrivesLeaveInBlocks", THREE_ON_ONE_DRIVE + "SizeBlocks= 488384161\n",
     SIZE_ENTRY + ", Volume: 4, Requested: 488384161 blocks, Maximum: 488384160 blocks"},
    {"ACountTheGeometryCannotMake", MIRROR + "Size= 20480\n; SizeBlocks= 41943040\n",
     SIZE_ENTRY + ", Volume: 1, Requested: 41943040 blocks, not whole cylinders of 8160 blocks; nearest that can be "
                  "made: 41942400 blocks; 41950560 blocks, the next count above, keep every block of the volume"},
    // The 40,800 blocks the first drive leaves are five whole cylinders: the
    // count above, six, does not fit and is not named.
    {"ACountTheGeometryCannotMakeWithNoRoomAbove", LEAVES_32_SECTORS + "Size= 19\n; SizeBlocks= 40801\n",
     SIZE_ENTRY + ", Volume: 2, Requested: 40801 blocks, not whole cylinders of 8160 blocks; nearest that can be "
                  "made: 40800 blocks"},
    // Without Sectors= the drive's geometry is the one the space it meets
    // leaves.
    {"TheOnly63SectorDriveWhatIsLeftHolds", LEAVES_ONLY_63_SECTORS + "SizeBlocks= 32130\n", ""},
    {"OverThe63SectorDriveWhatIsLeftHolds", LEAVES_ONLY_63_SECTORS + "SizeBlocks= 32131\n",
     SIZE_ENTRY + ", Volume: 2, Requested: 32131 blocks, Maximum: 32130 blocks"},
    {"UnderThe32SectorMinimumWhereItFits", LEAVES_32_SECTORS + "SizeBlocks= 32130\n",
     SIZE_ENTRY + ", Volume: 2, Requested: 32130 blocks, Minimum: 32640 blocks"},
    {"The32SectorDriveWhatIsLeftHolds", LEAVES_32_SECTORS + "SizeBlocks= 40800\n", ""},
};

// The logical drive that the controller holds when the script is applied
// with -reset, on the drives the rows' arrays take: the clear would delete
// it, so a refusal after the clear shows, and the check judges the script on
// the controller as the clear leaves it, as the run without -reset meets it.
const std::string HELD_MIRROR = "Array= A\nDrive= 1I:1:1, 1I:1:2\nLogicalDrive= 1\nRAID= 1\nSize= 1000\n";

class SizeRefusalRunsTest : public BackupRunsTest, public ::testing::WithParamInterface<SizeRefusalRow> {
protected:
    // The script applied to the controller as the folder's state holds it:
    // with -reset the check before the clear judges it, without it the run
    // itself.
    ScriptRun applyScript(bool reset)
    {
        writeFile(m_directory.file("script.ini"), CUSTOM + GetParam().arrays);
        std::vector<std::string> arguments = {"-i", "script.ini"};
        if (reset)
            arguments.push_back("-reset");
        return runInFolder(m_directory, arguments);
    }
};

// The check before the clear and the run give every size the same verdict
// and the same entry; the check's refusal comes before anything is sent, and
// the controller keeps the logical drive it held.
TEST_P(SizeRefusalRunsTest, TheCheckBeforeTheClearAndTheRunAgree)
{
    const SizeRefusalRow& row = GetParam();
    ::setenv("KRNVXM_FIXTURE", fixturePath("creation_controller.json").c_str(), 1);
    ::unlink(m_directory.file("state.json").c_str());
    applyCleanly(CUSTOM + HELD_MIRROR);
    const std::string before = capture("before.ini");
    ASSERT_NE(before.find("\nLogicalDrive= 1\n"), std::string::npos) << before;
    const std::string heldState = readFile(m_directory.file("state.json"));
    const ScriptRun checked = applyScript(true);
    const std::string checkedState = readFile(m_directory.file("state.json"));
    const std::string after = capture("after.ini");
    ::unlink(m_directory.file("state.json").c_str());
    const ScriptRun ran = applyScript(false);
    for (const ScriptRun* run : {&checked, &ran}) {
        SCOPED_TRACE(run == &checked ? "-reset" : "no -reset");
        const std::size_t error = run->errors.find("ERROR");
        if (row.entry.empty()) {
            EXPECT_EQ(run->status, 0) << run->errors;
            EXPECT_EQ(error, std::string::npos) << run->errors;
            continue;
        }
        EXPECT_EQ(run->status, 2843 & 0xFF) << run->errors;
        ASSERT_NE(error, std::string::npos) << run->errors;
        EXPECT_EQ(run->errors.substr(error, run->errors.find('\n', error) + 1 - error), row.entry + ORVANTE)
            << run->errors;
    }
    if (!row.entry.empty()) {
        EXPECT_EQ(checkedState, heldState) << checked.log;
        // Nothing was sent to the controller, the clear least of all.
        EXPECT_EQ(checked.log.find(" dir=out"), std::string::npos) << checked.log;
        EXPECT_EQ(after, before);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, SizeRefusalRunsTest, ::testing::ValuesIn(SIZE_REFUSAL_ROWS),
                         [](const ::testing::TestParamInfo<SizeRefusalRow>& info) {
                             return std::string(info.param.name);
                         });

// A script that lists consecutive numbers out of order (a backup of the
// history above as an older capture wrote it) is refused before the clear,
// saying that only the order is wrong; the controller keeps its drives.
TEST_F(BackupRunsTest, NumbersOutOfOrderAreRefusedAsSuch)
{
    ::setenv("KRNVXM_FIXTURE", fixturePath("creation_controller.json").c_str(), 1);
    applyCleanly(GROWTH_ROWS[0].scripts[0]);
    applyCleanly(GROWTH_ROWS[0].scripts[1]);
    const BlocksByNumber before = blocks();
    writeFile(m_directory.file("old.ini"),
              CUSTOM + "Array= A\nDrive= 1I:1:1, 1I:1:2\nLogicalDrive= 1\nRAID= 1\nSize= 1000\n"
                       "LogicalDrive= 3\nRAID= 1\nSize= 3000\n"
                       "Array= B\nDrive= 1I:1:3, 1I:1:4\nLogicalDrive= 2\nRAID= 1\nSize= 2000\n");
    const ScriptRun run = runInFolder(m_directory, {"-i", "old.ini", "-reset"});
    EXPECT_EQ(run.status, 2836 & 0xFF);
    EXPECT_EQ(run.errors, "ERROR: (2836) New Logical Drive ID does not match the next available Logical Drive ID. "
                          "Requested Logical Drive: 3, next available: 2; the script names Logical Drive 2 later: list "
                          "the logical drives in number order, naming an array again (by its Array= line alone) "
                          "where its next logical drive falls." +
                              ORVANTE);
    EXPECT_TRUE(program_test::dataOutUnits(run.log, "0x51").empty()) << run.log;
    EXPECT_EQ(blocks(), before);
}

// A history of changes, then its backups restored with -reset, five times:
// either every logical drive comes back on the same drives, from the same
// block, with the same block count, or every restore is refused before
// anything is written and the drives stay.
struct LayoutHistoryRow {
    const char* name;
    const char* fixture;
    std::vector<std::string> scripts;
    // Empty: the backup restores; else the entry that refuses it.
    std::string refusal;
    // The stand-in's layout the history leaves, worked out by hand.
    LayoutByNumber layout;
    // Where set, the fixture's text as this gives it from the fixture's
    // name: a layout no script of this program made.
    std::string (*edit)(const std::string& fixture);
};

void PrintTo(const LayoutHistoryRow& row, std::ostream* out)
{
    *out << row.name;
}

const std::string VAULT = "\tController VXW Brivane Vault Halcyon, WWN 50014380029A4C00\n";

// Drive 1 (10000 MB) and 2 (5000 MB) on mirror A, drive 3 (50000 MB) on
// RAID 5 B; drive 2 deleted, then a 2000 MB drive made on B: it takes the
// free number 2 and the space after drive 3. Within the cylinder table the
// drives hold whole cylinders of 8160 blocks: 2509 (20,473,440 blocks),
// 12549 for the RAID 5's 102,400,000 asked (102,399,840), 501 (4,088,160).
// The RAID 5 lays drive 3 out on its two data drives in 64 KiB strips (128
// blocks): 399,999 whole strips on each and the 96-block part strip,
// 51,199,968 blocks.
std::vector<std::string> freedNumberOnB(const std::string& header, const char* driveA, const char* driveB)
{
    return {"Action= Configure\nMethod= Custom\n" + header + "Array= A\nDrive= " + driveA +
                "\nLogicalDrive= 1\nRAID= 1\nSize= 10000\nLogicalDrive= 2\nRAID= 1\nSize= 5000\n"
                "Array= B\nDrive= " + driveB + "\nLogicalDrive= 3\nRAID= 5\nSize= 50000\n",
            "Action= Reconfigure\nMethod= Custom\n" + header + "Array= A\nLogicalDrive= 2\nSize= 0\n",
            "Action= Configure\nMethod= Custom\n" + header + "Array= B\nLogicalDrive= NEXT\nRAID= 5\nSize= 2000\n"};
}

// The same drives made in number order: 1 and 2 on A, the third on B.
std::vector<std::string> numberOrderOnAB(const std::string& header, const char* driveA, const char* driveB)
{
    return {"Action= Configure\nMethod= Custom\n" + header + "Array= A\nDrive= " + driveA +
                "\nLogicalDrive= 1\nRAID= 1\nSize= 10000\nArray= B\nDrive= " + driveB +
                "\nLogicalDrive= 2\nRAID= 5\nSize= 50000\n",
            "Action= Configure\nMethod= Custom\n" + header + "Array= A\nLogicalDrive= 3\nRAID= 1\nSize= 2000\n"};
}

const char LOCAL_HEADER[] = "Controller= SLOT 1\n";
const char VAULT_HEADER[] = "Controller= WWN 50014380029A4C00\n";
// The order named is the controller's, which the script's follows, and the
// steps keep it: Logical Drive 3 first on B, then 2.
std::string freedNumberRefusal(const std::string& drivesOfB)
{
    return "ERROR: (2836) New Logical Drive ID does not match the next available Logical Drive ID. Requested "
           "Logical Drive: 3, next available: 2; the controller holds Logical Drive 3 before Logical Drive 2 on "
           "Array B (" + drivesOfB + "), as the script lists them, and a new logical drive takes the next number "
           "and the space after the last one of its array: the two cannot be made in that order with those "
           "numbers in one run. Runs in steps can, where the controller deletes a logical drive that is not its "
           "last: this script with Logical Drive 2 made where it moves no other (after the last drive of another "
           "array) as a placeholder; a Reconfigure of it with Size= 0, which deletes it and frees its number; then "
           "a Configure of Array B with LogicalDrive= NEXT and Logical Drive 2's settings, which makes it after "
           "Logical Drive 3 with that number.";
}
const std::string FREED_NUMBER_REFUSAL = freedNumberRefusal("1I:1:3, 1I:1:4, 2I:1:5");
// The local drives sit behind ports 1I (bays 1-4) and 2I (5-8), the
// storage system's behind 1E.
const LayoutByNumber FREED_NUMBER_LAYOUT = {{0, "drives [0,1] from block 0, 20473440 blocks"},
                                            {1, "drives [2,3,4] from block 51199968, 4088160 blocks"},
                                            {2, "drives [2,3,4] from block 0, 102399840 blocks"}};
// The storage system lays the RAID 5 out in 16 KiB strips (32 blocks): an
// odd count of 3,199,995 strips, so 1,599,998 on each data drive,
// 51,199,936 blocks.
const LayoutByNumber VAULT_FREED_NUMBER_LAYOUT = {{0, "drives [0,1] from block 0, 20473440 blocks"},
                                                  {1, "drives [2,3,4] from block 51199936, 4088160 blocks"},
                                                  {2, "drives [2,3,4] from block 0, 102399840 blocks"}};
const LayoutByNumber NUMBER_ORDER_LAYOUT = {{0, "drives [0,1] from block 0, 20473440 blocks"},
                                            {1, "drives [2,3,4] from block 0, 102399840 blocks"},
                                            {2, "drives [0,1] from block 20473440, 4088160 blocks"}};

// The text of a fixture without the logical drive of the given label: the
// drive after it on its array keeps its place after the gap and the
// drives numbered after it take one number less.
std::string withoutLogicalDrive(const std::string& fixture, const std::string& label)
{
    std::string text = fixture;
    const std::size_t at = text.find("\"label\": \"" + label + "\"");
    EXPECT_NE(at, std::string::npos) << label;
    if (at == std::string::npos)
        return text;
    const std::size_t from = text.rfind('{', at);
    text.erase(from, text.find('{', text.find("},", at)) - from);
    return text;
}

// transformations_moves.json without the first of array B's two logical
// drives, as a move of it to another array leaves B: the second keeps its
// place after the gap, from block 514,112 of each drive, and its number 3.
std::string gapOnBKeepingNumbers(const std::string& name)
{
    return withoutLogicalDrive(program_test::fixtureWithDrivesOutOfUse(name), "first");
}

// The same, the drives after the gap renumbered as a controller that closes
// its numbers would.
std::string gapBeforeTheDriveOfB(const std::string& name)
{
    const std::string text = gapOnBKeepingNumbers(name);
    return program_test::replaced(program_test::replaced(text, "\"number\": 2,", "\"number\": 1,"),
                                  "\"number\": 3,", "\"number\": 2,");
}

// host_access_storage_system.json without array A's first logical drive,
// 7,814,057,984 blocks at RAID 5 on five drives: 1,953,514,496 blocks of
// each, after which the second keeps its place and its number 2.
std::string gapOnTheSystemKeepingNumbers(const std::string& name)
{
    return program_test::replaced(withoutLogicalDrive(readFile(fixturePath(name)), "shared"),
                                  "\"label\": \"backup\",",
                                  "\"label\": \"backup\", \"data_offset\": 1953514496, "
                                  "\"blocks_per_drive\": 1953514496,");
}

// The same, the second drive the first now.
std::string gapBeforeTheDriveOfTheSystem(const std::string& name)
{
    std::string text = gapOnTheSystemKeepingNumbers(name);
    const std::size_t label = text.find("\"label\": \"backup\",");
    const std::size_t number = text.rfind("\"number\": 1,", label);
    EXPECT_NE(number, std::string::npos);
    if (number == std::string::npos)
        return text;
    text.replace(number, std::strlen("\"number\": 1,"), "\"number\": 0,");
    return text;
}

const LayoutByNumber GAP_BEFORE_THE_DRIVE_OF_B_LAYOUT = {{0, "drives [0,1] from block 0, 1028160 blocks"},
                                                         {1, "drives [2,3,4] from block 514112, 1028160 blocks"},
                                                         {2, "drives [5,6,7] from block 0, 1028160 blocks"}};
// Why a drive after a gap cannot be made where it lies, and the runs in
// steps that can.
const std::string GAP_ON_B_STEPS =
    " after 514112 blocks of each drive from block 0 that no logical drive holds, and a new logical drive takes the "
    "space after the last one of its array: no script can make it where it lies, whatever its numbers. Runs in "
    "steps can: make first, on Array B before it, a logical drive that fills those blocks, then it and the others "
    "as the controller holds them; a Reconfigure can then delete that first drive where the controller offers it, "
    "moving those after it down with their data.";
// A storage system deletes only the last drive of an array: the first drive
// stays.
const std::string GAP_ON_THE_SYSTEM_STEPS =
    " after 1953514496 blocks of each drive from block 0 that no logical drive holds, and a new logical drive "
    "takes the space after the last one of its array: no script can make it where it lies, whatever its numbers. "
    "Runs in steps can: make first, on Array A before it, a logical drive that fills those blocks, then it and "
    "the others as the controller holds them; this controller deletes no logical drive but the last of its "
    "array, so that first drive stays, holding those blocks.";
const std::string GAP_BEFORE_THE_DRIVE_OF_B_REFUSAL =
    "ERROR: (2836) New Logical Drive ID does not match the next available Logical Drive ID. Logical Drive 2 on "
    "Array B (1I:1:3, 1I:1:4, 1I:1:5) would move from block 514112 to block 0 of each drive, and its data with it: "
    "it lies" +
    GAP_ON_B_STEPS;
const LayoutByNumber SYSTEM_GAP_LAYOUT = {{0, "drives [0,1,2,3,4] from block 1953514496, 7814057984 blocks"}};
const std::string SYSTEM_GAP_REFUSAL =
    "ERROR: (2836) New Logical Drive ID does not match the next available Logical Drive ID. Logical Drive 1 on "
    "Array A (1E:1:1, 1E:1:2, 1E:1:3, 1E:1:4, 1E:1:5) would move from block 1953514496 to block 0 of each drive, "
    "and its data with it: it lies" +
    GAP_ON_THE_SYSTEM_STEPS;

// transformations_moves.json once Logical Drive 1, the only one of array A,
// is deleted with its array: B and C, lettered A and B now, keep their
// drives where they lay with their numbers 2 to 4.
const std::string DELETE_THE_FIRST_DRIVE =
    std::string("Action= Reconfigure\nMethod= Custom\n") + LOCAL_HEADER + "Array= A\nLogicalDrive= 1\nSize= 0\n";
const LayoutByNumber FIRST_DRIVE_DELETED_LAYOUT = {{1, "drives [2,3,4] from block 0, 1028160 blocks"},
                                                   {2, "drives [2,3,4] from block 514112, 1028160 blocks"},
                                                   {3, "drives [5,6,7] from block 0, 1028160 blocks"}};
// Not the advice to make the numbers consecutive, which would renumber every
// volume the hosts know, but that the controller holds the layout already,
// and no steps that would make it again.
const std::string FIRST_DRIVE_DELETED_REFUSAL =
    "ERROR: (2836) New Logical Drive ID does not match the next available Logical Drive ID. Requested Logical "
    "Drive: 2, next available: 1; the controller holds no Logical Drive 1, which a deletion freed, and holds "
    "Logical Drive 2 and the drives after it by the numbers the hosts know them by: making the script's numbers "
    "consecutive would change them. The controller already holds this layout, so no run needs to make it again.";

// transformations_moves.json once Logical Drive 2, the first of array B's
// two, is deleted: Logical Drive 3 moves down to block 0 of B's drives, its
// data with it, and keeps its number, as Logical Drive 4 keeps its own.
const std::string DELETE_THE_MIDDLE_DRIVE =
    std::string("Action= Reconfigure\nMethod= Custom\n") + LOCAL_HEADER + "Array= B\nLogicalDrive= 2\nSize= 0\n";
const LayoutByNumber MIDDLE_DRIVE_DELETED_LAYOUT = {{0, "drives [0,1] from block 0, 1028160 blocks"},
                                                    {2, "drives [2,3,4] from block 0, 1028160 blocks"},
                                                    {3, "drives [5,6,7] from block 0, 1028160 blocks"}};
// Not the advice to make the numbers consecutive, which would renumber the
// volumes after the freed number, but that the controller holds the layout
// already, and no steps that would make it again.
const std::string MIDDLE_DRIVE_DELETED_REFUSAL =
    "ERROR: (2836) New Logical Drive ID does not match the next available Logical Drive ID. Requested Logical "
    "Drive: 3, next available: 2; the controller holds no Logical Drive 2, which a deletion freed, and holds "
    "Logical Drive 3 and the drives after it by the numbers the hosts know them by: making the script's numbers "
    "consecutive would change them. The controller already holds this layout, so no run needs to make it again.";

const std::vector<LayoutHistoryRow> LAYOUT_HISTORY_ROWS = {
    {"TheMiddleDriveDeleted", "transformations_moves.json", {DELETE_THE_MIDDLE_DRIVE},
     MIDDLE_DRIVE_DELETED_REFUSAL + ORVANTE, MIDDLE_DRIVE_DELETED_LAYOUT,
     [](const std::string& name) { return program_test::fixtureWithDrivesOutOfUse(name); }},
    {"TheFirstDriveDeletedWithItsArray", "transformations_moves.json", {DELETE_THE_FIRST_DRIVE},
     FIRST_DRIVE_DELETED_REFUSAL + ORVANTE, FIRST_DRIVE_DELETED_LAYOUT,
     [](const std::string& name) { return program_test::fixtureWithDrivesOutOfUse(name); }},
    {"ADriveAfterTheGapAMoveLeft", "transformations_moves.json", {}, GAP_BEFORE_THE_DRIVE_OF_B_REFUSAL + ORVANTE,
     GAP_BEFORE_THE_DRIVE_OF_B_LAYOUT, gapBeforeTheDriveOfB},
    {"ADriveAfterTheGapOnAStorageSystem", "host_access_storage_system.json", {}, SYSTEM_GAP_REFUSAL + VAULT,
     SYSTEM_GAP_LAYOUT, gapBeforeTheDriveOfTheSystem},
    {"AFreedNumberAfterAHigherOne", "creation_controller.json",
     freedNumberOnB(LOCAL_HEADER, "1I:1:1, 1I:1:2", "1I:1:3, 1I:1:4, 2I:1:5"), FREED_NUMBER_REFUSAL + ORVANTE,
     FREED_NUMBER_LAYOUT, nullptr},
    {"AFreedNumberAfterAHigherOneOnAStorageSystem", "presentation_empty_storage_system.json",
     freedNumberOnB(VAULT_HEADER, "1E:1:1, 1E:1:2", "1E:1:3, 1E:1:4, 1E:1:5"),
     freedNumberRefusal("1E:1:3, 1E:1:4, 1E:1:5") + VAULT,
     VAULT_FREED_NUMBER_LAYOUT, nullptr},
    {"NumbersInTheOrderTheDrivesLie", "creation_controller.json",
     numberOrderOnAB(LOCAL_HEADER, "1I:1:1, 1I:1:2", "1I:1:3, 1I:1:4, 2I:1:5"), "", NUMBER_ORDER_LAYOUT, nullptr},
    {"NumbersInTheOrderTheDrivesLieOnAStorageSystem", "presentation_empty_storage_system.json",
     numberOrderOnAB(VAULT_HEADER, "1E:1:1, 1E:1:2", "1E:1:3, 1E:1:4, 1E:1:5"), "", NUMBER_ORDER_LAYOUT, nullptr},
};

class LayoutRunsTest : public BackupRunsTest {
protected:
    // Before the stand-in first runs, its fixture is its state.
    LayoutByNumber layout() const
    {
        const std::string state = m_directory.file("state.json");
        return stateLayout(readFile(::access(state.c_str(), F_OK) == 0 ? state : m_directory.file("fixture.json")));
    }

    // A run refused before the clear with the given entries: nothing
    // written, the stand-in's state as it was.
    void expectRefusedUntouched(const ScriptRun& run, int code, const std::string& errors, const std::string& state)
    {
        EXPECT_EQ(run.status, code & 0xFF) << run.errors;
        EXPECT_EQ(run.errors, errors);
        EXPECT_TRUE(program_test::bmicWritesWithChangedBytes(run.log).empty()) << run.log;
        EXPECT_EQ(run.log.find(" dir=out"), std::string::npos) << run.log;
        EXPECT_EQ(readFile(m_directory.file("state.json")), state);
    }

    // Follows the runs in steps for a deleted logical drive on
    // transformations_moves.json, as the refusal of its backup gives them
    // once the controller is emptied (as it is, it holds the backup, and the
    // entry gives no steps): the deletion; the clear in a run of its own;
    // the backup refused; then the backup with the placeholder
    // array where the entry puts it and the arrays after it lettered one
    // further, under -reset; then the placeholder's deletion, which takes
    // its array with it. Each drive comes back where the deletion left it,
    // with its number, and the capture is the backup.
    void expectPlaceholderStepsRebuild(const std::string& deletion, const LayoutByNumber& left)
    {
        useFixtureText(program_test::fixtureWithDrivesOutOfUse("transformations_moves.json"));
        applyCleanly(deletion);
        ASSERT_EQ(layout(), left);
        const std::string backup = capture("backup.ini");
        applyCleanly("Action= Configure\nMethod= Custom\nController= SLOT 1\nClearConfigurationWithDataLoss= Yes\n");
        const ScriptRun refused = runInFolder(m_directory, {"-i", "backup.ini", "-reset"});
        EXPECT_EQ(refused.status, 2836 & 0xFF) << refused.errors;
        const program_test::PlaceholderSteps steps = program_test::placeholderStepsOf(refused.errors);
        ASSERT_TRUE(steps.given) << refused.errors;
        const std::string placed = program_test::withPlaceholders(backup, steps);
        writeFile(m_directory.file("placed.ini"), placed);
        const ScriptRun run = runInFolder(m_directory, {"-i", "placed.ini", "-reset"});
        EXPECT_EQ(run.status, 0) << run.errors << placed;
        EXPECT_EQ(run.errors.find("ERROR"), std::string::npos) << run.errors;
        applyCleanly(program_test::placeholderDeletion(backup, steps));
        EXPECT_EQ(layout(), left);
        EXPECT_EQ(capture("again.ini"), backup);
    }
};

class LayoutHistoryRunsTest : public LayoutRunsTest, public ::testing::WithParamInterface<LayoutHistoryRow> {};

TEST_P(LayoutHistoryRunsTest, EveryRestorePutsEachDriveWhereItLayOrIsRefused)
{
    const LayoutHistoryRow& row = GetParam();
    if (row.edit != nullptr)
        useFixtureText(row.edit(row.fixture));
    else
        useFixture(row.fixture);
    for (const std::string& script : row.scripts)
        applyCleanly(script);
    ASSERT_EQ(layout(), row.layout);
    // The layout is the proof, not a capture that compares equal.
    capture("backup.ini");
    capture("backup.xml");
    for (int cycle = 0; cycle < 5; ++cycle) {
        SCOPED_TRACE("restore " + std::to_string(cycle + 1));
        const char* name = cycle % 2 == 0 ? "backup.ini" : "backup.xml";
        const std::string state = readFile(m_directory.file("state.json"));
        const ScriptRun run = runInFolder(m_directory, {"-i", name, "-reset"});
        if (row.refusal.empty()) {
            EXPECT_EQ(run.status, 0) << run.errors;
            EXPECT_EQ(run.errors.find("ERROR"), std::string::npos) << run.errors;
        } else {
            expectRefusedUntouched(run, 2836, row.refusal, state);
        }
        EXPECT_EQ(layout(), row.layout);
    }
}

INSTANTIATE_TEST_SUITE_P(Histories, LayoutHistoryRunsTest, ::testing::ValuesIn(LAYOUT_HISTORY_ROWS),
                         [](const ::testing::TestParamInfo<LayoutHistoryRow>& info) {
                             return std::string(info.param.name);
                         });

// A held logical drive is known by its drives, level and size, not by its
// number: a backup edited as an administrator or a tool edits it, restored
// with -reset, either puts every drive back where it lay or is refused with
// nothing written.
struct EditedBackupRow {
    const char* name;
    const char* fixture;
    // The fixture's text from its name.
    std::string (*held)(const std::string& fixture);
    // The backup as edited.
    std::string (*edit)(const std::string& backup);
    // 0: the restore runs; else the code of the entry that refuses it.
    int code;
    std::string refusal;
    // The stand-in's layout after the restore, worked out by hand; the held
    // one where refused.
    LayoutByNumber layout;
    // The capture edited: its INI form or its XML form.
    const char* backup = "backup.ini";
};

void PrintTo(const EditedBackupRow& row, std::ostream* out)
{
    *out << row.name;
}

std::string asCaptured(const std::string& backup)
{
    return backup;
}

// The numbers after the gap closed, as the standard numbering text tells.
std::string numbersClosedOnB(const std::string& backup)
{
    return program_test::replaced(program_test::replaced(backup, "LogicalDrive= 3\n", "LogicalDrive= 2\n"),
                                  "LogicalDrive= 4\n", "LogicalDrive= 3\n");
}

std::string numbersClosedOnTheSystem(const std::string& backup)
{
    return program_test::replaced(backup, "LogicalDrive= 2\n", "LogicalDrive= 1\n");
}

// The backup without the lines that open, after their tabs, with the mark:
// its comments removed, as some tools remove them.
std::string withoutLinesOpening(const std::string& backup, const std::string& mark)
{
    std::istringstream lines(backup);
    std::string text;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t start = line.find_first_not_of('\t');
        if (start == std::string::npos || line.compare(start, mark.size(), mark) != 0)
            text += line + "\n";
    }
    return text;
}

std::string withoutComments(const std::string& backup)
{
    return withoutLinesOpening(backup, ";");
}

std::string withoutXmlComments(const std::string& backup)
{
    return withoutLinesOpening(backup, "<!--");
}

// Array B's first logical drive made 400 MB where it held 502 MB and its
// block count: a size changed on purpose.
std::string firstOfBMadeSmaller(const std::string& backup)
{
    const std::size_t array = backup.find("Array= B\n");
    const std::size_t size = backup.find("Size= 502\n", array);
    const std::size_t comment = backup.find("; SizeBlocks= 1028160\n", size);
    EXPECT_NE(array, std::string::npos);
    EXPECT_NE(size, std::string::npos);
    EXPECT_NE(comment, std::string::npos);
    if (array == std::string::npos || size == std::string::npos || comment == std::string::npos)
        return backup;
    std::string text = backup;
    text.erase(comment, std::strlen("; SizeBlocks= 1028160\n"));
    return text.replace(size, std::strlen("Size= 502\n"), "Size= 400\n");
}

const LayoutByNumber GAP_ON_B_LAYOUT = {{0, "drives [0,1] from block 0, 1028160 blocks"},
                                        {2, "drives [2,3,4] from block 514112, 1028160 blocks"},
                                        {3, "drives [5,6,7] from block 0, 1028160 blocks"}};
const std::string NOT_NEXT = "ERROR: (2836) New Logical Drive ID does not match the next available Logical Drive ID.";
const std::string B_SECOND = "Logical Drive 3 on Array B (1I:1:3, 1I:1:4, 1I:1:5)";
const std::string SYSTEM_BACKUP = "Logical Drive 2 on Array A (1E:1:1, 1E:1:2, 1E:1:3, 1E:1:4, 1E:1:5)";
const LayoutByNumber HELD_MOVES_LAYOUT = {{0, "drives [0,1] from block 0, 1028160 blocks"},
                                     {1, "drives [2,3,4] from block 0, 1028160 blocks"},
                                     {2, "drives [2,3,4] from block 514112, 1028160 blocks"},
                                     {3, "drives [5,6,7] from block 0, 1028160 blocks"}};
// 400 MB, 819,200 blocks, hold 100 whole cylinders of 8160 blocks: 816,000
// blocks, 6375 strips of 128 blocks, an odd count, so 3188 strips of each of
// the two data drives, 408,064 blocks, after which the next drive would
// begin.
const std::string FIRST_OF_B_SMALLER_REFUSAL =
    "ERROR: (2843) Invalid Size, " + B_SECOND + " would move from block 514112 to block 408064 of each drive, and "
    "its data with it: \"Size= 400\" (line 48) makes Logical Drive 2 before it smaller, 816000 blocks where the "
    "controller holds 1028160. Restore Logical Drive 2 as the controller holds it (Logical Drive 2 on Array B "
    "(1I:1:3, 1I:1:4, 1I:1:5), RAID 5, SizeBlocks= 1028160): no run makes a logical drive smaller while another "
    "lies after it." +
    ORVANTE;

// Size= 502 alone makes 125 cylinders, 1,020,000 blocks of the 1,028,160
// held; the second drive of B would begin at block 510,048.
const std::string COMMENTS_STRIPPED_REFUSAL =
    "ERROR: (2843) Invalid Size, " + B_SECOND + " would move from block 514112 to block 510048 of each drive, and "
    "its data with it: Logical Drive 2 on Array B (1I:1:3, 1I:1:4, 1I:1:5) before it is made with 1020000 blocks "
    "where the controller holds 1028160: Size= gives whole megabytes and the creation whole cylinders of them, so "
    "a capture keeps each logical drive's size in the \"; SizeBlocks=\" comment after its Size= line "
    "(\"<!--SizeBlocks= -->\" in XML); restore the capture with its comments." +
    ORVANTE;

const std::vector<EditedBackupRow> EDITED_BACKUP_ROWS = {
    // The numbers as captured, 1, 3 and 4: the standard text's advice to
    // make them consecutive would move the drive after the gap.
    {"AGapKeepingItsNumbers", "transformations_moves.json", gapOnBKeepingNumbers, asCaptured, 2836,
     NOT_NEXT + " Requested Logical Drive: 3, next available: 2; " + B_SECOND + " lies from block 514112 of each "
     "drive," + GAP_ON_B_STEPS + ORVANTE, GAP_ON_B_LAYOUT},
    {"AGapRenumbered", "transformations_moves.json", gapOnBKeepingNumbers, numbersClosedOnB, 2836,
     NOT_NEXT + " " + B_SECOND + ", which the script makes as Logical Drive 2, would move from block 514112 to "
     "block 0 of each drive, and its data with it: it lies" + GAP_ON_B_STEPS + ORVANTE, GAP_ON_B_LAYOUT},
    {"AGapKeepingItsNumbersOnAStorageSystem", "host_access_storage_system.json", gapOnTheSystemKeepingNumbers,
     asCaptured, 2836,
     NOT_NEXT + " Requested Logical Drive: 2, next available: 1; " + SYSTEM_BACKUP + " lies from block 1953514496 "
     "of each drive," + GAP_ON_THE_SYSTEM_STEPS + VAULT,
     {{1, "drives [0,1,2,3,4] from block 1953514496, 7814057984 blocks"}}},
    {"AGapRenumberedOnAStorageSystem", "host_access_storage_system.json", gapOnTheSystemKeepingNumbers,
     numbersClosedOnTheSystem, 2836,
     NOT_NEXT + " " + SYSTEM_BACKUP + ", which the script makes as Logical Drive 1, would move from block "
     "1953514496 to block 0 of each drive, and its data with it: it lies" + GAP_ON_THE_SYSTEM_STEPS + VAULT,
     {{1, "drives [0,1,2,3,4] from block 1953514496, 7814057984 blocks"}}},
    {"ABackupWithoutItsComments", "transformations_moves.json", nullptr, withoutComments, 2843,
     COMMENTS_STRIPPED_REFUSAL, HELD_MOVES_LAYOUT},
    {"AnXmlBackupWithoutItsComments", "transformations_moves.json", nullptr, withoutXmlComments, 2843,
     COMMENTS_STRIPPED_REFUSAL, HELD_MOVES_LAYOUT, "backup.xml"},
    // The drive changed is the script's own; the one after it, made again
    // as the controller holds it, would start lower and lose its data.
    {"ASizeChangedOnPurpose", "transformations_moves.json", nullptr, firstOfBMadeSmaller, 2843,
     FIRST_OF_B_SMALLER_REFUSAL, HELD_MOVES_LAYOUT},
};

class EditedBackupRunsTest : public LayoutRunsTest, public ::testing::WithParamInterface<EditedBackupRow> {};

TEST_P(EditedBackupRunsTest, RestoresEveryDriveWhereItLayOrIsRefused)
{
    const EditedBackupRow& row = GetParam();
    useFixtureText(row.held != nullptr ? row.held(row.fixture) : fixtureWithDrivesOutOfUse(row.fixture));
    const std::string backup = capture(row.backup);
    ASSERT_NE(backup.find("LogicalDrive"), std::string::npos) << backup;
    const std::string edited = std::string("edited") + std::strrchr(row.backup, '.');
    writeFile(m_directory.file(edited), row.edit(readFile(m_directory.file(row.backup))));
    const std::string state = readFile(m_directory.file("state.json"));
    const ScriptRun run = runInFolder(m_directory, {"-i", edited, "-reset"});
    if (row.code == 0) {
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors.find("ERROR"), std::string::npos) << run.errors;
    } else {
        expectRefusedUntouched(run, row.code, row.refusal, state);
    }
    EXPECT_EQ(layout(), row.layout);
}

INSTANTIATE_TEST_SUITE_P(Edits, EditedBackupRunsTest, ::testing::ValuesIn(EDITED_BACKUP_ROWS),
                         [](const ::testing::TestParamInfo<EditedBackupRow>& info) {
                             return std::string(info.param.name);
                         });

// The runs in steps the refusal of a drive after a gap gives: the backup with
// a logical drive made first that fills the gap restores every held drive
// where it lay. A Reconfigure then deletes the filler where the controller
// offers that, and the drive after it moves down into the space, its data
// with it; a storage system deletes only its last logical drive.
struct GapStepsRow {
    const char* name;
    const char* fixture;
    std::string (*held)(const std::string& fixture);
    // The backup's line the filler goes before, and the filler.
    const char* before;
    const char* filler;
    const char* deletion;
    // 0 where the deletion runs, else the code of its refusal.
    int deletionCode;
    // After the restore with the filler, and after the deletion.
    LayoutByNumber filled;
    LayoutByNumber layout;
};

void PrintTo(const GapStepsRow& row, std::ostream* out)
{
    *out << row.name;
}

const std::vector<GapStepsRow> GAP_STEPS_ROWS = {
    // 1,028,160 blocks are 126 whole cylinders, 514,112 blocks of each of
    // B's two data drives in 128-block strips: the gap.
    {"OnALocalController", "transformations_moves.json", gapOnBKeepingNumbers, "LogicalDrive= 3\n",
     "LogicalDrive= 2\nRAID= 5\nSizeBlocks= 1028160\n",
     "Action= Reconfigure\nMethod= Custom\nController= SLOT 1\nArray= B\nLogicalDrive= 2\nSize= 0\n", 0,
     {{0, "drives [0,1] from block 0, 1028160 blocks"},
      {1, "drives [2,3,4] from block 0, 1028160 blocks"},
      {2, "drives [2,3,4] from block 514112, 1028160 blocks"},
      {3, "drives [5,6,7] from block 0, 1028160 blocks"}},
     {{0, "drives [0,1] from block 0, 1028160 blocks"},
      {2, "drives [2,3,4] from block 0, 1028160 blocks"},
      {3, "drives [5,6,7] from block 0, 1028160 blocks"}}},
    // 7,814,057,984 blocks on four data drives: 1,953,514,496 of each.
    {"OnAStorageSystem", "host_access_storage_system.json",
     [](const std::string& name) { return program_test::drivesOutOfUse(gapOnTheSystemKeepingNumbers(name)); },
     "LogicalDrive= 2\n",
     "LogicalDrive= 1\nRAID= 5\nSizeBlocks= 7814057984\n",
     "Action= Reconfigure\nMethod= Custom\nController= WWN 50014380029A4C00\nArray= A\nLogicalDrive= 1\n"
     "Size= 0\n",
     3036,
     {{0, "drives [0,1,2,3,4] from block 0, 7814057984 blocks"},
      {1, "drives [0,1,2,3,4] from block 1953514496, 7814057984 blocks"}},
     {{0, "drives [0,1,2,3,4] from block 0, 7814057984 blocks"},
      {1, "drives [0,1,2,3,4] from block 1953514496, 7814057984 blocks"}}},
};

class GapStepsRunsTest : public LayoutRunsTest, public ::testing::WithParamInterface<GapStepsRow> {};

TEST_P(GapStepsRunsTest, RestoreTheDriveAfterTheGapWhereItLay)
{
    const GapStepsRow& row = GetParam();
    useFixtureText(row.held(row.fixture));
    const std::string backup = capture("backup.ini");
    const std::size_t at = backup.find(row.before);
    ASSERT_NE(at, std::string::npos) << backup;
    writeFile(m_directory.file("filled.ini"), std::string(backup).insert(at, row.filler));
    const ScriptRun run = runInFolder(m_directory, {"-i", "filled.ini", "-reset"});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors.find("ERROR"), std::string::npos) << run.errors;
    EXPECT_EQ(layout(), row.filled);
    writeFile(m_directory.file("deletion.ini"), row.deletion);
    const ScriptRun deletion = runInFolder(m_directory, {"-i", "deletion.ini"});
    EXPECT_EQ(deletion.status, row.deletionCode & 0xFF) << deletion.errors;
    EXPECT_EQ(layout(), row.layout);
}

INSTANTIATE_TEST_SUITE_P(Steps, GapStepsRunsTest, ::testing::ValuesIn(GAP_STEPS_ROWS),
                         [](const ::testing::TestParamInfo<GapStepsRow>& info) {
                             return std::string(info.param.name);
                         });

// The runs in steps the refusal of a freed number after a higher one gives,
// on the history that made it: the backup with Logical Drive 2 moved, as a
// placeholder of 1000 MB, after Logical Drive 1 on A; its deletion; and NEXT
// on B with its settings. Each drive comes back where the history left it.
TEST_F(LayoutRunsTest, TheStepsForAFreedNumberAfterAHigherOneRebuildItsLayout)
{
    useFixture("creation_controller.json");
    for (const std::string& script : freedNumberOnB(LOCAL_HEADER, "1I:1:1, 1I:1:2", "1I:1:3, 1I:1:4, 2I:1:5"))
        applyCleanly(script);
    ASSERT_EQ(layout(), FREED_NUMBER_LAYOUT);
    const std::string backup = capture("backup.ini");
    const std::size_t second = backup.find("LogicalDrive= 2\n");
    const std::size_t third = backup.find("LogicalDrive= 3\n");
    const std::size_t arrayB = backup.find("Array= B\n");
    ASSERT_TRUE(second != std::string::npos && third != std::string::npos && arrayB != std::string::npos) << backup;
    ASSERT_LT(third, second) << backup;
    std::string placed = backup;
    // The second's section runs from its line to the end of the array.
    const std::size_t end = std::min(placed.find("\n\n", second), placed.find("\nArray= ", second)) + 1;
    const std::string section = placed.substr(second, end - second);
    placed.erase(second, end - second);
    placed.insert(arrayB, "LogicalDrive= 2\nRAID= 1\nSize= 1000\n");
    writeFile(m_directory.file("placed.ini"), placed);
    const ScriptRun run = runInFolder(m_directory, {"-i", "placed.ini", "-reset"});
    EXPECT_EQ(run.status, 0) << run.errors << placed;
    EXPECT_EQ(run.errors.find("ERROR"), std::string::npos) << run.errors;
    applyCleanly(std::string("Action= Reconfigure\nMethod= Custom\n") + LOCAL_HEADER + "Array= A\nLogicalDrive= 2\nSize= 0\n");
    applyCleanly(std::string("Action= Configure\nMethod= Custom\n") + LOCAL_HEADER + "Array= B\nLogicalDrive= NEXT\n" +
                 section.substr(section.find('\n') + 1));
    EXPECT_EQ(layout(), FREED_NUMBER_LAYOUT);
}

// The runs in steps the refusal of a backup whose first logical drive was
// deleted gives, taken from its entry: the backup with a placeholder Logical Drive 1 on an array
// of a free drive made before its own arrays, lettered one further, under
// -reset; then the placeholder's deletion. Each drive comes back where it
// lay with its number, and the capture is the backup again.
TEST_F(LayoutRunsTest, TheStepsForADeletedFirstDriveRebuildItsLayout)
{
    expectPlaceholderStepsRebuild(DELETE_THE_FIRST_DRIVE, FIRST_DRIVE_DELETED_LAYOUT);
}

// The runs in steps the refusal of a backup whose middle logical drive was
// deleted gives, taken from its entry and followed as they read: array A as
// held; a new array B of a
// free drive holding a placeholder Logical Drive 2; the backup's arrays B
// and C lettered C and D, under -reset; then the placeholder's deletion,
// which takes its array with it. Each drive comes back where it lay with
// its number, and the capture is the backup again.
TEST_F(LayoutRunsTest, TheStepsForADeletedMiddleDriveRebuildItsLayout)
{
    expectPlaceholderStepsRebuild(DELETE_THE_MIDDLE_DRIVE, MIDDLE_DRIVE_DELETED_LAYOUT);
}

// A backup whose two logical drives of array B were given each other's
// numbers: the script makes Logical Drive 3 first, where the controller
// holds Logical Drive 2 first. The entry names the controller's order, not
// the script's, and its step, followed, lists them in that order: the
// restore then puts each where it lay with its number.
TEST_F(LayoutRunsTest, TwoDrivesOfAnArrayNumberedAgainstTheControllersOrder)
{
    useFixtureText(program_test::fixtureWithDrivesOutOfUse("transformations_moves.json"));
    const std::string backup = capture("backup.ini");
    const std::string swapped = program_test::replaced(
        program_test::replaced(program_test::replaced(backup, "LogicalDrive= 2\n", "LogicalDrive= X\n"),
                               "LogicalDrive= 3\n", "LogicalDrive= 2\n"),
        "LogicalDrive= X\n", "LogicalDrive= 3\n");
    writeFile(m_directory.file("swapped.ini"), swapped);
    const std::string state = readFile(m_directory.file("state.json"));
    expectRefusedUntouched(
        runInFolder(m_directory, {"-i", "swapped.ini", "-reset"}), 2836,
        "ERROR: (2836) New Logical Drive ID does not match the next available Logical Drive ID. Requested Logical "
        "Drive: 3, next available: 2; the script makes Logical Drive 3 before Logical Drive 2 on Array B, where the "
        "controller holds Logical Drive 2 on Array B (1I:1:3, 1I:1:4, 1I:1:5) from block 0 of each drive and "
        "Logical Drive 3 after it from block 514112: list them in the order the controller holds them, Logical "
        "Drive 2 first, as a capture of it does, so that each can be made where it lies with its number." + ORVANTE,
        state);
    // Logical Drive 2's section put first, as the step says: each section
    // runs from its LogicalDrive= line to the next section's comment.
    const std::string opening = "; Logical Drive Specifications\n";
    const std::size_t three = swapped.find("LogicalDrive= 3\n");
    const std::size_t two = swapped.find("LogicalDrive= 2\n");
    const std::size_t arrayC = swapped.find("; Array Specifications\nArray= C\n");
    ASSERT_TRUE(three != std::string::npos && two != std::string::npos && arrayC != std::string::npos) << swapped;
    ASSERT_TRUE(three < two && two < arrayC) << swapped;
    const std::string listed = swapped.substr(0, three) + swapped.substr(two, arrayC - two) + opening +
                               swapped.substr(three, two - opening.size() - three) + swapped.substr(arrayC);
    writeFile(m_directory.file("listed.ini"), listed);
    const ScriptRun run = runInFolder(m_directory, {"-i", "listed.ini", "-reset"});
    EXPECT_EQ(run.status, 0) << run.errors << listed;
    EXPECT_EQ(run.errors.find("ERROR"), std::string::npos) << run.errors;
    EXPECT_EQ(layout(), HELD_MOVES_LAYOUT);
    EXPECT_EQ(capture("again.ini"), backup);

    // On the controller cleared beforehand, which holds neither drive, the
    // entry says what the script asks and gives the steps that make it so.
    applyCleanly("Action= Configure\nMethod= Custom\nController= SLOT 1\nClearConfigurationWithDataLoss= Yes\n");
    const ScriptRun cleared = runInFolder(m_directory, {"-i", "swapped.ini"});
    EXPECT_EQ(cleared.status, 2836 & 0xFF) << cleared.errors;
    EXPECT_EQ(cleared.errors,
              "ERROR: (2836) New Logical Drive ID does not match the next available Logical Drive ID. Requested "
              "Logical Drive: 3, next available: 2; the script makes Logical Drive 3 before Logical Drive 2 on Array "
              "B, and a new logical drive takes the next number and the space after the last one of its array: the "
              "two cannot be made in that order with those numbers in one run. Runs in steps can, where the "
              "controller deletes a logical drive that is not its last: this script with Logical Drive 2 made where "
              "it moves no other (after the last drive of another array) as a placeholder; a Reconfigure of it with "
              "Size= 0, which deletes it and frees its number; then a Configure of Array B with LogicalDrive= NEXT "
              "and Logical Drive 2's settings, which makes it after Logical Drive 3 with that number." +
                  ORVANTE);
}

}  // namespace

#endif

}  // namespace backup_restore_runs_test
