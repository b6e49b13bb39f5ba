// The listing rules every iterator shares, seen through the physical-drive
// and host-device listings of the stand-in: which indexes are asked, which
// children are kept, and when a listing ends.
#include "commands/handle_iterator.h"

#include <gtest/gtest.h>

#include <vector>

#include "commands/controller_iterators.h"
#include "commands/drive_iterators.h"
#include "commands/vexmar_library.h"
#include "testing/stand_in_run.h"

namespace handle_iterator_test {

using StandInTest::ChildChecks;

namespace {

void* controllerAtSlot(std::uint16_t slot) {
    HostDeviceIterator hosts;
    for (auto it = hosts.begin(); it != hosts.end(); ++it)
        if (hosts.hostDeviceInfo(*it).slot == slot) return *it;
    return nullptr;
}

// The object numbers of the physical drives below slot 1, in listing order.
std::vector<std::uint32_t> physicalDriveNumbers() {
    void* controller = controllerAtSlot(1);
    PhysicalDriveIterator drives(controller);
    std::vector<std::uint32_t> numbers;
    for (auto it = drives.begin(); it != drives.end(); ++it) numbers.push_back(drives.info(*it));
    return numbers;
}

[[noreturn]] void listsDrives(std::vector<std::uint32_t> expected) {
    ChildChecks checks;
    VexmarLibrary::load();
    const auto numbers = physicalDriveNumbers();
    checks.expect(numbers == expected, "listed " + std::to_string(numbers.size()) + " drives");
    checks.finish();
}

[[noreturn]] void listsNoHostDevice() {
    ChildChecks checks;
    HostDeviceIterator hosts;
    checks.expect(hosts.begin() == hosts.end(), "an empty listing");
    checks.finish();
}

class HandleIteration : public StandInRun {
protected:
    std::vector<std::string> enumeratedIndexes(const std::string& type) const {
        std::vector<std::string> indexes;
        for (const auto& line : logged("enum"))
            if (line.at("type") == type) indexes.push_back(line.at("index") + ":" + line.at("status"));
        return indexes;
    }
};

TEST_F(HandleIteration, AFailingIndexIsSkippedAndTheListingGoesOn) {
    environment("iterator_objects.json", R"([{"entry": "enum", "type": "0x8005", "index": 1, "status": 5}])");
    EXPECT_CHILD_PASSES(listsDrives({0x10, 0x12}));
    const std::vector<std::string> expected = {"0:0x00000000", "1:0x00000005", "2:0x00000000", "3:0x00000003"};
    EXPECT_EQ(enumeratedIndexes("0x8005"), expected);
}

TEST_F(HandleIteration, AChildWhoseRecordDoesNotReadLeavesNoTrace) {
    environment("iterator_objects.json",
                R"([{"entry": "getinfo", "target": "slot1:pd0", "class": 11, "status": "0x80000005"}])");
    EXPECT_CHILD_PASSES(listsDrives({0x11, 0x12}));
}

TEST_F(HandleIteration, ALibraryThatKeepsFailingEndsTheListing) {
    environment("iterator_objects.json", R"([{"entry": "enum", "type": "0x8005", "count": 0, "status": 5}])");
    EXPECT_CHILD_PASSES(listsDrives({}));
    EXPECT_EQ(enumeratedIndexes("0x8005").size(), VQHandleIterator::MAX_CONSECUTIVE_FAILURES);
}

TEST_F(HandleIteration, ALibraryThatGoesAwayEndsTheListing) {
    environment("iterator_objects.json",
                R"([{"entry": "enum", "type": "0x8005", "index": 1, "status": "0x80000004"}])");
    EXPECT_CHILD_PASSES(listsDrives({0x10}));
    EXPECT_EQ(enumeratedIndexes("0x8005").size(), 2u);
}

TEST_F(HandleIteration, ARootThatDoesNotExistIsClosedAndNotListed) {
    environment("iterator_objects.json", R"([{"entry": "open", "type": "0x4001", "status": 3}])");
    EXPECT_CHILD_PASSES(listsNoHostDevice());
    EXPECT_TRUE(logged("enum").empty());
    EXPECT_EQ(logged("close").size(), 1u);
}

TEST_F(HandleIteration, DriveListingsRefreshTheRootsEvenWhenTheLibraryDoesNotLoad) {
    environment("iterator_objects.json", "", {{"KRNVXM_INIT_STATUS", "0x80000003"}});
    EXPECT_CHILD_PASSES(listsDrives({}));
    std::vector<std::string> calls;
    for (const auto& line : StandInTest::readLog(log()))
        if (line.at("entry") == "open") calls.push_back("open " + line.at("type"));
        else if (line.at("entry") == "close") calls.push_back("close");
        else if (line.at("entry") == "enum") calls.push_back("enum");
    // The host-device listing that finds the controller loads nothing either,
    // so only the drive listing's refresh reaches the library.
    const std::vector<std::string> expected = {"open 0x4002", "close", "open 0x4001", "close"};
    EXPECT_EQ(calls, expected);
}

}  // namespace

}  // namespace handle_iterator_test
