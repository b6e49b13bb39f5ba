#include "schema/storage_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schema/physical_drive.h"
#include "testing/device_tree_builders.h"

namespace storage_system_test {

namespace {

using namespace TreeBuilders;
using Path = Schema::StorageSystem::ControllerPath;

// Distinct fake driver handles.
int g_handles[8];

Path makePath(int handle, bool active, std::uint8_t slot, std::uint8_t port, int host, std::uint8_t busType = 4)
{
    Path path;
    path.handle = &g_handles[handle];
    path.hostHandle = reinterpret_cast<void*>(static_cast<std::uintptr_t>(host));
    path.active = active ? 1 : 0;
    path.slot = slot;
    path.port = port;
    path.busType = busType;
    return path;
}

Schema::StorageSystem* newSystem(const Path& path, const char* serial = "CHASSIS1")
{
    return new Schema::StorageSystem(path, 32, 128, serial, "BOX-PRODUCT", "ATTR_VALUE_BUS_TYPE_FIBRE");
}

std::vector<void*> handlesInOrder(Schema::StorageSystem& system)
{
    std::vector<void*> handles;
    for (const Path& path : system.getControllerPaths())
        handles.push_back(path.handle);
    return handles;
}

TEST(StorageSystemClass, PublishesTypeAndSerialAndTalksOverItsPath)
{
    Tree tree;
    const DevicePtr system = attach(tree.root(), newSystem(makePath(0, true, 0, 255, 1), "X"));
    EXPECT_EQ(text(*system, "ATTR_NAME_TYPE"), "ATTR_VALUE_TYPE_STORAGE_SYSTEM");
    EXPECT_EQ(text(*system, "ATTR_NAME_CHASSIS_SERIAL_NUMBER"), "X");
    EXPECT_EQ(idOf(system), "SS:X");
    auto& typed = dynamic_cast<Schema::StorageSystem&>(*system);
    EXPECT_EQ(typed.ConcreteBMICDevice::handle(), &g_handles[0]);
    EXPECT_EQ(typed.ConcreteSCSIDevice::handle(), &g_handles[0]);
    EXPECT_TRUE(typed.bigEndianDriveIndex());
    EXPECT_EQ(typed.getPreferredPathMap().byteSize(), 4u);
    EXPECT_EQ(typed.getPreferredPathMap().count(), 0u);
    EXPECT_EQ(typed.getProductId(), "BOX-PRODUCT");
}

TEST(StorageSystemClass, SameDeviceByChassisSerialOnly)
{
    Schema::StorageSystem system(makePath(0, true, 0, 255, 1), 32, 128, "S1", "A", "B");
    const Schema::StorageSystem otherPaths(makePath(1, false, 1, 2, 9), 64, 256, "S1", "C", "D");
    const Schema::StorageSystem otherSerial(makePath(0, true, 0, 255, 1), 32, 128, "S2", "A", "B");
    Schema::PhysicalDrive unrelatedClass(nullptr, 1, 0);
    unrelatedClass.publishAttribute(Core::AttributePair("ATTR_NAME_CHASSIS_SERIAL_NUMBER", "S1"));
    const Schema::PhysicalDrive noSerial(nullptr, 1, 0);
    EXPECT_TRUE(system.isSameDevice(&otherPaths));
    EXPECT_FALSE(system.isSameDevice(&otherSerial));
    EXPECT_TRUE(system.isSameDevice(&unrelatedClass));
    EXPECT_FALSE(system.isSameDevice(&noSerial));
    EXPECT_FALSE(system.isSameDevice(nullptr));
}

TEST(StorageSystemClass, PathsSortActiveFirstThenSlotPortAndHost)
{
    struct Row {
        const char* name;
        std::vector<Path> added;  // the first one constructs the system
        std::vector<int> expected;
    };
    const Row rows[] = {
        {"active on port 255 before inactive slot 0", {makePath(0, false, 0, 2, 1), makePath(1, true, 1, 255, 1)},
         {1, 0}},
        {"inactive added after active keeps the handle", {makePath(0, true, 1, 0, 1), makePath(1, false, 0, 0, 1)},
         {0, 1}},
        {"active slot 0 moves before active slot 1", {makePath(0, true, 1, 0, 1), makePath(1, true, 0, 0, 1)},
         {1, 0}},
        {"port decides within a slot", {makePath(0, true, 0, 5, 1), makePath(1, true, 0, 3, 1)}, {1, 0}},
        {"host handle decides last",
         {makePath(0, true, 0, 3, 9), makePath(1, true, 0, 3, 2), makePath(2, true, 0, 3, 5)},
         {1, 2, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Schema::StorageSystem system(row.added[0], 32, 128, "S", "", "");
        for (std::size_t i = 1; i < row.added.size(); ++i)
            system.addControllerPath(row.added[i]);
        std::vector<void*> expected;
        for (int index : row.expected)
            expected.push_back(&g_handles[index]);
        EXPECT_EQ(handlesInOrder(system), expected);
        EXPECT_EQ(system.ConcreteBMICDevice::handle(), expected.front());
        EXPECT_EQ(system.ConcreteSCSIDevice::handle(), expected.front());
    }
}

TEST(StorageSystemClass, QueryFlagFollowsTheFirstPathsBus)
{
    Schema::StorageSystem scsi(makePath(0, true, 0, 1, 1, 3), 32, 128, "S", "", "");
    Schema::StorageSystem fibre(makePath(0, true, 0, 255, 1, 4), 32, 128, "S", "", "");
    EXPECT_EQ(scsi.queryFlag(), 500000u);
    EXPECT_EQ(fibre.queryFlag(), 0u);
    scsi.clearControllerPaths();
    EXPECT_EQ(scsi.queryFlag(), 0u);
    EXPECT_EQ(scsi.ConcreteBMICDevice::handle(), nullptr);
}

TEST(StorageSystemClass, UpdateFromTakesPathsAndListsButNotThePathMode)
{
    Schema::StorageSystem system(makePath(0, true, 0, 255, 1), 32, 128, "S", "OLD", "OLDBUS");
    system.addInitiator(Common::pair<unsigned short, Common::string>(1, "H1"));
    Schema::StorageSystem::PreferredPathMap ownership = system.getPreferredPathMap();
    ownership.set(3);
    system.setPreferredPath(1, ownership);

    auto* twin = new Schema::StorageSystem(makePath(1, false, 0, 255, 1), 32, 128, "S", "NEW", "NEWBUS");
    twin->addControllerPath(makePath(2, true, 1, 255, 1));
    twin->addInitiator(Common::pair<unsigned short, Common::string>(4, "H4"));
    const DevicePtr twinPointer(twin);
    system.updateFrom(twinPointer);

    EXPECT_EQ(handlesInOrder(system), (std::vector<void*>{&g_handles[2], &g_handles[1]}));
    EXPECT_EQ(system.ConcreteBMICDevice::handle(), &g_handles[2]);
    ASSERT_EQ(system.getInitiatorList().size(), 1u);
    EXPECT_EQ(system.getInitiatorList().front().second, "H4");
    EXPECT_EQ(system.getProductId(), "NEW");
    EXPECT_EQ(system.getBusType(), "NEWBUS");
    EXPECT_EQ(system.getPreferredPathMode(), 1);
    EXPECT_FALSE(system.getPreferredPathMap().isSet(3));
}

// The scans a test installs: what the driver library would show.
const char* g_scanSerial = nullptr;
void scanFinding(Common::map<Common::string, Schema::StorageSystem*>& systems)
{
    auto* found = new Schema::StorageSystem(makePath(5, true, 0, 255, 3), 32, 128, g_scanSerial, "SCANNED", "BUS");
    found->addInitiator(Common::pair<unsigned short, Common::string>(7, "H7"));
    systems.insert(Common::pair<Common::string, Schema::StorageSystem*>(g_scanSerial, found));
    auto* other = new Schema::StorageSystem(makePath(6, true, 0, 255, 3), 32, 128, "ELSEWHERE", "", "");
    systems.insert(Common::pair<Common::string, Schema::StorageSystem*>("ELSEWHERE", other));
}

TEST(StorageSystemClass, RediscoveryReplacesOrKeepsThePaths)
{
    struct Row {
        const char* name;
        const char* scanned;
        void* handle;
        std::size_t initiators;
    };
    // A system the scan misses keeps the path it had and reports the miss.
    const Row rows[] = {
        {"found with new paths", "S", &g_handles[5], 1},
        {"not found", "GONE", &g_handles[0], 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Schema::StorageSystem system(makePath(0, true, 0, 255, 1), 32, 128, "S", "", "");
        system.addInitiator(Common::pair<unsigned short, Common::string>(1, "H1"));
        g_scanSerial = row.scanned;
        Schema::StorageSystem::installSystemScan(&scanFinding);
        const Core::OperationReturn result = Schema::StorageSystem::rediscoverControllerPaths(system);
        Schema::StorageSystem::installSystemScan(nullptr);
        const bool found = std::string(row.scanned) == "S";
        EXPECT_EQ(result.isSuccess(), found);
        if (!found) {
            EXPECT_EQ(std::string(result.getValueString("ATTR_NAME_UNIQUE_ID").c_str()),
                      std::string(system.buildUniqueId().c_str()));
        }
        EXPECT_EQ(system.ConcreteBMICDevice::handle(), row.handle);
        EXPECT_EQ(system.ConcreteSCSIDevice::handle(), row.handle);
        EXPECT_EQ(system.getControllerPaths().size(), 1u);
        EXPECT_EQ(system.getInitiatorList().size(), row.initiators);
    }
}

TEST(StorageSystemClass, RediscoveryWithoutAScanKeepsThePaths)
{
    Schema::StorageSystem system(makePath(0, true, 0, 255, 1), 32, 128, "S", "", "");
    EXPECT_TRUE(Schema::StorageSystem::rediscoverControllerPaths(system).isSuccess());
    EXPECT_EQ(system.ConcreteBMICDevice::handle(), &g_handles[0]);
}

TEST(StorageSystemClass, ReenumerationRediscoversThePathsFirst)
{
    Tree tree;
    const DevicePtr system = attach(tree.root(), newSystem(makePath(0, true, 0, 255, 1), "S"));
    g_scanSerial = "S";
    Schema::StorageSystem::installSystemScan(&scanFinding);
    Core::Device::ReenumeratePredicate everything;
    system->reenumerate(everything);
    Schema::StorageSystem::installSystemScan(nullptr);
    auto& typed = dynamic_cast<Schema::StorageSystem&>(*system);
    EXPECT_EQ(typed.ConcreteBMICDevice::handle(), &g_handles[5]);
    EXPECT_EQ(typed.getProductId(), "SCANNED");
}

// A re-enumeration whose scan misses the system keeps its paths and puts
// the miss first among its results, where the run's error report finds it.
TEST(StorageSystemClass, AReenumerationThatMissesTheSystemReportsIt)
{
    Tree tree;
    const DevicePtr system = attach(tree.root(), newSystem(makePath(0, true, 0, 255, 1), "S"));
    g_scanSerial = "GONE";
    Schema::StorageSystem::installSystemScan(&scanFinding);
    Core::Device::ReenumeratePredicate everything;
    const Common::list<Core::OperationReturn> results = system->reenumerate(everything);
    Schema::StorageSystem::installSystemScan(nullptr);
    auto& typed = dynamic_cast<Schema::StorageSystem&>(*system);
    EXPECT_EQ(typed.ConcreteBMICDevice::handle(), &g_handles[0]);
    ASSERT_FALSE(results.empty());
    EXPECT_FALSE(results.front().isSuccess());
    EXPECT_EQ(std::string(results.front().getValueString("ATTR_NAME_UNIQUE_ID").c_str()),
              std::string(typed.buildUniqueId().c_str()));
}

// An array controller whose rescan answers as told and counts the asks.
class ScriptedController : public Schema::ArrayController {
public:
    ScriptedController(const char* key, bool answer, int& asked)
        : Schema::ArrayController(nullptr, false, 32, 128, key), m_answer(answer), m_asked(&asked)
    {
    }
    bool rescan() override
    {
        ++*m_asked;
        return m_answer;
    }

private:
    bool m_answer;
    int* m_asked;
};

TEST(StorageSystemClass, RescanStopsAtTheFirstControllerThatFails)
{
    Tree tree;
    const DevicePtr system = attach(tree.root(), newSystem(makePath(0, true, 0, 255, 1)));
    int asked[3] = {0, 0, 0};
    attach(system, new ScriptedController("A", true, asked[0]));
    attach(system, new ScriptedController("B", false, asked[1]));
    attach(system, new ScriptedController("C", true, asked[2]));
    EXPECT_FALSE(dynamic_cast<Schema::StorageSystem&>(*system).rescan());
    EXPECT_EQ(asked[0], 1);
    EXPECT_EQ(asked[1], 1);
    EXPECT_EQ(asked[2], 0);

    const DevicePtr empty = attach(tree.root(), newSystem(makePath(1, true, 0, 255, 1), "EMPTY"));
    EXPECT_TRUE(dynamic_cast<Schema::StorageSystem&>(*empty).rescan());
}

TEST(StorageSystemClass, CloneCopiesPathsListsAndMap)
{
    Schema::StorageSystem system(makePath(0, true, 0, 255, 1), 32, 128, "S", "P", "B");
    system.addControllerPath(makePath(1, false, 0, 255, 1));
    system.addInitiator(Common::pair<unsigned short, Common::string>(2, "H2"));
    const DevicePtr copy = system.clone();
    auto& cloned = dynamic_cast<Schema::StorageSystem&>(*copy);
    EXPECT_EQ(handlesInOrder(cloned), handlesInOrder(system));
    EXPECT_EQ(cloned.getInitiatorList().size(), 1u);
    EXPECT_EQ(cloned.getProductId(), "P");
    EXPECT_EQ(cloned.ConcreteBMICDevice::handle(), &g_handles[0]);
    EXPECT_TRUE(cloned.isSameDevice(&system));
}

}  // namespace

}  // namespace storage_system_test
