// The logical-, physical- and tape-drive listings below one controller of the
// stand-in, against the objects its fixtures describe.
#include "commands/drive_iterators.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/controller_iterators.h"
#include "commands/vexmar_library.h"
#include "testing/stand_in_run.h"

namespace drive_iterators_test {

using StandInTest::ChildChecks;

namespace {

// Returns the handle of the first host device whose slot matches, or null when none does. The
// handle is a plain value that the callers go on using after this local iterator is gone.
void* controllerAtSlot(std::uint16_t slot) {
    HostDeviceIterator hosts;
    for (auto it = hosts.begin(); it != hosts.end(); ++it)
        if (hosts.hostDeviceInfo(*it).slot == slot) return *it;
    return nullptr;
}

// Keeps the order of the walk, so comparing the result with a vector also checks the order in
// which the drives are listed. Serves the unfiltered, the local and the remote iterator alike.
template <typename Iterator>
std::vector<std::uint16_t> logicalDriveNumbers(Iterator& drives) {
    std::vector<std::uint16_t> numbers;
    for (auto it = drives.begin(); it != drives.end(); ++it) numbers.push_back(drives.info(*it).number);
    return numbers;
}

// Physical and tape drives need this second helper because their info() yields the number itself,
// where that of a logical drive yields a record with a number member.
template <typename Iterator>
std::vector<std::uint32_t> objectNumbers(Iterator& drives) {
    std::vector<std::uint32_t> numbers;
    for (auto it = drives.begin(); it != drives.end(); ++it) numbers.push_back(drives.info(*it));
    return numbers;
}

// Copies by length instead of stopping at the first zero character, so zero padding inside a value
// survives into the comparison; the 16-character product identification depends on this.
std::string text(const Common::string& value) { return std::string(value.c_str(), value.length()); }

// Body of a child run. It ends in finish() and does not return, so a check added after that call
// would not run; the same holds for the other [[noreturn]] bodies below.
[[noreturn]] void recordsOfTheLogicalDrives() {
    ChildChecks checks;
    void* controller = controllerAtSlot(1);
    LogicalDriveIterator all(controller);
    checks.expect(logicalDriveNumbers(all) == std::vector<std::uint16_t>{5, 6}, "both logical drives");
    void* first = *all.begin();
    // Object number 0x00010005 names logical drive 5.
    checks.expect(all.info(first).number == 5, "number from the low 16 bits");
    checks.expect(all.inUse(first), "flags 3: in use");
    checks.expect(text(all.accessName(first)) == "ABCDEFGHIJKLMNOPQRSTUVWX", "a 24-character name ends at the flags");
    checks.expect(text(all.uniqueIdentifier(first)) == "00112233445566778899AABBCCDDEEFF", "unique identifier");
    // The explicit count is needed: "VAULT 2040" has 10 characters and 6 zeros follow, and without
    // the 16 the constructor would stop at the first zero.
    checks.expect(text(all.enclosureProductId(first)) == std::string("VAULT 2040\0\0\0\0\0\0", 16),
                  "the product identification keeps its 16 characters");
    checks.expect(text(all.enclosureWWID(first)) == "50060B0000C2621A", "enclosure identifier");
    checks.expect(!all.info(first).remote, "local");
    // Taking the addresses works because these four accessors return references of one common
    // type; returning by value would not compile here.
    for (auto* identifier : {&all.busId(first), &all.targetId(first), &all.lunId(first), &all.diskId(first)})
        checks.expect(identifier->empty(), "the four identifiers stay empty");
    void* second = *std::next(all.begin());
    // Flags 3 and 2 differ in bit 0 alone, so the two drives together show that this bit decides.
    checks.expect(!all.inUse(second), "flags 2: not in use");
    checks.expect(all.info(second).remote, "byte 66 = 0x80: remote");
    checks.expect(text(all.accessName(second)) == "far", "short name");

    LocalLogicalDriveIterator local(controller);
    checks.expect(logicalDriveNumbers(local) == std::vector<std::uint16_t>{5}, "the local one");
    RemoteLogicalDriveIterator remote(controller);
    checks.expect(logicalDriveNumbers(remote) == std::vector<std::uint16_t>{6}, "the remote one");
    // The handle came from the unfiltered iterator, yet the filtered one finds its record by it:
    // both know a drive by the same handle.
    checks.expect(remote.info(second).remote, "remote flag kept");

    // An unknown handle answers a default record and is not walked.
    void* stranger = reinterpret_cast<void*>(0x1234);
    checks.expect(all.info(stranger).number == 0 && all.accessName(stranger).empty(), "default record");
    checks.expect(logicalDriveNumbers(all).size() == 2, "the walk is unchanged");
    checks.finish();
}

// Type 0x8003 lists local and remote drives together, so the fallback still has to drop drive 6 by
// its remote flag to arrive at {5}.
[[noreturn]] void localFallsBackToAllLogicalDrives() {
    ChildChecks checks;
    void* controller = controllerAtSlot(1);
    LocalLogicalDriveIterator local(controller);
    checks.expect(logicalDriveNumbers(local) == std::vector<std::uint16_t>{5}, "local drives of type 0x8003");
    checks.finish();
}

[[noreturn]] void remoteRetriesIndexZero() {
    ChildChecks checks;
    void* controller = controllerAtSlot(1);
    RemoteLogicalDriveIterator remote(controller);
    checks.expect(logicalDriveNumbers(remote) == std::vector<std::uint16_t>{6}, "the remote drive after a retry");
    checks.finish();
}

// Compares the three listings below one slot with the expected numbers, in walk order. An empty
// vector means that the listing must be empty, not that it is left unchecked.
[[noreturn]] void physicalAndTapeDrives(std::uint16_t slot, std::vector<std::uint32_t> physical,
                                        std::vector<std::uint32_t> tapes, std::vector<std::uint16_t> logical) {
    ChildChecks checks;
    void* controller = controllerAtSlot(slot);
    checks.expect(controller != nullptr, "controller found");
    PhysicalDriveIterator drives(controller);
    checks.expect(objectNumbers(drives) == physical, "physical drives");
    TapeDriveIterator tapeDrives(controller);
    checks.expect(objectNumbers(tapeDrives) == tapes, "tape drives");
    LogicalDriveIterator logicalDrives(controller);
    checks.expect(logicalDriveNumbers(logicalDrives) == logical, "logical drives");
    void* stranger = reinterpret_cast<void*>(0x1234);
    // Zero is also a real drive number in some of the fixtures, so a caller cannot tell an unknown
    // handle from drive 0 by this answer alone.
    checks.expect(drives.info(stranger) == 0 && tapeDrives.info(stranger) == 0, "unknown handles read 0");
    checks.finish();
}

using DriveIterators = StandInRun;

TEST_F(DriveIterators, LogicalDriveRecordsAndTheLocalAndRemoteFilters) {
    environment("iterator_objects.json");
    EXPECT_CHILD_PASSES(recordsOfTheLogicalDrives());
}

TEST_F(DriveIterators, LocalListingFallsBackWhenTheSplitTypeIsNotAvailable) {
    environment("iterator_objects.json", R"([{"entry": "enum", "type": "0x8009", "count": 0, "status": "0x80000004"}])");
    EXPECT_CHILD_PASSES(localFallsBackToAllLogicalDrives());
    std::vector<std::string> asked;
    // Reduces the log to the questions asked directly below slot 1, as type/index pairs in the
    // order they were asked.
    for (const auto& line : logged("enum"))
        if (line.at("parent") == "slot1") asked.push_back(line.at("type") + "/" + line.at("index"));
    // The unavailable type is asked once and not retried. After it, indexes 0 and 1 of 0x8003
    // yield drives 5 and 6, and index 2 ends the list.
    const std::vector<std::string> expected = {"0x8009/0", "0x8003/0", "0x8003/1", "0x8003/2"};
    EXPECT_EQ(asked, expected);
}

TEST_F(DriveIterators, AFirstFailureOfTheRemoteTypeAsksIndexZeroAgain) {
    environment("iterator_objects.json", R"([{"entry": "enum", "type": "0x800A", "index": 0, "status": 5}])");
    EXPECT_CHILD_PASSES(remoteRetriesIndexZero());
    std::vector<std::string> asked;
    for (const auto& line : logged("enum"))
        if (line.at("parent") == "slot1") asked.push_back(line.at("type") + "/" + line.at("index"));
    // The first 0x800A/0 meets the injected status 5, the second yields drive 6, and index 1 ends
    // the list. Giving up at the first failure would lose the drive.
    const std::vector<std::string> expected = {"0x800A/0", "0x800A/0", "0x800A/1"};
    EXPECT_EQ(asked, expected);
}

// One row of the table below. The name becomes the suffix of the test's name, so it must be unique
// and made of letters and digits.
struct FixtureDrives {
    const char* name;
    const char* fixture;
    std::uint16_t slot;
    std::vector<std::uint32_t> physical;
    std::vector<std::uint32_t> tapes;
    std::vector<std::uint16_t> logical;
};

// StandInRun is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second ::testing::Test base.
class DriveIteratorsOverFixtures : public StandInRun, public ::testing::WithParamInterface<FixtureDrives> {};

TEST_P(DriveIteratorsOverFixtures, ListTheDrivesOfTheController) {
    const auto& row = GetParam();
    environment(row.fixture);
    EXPECT_CHILD_PASSES(physicalAndTapeDrives(row.slot, row.physical, row.tapes, row.logical));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DriveIteratorsOverFixtures,
    ::testing::Values(
        FixtureDrives{"EightUnassignedDrives", "empty_controller.json", 1, {0, 1, 2, 3, 4, 5, 6, 7}, {}, {}},
        FixtureDrives{"RaidLevels", "raid_levels.json", 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {}, {0, 1, 2, 3}},
        FixtureDrives{"DrivesTapesAndLogicalDrives", "iterator_objects.json", 1, {0x10, 0x11, 0x12}, {7, 9}, {5, 6}},
        // A host device without a configuration of its own lists no drives.
        FixtureDrives{"FibreHostDevice", "external_storage.json", 2, {}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace drive_iterators_test
