// The layout rules of a new logical drive against values worked out by hand:
// RAID fields, the largest size, the size and volume checks with the disk
// geometry (including requests that would wrap or overflow), and the numbers
// of several new drives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "commands/device_access.h"
#include "commands/drive_maps.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "operations/creation/write_create_logical_drive.h"
#include "schema/array.h"
#include "schema/logical_drive.h"

namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace logical_drive_rules_test {

namespace {

// 32 logical and 128 physical drives: the fixed map sizes.
const ConcreteBMICDevice ACCESS(nullptr, false, 32, 128);

Common::shared_ptr<Core::Device> makeArray(unsigned drives, std::uint64_t freeBlocks)
{
    PhysicalDriveMap data(ACCESS);
    for (unsigned i = 0; i < drives; ++i)
        data.set(i);
    const PhysicalDriveMap empty(ACCESS);
    Common::shared_ptr<Core::Device> array(new Schema::Array(0, LogicalDriveMap(ACCESS), data, empty, empty, empty, empty,
                                                             Schema::Array::LogicalDriveRecords(), 0, 0));
    array->publishAttribute(
        Core::AttributePair(Interface::StorageMod::Array::ATTR_NAME_FREE_BLOCKS,
                            Core::AttributeValue(Common::string(std::to_string(freeBlocks).c_str()))));
    return array;
}

// The operation with its arguments set as the actioneers set them.
class Rules : public Operations::WriteCreateLogicalDrive {
public:
    Rules& with(const char* name, const std::string& value)
    {
        setArgument(Argument(eActionApply, Core::AttributePair(name, Core::AttributeValue(Common::string(value.c_str())))));
        return *this;
    }
};

LOGICAL_DRIVE_CONFIG emptyRecord()
{
    LOGICAL_DRIVE_CONFIG record;
    std::memset(&record, 0, sizeof record);
    return record;
}

TEST(LogicalDriveRules, RaidLevelFieldsFollowTheLevelTable)
{
    struct Row {
        const char* level;
        unsigned drives;
        const char* groups;  // null: no argument
        unsigned distribution, faultTolerance, parityGroups, consumed;
    };
    // Fields the table leaves alone keep the values the record had (0 here,
    // distribution 2 as the run sets it first).
    const Row rows[] = {
        {StorageLogicalDrive::ATTR_VALUE_RAID_5, 4, nullptr, 2, 3, 0, 0},
        {StorageLogicalDrive::ATTR_VALUE_RAID_6, 6, nullptr, 2, 5, 0, 2},
        {StorageLogicalDrive::ATTR_VALUE_RAID_50, 9, "3", 7, 3, 3, 3},
        {StorageLogicalDrive::ATTR_VALUE_RAID_60, 12, "3", 7, 5, 3, 6},
        {StorageLogicalDrive::ATTR_VALUE_RAID_10ADM, 6, nullptr, 2, 6, 0, 4},
        {StorageLogicalDrive::ATTR_VALUE_RAID_1ADM, 3, nullptr, 2, 6, 0, 2},
        {StorageLogicalDrive::ATTR_VALUE_RAID_1E, 4, nullptr, 2, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        Rules rules;
        rules.with(StorageLogicalDrive::ATTR_NAME_RAID, row.level);
        if (row.groups != nullptr)
            rules.with(StorageLogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT, row.groups);
        const Common::shared_ptr<Core::Device> array = makeArray(row.drives, 0);
        LOGICAL_DRIVE_CONFIG record = emptyRecord();
        record.bDataDistributionMode = 2;
        Common::string level;
        rules.applyRaidLevel(static_cast<Schema::Array&>(*array), record, level);
        EXPECT_EQ(level, Common::string(row.level));
        EXPECT_EQ(record.bDataDistributionMode, row.distribution);
        EXPECT_EQ(record.wFaultToleranceMode, row.faultTolerance);
        EXPECT_EQ(record.bNumberOfParityGroups, row.parityGroups);
        EXPECT_EQ(record.wDrivesConsumedForFaultTolerance, row.consumed);
    }
}

TEST(LogicalDriveRules, MaximumSizeKeepsWholeStripesAndWholeCylinders)
{
    // 1,000,000 free blocks on 4 drives, RAID 5: 250,000 per drive, 16 left
    // over a stripe of 128; 3 x 249,984 + 16 = 749,968, down to a whole
    // number of 8160-block cylinders: 742,560.
    Rules rules;
    rules.with(StorageLogicalDrive::ATTR_NAME_SECTORS, "32")
        .with(StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE, "128");
    const Common::shared_ptr<Core::Device> array = makeArray(4, 1000000);
    EXPECT_EQ(rules.maximumSize(static_cast<Schema::Array&>(*array), *array,
                                StorageLogicalDrive::ATTR_VALUE_RAID_5),
              742560u);
    // A level the drive count cannot carry has no size at all.
    EXPECT_EQ(rules.maximumSize(static_cast<Schema::Array&>(*array), *array,
                                StorageLogicalDrive::ATTR_VALUE_RAID_1),
              0u);
}

struct SizeCase {
    const char* name;
    std::vector<std::pair<const char*, std::string>> arguments;
    std::uint16_t existing;
    std::uint64_t maximum;
    bool accepted;
    const char* reason;  // when refused
    unsigned cylinders;  // when accepted
    std::uint64_t bigBlocks;
    bool bigDrive;
};

const SizeCase SIZE_CASES[] = {
    {"122 cylinders of 32 sectors",
     {{StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS, "1000000"}},
     0,
     1ull << 40,
     true,
     "",
     122,
     0,
     false},
    {"beyond 65535 cylinders the block count is sent",
     {{StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS, "600000000"}},
     0,
     1ull << 40,
     true,
     "",
     65535,
     600000000,
     true},
    {"one block below the 32-sector minimum",
     {{StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS, "32639"},
      {StorageLogicalDrive::ATTR_NAME_SECTORS, "32"}},
     0,
     1ull << 40,
     false,
     Interface::ConfigMod::LogicalDrive::ATTR_VALUE_OPERATION_FAILURE_REASON_SIZE_TOO_SMALL,
     0,
     0,
     false},
    {"the 63-sector minimum",
     {{StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS, "32130"},
      {StorageLogicalDrive::ATTR_NAME_SECTORS, "63"}},
     0,
     1ull << 40,
     true,
     "",
     2,
     0,
     false},
    {"one block below the 63-sector minimum",
     {{StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS, "32129"},
      {StorageLogicalDrive::ATTR_NAME_SECTORS, "63"}},
     0,
     1ull << 40,
     false,
     Interface::ConfigMod::LogicalDrive::ATTR_VALUE_OPERATION_FAILURE_REASON_SIZE_TOO_SMALL,
     0,
     0,
     false},
    {"two volumes beside 31 drives",
     {{StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS, "100000"},
      {Interface::ConfigMod::LogicalDrive::ATTR_NAME_VOLUMES_TO_CREATE, "2"}},
     31,
     1ull << 40,
     false,
     Interface::ConfigMod::LogicalDrive::ATTR_VALUE_OPERATION_FAILURE_REASON_VOLUME_COUNT_TOO_BIG,
     0,
     0,
     false},
    {"no volume",
     {{StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS, "100000"},
      {Interface::ConfigMod::LogicalDrive::ATTR_NAME_VOLUMES_TO_CREATE, "0"}},
     0,
     1ull << 40,
     false,
     Interface::ConfigMod::LogicalDrive::ATTR_VALUE_OPERATION_FAILURE_REASON_VOLUME_COUNT_TOO_SMALL,
     0,
     0,
     false},
    {"a total shared by two volumes",
     {{StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS, "100000"},
      {Interface::ConfigMod::LogicalDrive::ATTR_NAME_VOLUMES_TO_CREATE, "2"},
      {Interface::ConfigMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS_MODIFIER,
       Interface::StorageMod::ArrayController::ATTR_VALUE_USEABLE_BLOCKS_MODIFIER_TOTAL}},
     0,
     100000,
     true,
     "",
     50000 / 8160,
     0,
     false},
    {"per volume the maximum must hold both",
     {{StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS, "100000"},
      {Interface::ConfigMod::LogicalDrive::ATTR_NAME_VOLUMES_TO_CREATE, "2"},
      {Interface::ConfigMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS_MODIFIER,
       Interface::StorageMod::ArrayController::ATTR_VALUE_USEABLE_BLOCKS_MODIFIER_PER_VOLUME}},
     0,
     199999,
     false,
     Interface::ConfigMod::LogicalDrive::ATTR_VALUE_OPERATION_FAILURE_REASON_SIZE_TOO_BIG,
     0,
     0,
     false},
    // 4 x 2^62 wraps to 0 in 64 bits, which a product test would let pass.
    {"volumes times blocks beyond 64 bits",
     {{StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS, "4611686018427387904"},
      {Interface::ConfigMod::LogicalDrive::ATTR_NAME_VOLUMES_TO_CREATE, "4"},
      {Interface::ConfigMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS_MODIFIER,
       Interface::StorageMod::ArrayController::ATTR_VALUE_USEABLE_BLOCKS_MODIFIER_PER_VOLUME}},
     0,
     1000000,
     false,
     Interface::ConfigMod::LogicalDrive::ATTR_VALUE_OPERATION_FAILURE_REASON_SIZE_TOO_BIG,
     0,
     0,
     false},
    // 2^64 + 100000 would read as 100000 when the digits wrap.
    {"a size text beyond 64 bits",
     {{StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS, "18446744073709651616"}},
     0,
     1ull << 40,
     false,
     Interface::ConfigMod::LogicalDrive::ATTR_VALUE_OPERATION_FAILURE_REASON_SIZE_TOO_BIG,
     0,
     0,
     false},
};

TEST(LogicalDriveRules, SizeAndVolumeChecksAndTheGeometry)
{
    for (const SizeCase& c : SIZE_CASES) {
        SCOPED_TRACE(c.name);
        Rules rules;
        for (const auto& argument : c.arguments)
            rules.with(argument.first, argument.second);
        const Common::shared_ptr<Core::Device> controller = makeArray(1, 0);
        LOGICAL_DRIVE_CONFIG record = emptyRecord();
        std::uint16_t volumes = 1;
        Common::string reason;
        const bool accepted = rules.applySizeAndGeometry(record, *controller, volumes, c.existing, c.maximum, reason);
        ASSERT_EQ(accepted, c.accepted) << reason.c_str();
        if (!accepted) {
            EXPECT_EQ(reason, Common::string(c.reason));
            continue;
        }
        EXPECT_EQ(record.logicalDriveParamTable.wMaxCylinders, c.cylinders);
        EXPECT_EQ(record.qwBigBlocksInLogicalDrive, c.bigBlocks);
        EXPECT_EQ((record.bLogicalDriveProperty & 1) != 0, c.bigDrive);
        EXPECT_EQ(record.logicalDriveParamTable.bMaxHeads, 255);
    }
}

TEST(LogicalDriveRules, TrackGeometrySetsTheOperatingSystemWord)
{
    for (const auto& [sectors, word] : {std::pair<const char*, unsigned>{"32", 0xFD00}, {"63", 0xFE00}}) {
        Rules rules;
        rules.with(StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS, "1000000")
            .with(StorageLogicalDrive::ATTR_NAME_SECTORS, sectors);
        const Common::shared_ptr<Core::Device> controller = makeArray(1, 0);
        LOGICAL_DRIVE_CONFIG record = emptyRecord();
        std::uint16_t volumes = 1;
        Common::string reason;
        ASSERT_TRUE(rules.applySizeAndGeometry(record, *controller, volumes, 0, 1ull << 40, reason));
        EXPECT_EQ(record.wOS, word);
        EXPECT_EQ(record.logicalDriveParamTable.bSectorsPerTrack, std::stoi(sectors));
    }
}

std::vector<unsigned short> allocate(const std::vector<int>& existing, std::uint16_t count)
{
    Common::list<Common::shared_ptr<Core::Device>> drives;
    for (int number : existing) {
        Common::shared_ptr<Core::Device> drive = makeArray(1, 0);
        if (number >= 0)
            drive->publishAttribute(
                Core::AttributePair(StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER,
                                    Core::AttributeValue(Common::string(std::to_string(number).c_str()))));
        drives.push_back(drive);
    }
    Common::list<unsigned short> numbers;
    Operations::WriteCreateLogicalDrive::allocateLogicalDriveNumbers(drives, numbers, count);
    return std::vector<unsigned short>(numbers.begin(), numbers.end());
}

TEST(LogicalDriveRules, NewDrivesTakeTheLowestFreeNumbers)
{
    EXPECT_EQ(allocate({0, 1, 3}, 3), (std::vector<unsigned short>{2, 4, 5}));
    EXPECT_EQ(allocate({}, 2), (std::vector<unsigned short>{0, 1}));
    EXPECT_EQ(allocate({0, 2}, 3), (std::vector<unsigned short>{1, 3, 4}));
}

// A slot held by a drive the tree does not list passes its number over to
// the next one no listed drive carries; where no slot is free below the
// controller's limit the choice says so. Each row: the listed drives, the
// held slots, the slot whose reading fails (-1: none), the limit, the counts
// asked in turn; the slots read, the numbers taken, the last answer.
struct TakeRow {
    std::vector<int> existing;
    std::vector<unsigned short> held;
    int unread;
    std::uint16_t limit;
    std::vector<std::uint16_t> counts;
    std::vector<unsigned short> read;
    std::vector<unsigned short> taken;
    Operations::WriteCreateLogicalDrive::SlotState answer;
};

TEST(LogicalDriveRules, NewDrivesTakeTheNextFreeSlots)
{
    using State = Operations::WriteCreateLogicalDrive::SlotState;
    const TakeRow rows[] = {
        // Nothing held: the allocation's own numbers, each read once.
        {{0, 1, 3}, {}, -1, 32, {1, 2}, {2, 4, 5}, {2, 4, 5}, State::FREE},
        {{0, 1, 3}, {2}, -1, 32, {1}, {2, 4}, {4}, State::FREE},
        {{0}, {2}, -1, 32, {1, 2}, {1, 2, 3, 4}, {1, 3, 4}, State::FREE},
        // Every slot below the limit held.
        {{0, 1}, {2, 3}, -1, 4, {1}, {2, 3}, {}, State::HELD},
        {{0}, {2}, -1, 4, {1, 2}, {1, 2, 3}, {1, 3}, State::HELD},
        // Past the limit only the allocation's own numbers are read.
        {{0, 1}, {}, -1, 2, {1}, {2}, {2}, State::FREE},
        {{}, {}, 1, 32, {2}, {0, 1}, {0}, State::UNREAD},
    };
    for (const TakeRow& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.read));
        Common::list<Common::shared_ptr<Core::Device>> drives;
        for (int number : row.existing) {
            Common::shared_ptr<Core::Device> drive = makeArray(1, 0);
            drive->publishAttribute(
                Core::AttributePair(StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER,
                                    Core::AttributeValue(Common::string(std::to_string(number).c_str()))));
            drives.push_back(drive);
        }
        std::vector<unsigned short> read;
        const auto reader = [&](std::uint16_t number) {
            read.push_back(number);
            if (number == row.unread)
                return State::UNREAD;
            return std::find(row.held.begin(), row.held.end(), number) != row.held.end() ? State::HELD : State::FREE;
        };
        Common::list<unsigned short> numbers;
        State answer = State::FREE;
        for (std::uint16_t count : row.counts)
            if (answer == State::FREE)
                answer = Operations::WriteCreateLogicalDrive::takeFreeNumbers(drives, count, row.limit, reader, numbers);
        EXPECT_EQ(read, row.read);
        EXPECT_EQ(std::vector<unsigned short>(numbers.begin(), numbers.end()), row.taken);
        EXPECT_EQ(answer, row.answer);
    }
}

}  // namespace

}  // namespace logical_drive_rules_test
