// The logical-drive read's own publishers, fed hand-made payloads: geometry,
// the active-spare list and the erase progress. Expected values are worked
// out by hand from the field values of each row.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "interface/storage_mod/array.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "reads/logical_drive_information_read.h"
#include "reads/tests/logical_drive_tree.h"
#include "schema/global_capability_mask.h"

namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace logical_drive_information_read_test {

namespace {

using LogicalDriveTree::Expectations;
using LogicalDriveTree::Tree;
using Operations::ReadLogicalDriveInfo;

// Turns the process-wide alignment switch on for one scope. The destructor sets it to false, the
// value the other geometry test counts on, and does not restore an earlier value, so nested
// objects would leave it off after the inner one ends.
class AlignmentSwitch {
public:
    explicit AlignmentSwitch(bool on) { Interface::StorageMod::GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport = on; }
    ~AlignmentSwitch() { Interface::StorageMod::GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport = false; }
};

// An empty 512-byte block; each test fills in the fields its case is about.
Common::copy_ptr<LOGICAL_DRIVE_CONFIG> configuration()
{
    return Common::copy_ptr<LOGICAL_DRIVE_CONFIG>(1, false, 512);
}

TEST(LogicalDriveGeometry, PublishesFieldsAsTheControllerReportsThem)
{
    struct Row {
        const char* name;
        std::uint32_t blocksOnVolume;
        std::uint64_t bigBlocks;
        std::uint16_t blockSize;
        std::uint8_t property;
        Expectations expected;
    };
    // The 32-bit count 0xFFFFFFFF is a marker that sends the reader to the 64-bit field, needed
    // here because 6000000000 exceeds 4294967295. Such a drive is published as big, and so is one
    // of only 100 blocks when property bit 0 is set. Otherwise the big-drive attribute is absent,
    // not false.
    const Row rows[] = {
        {"32-bit count",
         3000000,
         0,
         512,
         0,
         {{StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS, "3000000"},
          {StorageLogicalDrive::ATTR_NAME_BLOCK_SIZE, "512"},
          {StorageLogicalDrive::ATTR_NAME_IS_BIG_LOGICAL_DRIVE, ""}}},
        {"count defers to the 64-bit field",
         0xFFFFFFFF,
         6000000000ULL,
         4096,
         0,
         {{StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS, "6000000000"},
          {StorageLogicalDrive::ATTR_NAME_BLOCK_SIZE, "4096"},
          {StorageLogicalDrive::ATTR_NAME_IS_BIG_LOGICAL_DRIVE,
           StorageLogicalDrive::ATTR_VALUE_IS_BIG_LOGICAL_DRIVE_TRUE}}},
        {"zero block size means 512",
         100,
         0,
         0,
         0,
         {{StorageLogicalDrive::ATTR_NAME_BLOCK_SIZE, "512"}}},
        {"property bit makes a big drive",
         100,
         0,
         512,
         0x01,
         {{StorageLogicalDrive::ATTR_NAME_IS_BIG_LOGICAL_DRIVE,
           StorageLogicalDrive::ATTR_VALUE_IS_BIG_LOGICAL_DRIVE_TRUE}}},
    };
    for (const Row& row : rows) {
        Tree tree;
        auto config = configuration();
        config->dwBlocksOnVolume = row.blocksOnVolume;
        config->qwBigBlocksInLogicalDrive = row.bigBlocks;
        config->wBlockSize = row.blockSize;
        config->bLogicalDriveProperty = row.property;
        // Total blocks are this number times the assigned drives: 1000000 * 3 = 3000000. The
        // result is the same for each row, whatever the volume's own block count says.
        config->dwBlocksPerDrive = 1000000;
        config->wAssignedDrives = 3;
        config->logicalDriveParamTable.bMaxHeads = 255;
        config->logicalDriveParamTable.bSectorsPerTrack = 32;
        config->logicalDriveParamTable.wMaxCylinders = 1234;
        ReadLogicalDriveInfo::publishGeometry(tree.get(), config);
        tree.expect(row.expected, row.name);
        // The alignment size must be absent here because the switch is off. This is why a test
        // that turns it on has to turn it off again.
        tree.expect({{StorageLogicalDrive::ATTR_NAME_HEADS, "255"},
                     {StorageLogicalDrive::ATTR_NAME_SECTORS, "32"},
                     {StorageLogicalDrive::ATTR_NAME_CYLINDERS, "1234"},
                     {Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS, "3000000"},
                     {StorageLogicalDrive::ATTR_NAME_BLOCKS_PER_DRIVE, "1000000"},
                     {Interface::StorageMod::Array::ATTR_NAME_ALIGNMENT_SIZE, ""}},
                    row.name);
    }
}

TEST(LogicalDriveGeometry, AlignmentSizeFollowsTheDataOffset)
{
    // Has to be a named object: a temporary would be destroyed at the end of this statement and
    // the rows would run with the switch off.
    AlignmentSwitch on(true);
    struct Row {
        const char* name;
        std::uint8_t exponent;
        std::uint32_t offset;
        const char* expected;
    };
    // The size is 512 << exponent bytes, used only if the data offset, counted in 512-byte blocks,
    // is a multiple of 1 << exponent. Exponent 11 gives 1048576 and needs a multiple of 2048:
    // offset 4096 fits, 32 does not and falls back to 512. Offset 0 is a multiple of anything, so
    // exponent 3 gives 4096. Exponent 40 would overflow 32 bits and also falls back to 512.
    const Row rows[] = {
        {"offset on a 1 MiB boundary", 11, 4096, "1048576"},
        {"offset off the boundary", 11, 32, "512"},
        {"exponent 0", 0, 7, "512"},
        {"offset 0 fits every alignment", 3, 0, "4096"},
        {"exponent too large for 32 bits", 40, 0, "512"},
    };
    for (const Row& row : rows) {
        Tree tree;
        auto config = configuration();
        config->bLogicalDriveAlignment = row.exponent;
        config->dwDataOffset = row.offset;
        ReadLogicalDriveInfo::publishGeometry(tree.get(), config);
        tree.expect({{Interface::StorageMod::Array::ATTR_NAME_ALIGNMENT_SIZE, row.expected}}, row.name);
    }
}

// Renders the private spare map as text so that a row can compare it with one string. Each pair
// ends with a space, the last one included, which explains the trailing spaces in the expected
// texts. If the attribute holds no map of exactly this type, get gives null and the text is
// "absent".
std::string spareList(Core::Device& drive)
{
    const Common::Any held = drive.getPrivateAttribute(StorageLogicalDrive::ATTR_NAME_ACTIVE_SPARE_FOR_LIST);
    const auto* map = held.get<Common::map<unsigned short, unsigned short>>();
    if (map == nullptr)
        return "absent";
    std::string text;
    for (const auto& [spare, replaced] : *map)
        text += std::to_string(spare) + "->" + std::to_string(replaced) + " ";
    return text;
}

TEST(LogicalDriveActiveSpares, MapsEachActiveSpareToTheDriveItReplaces)
{
    struct Row {
        const char* name;
        std::uint16_t base;
        std::uint8_t replacedByte;
        bool spareActive;
        const char* expected;
    };
    // The drive replaced is the byte from the map minus the base, in 16 bits. 0x85 is 133, so base
    // 128 gives 5 and base 0 gives 133. 0x05 minus 128 is -123, which wraps to 65536 - 123 =
    // 65413; the row pins that result down.
    const Row rows[] = {
        {"controller without SAS features", 128, 0x85, true, "3->5 "},
        {"SAS controller", 0, 0x85, true, "3->133 "},
        {"byte below the base wraps", 128, 0x05, true, "3->65413 "},
        {"no active spare", 0, 0x85, false, "absent"},
    };
    for (const Row& row : rows) {
        Tree tree;
        // A string where the map belongs: a row with an active spare must replace it by a real
        // map.
        tree.drive->publishPrivateAttribute(
            Core::PrivateAttributePair(StorageLogicalDrive::ATTR_NAME_ACTIVE_SPARE_FOR_LIST,
                                       Common::Any(Common::string("stale"))));
        Common::copy_ptr<LOGICAL_DRIVE_STATUS> status(1, false, 1536);
        // The bitmap holds one bit per drive, so bit 3 of byte 0 marks drive 3 as an active spare.
        if (row.spareActive)
            status->pbBigActiveSpareMap[0] = 1u << 3;
        // Indexed by the number of the spare. It is filled in even when no spare is active, to
        // show that the bitmap decides and a leftover byte here does not produce an entry.
        status->pbBigSpareToReplaceMap[3] = row.replacedByte;
        ReadLogicalDriveInfo::publishActiveSpares(tree.get(), status, row.base);
        EXPECT_EQ(spareList(*tree.drive), row.expected) << row.name;
    }
}

TEST(LogicalDriveActiveSpares, ExtendedFormReadsWordsAtTheGivenOffsets)
{
    // With 256 drives the bitmap takes 256 / 8 = 32 bytes, and the block itself says where bitmap
    // and words lie.
    Tree tree(32, 256);
    Common::copy_ptr<LOGICAL_DRIVE_STATUS> status(1, false, 1536);
    auto* bytes = reinterpret_cast<unsigned char*>(status.get());
    // Bitmap of 32 bytes at 1100, words at 1200: drive 200 stands in for 17.
    bytes[1008] = 1100 & 0xFF;
    // Offsets are stored low byte first: 1100 is 0x044C, so byte 1008 gets 0x4C and this one 0x04.
    // The offset of the words follows in the same form at 1012.
    bytes[1009] = 1100 >> 8;
    bytes[1012] = 1200 & 0xFF;
    bytes[1013] = 1200 >> 8;
    // Drive 200 is bit 0 of byte 25 in the bitmap, that is byte 1125 of the block.
    bytes[1100 + 200 / 8] = 1u << (200 % 8);
    // The word of drive 200 would lie at 1600, past the 1536 bytes received.
    ReadLogicalDriveInfo::publishActiveSpares(tree.get(), status, 0);
    EXPECT_EQ(spareList(*tree.drive), "absent") << "the word array runs past the reply";

    // Moves the words to 900, so the word of drive 200 starts at 900 + 400 = 1300 and the whole
    // array ends at 1412, inside the 1536 bytes. The array now overlaps the bitmap at 1100, which
    // does no harm: those bytes belong to words of drives whose bits are clear.
    bytes[1012] = 900 & 0xFF;
    bytes[1013] = 900 >> 8;
    // The word is read low byte first as well, hence 17 here and 0 in the next byte.
    bytes[900 + 2 * 200] = 17;
    bytes[900 + 2 * 200 + 1] = 0;
    ReadLogicalDriveInfo::publishActiveSpares(tree.get(), status, 0);
    EXPECT_EQ(spareList(*tree.drive), "200->17 ");
}

TEST(LogicalDriveEraseProgress, DecodesTheWordOfTheDrive)
{
    struct Row {
        const char* name;
        std::uint16_t word;
        Expectations expected;
    };
    // The high byte is the percentage, the lowest bits are the status and the pattern starts at
    // bit 5. In 0x4A21 the high byte 0x4A is 74, the status is 1 (queued) and the pattern field is
    // 1; 0x0562 gives 5, status 2 and pattern field 3. The published pattern names count from one,
    // so fields 1 and 3 become patterns 2 and 4. Status 7 is shown as erasing but without a
    // pattern.
    const Row rows[] = {
        {"queued, pattern 1, 74 %",
         0x4A21,
         {{StorageLogicalDrive::ATTR_NAME_ERASE_STATUS,
           StorageLogicalDrive::ATTR_VALUE_ERASE_STATUS_QUEUED_FOR_ERASE},
          {StorageLogicalDrive::ATTR_NAME_ERASE_PATTERN,
           StorageLogicalDrive::ATTR_VALUE_ERASE_PATTERN_2},
          {StorageLogicalDrive::ATTR_NAME_ERASE_PERCENT_COMPLETE, "74"}}},
        {"erasing, pattern 3",
         0x0562,
         {{StorageLogicalDrive::ATTR_NAME_ERASE_STATUS,
           StorageLogicalDrive::ATTR_VALUE_ERASE_STATUS_ERASING},
          {StorageLogicalDrive::ATTR_NAME_ERASE_PATTERN,
           StorageLogicalDrive::ATTR_VALUE_ERASE_PATTERN_4},
          {StorageLogicalDrive::ATTR_NAME_ERASE_PERCENT_COMPLETE, "5"}}},
        {"completed",
         0x0003,
         {{StorageLogicalDrive::ATTR_NAME_ERASE_STATUS,
           StorageLogicalDrive::ATTR_VALUE_ERASE_STATUS_COMPLETED},
          {StorageLogicalDrive::ATTR_NAME_ERASE_PATTERN, ""},
          {StorageLogicalDrive::ATTR_NAME_ERASE_PERCENT_COMPLETE, ""}}},
        {"status 7",
         0x0007,
         {{StorageLogicalDrive::ATTR_NAME_ERASE_STATUS,
           StorageLogicalDrive::ATTR_VALUE_ERASE_STATUS_ERASING},
          {StorageLogicalDrive::ATTR_NAME_ERASE_PATTERN, ""}}},
        {"failed",
         0x0004,
         {{StorageLogicalDrive::ATTR_NAME_ERASE_STATUS,
           StorageLogicalDrive::ATTR_VALUE_ERASE_STATUS_FAILED}}},
        {"aborted",
         0x0005,
         {{StorageLogicalDrive::ATTR_NAME_ERASE_STATUS,
           StorageLogicalDrive::ATTR_VALUE_ERASE_STATUS_ABORTED}}},
    };
    for (const Row& row : rows) {
        // 64 logical drives, with the drive under test as number 40. A number other than 0 makes
        // sure that the publisher indexes the words.
        Tree tree(64, 128, 40);
        Common::copy_ptr<ERASE_STATE> erase(1, false, 512);
        auto* bytes = reinterpret_cast<unsigned char*>(erase.get());
        bytes[4] = 100;  // words of 64 logical drives at 100
        // Two bytes per drive, low byte first: the word of drive 40 starts at 100 + 80 = 180.
        bytes[100 + 2 * 40] = row.word & 0xFF;
        bytes[100 + 2 * 40 + 1] = row.word >> 8;
        ReadLogicalDriveInfo::publishEraseProgress(tree.get(), erase);
        tree.expect(row.expected, row.name);
    }
}

TEST(LogicalDriveEraseProgress, NoWordForTheDrivePublishesNothing)
{
    Tree small;  // 32 logical drives: the reply carries no per-drive words
    Common::copy_ptr<ERASE_STATE> erase(1, false, 512);
    ReadLogicalDriveInfo::publishEraseProgress(small.get(), erase);
    small.expect({{StorageLogicalDrive::ATTR_NAME_ERASE_STATUS, ""}}, "32 logical drives");

    Tree large(64, 128, 40);
    // The offset itself is still inside the 512 bytes, but the word of drive 40 would start at 496
    // + 80 = 576. The publisher must therefore check the end of what it reads and not just the
    // offset.
    reinterpret_cast<unsigned char*>(erase.get())[4] = 0xF0;
    reinterpret_cast<unsigned char*>(erase.get())[5] = 0x01;  // 496: the words run past the reply
    ReadLogicalDriveInfo::publishEraseProgress(large.get(), erase);
    large.expect({{StorageLogicalDrive::ATTR_NAME_ERASE_STATUS, ""}}, "offset outside the reply");
}

TEST(LogicalDriveBackupTime, PadsEveryFieldButTheYear)
{
    // Builds the packed form from readable numbers. Nothing is masked, so each argument has to fit
    // its field: minute below 64, hour and day below 32, month below 16.
    const auto pack = [](unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute) {
        return (year << 20) | (month << 16) | (day << 11) | (hour << 6) | minute;
    };
    EXPECT_EQ(std::string(ReadLogicalDriveInfo::backupTimeText(pack(2010, 12, 31, 23, 59)).c_str()), "2010-12-31 23:59");
    // Single-digit month, day, hour and minute must each gain a leading zero, or the texts would
    // vary in length.
    EXPECT_EQ(std::string(ReadLogicalDriveInfo::backupTimeText(pack(2010, 1, 2, 3, 4)).c_str()), "2010-01-02 03:04");
    EXPECT_EQ(std::string(ReadLogicalDriveInfo::backupTimeText(pack(2009, 3, 7, 8, 5)).c_str()), "2009-03-07 08:05");
}

}  // namespace

}  // namespace logical_drive_information_read_test
