// Which held logical drive a staged one stands for, and when a restore that
// lays one out from another block is refused: a held drive is known by its
// drives, level and size, the size a capture writes of it still names it
// where the creation's cylinders shrank it, and the advice of the
// standard numbering text gives way where following it would move a drive.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "actioneers/held_layout.h"
#include "actioneers/tests/harness.h"
#include "common/error_catalogue.h"

namespace held_layout_test {

namespace {

using HeldLayout::DrivePlace;
using HeldLayout::DrivePlaces;

const std::vector<std::string> B_DRIVES = {"1I:1:3", "1I:1:4", "1I:1:5"};
const std::string RAID_5 = "ATTR_VALUE_RAID_5";
// A drive of 126 cylinders of 255 heads of 32 sectors, RAID 5 on three
// drives in 128-block strips: 514,112 blocks of each drive.
const unsigned long long HELD_BLOCKS = 1028160;
const unsigned long long HELD_PER_DRIVE = 514112;
// A drive 8160 blocks short of a held one: 125 cylinders, what both
// Size= 502 (the held drive's capture) and Size= 501 make.
const unsigned long long CYLINDER_SHORT = HELD_BLOCKS - 8160;

DrivePlace onB(unsigned long long blocks, unsigned long long offset, unsigned long long sectors = 32)
{
    DrivePlace place;
    place.array = "B";
    place.drives = B_DRIVES;
    place.level = RAID_5;
    place.blocks = blocks;
    place.offset = offset;
    place.blocksPerDrive = HELD_PER_DRIVE;
    place.sectors = sectors;
    place.stripBlocks = 128;
    return place;
}

// As a stage publishes it: no extent, no sectors.
DrivePlace stagedOnB(unsigned long long blocks, unsigned long long offset)
{
    DrivePlace place = onB(blocks, offset, 0);
    place.blocksPerDrive = 0;
    return place;
}

// A script's Size= line for a drive, or its SizeBlocks= line, as the
// creation reads it.
HeldLayout::ScriptedDrive sizedAs(const std::string& value, bool inBlocks = false)
{
    HeldLayout::ScriptedDrive drive;
    drive.size = {(inBlocks ? "SizeBlocks= " : "Size= ") + value, 20};
    drive.sizeValue = value;
    drive.sizeInBlocks = inBlocks;
    return drive;
}

// LD 2 of TWO_ON_B made as large, at its level, but on the drives of array A.
const DrivePlace ON_OTHER_DRIVES = [] {
    DrivePlace place = stagedOnB(HELD_BLOCKS, 0);
    place.drives = {"1I:1:1", "1I:1:2"};
    return place;
}();

// Size= 502 is what a capture writes for a held drive of 1,028,160 blocks.
const HeldLayout::ScriptedDrives CAPTURED_SIZES = {{"1", sizedAs("502")}, {"2", sizedAs("502")}};
const HeldLayout::ScriptedDrives CAPTURED_SIZES_OF_THREE = {
    {"1", sizedAs("502")}, {"2", sizedAs("502")}, {"3", sizedAs("502")}};
const HeldLayout::ScriptedDrives OWN_SIZES = {{"1", sizedAs("501")}, {"2", sizedAs("501")}};

struct MoveRow {
    const char* name;
    DrivePlaces held;
    DrivePlaces staged;
    // 0: no refusal.
    int code;
    // A part of the detail the refusal must hold.
    std::string detailPart;
    HeldLayout::ScriptedDrives lines = {};
    HeldLayout::ClearingRun run = {};
};

void PrintTo(const MoveRow& row, std::ostream* out)
{
    *out << row.name;
}

const DrivePlaces TWO_ON_B = {{"1", onB(HELD_BLOCKS, 0)}, {"2", onB(HELD_BLOCKS, HELD_PER_DRIVE)}};

const std::vector<std::string> C_DRIVES = {"1I:1:6", "1I:1:7", "1I:1:8"};

DrivePlace movedTo(DrivePlace place, const std::string& array, const std::vector<std::string>& drives)
{
    place.array = array;
    place.drives = drives;
    return place;
}

// B's two drives and, on Array C, a third.
const DrivePlaces TWO_ON_B_ONE_ON_C = {{"1", onB(HELD_BLOCKS, 0)},
                                       {"2", onB(HELD_BLOCKS, HELD_PER_DRIVE)},
                                       {"3", movedTo(onB(HELD_BLOCKS, 0), "C", C_DRIVES)}};
// The script gives B's drives to C and C's to B.
const DrivePlaces EXCHANGED = {{"1", movedTo(stagedOnB(HELD_BLOCKS, 0), "B", C_DRIVES)},
                               {"2", movedTo(stagedOnB(HELD_BLOCKS, HELD_PER_DRIVE), "B", C_DRIVES)},
                               {"3", movedTo(stagedOnB(HELD_BLOCKS, 0), "C", B_DRIVES)}};

HeldLayout::ClearingRun unassigned(const std::vector<std::string>& drives)
{
    HeldLayout::ClearingRun run;
    run.unassigned = drives;
    return run;
}

HeldLayout::ClearingRun byTheScriptsLine(bool reset)
{
    HeldLayout::ClearingRun run;
    run.reset = reset;
    run.clearLine = {"ClearConfigurationWithDataLoss= Yes", 4};
    return run;
}
const DrivePlaces AFTER_A_GAP_ON_B = {{"2", onB(HELD_BLOCKS, HELD_PER_DRIVE)}};

// B's second drive made again where it lies, as large, in strips of 512
// blocks.
const DrivePlaces SECOND_IN_256_KB_STRIPS = {{"1", stagedOnB(HELD_BLOCKS, 0)}, {"2", [] {
                                                 DrivePlace place = stagedOnB(HELD_BLOCKS, HELD_PER_DRIVE);
                                                 place.stripBlocks = 512;
                                                 return place;
                                             }()}};

const unsigned long long UNMADE_BLOCKS = 1030208;
const unsigned long long UNMADE_PER_DRIVE = 515136;
const DrivePlaces UNMADE_FIRST_ON_B = [] {
    DrivePlace first = onB(UNMADE_BLOCKS, 0, 0);
    first.blocksPerDrive = UNMADE_PER_DRIVE;
    return DrivePlaces{{"0", first}, {"1", onB(HELD_BLOCKS, UNMADE_PER_DRIVE)}};
}();
const DrivePlaces UNMADE_FIRST_MADE_SHORT = {{"0", stagedOnB(HELD_BLOCKS, 0)},
                                             {"1", stagedOnB(HELD_BLOCKS, HELD_PER_DRIVE)}};
const HeldLayout::ScriptedDrives UNMADE_FIRST_LINES = {{"0", sizedAs("1028160", true)}, {"1", sizedAs("502")}};

const std::vector<MoveRow> MOVE_ROWS = {
    {"MadeAsHeld", TWO_ON_B, {{"1", stagedOnB(HELD_BLOCKS, 0)}, {"2", stagedOnB(HELD_BLOCKS, HELD_PER_DRIVE)}}, 0,
     ""},
    {"RenumberedAfterAGap", AFTER_A_GAP_ON_B, {{"1", stagedOnB(HELD_BLOCKS, 0)}},
     ErrorCatalogue::ERROR_NOT_NEXT_LOGICAL_DRIVE,
     "Logical Drive 3 on Array B (1I:1:3, 1I:1:4, 1I:1:5), which the script makes as Logical Drive 2, would move "
     "from block 514112 to block 0"},
    // The steps the refusal gives: a drive made first fills the gap, so
    // the held one is made where it lies.
    {"AFillerBeforeTheDriveAfterAGap", AFTER_A_GAP_ON_B,
     {{"1", stagedOnB(HELD_BLOCKS, 0)}, {"2", stagedOnB(HELD_BLOCKS, HELD_PER_DRIVE)}}, 0, ""},
    // The size a capture writes names the held drive, made short.
    {"ShrunkFromTheCapturedSize", TWO_ON_B,
     {{"1", stagedOnB(CYLINDER_SHORT, 0)}, {"2", stagedOnB(HELD_BLOCKS, 510048)}}, ErrorCatalogue::ERROR_INVALID_SIZE,
     "Logical Drive 2 on Array B (1I:1:3, 1I:1:4, 1I:1:5) before it is made with 1020000 blocks where the controller "
     "holds 1028160", CAPTURED_SIZES},
    // A size of the script's own makes a new drive, however close to the
    // held one: the drive the script changes is its own business; the held
    // one after it, made again as it was, is not.
    {"ShrunkFromASizeOfItsOwn", TWO_ON_B,
     {{"1", stagedOnB(CYLINDER_SHORT, 0)}, {"2", stagedOnB(HELD_BLOCKS, 510048)}}, ErrorCatalogue::ERROR_INVALID_SIZE,
     "Logical Drive 3 on Array B (1I:1:3, 1I:1:4, 1I:1:5) would move from block 514112 to block 510048 of each "
     "drive, and its data with it: \"Size= 501\" (line 20) makes Logical Drive 2 before it smaller, 1020000 blocks "
     "where the controller holds 1028160.", OWN_SIZES},
    {"ShrunkWithoutASizeLine", TWO_ON_B,
     {{"1", stagedOnB(HELD_BLOCKS - 1, 0)}, {"2", stagedOnB(HELD_BLOCKS, 500000)}}, ErrorCatalogue::ERROR_INVALID_SIZE,
     "no Size= line, the most space, makes Logical Drive 2 before it smaller, 1028159 blocks where the controller "
     "holds 1028160."},
    {"MadeLarger", TWO_ON_B, {{"1", stagedOnB(HELD_BLOCKS + 1, 0)}, {"2", stagedOnB(HELD_BLOCKS, 520000)}},
     ErrorCatalogue::ERROR_INVALID_SIZE,
     "would move from block 514112 to block 520000 of each drive, and its data with it: no Size= line, the most "
     "space, makes Logical Drive 2 before it larger, 1028161 blocks where the controller holds 1028160. Restore "
     "Logical Drive 2 as the controller holds it (Logical Drive 2 on Array B (1I:1:3, 1I:1:4, 1I:1:5), RAID 5, "
     "SizeBlocks= 1028160); a Reconfigure of Logical Drive 2 with Size= MAX then extends it"},
    {"MadeAtAnotherLevel", TWO_ON_B, {{"1", [] {
                                           DrivePlace place = stagedOnB(HELD_BLOCKS, 0);
                                           place.level = "ATTR_VALUE_RAID_0";
                                           return place;
                                       }()},
                                      {"2", stagedOnB(HELD_BLOCKS, 342720)}},
     ErrorCatalogue::ERROR_INVALID_RAID,
     "makes Logical Drive 2 before it at RAID 0 where the controller holds it at RAID 5, over other blocks of "
     "each drive."},
    // The last drive of its array moves none, but its end is lost.
    {"LastShrunkFromTheCapturedSize", TWO_ON_B,
     {{"1", stagedOnB(HELD_BLOCKS, 0)}, {"2", stagedOnB(CYLINDER_SHORT, HELD_PER_DRIVE)}},
     ErrorCatalogue::ERROR_INVALID_SIZE,
     "Logical Drive 3 on Array B (1I:1:3, 1I:1:4, 1I:1:5) would be made with 1020000 blocks where the controller "
     "holds 1028160, and the data of its last 8160 blocks would be lost: Size= gives whole megabytes",
     CAPTURED_SIZES},
    {"LastShrunkFromASizeOfItsOwn", TWO_ON_B,
     {{"1", stagedOnB(HELD_BLOCKS, 0)}, {"2", stagedOnB(CYLINDER_SHORT, HELD_PER_DRIVE)}}, 0, "", OWN_SIZES},
    {"InOtherStrips", TWO_ON_B, SECOND_IN_256_KB_STRIPS,
     ErrorCatalogue::ERROR_INVALID_STRIP_SIZE,
     "would be made again from block 514112 of each drive in strips of 256 KB where the controller holds it in "
     "strips of 64 KB, and its data would not read back"},
    // Both shrunk alike, as a capture without its comments restores them.
    {"BothShrunkFromTheCapturedSize", TWO_ON_B,
     {{"1", stagedOnB(CYLINDER_SHORT, 0)}, {"2", stagedOnB(CYLINDER_SHORT, 510048)}},
     ErrorCatalogue::ERROR_INVALID_SIZE, "would move from block 514112 to block 510048", CAPTURED_SIZES},
    // Its number, level and the size its capture writes name the held drive
    // wherever the script makes it: on other drives its data is gone.
    {"OtherDrives", TWO_ON_B, {{"1", ON_OTHER_DRIVES}}, ErrorCatalogue::ERROR_INVALID_PHYSICAL_DRIVE,
     "Logical Drive 2 on Array B (1I:1:3, 1I:1:4, 1I:1:5) would be made again on 1I:1:1, 1I:1:2 where the "
     "controller holds it on 1I:1:3, 1I:1:4, 1I:1:5, and its data would be lost", CAPTURED_SIZES},
    {"OtherDrivesInTheCapturedBlocks", TWO_ON_B, {{"1", ON_OTHER_DRIVES}}, ErrorCatalogue::ERROR_INVALID_PHYSICAL_DRIVE,
     "would be made again on 1I:1:1, 1I:1:2", {{"1", sizedAs("1028160", true)}}},
    // A size of the script's own is a new drive there, even where the
    // creation's cylinders make it exactly as large as the held one: Size=
    // 503 makes the same 126 cylinders as 502.
    {"OtherDrivesAtASizeOfItsOwn", TWO_ON_B, {{"1", ON_OTHER_DRIVES}}, 0, "", {{"1", sizedAs("503")}}},
    {"OtherDrivesInBlocksOfItsOwn", TWO_ON_B, {{"1", ON_OTHER_DRIVES}}, 0, "", {{"1", sizedAs("1028161", true)}}},
    {"OtherDrivesWithoutASizeLine", TWO_ON_B, {{"1", ON_OTHER_DRIVES}}, 0, ""},
    // Every step named can run: C moves off the drives B is to take.
    {"OtherArraysDrives", TWO_ON_B_ONE_ON_C, EXCHANGED, ErrorCatalogue::ERROR_INVALID_PHYSICAL_DRIVE,
     "Logical Drives 2 and 3 on Array B (1I:1:3, 1I:1:4, 1I:1:5) would be made again on 1I:1:6, 1I:1:7, 1I:1:8 "
     "where the controller holds them on 1I:1:3, 1I:1:4, 1I:1:5, and their data would be lost: a logical drive lies "
     "across every drive of its array. Restore Array B with Drive= 1I:1:3, 1I:1:4, 1I:1:5 and Array C with Drive= "
     "1I:1:6, 1I:1:7, 1I:1:8 to keep their data. No Reconfigure of Array B can take 1I:1:6, 1I:1:7, 1I:1:8 while "
     "Array C holds them; runs in steps can, keeping the data: a Reconfigure of Array C with Drive= naming 3 drives "
     "the controller lists as unassigned, as large as its own, moves it off them, and Logical Drive 4 with it; then "
     "a Reconfigure of Array B with Drive= 1I:1:6, 1I:1:7, 1I:1:8 moves it to those drives, and Logical Drives 2 "
     "and 3 with it; and one of Array C with Drive= 1I:1:3, 1I:1:4, 1I:1:5 moves it where the script makes it. To "
     "give that data up, clear the controller first (ClearConfigurationWithDataLoss= YES) and then apply this "
     "script without -reset.",
     CAPTURED_SIZES_OF_THREE, unassigned({"2I:1:1", "2I:1:2", "2I:1:3"})},
    // With too few unassigned drives to move C off them, no step can.
    {"OtherArraysDrivesAndTooFewUnassigned", TWO_ON_B_ONE_ON_C, EXCHANGED,
     ErrorCatalogue::ERROR_INVALID_PHYSICAL_DRIVE,
     "to keep their data. No Reconfigure of Array B can take 1I:1:6, 1I:1:7, 1I:1:8 while Array C holds them, and "
     "the controller lists 2 unassigned drives to move it onto where 3 are needed: keep Array B on its drives. To "
     "give that data up",
     CAPTURED_SIZES_OF_THREE, unassigned({"2I:1:1", "2I:1:2"})},
    // Where the script asks for the clear itself, the run that clears and
    // applies it is the one refused.
    {"OtherDrivesWhereTheScriptClears", TWO_ON_B,
     {{"1", movedTo(stagedOnB(HELD_BLOCKS, 0), "B", {"1I:1:3", "1I:1:4", "1I:1:5", "2I:1:1"})}},
     ErrorCatalogue::ERROR_INVALID_PHYSICAL_DRIVE,
     "expands it then, keeping the data of its logical drives. To give that data up, clear the controller with "
     "\"ClearConfigurationWithDataLoss= Yes\" (line 4) in a run of its own first, then apply this script without "
     "that line.",
     CAPTURED_SIZES, byTheScriptsLine(false)},
    {"OtherDrivesWhereTheScriptClearsUnderReset", TWO_ON_B,
     {{"1", movedTo(stagedOnB(HELD_BLOCKS, 0), "B", {"1I:1:3", "1I:1:4", "1I:1:5", "2I:1:1"})}},
     ErrorCatalogue::ERROR_INVALID_PHYSICAL_DRIVE,
     "in a run of its own first, then apply this script without that line and without -reset.", CAPTURED_SIZES,
     byTheScriptsLine(true)},
    {"InOtherStripsWhereTheScriptClears", TWO_ON_B, SECOND_IN_256_KB_STRIPS,
     ErrorCatalogue::ERROR_INVALID_STRIP_SIZE,
     "can then migrate it to the new strips, keeping its data. To give that data up, clear the controller with "
     "\"ClearConfigurationWithDataLoss= Yes\" (line 4) in a run of its own first, then apply this script without "
     "that line.",
     {}, byTheScriptsLine(false)},
    {"OtherDrivesAndAnotherNumber", TWO_ON_B, {{"0", [] {
                                                   DrivePlace place = stagedOnB(HELD_BLOCKS, 0);
                                                   place.drives = {"1I:1:1", "1I:1:2"};
                                                   return place;
                                               }()}},
     0, ""},
    {"OtherLevel", AFTER_A_GAP_ON_B, {{"1", [] {
                                          DrivePlace place = stagedOnB(HELD_BLOCKS, 0);
                                          place.level = "ATTR_VALUE_RAID_0";
                                          return place;
                                      }()}},
     0, ""},
    // B's first drive held with 1,030,208 blocks, not whole cylinders (as
    // another tool may leave one), 515,136 of each drive; the script gives
    // it 1,028,160, the cylinders below, as large as the second, which it
    // makes with its number and captured size: the second is itself, moved,
    // and no run gives the first back its count.
    {"AnUnmadeCountMadeAsLargeAsTheNextDrive", UNMADE_FIRST_ON_B, UNMADE_FIRST_MADE_SHORT, 2843,
     "Logical Drive 2 on Array B (1I:1:3, 1I:1:4, 1I:1:5) would move from block 515136 to block 514112 of each "
     "drive, and its data with it: \"SizeBlocks= 1028160\" (line 20) makes Logical Drive 1 before it smaller",
     UNMADE_FIRST_LINES},
    {"AnUnmadeCountHasNoWayBack", UNMADE_FIRST_ON_B, UNMADE_FIRST_MADE_SHORT, 2843,
     "No run makes Logical Drive 1 on Array B (1I:1:3, 1I:1:4, 1I:1:5) as large as the controller holds it, "
     "1030208 blocks: the creation makes whole cylinders of 8160 blocks. The controller already holds the layout "
     "this script changes, so no run needs to make it again. To give that data up, clear the controller first",
     UNMADE_FIRST_LINES},
};

class MovedDriveTest : public ::testing::TestWithParam<MoveRow> {};

TEST_P(MovedDriveTest, RefusesOnlyAHeldDriveThatWouldMove)
{
    const MoveRow& row = GetParam();
    Harness::Script script({"Action= Configure"}, true);
    const bool refused = HeldLayout::refuseMovedDrive(row.held, row.staged, row.lines, *script.errors, row.run);
    EXPECT_EQ(refused, row.code != 0);
    if (row.code == 0) {
        EXPECT_TRUE(script.errors->entries().empty());
        return;
    }
    ASSERT_EQ(script.errors->entries().size(), 1u);
    const CError::Entry& entry = script.errors->entries().front();
    EXPECT_EQ(entry.code, row.code);
    EXPECT_NE(entry.detail.find(row.detailPart), std::string::npos) << entry.detail;
    // Never the standard advice to make the numbers consecutive.
    EXPECT_EQ(CError::formatEntry(entry).find("consecutive"), std::string::npos) << CError::formatEntry(entry);
}

INSTANTIATE_TEST_SUITE_P(Layouts, MovedDriveTest, ::testing::ValuesIn(MOVE_ROWS),
                         [](const ::testing::TestParamInfo<MoveRow>& info) { return std::string(info.param.name); });

// The standard numbering text gives way only where the held layout holds a
// drive after space no logical drive holds that the stage has not made.
TEST(NumberRefusal, GivesWayOnlyWhereMakingTheNumbersConsecutiveWouldMoveADrive)
{
    const std::string& standard = standardErrorTexts().at(ErrorCatalogue::ERROR_NOT_NEXT_LOGICAL_DRIVE);
    const std::string numbers = " Requested Logical Drive: 3, next available: 2";
    // What the creation refused, as it hands it on.
    LogicalDriveNumberRefusal refusal;
    refusal.kind = LogicalDriveNumberRefusal::Kind::SKIPPED;
    refusal.requested = 3;
    refusal.next = 2;
    struct Row {
        const char* name;
        DrivePlaces held;
        // Whether the refusal's entry is the last one.
        bool standardText;
        // Empty: not reworded.
        std::string reworded;
        DrivePlaces staged = {};
        // The standard text with the numbers alone: the advice to number
        // consecutively, and no steps for a backup's numbers.
        bool advised = false;
        // The held numbers the script names; all of them, as a backup does,
        // where the row gives none.
        std::vector<std::string> named = {};
    };
    DrivePlaces firstOnA = TWO_ON_B;
    firstOnA["0"] = onB(HELD_BLOCKS, 0);
    firstOnA["0"].array = "A";
    firstOnA["0"].drives = {"1I:1:1", "1I:1:2"};
    const std::string afterAGap =
        "; Logical Drive 3 on Array B (1I:1:3, 1I:1:4, 1I:1:5) lies from block 514112 of each drive, after 514112 "
        "blocks of each drive from block 0 that no logical drive holds, and a new logical drive takes the space "
        "after the last one of its array: no script can make it where it lies, whatever its numbers. Runs in steps "
        "can: make first, on Array B before it, a logical drive that fills those blocks, then it and the others as "
        "the controller holds them; a Reconfigure can then delete that first drive where the controller offers it, "
        "moving those after it down with their data.";
    // The controller holds no Logical Drive 1: renumbering the script would
    // renumber the drives the hosts know.
    const std::string deletedFirst =
        "; the controller holds no Logical Drive 1, which a deletion freed, and holds Logical Drive 2 and the drives "
        "after it by the numbers the hosts know them by: making the script's numbers consecutive would change them. "
        "Runs in steps keep them: this script with -reset, with a new array of free drives (those the controller "
        "lists as unassigned) made before its first array and holding a placeholder LogicalDrive= 1, and the "
        "script's own arrays lettered one further; then a Reconfigure of that placeholder with Size= 0, which "
        "deletes it, and its array with its last drive, and leaves the others where they lie with their numbers.";
    // A number freed after the first: its placeholder goes after the drive
    // before it, the arrays after that one lettered one further.
    const std::string freedAfterFirst =
        "; the controller holds no Logical Drive 2, which a deletion freed, and holds Logical Drive 3 and the drives "
        "after it by the numbers the hosts know them by: making the script's numbers consecutive would change them. "
        "Runs in steps keep them: this script with -reset, with a new array of free drives (those the controller "
        "lists as unassigned) made after Logical Drive 1 and holding a placeholder LogicalDrive= 2, and the script's "
        "own arrays after Array A lettered one further; then a Reconfigure of that placeholder with Size= 0, which "
        "deletes it, and its array with its last drive, and leaves the others where they lie with their numbers.";
    // The same where the controller deletes a drive before the last only
    // while it holds no caching drive, and holds two on caching array C: the
    // later one goes first, the array with the earlier.
    DrivePlaces afterAGapWithCaching = AFTER_A_GAP_ON_B;
    afterAGapWithCaching["2"].cachingBarsDeletion = true;
    for (const auto& [number, offset] : {std::pair{"3", 0ULL}, std::pair{"4", HELD_PER_DRIVE}}) {
        DrivePlace cache = movedTo(onB(HELD_BLOCKS, offset), "C", C_DRIVES);
        cache.caching = true;
        cache.cachingBarsDeletion = true;
        afterAGapWithCaching[number] = cache;
    }
    const std::string afterAGapWithCachingText =
        afterAGap.substr(0, afterAGap.find("a Reconfigure can then")) +
        "this controller deletes no logical drive but the last of its array while it holds a caching logical "
        "drive, as it holds Logical Drives 4 and 5: a Reconfigure of Array C with LogicalDrive= 5 and Size= 0, "
        "then one of Array C with LogicalDrive= 4 and Size= 0 first delete them, and each array with its last "
        "drive; a Reconfigure can then delete that first drive, moving those after it down with their data.";
    const DrivePlace first = movedTo(onB(HELD_BLOCKS, 0), "A", {"1I:1:1", "1I:1:2"});
    const DrivePlaces firstMade = {{"0", movedTo(stagedOnB(HELD_BLOCKS, 0), "A", {"1I:1:1", "1I:1:2"})}};
    const DrivePlaces middleFreed = {{"0", first}, {"2", onB(HELD_BLOCKS, 0)}};
    const DrivePlaces twoFreed = {{"0", first}, {"3", onB(HELD_BLOCKS, 0)}};
    // On one array with the drive before it, the script names that array
    // again after the placeholder.
    const DrivePlaces freedOnOneArray = {{"0", onB(HELD_BLOCKS, 0)}, {"2", onB(HELD_BLOCKS, HELD_PER_DRIVE)}};
    const std::vector<Row> rows = {
        {"a deleted middle drive", middleFreed, true, freedAfterFirst, firstMade},
        {"two deleted middle drives", twoFreed, true,
         "; the controller holds no Logical Drives 2 to 3, which a deletion freed, and holds Logical Drive 4 and the "
         "drives after it by the numbers the hosts know them by: making the script's numbers consecutive would "
         "change them. Runs in steps keep them: this script with -reset, with a new array of free drives (those the "
         "controller lists as unassigned) made after Logical Drive 1 and holding placeholders LogicalDrive= 2 to 3, "
         "and the script's own arrays after Array A lettered one further; then a Reconfigure of each placeholder "
         "with Size= 0, which deletes it, and its array with its last drive, and leaves the others where they lie "
         "with their numbers.",
         firstMade},
        {"a deleted middle drive of one array", freedOnOneArray, true,
         "; the controller holds no Logical Drive 2, which a deletion freed, and holds Logical Drive 3 and the drives "
         "after it by the numbers the hosts know them by: making the script's numbers consecutive would change them. "
         "Runs in steps keep them: this script with -reset, with a new array of free drives (those the controller "
         "lists as unassigned) made after Logical Drive 1 and holding a placeholder LogicalDrive= 2, and the script's "
         "own arrays after Array B lettered one further, and Array B named again (by its Array= line alone) before "
         "Logical Drive 3; then a Reconfigure of that placeholder with Size= 0, which deletes it, and its array with "
         "its last drive, and leaves the others where they lie with their numbers.",
         {{"0", stagedOnB(HELD_BLOCKS, 0)}}},
        {"after a gap", AFTER_A_GAP_ON_B, true, afterAGap},
        {"after a gap, caching drives held", afterAGapWithCaching, true, afterAGapWithCachingText},
        // The controller holds the number passed over: no deletion freed it.
        {"no gap", firstOnA, true, "", {}, true},
        {"a deleted first drive", TWO_ON_B, true, deletedFirst},
        // The steps clear the controller: not where it holds a drive of a
        // number the script does not name, which they would take too.
        {"a deleted middle drive, the drive after it not named", middleFreed, true, "", firstMade, true, {"0"}},
        // The refusal's entry followed by another of the same code: the
        // last entry is not the refusal's, and stays as it is.
        {"an entry after the refusal's", AFTER_A_GAP_ON_B, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Harness::Script script({"Action= Configure"}, true);
        CError& errors = *script.errors;
        LogicalDriveNumberRefusal added = refusal;
        addNumberRefusal(added, errors);
        if (!row.standardText)
            errors.addErrorWithText(ErrorCatalogue::ERROR_NOT_NEXT_LOGICAL_DRIVE, "Own text.", numbers);
        const std::string before = CError::formatEntry(errors.entries().back());
        HeldLayout::ScriptedDrives lines;
        for (const auto& [number, place] : row.held)
            if (row.named.empty() || std::find(row.named.begin(), row.named.end(), number) != row.named.end())
                lines[number];
        HeldLayout::rewordNumberRefusal(row.held, row.staged, lines, added, errors);
        ASSERT_EQ(errors.entries().size(), row.standardText ? 1u : 2u);
        const CError::Entry& entry = errors.entries().back();
        if (row.advised) {
            EXPECT_EQ(entry.text, standard);
            EXPECT_EQ(entry.detail, numbers);
            continue;
        }
        if (row.reworded.empty()) {
            EXPECT_EQ(CError::formatEntry(entry), before);
            continue;
        }
        EXPECT_EQ(entry.text, standard.substr(0, standard.find(". ") + 1));
        EXPECT_EQ(entry.detail, numbers + row.reworded);
    }
}

// The entry for two drives of one array that the script makes in an order
// no run makes with their numbers names the controller's order where the
// controller holds both: the script's, whose steps then keep it, or the
// other, which the script's sections listed as the controller holds them
// make. Where it holds them not, the entry keeps what the script asks.
TEST(NumberRefusal, NamesTheOrderInWhichTheControllerHoldsTwoDrivesOfAnArray)
{
    const std::string numbers = " Requested Logical Drive: 3, next available: 2; ";
    // What the creation refused, as it hands it on, and the steps it gives.
    LogicalDriveNumberRefusal refusal;
    refusal.kind = LogicalDriveNumberRefusal::Kind::AHEAD_ON_ONE_ARRAY;
    refusal.requested = 3;
    refusal.next = 2;
    refusal.requestedArray = "B";
    const std::string rest = aheadOnOneArrayStepsText(refusal);
    const std::string asked = scriptOrderText("B", "3", "2");
    struct Row {
        const char* name;
        DrivePlaces held;
        std::string detail;
    };
    const DrivePlaces thirdFirst = {{"1", onB(HELD_BLOCKS, HELD_PER_DRIVE)}, {"2", onB(HELD_BLOCKS, 0)}};
    const std::vector<Row> rows = {
        {"in the script's order", thirdFirst,
         numbers + "the controller holds Logical Drive 3 before Logical Drive 2 on Array B (1I:1:3, 1I:1:4, 1I:1:5), "
                   "as the script lists them" + rest},
        {"in the other order", TWO_ON_B,
         numbers + asked + ", where the controller holds Logical Drive 2 on Array B (1I:1:3, 1I:1:4, 1I:1:5) from "
                   "block 0 of each drive and Logical Drive 3 after it from block 514112: list them in the order the "
                   "controller holds them, Logical Drive 2 first, as a capture of it does, so that each can be made "
                   "where it lies with its number."},
        {"one of them not held", AFTER_A_GAP_ON_B, numbers + asked + rest},
        {"on two arrays", {{"1", movedTo(onB(HELD_BLOCKS, 0), "C", C_DRIVES)}, {"2", onB(HELD_BLOCKS, 0)}},
         numbers + asked + rest},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Harness::Script script({"Action= Configure"}, true);
        CError& errors = *script.errors;
        const std::string& standard = standardErrorTexts().at(ErrorCatalogue::ERROR_NOT_NEXT_LOGICAL_DRIVE);
        const std::string first = standard.substr(0, standard.find(". ") + 1);
        LogicalDriveNumberRefusal added = refusal;
        addNumberRefusal(added, errors);
        ASSERT_EQ(errors.entries().back().text, first);
        ASSERT_EQ(errors.entries().back().detail, numbers + asked + rest);
        HeldLayout::rewordNumberRefusal(row.held, {{"0", movedTo(stagedOnB(HELD_BLOCKS, 0), "A", {"1I:1:1"})}}, {},
                                        added, errors);
        ASSERT_EQ(errors.entries().size(), 1u);
        EXPECT_EQ(errors.entries().back().text, first);
        EXPECT_EQ(errors.entries().back().detail, row.detail);
    }
}

}  // namespace

}  // namespace held_layout_test
