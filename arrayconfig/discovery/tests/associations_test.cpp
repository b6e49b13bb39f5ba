// The association operations on trees of the real device classes: which
// pairs each links, under which name, in which direction, and where a filter
// keeps an operation off a device. Expected links are written out by hand.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "discovery/associations.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "schema/controller_devices.h"
#include "schema/initiator.h"
#include "schema/physical_drive.h"
#include "schema/storage_system.h"
#include "testing/schema_tree.h"

namespace associations_test {

namespace {

using namespace SchemaTree;

// Linked devices hold each other through their association lists; the tree
// of a test takes those lists apart when the test ends, or the cycles would
// outlive it.
class AssociationsReleased {
public:
    explicit AssociationsReleased(Ptr top) : m_top(std::move(top)) {}
    ~AssociationsReleased() { release(*m_top); }

private:
    static void release(Core::Device& device)
    {
        device.unpublishAllAssociations();
        for (auto child = device.childrenBegin(); child != device.childrenEnd(); ++child)
            release(**child);
    }
    Ptr m_top;
};

// The unique ids a device holds under one association name, in order.
std::vector<std::string> linked(const Ptr& device, const char* name)
{
    std::vector<std::string> ids;
    const Common::shared_ptr<Core::DeviceAssociation> association = device->getAssociation(name);
    if (association.isNull())
        return ids;
    for (auto member = association->devicesBegin(); member != association->devicesEnd(); ++member)
        ids.push_back(id(*member));
    return ids;
}

Ptr physicalDrive(std::uint16_t index, const char* driveType = "ATTR_VALUE_DRIVE_TYPE_DATA")
{
    const Ptr drive(new Schema::PhysicalDrive(nullptr, index, 0));
    publish(drive, "ATTR_NAME_DRIVE_TYPE", driveType);
    return drive;
}

Ptr storageSystem(const std::vector<Schema::StorageSystem::ControllerPath>& paths)
{
    Schema::StorageSystem* system =
        new Schema::StorageSystem(paths.front(), 32, 128, "CHASSIS1", "VXW VAULT 2040  ", "ATTR_VALUE_BUS_TYPE_FIBRE");
    for (std::size_t i = 1; i < paths.size(); ++i)
        system->addControllerPath(paths[i]);
    return Ptr(system);
}

Schema::StorageSystem::ControllerPath path(const char* serial, void* host)
{
    Schema::StorageSystem::ControllerPath p;
    p.controllerSerialNumber = serial;
    p.hostHandle = host;
    return p;
}

template <class Operation>
void runOn(const Ptr& device)
{
    Operation operation;
    operation.visit(*device);
}

void* const HOST_A = reinterpret_cast<void*>(0x1000);
void* const HOST_B = reinterpret_cast<void*>(0x2000);

TEST(Associations, InterconnectPathFollowsTheStorageSystemsPaths)
{
    const Ptr top = root();
    const AssociationsReleased released(top);
    const Ptr hbaA = attach(top, Ptr(new Schema::HostBusAdapter(HOST_A)));
    publish(hbaA, "ATTR_NAME_WWN_PORT", "AAAA");
    const Ptr hbaB = attach(top, Ptr(new Schema::HostBusAdapter(HOST_B)));
    publish(hbaB, "ATTR_NAME_WWN_PORT", "BBBB");
    const Ptr system = attach(top, storageSystem({path("S1", HOST_A), path("S1", HOST_B), path("S2", HOST_A)}));
    const Ptr first = attach(system, controller("S1"));
    publish(first, "ATTR_NAME_CONTROLLER_SERIAL_NUMBER", "S1");
    const Ptr second = attach(system, controller("S2"));
    publish(second, "ATTR_NAME_CONTROLLER_SERIAL_NUMBER", "S2");
    const Ptr unnamed = attach(system, controller("S3"));

    for (const Ptr& c : {first, second, unnamed})
        runOn<Operations::AssociationArrayControllerHostBusAdapter>(c);
    runOn<Operations::AssociationArrayControllerHostBusAdapter>(first); // a second run adds nothing

    EXPECT_EQ(linked(first, Interface::StorageMod::ArrayController::ASSOCIATION_INTERCONNECT_PATH),
              (std::vector<std::string>{id(hbaA), id(hbaB)}));
    EXPECT_EQ(linked(second, Interface::StorageMod::ArrayController::ASSOCIATION_INTERCONNECT_PATH),
              std::vector<std::string>{id(hbaA)});
    EXPECT_TRUE(linked(unnamed, Interface::StorageMod::ArrayController::ASSOCIATION_INTERCONNECT_PATH).empty())
        << "no serial number, no path";
    EXPECT_EQ(linked(hbaA, Interface::StorageMod::ArrayController::ASSOCIATION_INTERCONNECT_PATH),
              (std::vector<std::string>{id(first), id(second)}));
    EXPECT_EQ(linked(hbaB, Interface::StorageMod::ArrayController::ASSOCIATION_INTERCONNECT_PATH),
              std::vector<std::string>{id(first)});

    // A controller of this host is never linked this way.
    Operations::AssociationArrayControllerHostBusAdapter operation;
    const Ptr local = attach(top, controller("L1"));
    publish(local, "ATTR_NAME_LOCATION", "ATTR_VALUE_LOCATION_LOCAL");
    const Core::FilterReturn refused = operation.getFilter()->evaluate(local);
    EXPECT_FALSE(refused.isAvailable());
    EXPECT_EQ(refused.getValueString("ATTR_NAME_UNAVAILABLE_REASON"), "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE");
    EXPECT_TRUE(operation.getFilter()->evaluate(first).isAvailable());
}

TEST(Associations, ArrayDrivesByMapAndUnassignedDrivesOfTheController)
{
    const Ptr top = root();
    const AssociationsReleased released(top);
    const Ptr ctl = attach(top, controller("C1"));
    const Ptr arr = attach(ctl, array(0, {0, 1}));
    static_cast<Schema::Array&>(*arr).getSpareDriveMap().set(2);
    static_cast<Schema::Array&>(*arr).getTransientDataDriveMap().set(1);
    std::vector<Ptr> drives;
    for (std::uint16_t index : {0, 1, 2})
        drives.push_back(attach(ctl, physicalDrive(index)));
    // Beyond the fixed-form map of 128 drives.
    const Ptr far = attach(ctl, physicalDrive(200, "ATTR_VALUE_DRIVE_TYPE_UNASSIGNED"));
    const Ptr loose = attach(ctl, physicalDrive(5, "ATTR_VALUE_DRIVE_TYPE_UNASSIGNED"));

    runOn<Operations::AssociationArrayPhysicalDrive>(arr);
    EXPECT_EQ(linked(arr, Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE),
              (std::vector<std::string>{id(drives[0]), id(drives[1])}));
    EXPECT_EQ(linked(arr, Interface::StorageMod::Array::ASSOCIATION_SPARE_DRIVE),
              std::vector<std::string>{id(drives[2])});
    EXPECT_EQ(linked(arr, Interface::StorageMod::Array::ASSOCIATION_TRANSIENT_DATA_DRIVE),
              std::vector<std::string>{id(drives[1])});
    EXPECT_EQ(linked(drives[1], Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE),
              std::vector<std::string>{id(arr)})
        << "linked back";
    EXPECT_EQ(linked(drives[1], Interface::StorageMod::Array::ASSOCIATION_TRANSIENT_DATA_DRIVE),
              std::vector<std::string>{id(arr)});
    EXPECT_TRUE(linked(far, Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE).empty());

    runOn<Operations::AssociationArrayControllerPhysicalDrive>(ctl);
    EXPECT_EQ(linked(ctl, Interface::StorageMod::ArrayController::ASSOCIATION_UNASSIGNED_PHYSICAL_DRIVE),
              (std::vector<std::string>{id(far), id(loose)}));
    EXPECT_TRUE(linked(loose, Interface::StorageMod::ArrayController::ASSOCIATION_UNASSIGNED_PHYSICAL_DRIVE).empty())
        << "one direction only";
}

TEST(Associations, InitiatorsByTheStorageSystemsAccessList)
{
    const Ptr top = root();
    const AssociationsReleased released(top);
    const Ptr system = attach(top, storageSystem({path("S1", HOST_A)}));
    auto& access = static_cast<Schema::StorageSystem&>(*system);
    access.addInitiator({0xFFFF, "WWN-ALL"});
    access.addInitiator({3, "WWN-LUN3"});
    const Ptr ctl = attach(system, controller("S1"));
    const Ptr arr = attach(ctl, array(0, {0}));
    const Ptr lun3 = attach(arr, logicalDrive(3));
    const Ptr lun4 = attach(arr, logicalDrive(4));
    const Ptr all = attach(system, Ptr(new Schema::Initiator("WWN-ALL")));
    const Ptr one = attach(system, Ptr(new Schema::Initiator("WWN-LUN3")));
    publish(all, "ATTR_NAME_INITIATOR_ID", "WWN-ALL");
    publish(one, "ATTR_NAME_INITIATOR_ID", "WWN-LUN3");

    runOn<Operations::AssociationStorageSystemInitiator>(system);
    runOn<Operations::AssociationLogicalDriveInitiator>(lun3);
    runOn<Operations::AssociationLogicalDriveInitiator>(lun4);
    EXPECT_EQ(linked(system, Interface::StorageMod::LogicalDrive::ASSOCIATION_INITIATOR_WITH_ACCESS),
              std::vector<std::string>{id(all)});
    EXPECT_EQ(linked(lun3, Interface::StorageMod::LogicalDrive::ASSOCIATION_INITIATOR_WITH_ACCESS),
              std::vector<std::string>{id(one)});
    EXPECT_TRUE(linked(lun4, Interface::StorageMod::LogicalDrive::ASSOCIATION_INITIATOR_WITH_ACCESS).empty());
}

TEST(Associations, PreferredPathByRedundancyMode)
{
    struct Case {
        const char* what;
        const char* mode; // null: the system publishes none
        std::uint8_t mapMode;
        bool bitOfLun3;
        bool slot0Linked, slot1Linked;
    };
    const Case cases[] = {
        {"no redundancy mode: every controller", nullptr, 0, false, true, true},
        {"asymmetric, bit set: slot 1", "ATTR_VALUE_REDUNDANCY_MODE_ASYMMETRICAL_ACTIVE_ACTIVE", 1, true, false, true},
        {"asymmetric, bit clear: slot 0", "ATTR_VALUE_REDUNDANCY_MODE_ASYMMETRICAL_ACTIVE_ACTIVE", 1, false, true,
         false},
        {"asymmetric without a valid map", "ATTR_VALUE_REDUNDANCY_MODE_ASYMMETRICAL_ACTIVE_ACTIVE", 0, true, false,
         false},
        {"active-standby: the active one", "ATTR_VALUE_REDUNDANCY_MODE_ACTIVE_STANDBY", 0, false, false, true},
        {"symmetric: none", "ATTR_VALUE_REDUNDANCY_MODE_SYMMETRICAL_ACTIVE_ACTIVE", 0, false, false, false},
    };
    for (const Case& c : cases) {
        const Ptr top = root();
    const AssociationsReleased released(top);
        const Ptr system = attach(top, storageSystem({path("S1", HOST_A)}));
        publish(system, "ATTR_NAME_LOGICAL_DRIVE_COUNT", "1");
        if (c.mode != nullptr)
            publish(system, "ATTR_NAME_REDUNDANCY_MODE", c.mode);
        auto& storage = static_cast<Schema::StorageSystem&>(*system);
        Schema::StorageSystem::PreferredPathMap map = storage.getPreferredPathMap();
        if (map.byteSize() > 0)
            map.set(3, c.bitOfLun3);
        storage.setPreferredPath(c.mapMode, map);
        const Ptr slot0 = attach(system, controller("S0"));
        publish(slot0, "ATTR_NAME_IO_SLOT", "0");
        const Ptr slot1 = attach(system, controller("S1"));
        publish(slot1, "ATTR_NAME_IO_SLOT", "1");
        publish(slot1, "ATTR_NAME_REDUNDANT_STATE", "ATTR_VALUE_REDUNDANT_STATE_ACTIVE");
        const Ptr arr = attach(slot0, array(0, {0}));
        const Ptr lun3 = attach(arr, logicalDrive(3));

        runOn<Operations::AssociationArrayControllerLogicalDrive>(slot0);
        runOn<Operations::AssociationArrayControllerLogicalDrive>(slot1);
        EXPECT_EQ(!linked(slot0, Interface::StorageMod::ArrayController::ASSOCIATION_PREFERRED_PATH).empty(),
                  c.slot0Linked)
            << c.what;
        EXPECT_EQ(!linked(slot1, Interface::StorageMod::ArrayController::ASSOCIATION_PREFERRED_PATH).empty(),
                  c.slot1Linked)
            << c.what;
        EXPECT_EQ(linked(lun3, Interface::StorageMod::ArrayController::ASSOCIATION_PREFERRED_PATH).size(),
                  static_cast<std::size_t>(c.slot0Linked) + c.slot1Linked)
            << c.what;
    }
}

TEST(Associations, ControllerOutsideAStorageSystemIsThePreferredPathOfAllItsDrives)
{
    const Ptr top = root();
    const AssociationsReleased released(top);
    const Ptr ctl = attach(top, controller("C1"));
    const Ptr arr = attach(ctl, array(0, {0}));
    const Ptr lun0 = attach(arr, logicalDrive(0));
    const Ptr lun1 = attach(arr, logicalDrive(1));
    runOn<Operations::AssociationArrayControllerLogicalDrive>(ctl);
    EXPECT_EQ(linked(ctl, Interface::StorageMod::ArrayController::ASSOCIATION_PREFERRED_PATH),
              (std::vector<std::string>{id(lun0), id(lun1)}));
    EXPECT_EQ(linked(lun1, Interface::StorageMod::ArrayController::ASSOCIATION_PREFERRED_PATH),
              std::vector<std::string>{id(ctl)});

    Operations::AssociationArrayControllerLogicalDrive operation;
    const Core::FilterReturn unconfigured = operation.getFilter()->evaluate(ctl);
    EXPECT_FALSE(unconfigured.isAvailable()) << "no logical-drive count";
    EXPECT_EQ(unconfigured.getValueString("ATTR_NAME_UNAVAILABLE_REASON"),
              "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_CONFIGURED");
    publish(ctl, "ATTR_NAME_LOGICAL_DRIVE_COUNT", "2");
    EXPECT_TRUE(operation.getFilter()->evaluate(ctl).isAvailable());
}

Ptr numberedDrive(std::uint16_t index, const char* driveType, const char* number)
{
    const Ptr drive = physicalDrive(index, driveType);
    publish(drive, "ATTR_NAME_DEVICE_NUMBER", number);
    return drive;
}

void standsIn(const Ptr& logicalDrive, std::initializer_list<std::pair<unsigned short, unsigned short>> pairs)
{
    Common::map<unsigned short, unsigned short> map;
    for (const auto& [spare, data] : pairs)
        map[spare] = data;
    logicalDrive->publishPrivateAttribute(
        Core::PrivateAttributePair("ATTR_NAME_ACTIVE_SPARE_FOR_LIST", Common::Any(map)));
}

TEST(Associations, ActiveSpareStandsInForDataDrivesOfItsOwnController)
{
    const Ptr top = root();
    const AssociationsReleased released(top);
    const Ptr ctl = attach(top, controller("C1"));
    publish(ctl, "ATTR_NAME_LOGICAL_DRIVE_COUNT", "2");
    const Ptr arr = attach(ctl, array(0, {0, 1}));
    standsIn(attach(arr, logicalDrive(0)), {{9, 1}});
    standsIn(attach(arr, logicalDrive(1)), {{9, 2}});
    const Ptr data1 = attach(ctl, numberedDrive(0, "ATTR_VALUE_DRIVE_TYPE_DATA", "1"));
    const Ptr data2 = attach(ctl, numberedDrive(1, "ATTR_VALUE_DRIVE_TYPE_DATA", "2"));
    const Ptr data3 = attach(ctl, numberedDrive(2, "ATTR_VALUE_DRIVE_TYPE_DATA", "3"));
    const Ptr unassigned = attach(ctl, numberedDrive(3, "ATTR_VALUE_DRIVE_TYPE_UNASSIGNED", "1"));
    // 265 is 9 in eight bits.
    const Ptr spare = attach(ctl, numberedDrive(4, "ATTR_VALUE_DRIVE_TYPE_SPARE", "265"));
    // The same pair on another controller is not this spare's business.
    const Ptr other = attach(top, controller("C2"));
    publish(other, "ATTR_NAME_LOGICAL_DRIVE_COUNT", "1");
    const Ptr otherData = attach(other, numberedDrive(0, "ATTR_VALUE_DRIVE_TYPE_DATA", "1"));

    Operations::AssociationPhysicalDrivePhysicalDrive operation;
    EXPECT_TRUE(operation.getFilter()->evaluate(spare).isAvailable());
    EXPECT_EQ(operation.getFilter()->evaluate(data1).getValueString("ATTR_NAME_UNAVAILABLE_REASON"),
              "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE");
    operation.visit(*spare);
    EXPECT_EQ(linked(spare, Interface::StorageMod::PhysicalDrive::ASSOCIATION_ACTIVE_SPARE),
              (std::vector<std::string>{id(data1), id(data2)}));
    EXPECT_EQ(linked(data2, Interface::StorageMod::PhysicalDrive::ASSOCIATION_ACTIVE_SPARE),
              std::vector<std::string>{id(spare)});
    for (const Ptr& drive : {data3, unassigned, otherData})
        EXPECT_TRUE(linked(drive, Interface::StorageMod::PhysicalDrive::ASSOCIATION_ACTIVE_SPARE).empty()) << id(drive);

    publish(ctl, "ATTR_NAME_LOGICAL_DRIVE_COUNT", "0");
    EXPECT_EQ(operation.getFilter()->evaluate(spare).getValueString("ATTR_NAME_UNAVAILABLE_REASON"),
              "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_CONFIGURED");
}

TEST(Associations, DeviceNumbersAreTakenAsEightBits)
{
    const std::pair<const char*, unsigned> cases[] = {{"9", 9},   {" 265", 9}, {"-1", 255},
                                                      {"+7x", 7}, {"", 0},     {"x1", 0}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(Operations::deviceNumber8(text), value) << text;
}

TEST(Associations, DriveMapBitsBeyondTheMapAreClear)
{
    DriveMap map = drives({0, 9, 127});
    EXPECT_TRUE(Operations::driveMapBit(map, 0));
    EXPECT_TRUE(Operations::driveMapBit(map, 9));
    EXPECT_FALSE(Operations::driveMapBit(map, 10));
    EXPECT_TRUE(Operations::driveMapBit(map, 127));
    EXPECT_FALSE(Operations::driveMapBit(map, 8 * map.byteSize()));
    EXPECT_FALSE(Operations::driveMapBit(map, 0xFFFF));
}

} // namespace

}  // namespace associations_test
