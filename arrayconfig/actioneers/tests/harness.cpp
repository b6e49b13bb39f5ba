/*
 * Replaces real controllers with plain records held by a World. Fake discovery and association
 * operations turn the records into a device tree, and fake write operations log what was sent and
 * change the records. startUp declares and enables these operations once per process, and they
 * reach the records through g_world, which the World constructor sets. Devices are copies of the
 * records, so a changed record shows in the tree after the next reenumeration. While the send fuse
 * is held, changes to the records are provisional, and settleHold takes them back later.
 */
#include "actioneers/tests/harness.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "commands/send_fuse.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "core/operation_declarations.h"
#include "core/operation_registry.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/mod_root.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/device_class.h"
#include "schema/initiator.h"
#include "schema/logical_drive.h"
#include "schema/physical_drive.h"
#include "schema/storage_system.h"

namespace Harness {

namespace {

const char TYPE[] = "ATTR_NAME_TYPE";
const char UNIQUE_ID[] = "ATTR_NAME_UNIQUE_ID";
const char TYPE_ARRAY_CONTROLLER[] = "ATTR_VALUE_TYPE_ARRAY_CONTROLLER";
const char TYPE_STORAGE_SYSTEM[] = "ATTR_VALUE_TYPE_STORAGE_SYSTEM";
const char TYPE_ARRAY[] = "ATTR_VALUE_TYPE_ARRAY";
const char TYPE_LOGICAL_DRIVE[] = "ATTR_VALUE_TYPE_LOGICAL_DRIVE";
const char TYPE_PHYSICAL_DRIVE[] = "ATTR_VALUE_TYPE_PHYSICAL_DRIVE";
const char TYPE_INITIATOR[] = "ATTR_VALUE_TYPE_INITIATOR";

// The fake discovery: discover operations (kind 2, first pass) and
// association operations (kind 3, association pass).
const char DISCOVER_ROOT[] = "OPERATION_DISCOVER_HARNESS_ROOT";
// These names have to be arrays with static storage: discoveryCreator takes them as template
// arguments, and the operations keep the bare pointer.
const char DISCOVER_SYSTEM[] = "OPERATION_DISCOVER_HARNESS_STORAGE_SYSTEM";
const char DISCOVER_CONTROLLER[] = "OPERATION_DISCOVER_HARNESS_CONTROLLER";
const char DISCOVER_ARRAY[] = "OPERATION_DISCOVER_HARNESS_ARRAY";
const char ASSOCIATE_ARRAY[] = "OPERATION_ASSOCIATION_HARNESS_ARRAY_DRIVES";
const char ASSOCIATE_UNASSIGNED[] = "OPERATION_ASSOCIATION_HARNESS_UNASSIGNED_DRIVES";
const char ASSOCIATE_INITIATORS[] = "OPERATION_ASSOCIATION_HARNESS_INITIATORS";

constexpr int KIND_WRITE = 1;
// No kind the device model knows: no pass runs such an operation and no list
// holds it, neither as available nor as unavailable.
constexpr int KIND_NONE = 4;
constexpr int KIND_DISCOVER = 2;
constexpr int KIND_ASSOCIATION = 3;
constexpr int MASK_FIRST_PASS = 7;
constexpr int MASK_ASSOCIATION_PASS = 4;
// A drive-map controller's limits, as the device classes' tests use them.
constexpr std::uint16_t MAX_LOGICAL_DRIVES = 32;
constexpr std::uint16_t MAX_PHYSICAL_DRIVES = 128;

// The world that the operations work on. They are registered per device class and outlive a single
// world, so their methods check this for null before they use it.
World* g_world = nullptr;

// Under a hold of the send fuse nothing reaches a controller: the steps of a
// check made their arrays and logical drives in the staged tree alone. The
// world's records as they stood at the hold's first write come back once the
// hold is let go, as the controller would hold them, and the tree read then
// reads those.
struct RecordsBeforeHold {
    std::vector<Controller> controllers;
    std::vector<StorageSystem> systems;
};
// Empty while no hold has been seen. A value means that the world's records may contain changes
// that have to be taken back.
std::optional<RecordsBeforeHold> g_recordsBeforeHold;

// Both visit methods call this before they read or change a record. Example: a hold starts with no
// arrays, and two writes create arrays 0 and 1. The snapshot from the first visit has none, and
// the first visit after the hold puts that state back before it reads anything.
void settleHold(World& world)
{
    if (SendFuse::held()) {
        // Just the first visit under a hold takes the copy. A later copy would already contain the
        // staged arrays and would make them permanent.
        if (!g_recordsBeforeHold)
            g_recordsBeforeHold = RecordsBeforeHold{world.controllers, world.systems};
        return;
    }
    if (g_recordsBeforeHold) {
        // This replaces whole vectors, so a pointer to a controller or array record taken before
        // the call must not be used after it.
        world.controllers = g_recordsBeforeHold->controllers;
        world.systems = g_recordsBeforeHold->systems;
        g_recordsBeforeHold.reset();
    }
}

// The drive maps of the fake arrays have the layout of such a controller.
const BMICDevice& driveMapLimits()
{
    // Static, so the reference handed out stays valid for the rest of the run.
    static ConcreteBMICDevice limits(nullptr, false, MAX_LOGICAL_DRIVES, MAX_PHYSICAL_DRIVES);
    return limits;
}

std::string text(const Core::AttributeSource& source, const char* name)
{
    return source.getValueString(name).c_str();
}

void publish(Core::Device& device, const std::string& name, const std::string& value)
{
    device.publishAttribute(Core::AttributePair(name.c_str(), Core::AttributeValue(value.c_str())));
}

void publishAll(Core::Device& device, const Attributes& attributes)
{
    for (const auto& attribute : attributes)
        publish(device, attribute.first, attribute.second);
}

// Letters count like spreadsheet columns: 0 is A, 25 is Z, 26 is AA, 27 is AB and 52 is BA. Two
// letters reach as far as 701, which is ZZ.
std::string arrayLabel(unsigned number)
{
    std::string label;
    if (number < 26)
        label.push_back(static_cast<char>('A' + number));
    else {
        label.push_back(static_cast<char>('A' + number / 26 - 1));
        label.push_back(static_cast<char>('A' + number % 26));
    }
    return label;
}

// The root of the test trees: a class of the harness's own, whose class list
// holds only the root discovery.
class HarnessRoot : public Schema::DeviceBase<HarnessRoot, Core::DeviceComposite>,
                    public DeviceOperationRegistry<HarnessRoot> {
public:
    // The root keeps a shared pointer to itself so that getSharedThis can hand it out. It
    // therefore owns itself and stays alive until releaseSelf is called, whatever other pointers
    // are dropped.
    static DevicePtr create()
    {
        HarnessRoot* root = new HarnessRoot();
        root->m_self = DevicePtr(static_cast<Core::Device*>(root));
        return root->m_self;
    }
    // Leaves m_self out on purpose of ownership: a copy starts with an empty pointer and does not
    // keep the original alive.
    HarnessRoot(const HarnessRoot& other)
        : Schema::DeviceBase<HarnessRoot, Core::DeviceComposite>(other), DeviceOperationRegistry<HarnessRoot>(other)
    {
    }
    DevicePtr getSharedThis() const override { return m_self; }
    // Breaks the root's hold on itself. The caller needs a pointer of its own during the call,
    // because this one may be the last.
    void releaseSelf() { m_self = DevicePtr(); }
    Common::string buildUniqueId() const override { return "ROOT"; }
    bool isSameDevice(const Core::Device* other) const override { return other == this; }
    Core::OperationReturn accept(Core::VisitorDevice*) override
    {
        return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_PERFORM_NOT_REACHABLE);
    }

private:
    HarnessRoot() { Schema::publishType(*this, Interface::QORLMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT); }
    DevicePtr m_self;
};

// Refuses everything while no world is current; for a write operation, what
// the world's behaviour says.
class HarnessFilter : public Core::Filter {
public:
    HarnessFilter(const std::string& name, bool write) : m_name(name), m_write(write) {}
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn answer;
        if (g_world == nullptr)
            return answer.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        if (!m_write)
            return answer;
        // A device's own behaviour is found before the general one. Without a device the ID is
        // empty, and just the behaviour set for the operation as a whole applies.
        const Behaviour* behaviour = g_world->find(m_name, device ? text(*device, UNIQUE_ID) : std::string());
        if (behaviour != nullptr && behaviour->unavailable)
            answer.setUnavailableReason(behaviour->unavailableReason.c_str());
        return answer;
    }

private:
    std::string m_name;
    bool m_write;
};

// Takes the key out of a unique ID: "AC:1" gives "1". Other devices, such as "SS:BOX1", give an
// empty string, which callers pass on to World::controller as a key to look up.
std::string controllerKey(const Core::Device& device)
{
    const std::string id = text(device, UNIQUE_ID);
    return id.compare(0, 3, "AC:") == 0 ? id.substr(3) : std::string();
}

// The world's record of the configuration a device holds: a local array
// controller's own, or for a storage system (whose arrays hang below the
// system) its first controller's.
Controller* recordOf(World& world, const Core::Device& holder)
{
    // The result points into the world's own vectors, so it lasts until those change. A storage
    // system without controllers has no place for arrays and gives null.
    const std::string id = text(holder, UNIQUE_ID);
    if (id.compare(0, 3, "SS:") == 0) {
        for (StorageSystem& system : world.systems)
            if (system.serial == id.substr(3) && !system.controllers.empty())
                return &system.controllers.front();
        return nullptr;
    }
    return world.controller(controllerKey(holder));
}

// Works out the drive's type from the array records, as the records of a drive do not hold it. A
// local drive comes with its owner, and a storage system's drive with all the controllers of the
// system, since an array of any of them may use it.
DevicePtr newDrive(const PhysicalDrive& drive, const Controller* owner, const std::vector<Controller>* group)
{
    int type = Schema::PhysicalDrive::DRIVE_TYPE_UNASSIGNED;
    // Starts from unassigned and lets the last match win. Within one array the spare list is
    // looked at after the data list, so a drive in both becomes a spare.
    auto classify = [&](const Controller& controller) {
        for (const Array& array : controller.arrays) {
            if (std::count(array.dataDrives.begin(), array.dataDrives.end(), drive.index))
                type = Schema::PhysicalDrive::DRIVE_TYPE_DATA;
            if (std::count(array.spareDrives.begin(), array.spareDrives.end(), drive.index))
                type = Schema::PhysicalDrive::DRIVE_TYPE_SPARE;
        }
    };
    if (owner != nullptr)
        classify(*owner);
    if (group != nullptr)
        for (const Controller& controller : *group)
            classify(controller);
    DevicePtr device(new Schema::PhysicalDrive(nullptr, static_cast<std::uint16_t>(drive.index), type));
    const std::pair<const char*, const std::string*> positions[] = {
        {"ATTR_NAME_PORT", &drive.port},         {"ATTR_NAME_BOX", &drive.box},
        {"ATTR_NAME_BAY", &drive.bay},           {"ATTR_NAME_SCSI_BUS", &drive.scsiBus},
        {"ATTR_NAME_SCSI_ID", &drive.scsiId},    {"ATTR_NAME_INTERFACE", &drive.interface},
    };
    // An empty position is left out instead of being published as empty text. A bus-addressed
    // drive thus has no port, box or bay attribute at all.
    for (const auto& position : positions)
        if (!position.second->empty())
            publish(*device, position.first, *position.second);
    publish(*device, "ATTR_NAME_TOTAL_BLOCKS", std::to_string(drive.blocks));
    publishAll(*device, drive.attributes);
    return device;
}

// Adds up the logical drives of all arrays on the controller. The write effects also use the sum
// as the next free number, because logical drives are numbered per controller and not per array.
unsigned logicalDriveCount(const Controller& controller)
{
    unsigned count = 0;
    for (const Array& array : controller.arrays)
        count += static_cast<unsigned>(array.logicalDrives.size());
    return count;
}

DevicePtr newController(const Controller& controller)
{
    DevicePtr device(new Schema::ArrayController(nullptr, false, MAX_LOGICAL_DRIVES, MAX_PHYSICAL_DRIVES,
                                                 controller.key.c_str()));
    publish(*device, "ATTR_NAME_LOGICAL_DRIVE_COUNT", std::to_string(logicalDriveCount(controller)));
    publishAll(*device, controller.attributes);
    // Private attributes take a separate route from the public ones, and their values are stored
    // as Common::string inside the Any.
    for (const auto& value : controller.privateAttributes)
        device->publishPrivateAttribute(Core::PrivateAttributePair(
            value.first.c_str(), Common::Any(Common::string(value.second.c_str()))));
    return device;
}

// One fake discovery or association operation.
class DiscoveryOperation : public Core::DeviceOperation {
public:
    // The kind also decides the pass mask, so the two cannot disagree: an association operation
    // has to run after the drives it links are in the tree.
    DiscoveryOperation(const char* name, int kind)
        : Core::DeviceOperation(kind == KIND_ASSOCIATION ? MASK_ASSOCIATION_PASS : MASK_FIRST_PASS), m_name(name),
          m_kind(kind)
    {
    }
    Common::string getName() const override { return m_name; }
    int getKind() const override { return m_kind; }
    Common::shared_ptr<Core::Filter> pFilterImpl() const override
    {
        return Common::shared_ptr<Core::Filter>(new HarnessFilter(m_name, false));
    }

    // Settles the hold before reading, so that the first read after a hold shows the restored
    // records. With no current world nothing is published, and the visit still reports success.
    Core::OperationReturn visit(Core::Device& device) override
    {
        if (g_world != nullptr) {
            settleHold(*g_world);
            run(*g_world, device);
        }
        return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    }

private:
    void run(World& world, Core::Device& device)
    {
        // Made a std::string so that the comparisons below look at the text and not at the address
        // of a character array.
        const std::string name = m_name;
        if (name == DISCOVER_ROOT) {
            // The root publishes just the top level. Arrays, drives and inner controllers follow
            // when the new devices are visited by their own discovery operations.
            for (const Controller& controller : world.controllers)
                device.publishDevice(newController(controller));
            for (const StorageSystem& system : world.systems) {
                Schema::StorageSystem::ControllerPath path;
                path.active = 1;
                DevicePtr published(new Schema::StorageSystem(path, MAX_LOGICAL_DRIVES, MAX_PHYSICAL_DRIVES,
                                                              system.serial.c_str(), "PRODUCT",
                                                              "ATTR_VALUE_BUS_TYPE_FIBRE"));
                unsigned count = 0;
                for (const Controller& controller : system.controllers)
                    count += logicalDriveCount(controller);
                publish(*published, "ATTR_NAME_LOGICAL_DRIVE_COUNT", std::to_string(count));
                publishAll(*published, system.attributes);
                device.publishDevice(published);
            }
        } else if (name == DISCOVER_SYSTEM) {
            // A device does not point back to its record, so the system is found again by its
            // serial number.
            const std::string serial = text(device, "ATTR_NAME_CHASSIS_SERIAL_NUMBER");
            for (const StorageSystem& system : world.systems) {
                if (system.serial != serial)
                    continue;
                // The system's own information, as its read would publish it.
                unsigned count = 0;
                for (const Controller& controller : system.controllers)
                    count += logicalDriveCount(controller);
                publish(device, "ATTR_NAME_LOGICAL_DRIVE_COUNT", std::to_string(count));
                publishAll(device, system.attributes);
                for (const Controller& controller : system.controllers)
                    device.publishDevice(newController(controller));
                // A storage system shows the arrays of its first controller. recordOf makes the
                // same choice when a write on the system looks for its record, and the two have to
                // stay in step.
                if (!system.controllers.empty())
                    publishArrays(device, system.controllers.front());
                for (const PhysicalDrive& drive : system.drives)
                    device.publishDevice(newDrive(drive, nullptr, &system.controllers));
                for (const std::string& initiator : system.initiators)
                    device.publishDevice(DevicePtr(new Schema::Initiator(initiator.c_str())));
            }
        } else if (name == DISCOVER_CONTROLLER) {
            Controller* controller = world.controller(controllerKey(device));
            if (controller == nullptr)
                return;
            // World::controller also finds controllers inside storage systems. Comparing addresses
            // lets just the local ones through: the arrays and drives of a system hang below the
            // system, and publishing them here too would show them twice.
            for (const Controller& local : world.controllers)
                if (&local == controller) {
                    publishArrays(device, *controller);
                    for (const PhysicalDrive& drive : controller->drives)
                        device.publishDevice(newDrive(drive, controller, nullptr));
                }
        } else if (name == DISCOVER_ARRAY) {
            // An array number is unique within one controller alone, so the record is reached
            // through the parent first and by number second.
            DevicePtr parent = device.getParent();
            Controller* controller = parent ? recordOf(world, *parent) : nullptr;
            const std::string number = text(device, "ATTR_NAME_ARRAY_NUMBER");
            if (controller == nullptr)
                return;
            for (const Array& array : controller->arrays) {
                if (std::to_string(array.number) != number)
                    continue;
                for (const LogicalDrive& drive : array.logicalDrives) {
                    DevicePtr published(new Schema::LogicalDrive(static_cast<std::uint16_t>(drive.number), "0", "0",
                                                                 "0", "0", nullptr, false, ""));
                    // A logical drive without a volume ID gets no such attribute.
                    if (!drive.volumeId.empty())
                        publish(*published, "ATTR_NAME_VOLUME_UNIQUE_IDENTIFIER", drive.volumeId);
                    publishAll(*published, drive.attributes);
                    device.publishDevice(published);
                }
            }
        } else {
            associate(world, device);
        }
    }

    // Publishes the arrays with their numbers, labels and data drives. Logical drives come later
    // from the discovery of the array itself.
    static void publishArrays(Core::Device& device, const Controller& controller)
    {
        for (const Array& array : controller.arrays) {
            ::PhysicalDriveMap dataMap(driveMapLimits());
            // A drive's world index is its position in the map, whose layout is made for
            // MAX_PHYSICAL_DRIVES drives.
            for (unsigned index : array.dataDrives)
                dataMap.set(index);
            // The remaining drive maps are empty even when the record has spares. Spares show in
            // the tree through the drive type and the spare association.
            const ::PhysicalDriveMap empty(driveMapLimits());
            DevicePtr published(new Schema::Array(static_cast<std::uint16_t>(array.number),
                                                  ::LogicalDriveMap(driveMapLimits()), dataMap, empty, empty, empty,
                                                  empty, Schema::Array::LogicalDriveRecords(), 0, 0));
            publish(*published, "ATTR_NAME_ARRAY_LABEL", arrayLabel(array.number));
            if (!array.spareMode.empty())
                publish(*published, "ATTR_NAME_SPARE_REBUILD_MODE", array.spareMode);
            publishAll(*published, array.attributes);
            device.publishDevice(published);
        }
    }

    // Drives of the device's tree (or its storage system's) with the given
    // world indexes, in the order given.
    static void link(Core::Device& device, const char* associationName, const DevicePtr& driveParent,
                     const std::vector<unsigned>& indexes)
    {
        Common::shared_ptr<Core::DeviceAssociation> association(
            new Core::DeviceAssociation(Common::string(associationName)));
        // The outer loop runs over the indexes, which is what keeps the given order. An index with
        // no such drive below the parent adds nothing, and an empty list still publishes an empty
        // association.
        for (unsigned index : indexes) {
            for (auto child = driveParent->childrenBegin(); child != driveParent->childrenEnd(); ++child)
                if (text(**child, TYPE) == TYPE_PHYSICAL_DRIVE &&
                    text(**child, "ATTR_NAME_DEVICE_NUMBER") == std::to_string(index))
                    association->addDevice(*child);
        }
        // The association pass runs again at a later reenumeration, so the link from the earlier
        // pass is taken away before the new one is published.
        if (device.hasAssociation(Common::string(associationName)))
            device.removeAssociation(Common::string(associationName));
        device.publishAssociation(association);
    }

    // Finds where the drives hang: below the storage system for one of its controllers, otherwise
    // below the device itself. A storage system passed in has the root as its parent and so gives
    // itself back.
    static DevicePtr driveParentOf(const DevicePtr& controller)
    {
        DevicePtr parent = controller->getParent();
        if (parent && text(*parent, TYPE) == TYPE_STORAGE_SYSTEM)
            return parent;
        return controller;
    }

    // Runs in the association pass, when discovery has already put the drives and initiators in
    // the tree, since the links are made to those devices and not to records.
    void associate(World& world, Core::Device& device)
    {
        const std::string name = m_name;
        if (name == ASSOCIATE_ARRAY) {
            DevicePtr controllerDevice = device.getParent();
            Controller* controller = controllerDevice ? recordOf(world, *controllerDevice) : nullptr;
            if (controller == nullptr)
                return;
            for (const Array& array : controller->arrays) {
                if (std::to_string(array.number) != text(device, "ATTR_NAME_ARRAY_NUMBER"))
                    continue;
                link(device, "ASSOCIATION_DATA_DRIVE", driveParentOf(controllerDevice), array.dataDrives);
                link(device, "ASSOCIATION_SPARE_DRIVE", driveParentOf(controllerDevice), array.spareDrives);
            }
        } else if (name == ASSOCIATE_UNASSIGNED) {
            std::vector<unsigned> unassigned;
            DevicePtr self = device.getSharedThis();
            // Reads the type that newDrive gave the drives. A controller inside a storage system
            // has no drives below it here, so the list stays empty for it.
            for (auto child = device.childrenBegin(); child != device.childrenEnd(); ++child)
                if (text(**child, TYPE) == TYPE_PHYSICAL_DRIVE &&
                    text(**child, "ATTR_NAME_DRIVE_TYPE") == "ATTR_VALUE_DRIVE_TYPE_UNASSIGNED")
                    unassigned.push_back(static_cast<unsigned>(std::stoul(text(**child, "ATTR_NAME_DEVICE_NUMBER"))));
            // Unlike the data and spare links, this one is not published for an empty list.
            if (!unassigned.empty())
                link(device, "ASSOCIATION_UNASSIGNED_PHYSICAL_DRIVE", self, unassigned);
        } else if (name == ASSOCIATE_INITIATORS) {
            // The device is a logical drive: its parent is the array, and the parent of that is
            // the controller or storage system that holds the configuration.
            DevicePtr array = device.getParent();
            DevicePtr controllerDevice = array ? array->getParent() : DevicePtr();
            Controller* controller = controllerDevice ? recordOf(world, *controllerDevice) : nullptr;
            DevicePtr system = controllerDevice ? driveParentOf(controllerDevice) : DevicePtr();
            if (controller == nullptr || !system)
                return;
            for (const Array& record : controller->arrays)
                for (const LogicalDrive& drive : record.logicalDrives) {
                    if (text(*array, "ATTR_NAME_ARRAY_NUMBER") != std::to_string(record.number) ||
                        text(device, "ATTR_NAME_DRIVE_NUMBER") != std::to_string(drive.number))
                        continue;
                    Common::shared_ptr<Core::DeviceAssociation> association(
                        new Core::DeviceAssociation(Common::string("ASSOCIATION_INITIATOR_WITH_ACCESS")));
                    // Initiators are children of the storage system. Below a local controller
                    // there are none, so the association is published empty whatever the record
                    // says.
                    for (const std::string& initiator : drive.initiatorsWithAccess)
                        for (auto child = system->childrenBegin(); child != system->childrenEnd(); ++child)
                            if (text(**child, TYPE) == TYPE_INITIATOR &&
                                text(**child, "ATTR_NAME_INITIATOR_ID") == initiator)
                                association->addDevice(*child);
                    device.removeAssociation(Common::string("ASSOCIATION_INITIATOR_WITH_ACCESS"));
                    device.publishAssociation(association);
                }
        }
    }

    const char* m_name;
    int m_kind;
};

// --- Default effects of the test write operations on the world. ---

std::vector<std::string> argumentValues(const Core::DeviceOperation& operation, const char* name, int action = 8)
{
    // An argument has an action beside its name and value, and just those with the wanted action
    // are collected, in argument order. Most effects use the default of 8, while the access list
    // change asks for 4 and 1 separately.
    std::vector<std::string> values;
    for (auto it = operation.argumentsBegin(); it != operation.argumentsEnd(); ++it)
        if (it->second.first == Common::string(name) && static_cast<int>(it->first) == action)
            values.push_back(it->second.second.getValue().toString().c_str());
    return values;
}

// Gives the first value, or empty text when the argument is missing. A caller cannot tell a
// missing argument from an empty one.
std::string argumentValue(const Core::DeviceOperation& operation, const char* name)
{
    const std::vector<std::string> values = argumentValues(operation, name);
    return values.empty() ? std::string() : values.front();
}

// Climbs from the device itself to the nearest controller or storage system, so it works for a
// logical drive or an array as well as for the controller. A device with neither above it gives
// null.
Controller* owningController(World& world, Core::Device& device)
{
    DevicePtr current = device.getSharedThis();
    while (current && text(*current, TYPE) != TYPE_ARRAY_CONTROLLER && text(*current, TYPE) != TYPE_STORAGE_SYSTEM)
        current = current->getParent();
    return current ? recordOf(world, *current) : nullptr;
}

// Translates the unique IDs a write carries into world indexes by looking the drives up in the
// tree. An ID that finds no drive is skipped, so the result can be shorter than the input.
std::vector<unsigned> driveIndexes(World& world, const std::vector<std::string>& uniqueIds)
{
    std::vector<unsigned> indexes;
    for (const std::string& id : uniqueIds) {
        DevicePtr drive = world.device(id);
        if (drive)
            indexes.push_back(static_cast<unsigned>(std::stoul(text(*drive, "ATTR_NAME_DEVICE_NUMBER"))));
    }
    return indexes;
}

// Accepts the array device or anything below it, such as a logical drive. The result points into
// the controller's array vector and is no longer valid once arrays are added or removed.
Array* arrayRecord(World& world, Core::Device& device)
{
    Controller* controller = owningController(world, device);
    DevicePtr current = device.getSharedThis();
    while (current && text(*current, TYPE) != TYPE_ARRAY)
        current = current->getParent();
    if (controller == nullptr || !current)
        return nullptr;
    for (Array& array : controller->arrays)
        if (std::to_string(array.number) == text(*current, "ATTR_NAME_ARRAY_NUMBER"))
            return &array;
    return nullptr;
}

// Changes the records as a controller would after a successful write. Operations not named here
// change nothing, and the tree does not follow until it is reenumerated.
void defaultEffect(World& world, const std::string& name, Core::Device& device, const Core::DeviceOperation& operation,
                   Core::OperationReturn& result)
{
    if (name == "OPERATION_WRITE_CREATE_ARRAY" || name == "OPERATION_WRITE_CREATE_CACHING_ARRAY") {
        Controller* controller = owningController(world, device);
        if (controller == nullptr)
            return;
        Array array;
        // The new number is one above the highest in use, and gaps stay open: with arrays 0 and 2
        // the next is 3.
        for (const Array& existing : controller->arrays)
            array.number = std::max(array.number, existing.number + 1);
        array.dataDrives = driveIndexes(world, argumentValues(operation, "ATTR_NAME_UNIQUE_ID"));
        array.spareMode = argumentValue(operation, "ATTR_NAME_SPARE_REBUILD_MODE");
        controller->arrays.push_back(array);
        // Returns the number with the result, so that the caller can find the array it has just
        // made.
        result.publishAttribute(
            Core::AttributePair("ATTR_NAME_ARRAY_NUMBER", Core::AttributeValue(std::to_string(array.number).c_str())));
    } else if (name == "OPERATION_WRITE_CREATE_LOGICAL_DRIVE" ||
               name == "OPERATION_WRITE_CREATE_CACHING_LOGICAL_DRIVE") {
        Controller* controller = owningController(world, device);
        Array* array = arrayRecord(world, device);
        if (controller == nullptr || array == nullptr)
            return;
        const std::string count = argumentValue(operation, "ATTR_NAME_VOLUMES_TO_CREATE");
        // A missing count means one logical drive. Text that does not begin with a number makes
        // stoul throw.
        const unsigned volumes = count.empty() ? 1 : static_cast<unsigned>(std::stoul(count));
        for (unsigned i = 0; i < volumes; ++i) {
            LogicalDrive drive;
            // Counted again on each turn, because the drive just added raises the count. With two
            // logical drives present and three asked for, the numbers are 2, 3 and 4, and the
            // volumes VOLUME2 to VOLUME4.
            drive.number = logicalDriveCount(*controller);
            drive.volumeId = "VOLUME" + std::to_string(drive.number);
            array->logicalDrives.push_back(drive);
        }
    } else if (name == "OPERATION_WRITE_DELETE_ARRAY") {
        Controller* controller = owningController(world, device);
        Array* array = arrayRecord(world, device);
        // arrayRecord points into this same vector, so the distance from its start is the index to
        // erase. The other arrays keep their numbers.
        if (controller != nullptr && array != nullptr)
            controller->arrays.erase(controller->arrays.begin() + (array - controller->arrays.data()));
    } else if (name == "OPERATION_WRITE_MANAGE_SPARE_DRIVE") {
        Array* array = arrayRecord(world, device);
        if (array == nullptr)
            return;
        // The list given replaces the old spares, so a write without drives removes them all. The
        // rebuild mode stays as it was unless a new one is given.
        array->spareDrives = driveIndexes(world, argumentValues(operation, "ATTR_NAME_UNIQUE_ID"));
        const std::string mode = argumentValue(operation, "ATTR_NAME_SPARE_REBUILD_MODE");
        if (!mode.empty())
            array->spareMode = mode;
    } else if (name == "OPERATION_WRITE_CLEAR_CONFIGURATION") {
        Controller* controller = owningController(world, device);
        if (controller != nullptr)
            controller->arrays.clear();
    } else if (name == "OPERATION_WRITE_AUTO_CONFIGURE_STORAGE") {
        Controller* controller = owningController(world, device);
        if (controller == nullptr)
            return;
        // Collects the data and spare drives of all arrays on this controller. Example: of drives
        // 0 to 3, drive 1 is in array 0, so the new array 1 takes drives 0, 2 and 3 and gets one
        // logical drive.
        std::set<unsigned> used;
        for (const Array& array : controller->arrays) {
            used.insert(array.dataDrives.begin(), array.dataDrives.end());
            used.insert(array.spareDrives.begin(), array.spareDrives.end());
        }
        Array array;
        for (const Array& existing : controller->arrays)
            array.number = std::max(array.number, existing.number + 1);
        for (const PhysicalDrive& drive : world.drivesOf(*controller))
            if (!used.count(drive.index))
                array.dataDrives.push_back(drive.index);
        // When all drives are in use no array is added, and the operation still counts as a
        // success.
        if (array.dataDrives.empty())
            return;
        LogicalDrive drive;
        drive.number = logicalDriveCount(*controller);
        drive.volumeId = "VOLUME" + std::to_string(drive.number);
        array.logicalDrives.push_back(drive);
        controller->arrays.push_back(array);
    } else if (name == "OPERATION_WRITE_MANAGE_SSP_STATE") {
        // The state is kept as an ordinary attribute of the record, and the next discovery
        // publishes it on the device. The unique ID tells whether a storage system or a controller
        // is meant.
        const std::string id = text(device, UNIQUE_ID);
        const std::string value = argumentValue(operation, "ATTR_NAME_SSP_STATE");
        for (StorageSystem& system : world.systems)
            if ("SS:" + system.serial == id)
                system.attributes["ATTR_NAME_SSP_STATE"] = value;
        if (Controller* controller = world.controller(controllerKey(device)))
            controller->attributes["ATTR_NAME_SSP_STATE"] = value;
    } else if (name == "OPERATION_WRITE_MANAGE_SSP_ACL") {
        Controller* controller = owningController(world, device);
        Array* array = arrayRecord(world, device);
        if (controller == nullptr || array == nullptr)
            return;
        for (LogicalDrive& drive : array->logicalDrives) {
            if (std::to_string(drive.number) != text(device, "ATTR_NAME_DRIVE_NUMBER"))
                continue;
            // The write names initiators by unique ID, while the records hold the initiator ID
            // that the association operation compares, so the ID is translated through the tree.
            auto initiatorOf = [&](const std::string& uniqueId) {
                DevicePtr initiator = world.device(uniqueId);
                return initiator ? text(*initiator, "ATTR_NAME_INITIATOR_ID") : std::string();
            };
            // Removals come before additions, so an initiator named in both ends up with access.
            for (const std::string& id : argumentValues(operation, "ATTR_NAME_UNIQUE_ID", 4)) {
                auto& list = drive.initiatorsWithAccess;
                list.erase(std::remove(list.begin(), list.end(), initiatorOf(id)), list.end());
            }
            for (const std::string& id : argumentValues(operation, "ATTR_NAME_UNIQUE_ID", 1))
                drive.initiatorsWithAccess.push_back(initiatorOf(id));
        }
    }
}

// One test write operation.
class WriteOperation : public Core::DeviceOperation {
public:
    explicit WriteOperation(const std::string& name) : Core::DeviceOperation(0), m_name(name) {}
    Common::string getName() const override { return m_name.c_str(); }
    // An operation the world says does not exist is of no kind at all: the
    // device neither offers it nor lists it as unavailable.
    int getKind() const override
    {
        // Asks without a device ID, so existence is decided by the behaviour of the operation as a
        // whole. One set for a single device is not looked at here.
        const Behaviour* behaviour = g_world != nullptr ? g_world->find(m_name, std::string()) : nullptr;
        return behaviour != nullptr && !behaviour->exists ? KIND_NONE : KIND_WRITE;
    }
    Common::shared_ptr<Core::Filter> pFilterImpl() const override
    {
        return Common::shared_ptr<Core::Filter>(new HarnessFilter(m_name, true));
    }
    // Uses the test's own capability tree when it set one. Otherwise the caller gets an empty
    // capability and not a null pointer.
    CapabilityPtr buildCapabilities(Common::shared_ptr<Core::Device> device) override
    {
        const Behaviour* behaviour =
            g_world != nullptr ? g_world->find(m_name, device ? text(*device, UNIQUE_ID) : std::string()) : nullptr;
        if (behaviour != nullptr && behaviour->capabilities)
            return behaviour->capabilities(device);
        return CapabilityPtr(new Core::Capability());
    }

    // The order matters: the hold is settled before a record is touched, the line is logged before
    // the effect runs, and the tree is read again last, when the records are complete.
    Core::OperationReturn visit(Core::Device& device) override
    {
        if (g_world == nullptr)
            return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE);
        const std::string id = text(device, UNIQUE_ID);
        std::string line = m_name + " " + id;
        // A log line is the operation, the device ID and then the arguments as name=value/action,
        // for example "OPERATION_WRITE_MANAGE_SSP_STATE AC:1 ATTR_NAME_SSP_STATE=x/8". Tests that
        // compare lines depend on this form.
        for (auto it = argumentsBegin(); it != argumentsEnd(); ++it)
            line += std::string(" ") + it->second.first.c_str() + "=" + it->second.second.getValue().toString().c_str() +
                    "/" + std::to_string(static_cast<int>(it->first));
        // Under a hold of the send fuse nothing leaves the program: the steps
        // of a check before a clear make their arrays and logical drives in
        // the staged tree alone.
        settleHold(*g_world);
        if (!SendFuse::held())
            g_world->log.push_back(line);
        const Behaviour* behaviour = g_world->find(m_name, id);
        // Takes the place of a behaviour the test did not set, so that the code below needs no
        // null checks. It also supplies the status under a hold.
        Behaviour standard;
        if (behaviour == nullptr)
            behaviour = &standard;
        // The status and the failure reason are the controller's answer,
        // which an operation made in the tree alone never asks for.
        const bool answered = !SendFuse::held();
        Core::OperationReturn result(answered ? behaviour->status.c_str() : standard.status.c_str());
        if (answered && !behaviour->failureReason.empty())
            result.publishAttribute(
                Core::AttributePair(Interface::QORLMod::OperationReturn::ATTR_NAME_OPERATION_FAILURE_REASON,
                                    Core::AttributeValue(behaviour->failureReason.c_str())));
        // Unlike the status and failure reason, these attributes are added under a hold and on
        // failure too.
        for (const auto& attribute : behaviour->result)
            result.publishAttribute(
                Core::AttributePair(attribute.first.c_str(), Core::AttributeValue(attribute.second.c_str())));
        // An effect set by the test replaces the default one completely and runs even when the
        // status is a failure. The default effect runs on success alone.
        if (behaviour->effect)
            behaviour->effect(device, *this, result);
        else if (result.isSuccess())
            defaultEffect(*g_world, m_name, device, *this, result);
        // As the creation operations do: a new array hangs below its
        // controller, and new logical drives (when asked) below their array,
        // when the operation returns.
        if (result.isSuccess() && (argumentValue(*this, "ATTR_NAME_AUTO_REENUMERATE") == "YES" ||
                                   m_name == "OPERATION_WRITE_CREATE_ARRAY" ||
                                   m_name == "OPERATION_WRITE_CREATE_CACHING_ARRAY")) {
            // Brings the changed records into the tree below this device. Under a hold the staged
            // records are read, so the next step of a check finds the array that this step made.
            Core::Device::ReenumeratePredicate everything;
            device.reenumerate(everything);
        }
        return result;
    }

private:
    std::string m_name;
};

class WriteCreator : public DeviceOperationCreatorBase {
public:
    explicit WriteCreator(const std::string& name) : m_name(name) {}
    Common::shared_ptr<Core::DeviceOperation> create() override
    {
        return Common::shared_ptr<Core::DeviceOperation>(new WriteOperation(m_name));
    }

private:
    std::string m_name;
};

class DiscoveryCreator : public DeviceOperationCreatorBase {
public:
    DiscoveryCreator(const char* name, int kind) : m_name(name), m_kind(kind) {}
    Common::shared_ptr<Core::DeviceOperation> create() override
    {
        return Common::shared_ptr<Core::DeviceOperation>(new DiscoveryOperation(m_name, m_kind));
    }

private:
    const char* m_name;
    int m_kind;
};

// The creator of a declaration row for one of the fake discoveries.
template <const char* name, int kind>
DeviceOperationCreatorBase* discoveryCreator()
{
    // Name and kind are template arguments, so each pair becomes a plain function without
    // parameters, as a declaration row requires.
    return new DiscoveryCreator(name, kind);
}

// A row's creator is a plain function, while the fake writes are one class
// under many names: the write being declared hands its name over here.
std::string g_declaredWrite;

DeviceOperationCreatorBase* declaredWriteCreator()
{
    // The creator copies the name, because the shared string changes with the next write that is
    // declared.
    return new WriteCreator(g_declaredWrite);
}

// Associations point across the tree, for instance from an array to drives below its controller.
// They are dropped on all levels so that no such link remains when the tree is let go.
void releaseAssociations(Core::Device& device)
{
    device.unpublishAllAssociations();
    for (auto child = device.childrenBegin(); child != device.childrenEnd(); ++child)
        releaseAssociations(**child);
}

// Given to CActioneer as its operation set-up, so that the operations in use are the ones startUp
// declares.
void noOperationSetup() {}

}  // namespace

// --- The test start-up list. ---

const std::vector<std::pair<std::string, std::string>>& enabledWriteOperations()
{
    // Pairs of device type and operation name, with one entry for each type that offers the
    // operation. A type used here also has to be in the class list in startUp, or its operation
    // would be enabled without having been declared.
    static const std::vector<std::pair<std::string, std::string>> pairs = {
        {TYPE_ARRAY_CONTROLLER, "OPERATION_WRITE_CLEAR_CONFIGURATION"},
        {TYPE_ARRAY_CONTROLLER, "OPERATION_WRITE_FLASH_ARRAY_CONTROLLER_FIRMWARE"},
        {TYPE_ARRAY_CONTROLLER, "OPERATION_WRITE_AUTO_CONFIGURE_STORAGE"},
        {TYPE_ARRAY_CONTROLLER, "OPERATION_WRITE_CREATE_ARRAY"},
        {TYPE_ARRAY_CONTROLLER, "OPERATION_WRITE_CREATE_CACHING_ARRAY"},
        {TYPE_ARRAY_CONTROLLER, "OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS"},
        {TYPE_ARRAY_CONTROLLER, "OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS"},
        {TYPE_ARRAY_CONTROLLER, "OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR"},
        {TYPE_ARRAY_CONTROLLER, "OPERATION_WRITE_SET_BOOT_VOLUME"},
        {TYPE_ARRAY_CONTROLLER, "OPERATION_WRITE_SET_SPARE_MODE"},
        {TYPE_ARRAY_CONTROLLER, "OPERATION_WRITE_FLUSH_DISABLE_CACHE"},
        {TYPE_ARRAY_CONTROLLER, "OPERATION_WRITE_SET_DRIVE_WRITE_CACHE"},
        {TYPE_ARRAY_CONTROLLER, "OPERATION_WRITE_SET_SPLIT_READCACHE"},
        {TYPE_ARRAY_CONTROLLER, "OPERATION_WRITE_SET_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE"},
        {TYPE_ARRAY_CONTROLLER, "OPERATION_WRITE_MANAGE_SSP_STATE"},
        {TYPE_STORAGE_SYSTEM, "OPERATION_WRITE_CLEAR_CONFIGURATION"},
        {TYPE_STORAGE_SYSTEM, "OPERATION_WRITE_AUTO_CONFIGURE_STORAGE"},
        {TYPE_STORAGE_SYSTEM, "OPERATION_WRITE_CREATE_ARRAY"},
        {TYPE_STORAGE_SYSTEM, "OPERATION_WRITE_MANAGE_SSP_STATE"},
        {TYPE_STORAGE_SYSTEM, "OPERATION_WRITE_SET_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE"},
        {TYPE_STORAGE_SYSTEM, "OPERATION_WRITE_MANAGE_BOX_NAME"},
        {TYPE_STORAGE_SYSTEM, "OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS"},
        {TYPE_ARRAY, "OPERATION_WRITE_CREATE_LOGICAL_DRIVE"},
        {TYPE_ARRAY, "OPERATION_WRITE_CREATE_CACHING_LOGICAL_DRIVE"},
        {TYPE_ARRAY, "OPERATION_WRITE_DELETE_ARRAY"},
        {TYPE_ARRAY, "OPERATION_WRITE_MANAGE_SPARE_DRIVE"},
        {TYPE_ARRAY, "OPERATION_WRITE_EXPAND_ARRAY"},
        {TYPE_ARRAY, "OPERATION_WRITE_SHRINK_ARRAY"},
        {TYPE_ARRAY, "OPERATION_WRITE_MOVE_ARRAY"},
        {TYPE_ARRAY, "OPERATION_WRITE_SPLIT_ARRAY"},
        {TYPE_ARRAY, "OPERATION_WRITE_JOIN_ARRAY"},
        {TYPE_LOGICAL_DRIVE, "OPERATION_WRITE_CREATE_CACHING_LOGICAL_DRIVE"},
        {TYPE_LOGICAL_DRIVE, "OPERATION_WRITE_DELETE_LOGICAL_DRIVE"},
        {TYPE_LOGICAL_DRIVE, "OPERATION_WRITE_EXTEND_LOGICAL_DRIVE"},
        {TYPE_LOGICAL_DRIVE, "OPERATION_WRITE_MIGRATE_LOGICAL_DRIVE"},
        {TYPE_LOGICAL_DRIVE, "OPERATION_WRITE_REORDER_LOGICAL_DRIVE"},
        {TYPE_LOGICAL_DRIVE, "OPERATION_WRITE_SET_PREFERRED_PATH"},
        {TYPE_LOGICAL_DRIVE, "OPERATION_WRITE_MANAGE_SSP_ACL"},
        {TYPE_LOGICAL_DRIVE, "OPERATION_WRITE_MODIFY_SSD_CACHING_PARAMETERS"},
        {TYPE_INITIATOR, "OPERATION_WRITE_MANAGE_CONNECTION_NAME"},
        {TYPE_INITIATOR, "OPERATION_WRITE_MANAGE_HOST_MODE"},
    };
    return pairs;
}

void startUp()
{
    // Each World calls this, but declarations and class lists are shared by the whole process, so
    // a second run would add the operations again.
    static bool done = false;
    if (done)
        return;
    done = true;
    CActioneer::setOperationSetup(&noOperationSetup);

    namespace RC = Core::RegisteredClasses;
    const Core::OperationDeclaration discovery[] = {
        {{&RC::StorageSystem}, DISCOVER_SYSTEM, &discoveryCreator<DISCOVER_SYSTEM, KIND_DISCOVER>},
        {{&RC::ArrayController}, DISCOVER_CONTROLLER, &discoveryCreator<DISCOVER_CONTROLLER, KIND_DISCOVER>},
        {{&RC::Array}, DISCOVER_ARRAY, &discoveryCreator<DISCOVER_ARRAY, KIND_DISCOVER>},
        {{&RC::Array}, ASSOCIATE_ARRAY, &discoveryCreator<ASSOCIATE_ARRAY, KIND_ASSOCIATION>},
        {{&RC::ArrayController, &RC::StorageSystem},
         ASSOCIATE_UNASSIGNED,
         &discoveryCreator<ASSOCIATE_UNASSIGNED, KIND_ASSOCIATION>},
        {{&RC::LogicalDrive}, ASSOCIATE_INITIATORS, &discoveryCreator<ASSOCIATE_INITIATORS, KIND_ASSOCIATION>},
    };
    Core::declareOperations(discovery);
    const Core::RegistrationClass* classes[] = {&RC::ArrayController, &RC::StorageSystem, &RC::Array,
                                                &RC::LogicalDrive, &RC::Initiator};
    for (const auto& pair : enabledWriteOperations()) {
        // Every write the harness enables is declared here with its stand-in
        // creator.
        for (const Core::RegistrationClass* deviceClass : classes)
            if (pair.first == deviceClass->deviceType) {
                // Set right before its row is declared, since declaredWriteCreator has no other
                // way to learn the name. For this reason the writes are declared one row at a time
                // and not as one table.
                g_declaredWrite = pair.second;
                // The row is a local, but the name it points to belongs to the static pair list
                // and stays valid.
                const Core::OperationDeclaration row{{deviceClass}, pair.second.c_str(), &declaredWriteCreator};
                Core::declareOperations(&row, 1);
            }
    }
    // Enabling follows once all rows are declared. A row for two classes, such as the unassigned
    // drives, is enabled for both device types.
    for (const Core::OperationDeclaration& row : discovery)
        for (const Core::RegistrationClass* deviceClass : row.deviceClasses)
            Core::OperationRegistry::enableOperation(deviceClass->deviceType, row.operationName);
    for (const auto& pair : enabledWriteOperations())
        Core::OperationRegistry::enableOperation(pair.first.c_str(), pair.second.c_str());
    // HarnessRoot is not among the registered classes, so its discovery goes straight into its
    // class list.
    DeviceOperationRegistry<HarnessRoot>::classOperations().push_back(
        Common::shared_ptr<Core::DeviceOperation>(new DiscoveryOperation(DISCOVER_ROOT, KIND_DISCOVER)));
}

PhysicalDrive driveAt(unsigned index, const std::string& port, const std::string& box, int bay,
                      unsigned long long blocks, const std::string& interface)
{
    PhysicalDrive drive;
    drive.index = index;
    drive.port = port;
    drive.box = box;
    // A negative bay means "derive it": drive 0 goes to bay 1 and drive 3 to bay 4. A bay of 0 is
    // taken as given.
    drive.bay = std::to_string(bay < 0 ? index + 1 : static_cast<unsigned>(bay));
    drive.blocks = blocks;
    drive.interface = interface;
    return drive;
}

// The key becomes part of the unique ID, so key "1" is found as "AC:1". The drives get indexes
// from 0 and sit in bays from 1 in box 1 on port 1I.
Controller localController(const std::string& key, const std::string& slot, unsigned drives)
{
    Controller controller;
    controller.key = key;
    controller.attributes["ATTR_NAME_SLOT"] = slot;
    controller.attributes["ATTR_NAME_CONTROLLER_NAME"] = "ATTR_VALUE_CONTROLLER_NAME_TEST";
    for (unsigned index = 0; index < drives; ++index)
        controller.drives.push_back(driveAt(index, "1I", "1"));
    return controller;
}

// --- World. ---

World::World()
{
    // The tree is not built here but at the first call of root(), which leaves a test time to fill
    // in controllers and systems.
    startUp();
    g_world = this;
    // Drops a snapshot left from an earlier world, whose records would otherwise be restored into
    // this one.
    g_recordsBeforeHold.reset();
}

World::~World()
{
    // The order counts: first the models built on the devices, then the links between devices,
    // then the root's pointer to itself, and last the world's own pointer. Without releaseSelf the
    // root would keep itself and its tree alive.
    m_models.clear();
    if (m_root) {
        releaseAssociations(*m_root);
        dynamic_cast<HarnessRoot&>(*m_root).releaseSelf();
        m_root = DevicePtr();
    }
    g_world = nullptr;
}

World* currentWorld()
{
    return g_world;
}

// Creates a default behaviour at the first request, which the test then fills in. One for a single
// device is stored under a joined key, such as "OPERATION_WRITE_DELETE_ARRAY@" followed by the
// device ID.
Behaviour& World::on(const std::string& operation, const std::string& deviceId)
{
    return m_behaviours[deviceId.empty() ? operation : operation + "@" + deviceId];
}

// The device's own entry wins as a whole and is not merged with the general one, so fields left
// unset in it keep their defaults. Null means that the test set nothing.
const Behaviour* World::find(const std::string& operation, const std::string& deviceId) const
{
    if (!deviceId.empty()) {
        auto own = m_behaviours.find(operation + "@" + deviceId);
        if (own != m_behaviours.end())
            return &own->second;
    }
    auto general = m_behaviours.find(operation);
    return general == m_behaviours.end() ? nullptr : &general->second;
}

DevicePtr World::root()
{
    if (!m_root) {
        // Has to be stored before rediscover runs, because that calls root() again and would
        // otherwise recurse without end.
        m_root = HarnessRoot::create();
        rediscover();
    }
    return m_root;
}

// Reads the tree again from the records. A test that edits controllers or systems after the tree
// was built has to call this before it looks at devices.
void World::rediscover()
{
    Core::Device::ReenumeratePredicate everything;
    root()->reenumerate(everything);
}

const ControllerList& World::controllerModels()
{
    // The models are built anew on each call, so the reference and the models from an earlier call
    // must not be kept across the next one.
    m_models.clear();
    DevicePtr top = root();
    for (auto child = top->childrenBegin(); child != top->childrenEnd(); ++child)
        m_models.push_back(std::make_unique<::Controller>(*child));
    return m_models;
}

// Searches downwards from the root and builds the tree first if needed. The result is a null
// pointer when no device has the ID.
DevicePtr World::device(const std::string& uniqueId)
{
    Core::DeviceFinder finder(root());
    finder.addCriterion(Core::AttributePair(UNIQUE_ID, Core::AttributeValue(uniqueId.c_str())));
    return finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
}

// Local controllers are searched before those inside storage systems, so a key used in both places
// gives the local one.
Controller* World::controller(const std::string& key)
{
    for (Controller& local : controllers)
        if (local.key == key)
            return &local;
    for (StorageSystem& system : systems)
        for (Controller& inner : system.controllers)
            if (inner.key == key)
                return &inner;
    return nullptr;
}

Controller* World::controllerOf(const Core::Device& device)
{
    // The cast is needed because owningController asks for the device's shared pointer through a
    // non-const reference. It does not alter the device.
    return owningController(*this, const_cast<Core::Device&>(device));
}

PhysicalDrive* World::drive(Controller& owner, unsigned index)
{
    for (PhysicalDrive& candidate : drivesOf(owner))
        if (candidate.index == index)
            return &candidate;
    return nullptr;
}

std::vector<PhysicalDrive>& World::drivesOf(Controller& owner)
{
    // Compares addresses and not keys, so the owner has to be the world's own record. A copy of a
    // storage system's controller would fall through to its own drive list instead of the
    // system's.
    for (StorageSystem& system : systems)
        for (Controller& inner : system.controllers)
            if (&inner == &owner)
                return system.drives;
    return owner.drives;
}

// --- Capability trees. ---

CapabilityPtr argumentClass(const std::string& attributeName)
{
    // Describes an argument as a single string value with an absolute action. The closed range has
    // no bounds yet: addRange publishes them, and addValue hangs single values below.
    return CapabilityPtr(
        new CapabilityClass(Core::AttributeValue(attributeName.c_str()),
                            Core::AttributeValue(Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_STRING),
                            Core::AttributeValue(Interface::QORLMod::Capability::ATTR_VALUE_CARDINALITY_SINGLE),
                            Core::AttributeValue(Interface::QORLMod::Capability::ATTR_VALUE_ACTION_ABSOLUTE),
                            Core::AttributeValue(Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_RANGE_CLOSED)));
}

// Returns the new node so that a test can hang further arguments below this particular value.
CapabilityPtr addValue(const CapabilityPtr& argument, const std::string& value, bool isDefault)
{
    CapabilityPtr node(new CapabilityInstance(Core::AttributeValue(value.c_str()), isDefault, false));
    argument->publishCapability(node);
    return node;
}

// Builds on argumentClass and adds both bounds as text before the range is published under its
// parent.
CapabilityPtr addRange(const CapabilityPtr& parent, const std::string& attributeName, const std::string& minimum,
                       const std::string& maximum)
{
    CapabilityPtr range = argumentClass(attributeName);
    range->publishAttribute(Core::AttributePair(Interface::QORLMod::Capability::ATTR_NAME_MINIMUM_VALUE,
                                                Core::AttributeValue(minimum.c_str())));
    range->publishAttribute(Core::AttributePair(Interface::QORLMod::Capability::ATTR_NAME_MAXIMUM_VALUE,
                                                Core::AttributeValue(maximum.c_str())));
    parent->publishCapability(range);
    return range;
}

// Returns the child and not the parent, so nested calls build downwards.
CapabilityPtr addChild(const CapabilityPtr& parent, const CapabilityPtr& child)
{
    parent->publishCapability(child);
    return child;
}

// --- Scripts. ---

Script::Script(const std::vector<std::string>& lines, bool resetFlag, const std::string& name) : m_reset(resetFlag)
{
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/vxwzrq-actioneers-XXXXXX";
    if (::mkdtemp(pattern) != nullptr)
        m_folder = pattern;
    errors = std::make_unique<CError>(m_folder + "/error.ini");
    {
        // The inner block closes the stream, so all lines are on disk before the reader opens the
        // file. Binary mode keeps the line ends exactly as written.
        std::ofstream out(file(name), std::ios::binary);
        for (const std::string& line : lines)
            out << line << "\n";
    }
    // The reader is given the error object by reference, which is why errors is created first.
    reader = std::make_unique<InputFileReader>(file(name), *errors);
    readOk = reader->m_readOk;
}

Script::~Script()
{
    // The reader goes before the error object it was given, and both go before their folder is
    // removed.
    reader.reset();
    errors.reset();
    if (!m_folder.empty()) {
        // With an error code remove_all reports a failure there instead of throwing one out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
}

std::vector<std::string> Script::entries() const
{
    std::vector<std::string> lines;
    for (const CError::Entry& entry : errors->entries()) {
        std::string line = CError::formatEntry(entry);
        // Takes off a single trailing line break, so that expected texts can be written without
        // it.
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace Harness
