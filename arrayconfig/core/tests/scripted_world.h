// A scripted, in-memory stand-in for the hardware below the test schema, with
// fake discover, read, write and association operations that log every call.
//
// The world describes storage systems, their controllers, and each
// controller's arrays (by number and data-drive map) and drives. Discover
// operations report what the world holds; read operations publish what it
// says; a test can make any operation fail on a device, or have its filter
// refuse it there, by operation name and device identifier.
//
// The operations sit in the class lists of the test schema once per process
// (through addOperation, not the process-wide registry tables, which other
// tests of this executable fill with other classes of the same type texts).
// While no world is current, their filters refuse them, so trees of other
// tests are not disturbed by them.
//
// Run order of the class lists:
//   root:           DISCOVER_STORAGE_SYSTEMS (discover, mask 7)
//   storage system: READ_STORAGE_SYSTEM (read, 7), DISCOVER_CONTROLLERS (discover, 7)
//   controller:     READ_CONTROLLER (read, 15), DISCOVER_ARRAYS (discover, 7), DISCOVER_DRIVES (discover, 7),
//                   ASSOCIATE_UNASSIGNED_DRIVES (association, 7; controller lists each drive no array uses),
//                   WRITE_CREATE_ARRAY (write)
//   array:          READ_ARRAY (read, 15), READ_ARRAY_ON_REQUEST (read, 0),
//                   ASSOCIATE_DATA_DRIVES (association, 7; array and drive list each other),
//                   ASSOCIATE_NEVER (association, mask 0), WRITE_BLINK (write)
//   drive:          READ_DRIVE (read, 7), WRITE_BLINK (write)
#ifndef ARRAYCONFIG_CORE_TESTS_SCRIPTED_WORLD_H
#define ARRAYCONFIG_CORE_TESTS_SCRIPTED_WORLD_H

#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/pointers.h"
#include "common/string.h"
#include "core/association_operation.h"
#include "core/attributes.h"
#include "core/device.h"
#include "core/device_events.h"
#include "core/device_finder.h"
#include "core/device_operation.h"
#include "core/operation_registry.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/event.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "testing/test_schema.h"

namespace ScriptedWorld {

inline constexpr char DISCOVER_STORAGE_SYSTEMS[] = "OPERATION_DISCOVER_TEST_STORAGE_SYSTEMS";
inline constexpr char READ_STORAGE_SYSTEM[] = "OPERATION_READ_TEST_STORAGE_SYSTEM";
inline constexpr char DISCOVER_CONTROLLERS[] = "OPERATION_DISCOVER_TEST_CONTROLLERS";
inline constexpr char READ_CONTROLLER[] = "OPERATION_READ_TEST_CONTROLLER";
inline constexpr char DISCOVER_ARRAYS[] = "OPERATION_DISCOVER_TEST_ARRAYS";
inline constexpr char DISCOVER_DRIVES[] = "OPERATION_DISCOVER_TEST_DRIVES";
inline constexpr char ASSOCIATE_UNASSIGNED_DRIVES[] = "OPERATION_ASSOCIATION_TEST_UNASSIGNED_DRIVES";
inline constexpr char WRITE_CREATE_ARRAY[] = "OPERATION_WRITE_TEST_CREATE_ARRAY";
inline constexpr char READ_ARRAY[] = "OPERATION_READ_TEST_ARRAY";
inline constexpr char READ_ARRAY_ON_REQUEST[] = "OPERATION_READ_TEST_ARRAY_ON_REQUEST";
inline constexpr char ASSOCIATE_DATA_DRIVES[] = "OPERATION_ASSOCIATION_TEST_DATA_DRIVES";
inline constexpr char ASSOCIATE_NEVER[] = "OPERATION_ASSOCIATION_TEST_NEVER";
inline constexpr char WRITE_BLINK[] = "OPERATION_WRITE_TEST_BLINK";
inline constexpr char READ_DRIVE[] = "OPERATION_READ_TEST_DRIVE";

inline constexpr char ATTR_MODEL[] = "TEST_NAME_MODEL";
inline constexpr char ATTR_DRIVE_TYPE[] = "TEST_NAME_DRIVE_TYPE";
inline constexpr char ATTR_DRIVE_COUNT[] = "TEST_NAME_DRIVE_COUNT";
inline constexpr char ATTR_LATE_PASS[] = "TEST_NAME_LATE_PASS";
inline constexpr char ATTR_SOURCE[] = "TEST_NAME_SOURCE";
inline constexpr char ATTR_RAID[] = "TEST_NAME_RAID";
inline constexpr char ATTR_DURATION[] = "TEST_NAME_DURATION";
inline constexpr char VALUE_ASSIGNED[] = "TEST_VALUE_ASSIGNED";
inline constexpr char VALUE_UNASSIGNED[] = "TEST_VALUE_UNASSIGNED";
inline constexpr char ASSOCIATION_DATA_DRIVE[] = "TEST_ASSOCIATION_DATA_DRIVE";
inline constexpr char ASSOCIATION_UNASSIGNED_DRIVE[] = "TEST_ASSOCIATION_UNASSIGNED_DRIVE";
inline constexpr char REASON_SCRIPTED[] = "TEST_VALUE_UNAVAILABLE_REASON_SCRIPTED";

struct ArrayInWorld {
    int number;
    unsigned driveMap;  // bit i: drive i is a data drive of the array
};

struct DriveInWorld {
    int index;
    std::string model;
};

struct ControllerInWorld {
    std::string key;
    std::string model;
    std::vector<ArrayInWorld> arrays;
    std::vector<DriveInWorld> drives;
};

struct StorageSystemInWorld {
    std::string serial;
    std::vector<ControllerInWorld> controllers;
};

class World;
void enableOperationsOnce();

inline World*& currentWorld()
{
    static World* current = nullptr;
    return current;
}

// Owns the hardware description and the call log; current while it lives.
class World {
public:
    World()
    {
        enableOperationsOnce();
        currentWorld() = this;
    }
    ~World() { currentWorld() = nullptr; }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    std::vector<StorageSystemInWorld> systems;
    std::vector<std::string> log;
    // "operation name@unique id" of operations that return a failure there.
    std::set<std::string> failing;
    // "operation name@unique id" of operations whose filter refuses them there.
    std::set<std::string> refused;
    // "operation name@unique id" of operations that throw there.
    std::set<std::string> throwing;
    // "operation name@unique id" -> what the operation does to the tree
    // there, after its log line.
    std::map<std::string, std::function<void()> > actions;

    void fail(const std::string& operation, const std::string& device) { failing.insert(operation + "@" + device); }
    void refuse(const std::string& operation, const std::string& device) { refused.insert(operation + "@" + device); }
    void throwIn(const std::string& operation, const std::string& device) { throwing.insert(operation + "@" + device); }
    bool fails(const std::string& operation, const std::string& device) const
    {
        return failing.count(operation + "@" + device) != 0;
    }
    bool refuses(const std::string& operation, const std::string& device) const
    {
        return refused.count(operation + "@" + device) != 0;
    }

    StorageSystemInWorld* system(const std::string& serial)
    {
        for (StorageSystemInWorld& described : systems)
            if (described.serial == serial)
                return &described;
        return nullptr;
    }
    ControllerInWorld* controller(const std::string& key)
    {
        for (StorageSystemInWorld& described : systems)
            for (ControllerInWorld& controller : described.controllers)
                if (controller.key == key)
                    return &controller;
        return nullptr;
    }
    ControllerInWorld* controllerOfDevice(const Common::shared_ptr<Core::Device>& device)
    {
        Core::DeviceFinder finder(device);
        finder.addCriterion(
            Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE, TestSchema::TYPE_CONTROLLER));
        Common::shared_ptr<Core::Device> found = finder.findFirst(Core::DeviceFinder::SEARCH_UP);
        if (!found)
            return nullptr;
        const std::string id = found->getUniqueId().c_str();
        return controller(id.substr(3));  // "AC:" + key
    }
};

inline std::string idOf(const Core::Device& device)
{
    return device.getUniqueId().c_str();
}

// "phase N" inside a run, "no run context" otherwise (performed on request,
// or an association operation, which a run hands no context).
inline std::string contextOf(const Core::DeviceOperation& operation)
{
    Common::shared_ptr<Core::OperationContext> context = operation.getContext();
    if (context && context->hasValue(Core::OperationContext::ATTR_NAME_REENUMERATE_SOURCE_DEVICE_ID))
        return "phase " + std::to_string(context->getPhase());
    return "no run context";
}

// Refuses every operation while no world is current, and those the world
// names; logs the evaluations of write operations, whose cost deferred
// operation lists save.
class ScriptedFilter : public Core::Filter {
public:
    ScriptedFilter(const char* name, int kind) : m_name(name), m_kind(kind) {}

    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn answer;
        World* world = currentWorld();
        if (world == nullptr)
            return answer.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        const std::string id = device ? idOf(*device) : std::string("(none)");
        if (m_kind == 1)
            world->log.push_back(std::string("filter ") + m_name + " " + id);
        if (world->refuses(m_name, id))
            answer.setUnavailableReason(REASON_SCRIPTED);
        return answer;
    }

private:
    const char* m_name;
    int m_kind;
};

// Name, kind and scripted filter of a fake operation on any operation base.
template <class Base>
class Scripted : public Base {
public:
    template <class... BaseArguments>
    Scripted(const char* name, int kind, BaseArguments&&... arguments)
        : Base(std::forward<BaseArguments>(arguments)...), m_name(name), m_kind(kind)
    {
    }

    Common::string getName() const override { return m_name; }
    int getKind() const override { return m_kind; }
    Common::shared_ptr<Core::Filter> pFilterImpl() const override
    {
        return Common::shared_ptr<Core::Filter>(new ScriptedFilter(m_name, m_kind));
    }

protected:
    // Logs the call with the arguments that reached it, and answers the
    // scripted failure, if any.
    Core::OperationReturn begin(const Core::Device& device)
    {
        World* world = currentWorld();
        const std::string id = idOf(device);
        if (world == nullptr)
            return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE);
        std::string arguments;
        for (typename Base::ArgumentList::const_iterator it = this->argumentsBegin(); it != this->argumentsEnd(); ++it)
            arguments +=
                std::string(" ") + it->second.first.c_str() + "=" + it->second.second.getValue().toString().c_str();
        world->log.push_back(std::string(m_name) + " " + id + " " + contextOf(*this) +
                             (arguments.empty() ? std::string() : " args" + arguments));
        if (world->throwing.count(std::string(m_name) + "@" + id) != 0)
            throw std::runtime_error(std::string(m_name) + " threw on " + id);
        std::map<std::string, std::function<void()> >::iterator action =
            world->actions.find(std::string(m_name) + "@" + id);
        if (action != world->actions.end())
            action->second();
        if (world->fails(m_name, id))
            return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE);
        return Core::OperationReturn();
    }

    const char* m_name;
    int m_kind;
};

inline void publish(Core::Device& device, const char* name, const std::string& value)
{
    Core::AttributePublisher::publishAttribute(device, Core::AttributePair(name, Common::string(value.c_str())));
}

class DiscoverStorageSystems : public Scripted<Core::DeviceOperation>, public TestSchema::VisitorRoot {
public:
    using Core::DeviceOperation::visit;
    DiscoverStorageSystems() : Scripted(DISCOVER_STORAGE_SYSTEMS, 2, 7) {}
    Core::OperationReturn visit(TestSchema::Root& root) override
    {
        Core::OperationReturn result = begin(root);
        if (!result.isSuccess())
            return result;
        for (const StorageSystemInWorld& described : currentWorld()->systems)
            root.publishDevice(
                Common::shared_ptr<Core::Device>(new TestSchema::StorageSystem(described.serial.c_str())));
        return result;
    }
};

class ReadStorageSystem : public Scripted<Core::DeviceOperation>, public TestSchema::VisitorStorageSystem {
public:
    using Core::DeviceOperation::visit;
    ReadStorageSystem() : Scripted(READ_STORAGE_SYSTEM, 0, 7) {}
    Core::OperationReturn visit(TestSchema::StorageSystem& system) override { return begin(system); }
};

class DiscoverControllers : public Scripted<Core::DeviceOperation>, public TestSchema::VisitorStorageSystem {
public:
    using Core::DeviceOperation::visit;
    DiscoverControllers() : Scripted(DISCOVER_CONTROLLERS, 2, 7) {}
    Core::OperationReturn visit(TestSchema::StorageSystem& system) override
    {
        Core::OperationReturn result = begin(system);
        if (!result.isSuccess())
            return result;
        const StorageSystemInWorld* described = currentWorld()->system(idOf(system).substr(3));  // "SS:" + serial
        if (described == nullptr)
            return result;
        for (const ControllerInWorld& controller : described->controllers) {
            Common::shared_ptr<Core::Device> found(new TestSchema::Controller(controller.key.c_str()));
            publish(*found, ATTR_MODEL, controller.model);
            system.publishDevice(found);
        }
        return result;
    }
};

// Publishes the controller's model in the first pass and, in the late pass,
// how many of its children carry a late-pass mark already (children first).
class ReadController : public Scripted<Core::DeviceOperation>, public TestSchema::VisitorController {
public:
    using Core::DeviceOperation::visit;
    ReadController() : Scripted(READ_CONTROLLER, 0, 15) {}
    Core::OperationReturn visit(TestSchema::Controller& controller) override
    {
        Core::OperationReturn result = begin(controller);
        if (!result.isSuccess())
            return result;
        Common::shared_ptr<Core::OperationContext> context = getContext();
        if (context && context->isLatePass()) {
            int marked = 0;
            for (Core::DeviceList::iterator it = controller.childrenBegin(); it != controller.childrenEnd(); ++it)
                if ((*it)->hasAttribute(ATTR_LATE_PASS))
                    ++marked;
            publish(controller, ATTR_LATE_PASS, std::to_string(marked) + " children marked");
        }
        if (context)
            publish(controller, ATTR_SOURCE,
                    context->getValue(Core::OperationContext::ATTR_NAME_REENUMERATE_SOURCE_DEVICE_ID).c_str());
        return result;
    }
};

class DiscoverArrays : public Scripted<Core::DeviceOperation>, public TestSchema::VisitorController {
public:
    using Core::DeviceOperation::visit;
    DiscoverArrays() : Scripted(DISCOVER_ARRAYS, 2, 7) {}
    Core::OperationReturn visit(TestSchema::Controller& controller) override
    {
        Core::OperationReturn result = begin(controller);
        if (!result.isSuccess())
            return result;
        const ControllerInWorld* described = currentWorld()->controller(idOf(controller).substr(3));
        if (described == nullptr)
            return result;
        for (const ArrayInWorld& array : described->arrays)
            controller.publishDevice(
                Common::shared_ptr<Core::Device>(new TestSchema::Array(array.number, array.driveMap)));
        return result;
    }
};

class DiscoverDrives : public Scripted<Core::DeviceOperation>, public TestSchema::VisitorController {
public:
    using Core::DeviceOperation::visit;
    DiscoverDrives() : Scripted(DISCOVER_DRIVES, 2, 7) {}
    Core::OperationReturn visit(TestSchema::Controller& controller) override
    {
        Core::OperationReturn result = begin(controller);
        if (!result.isSuccess())
            return result;
        const ControllerInWorld* described = currentWorld()->controller(idOf(controller).substr(3));
        if (described == nullptr)
            return result;
        for (const DriveInWorld& drive : described->drives) {
            Common::shared_ptr<Core::Device> found(new TestSchema::Drive(drive.index));
            publish(*found, ATTR_MODEL, drive.model);
            controller.publishDevice(found);
        }
        return result;
    }
};

// The partner devices below the device's controller (the device itself
// when it is one).
inline Common::shared_ptr<Core::Device> owningController(Core::Device& device)
{
    Core::DeviceFinder finder(device.getSharedThis());
    finder.addCriterion(Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE, TestSchema::TYPE_CONTROLLER));
    return finder.findFirst(Core::DeviceFinder::SEARCH_UP);
}

class UnassignedDrivePredicate : public Core::DeviceAssociationOperation::AssociationPredicate {
public:
    UnassignedDrivePredicate() : AssociationPredicate(ASSOCIATION_UNASSIGNED_DRIVE, 2) {}
    bool test(Common::shared_ptr<Core::Device>, Common::shared_ptr<Core::Device> candidate) override
    {
        return candidate->hasAttributeWithValue(ATTR_DRIVE_TYPE, VALUE_UNASSIGNED);
    }
};

class DataDrivePredicate : public Core::DeviceAssociationOperation::AssociationPredicate {
public:
    DataDrivePredicate() : AssociationPredicate(ASSOCIATION_DATA_DRIVE, 3) {}
    bool test(Common::shared_ptr<Core::Device> device, Common::shared_ptr<Core::Device> candidate) override
    {
        const TestSchema::Array* array = dynamic_cast<const TestSchema::Array*>(device.get());
        const TestSchema::Drive* drive = dynamic_cast<const TestSchema::Drive*>(candidate.get());
        return array != nullptr && drive != nullptr && drive->index() < 32 &&
               (array->driveMap() & (1u << drive->index())) != 0;
    }
};

class AssociateUnassignedDrives : public Scripted<Core::DeviceAssociationOperation>,
                                  public TestSchema::VisitorController {
public:
    using Core::DeviceOperation::visit;
    AssociateUnassignedDrives() : Scripted(ASSOCIATE_UNASSIGNED_DRIVES, 3, Common::string(TestSchema::TYPE_DRIVE)) {}
    Core::OperationReturn visit(TestSchema::Controller& controller) override
    {
        Core::OperationReturn result = begin(controller);
        if (!result.isSuccess())
            return result;
        UnassignedDrivePredicate predicate;
        Common::shared_ptr<Core::Device> root = controller.getSharedThis();
        associateByPredicate(controller.getSharedThis(), predicate, root);
        return result;
    }
};

class AssociateDataDrives : public Scripted<Core::DeviceAssociationOperation>, public TestSchema::VisitorArray {
public:
    using Core::DeviceOperation::visit;
    AssociateDataDrives() : Scripted(ASSOCIATE_DATA_DRIVES, 3, Common::string(TestSchema::TYPE_DRIVE)) {}
    Core::OperationReturn visit(TestSchema::Array& array) override
    {
        Core::OperationReturn result = begin(array);
        if (!result.isSuccess())
            return result;
        DataDrivePredicate predicate;
        Common::shared_ptr<Core::Device> root = owningController(array);
        associateByPredicate(array.getSharedThis(), predicate, root);
        return result;
    }
};

// An association operation built with mask 0: never run nor recorded by a
// re-enumeration, whatever its filter says.
class AssociateNever : public Scripted<Core::DeviceOperation>, public TestSchema::VisitorArray {
public:
    using Core::DeviceOperation::visit;
    AssociateNever() : Scripted(ASSOCIATE_NEVER, 3, 0) {}
    Core::OperationReturn visit(TestSchema::Array& array) override { return begin(array); }
};

class ReadArray : public Scripted<Core::DeviceOperation>, public TestSchema::VisitorArray {
public:
    using Core::DeviceOperation::visit;
    ReadArray() : Scripted(READ_ARRAY, 0, 15) {}
    Core::OperationReturn visit(TestSchema::Array& array) override
    {
        Core::OperationReturn result = begin(array);
        if (!result.isSuccess())
            return result;
        int count = 0;
        for (unsigned map = array.driveMap(); map != 0; map &= map - 1)
            ++count;
        publish(array, ATTR_DRIVE_COUNT, std::to_string(count));
        Common::shared_ptr<Core::OperationContext> context = getContext();
        if (context && context->isLatePass())
            publish(array, ATTR_LATE_PASS, "seen");
        return result;
    }
};

class ReadArrayOnRequest : public Scripted<Core::DeviceOperation>, public TestSchema::VisitorArray {
public:
    using Core::DeviceOperation::visit;
    ReadArrayOnRequest() : Scripted(READ_ARRAY_ON_REQUEST, 0, 0) {}
    Core::OperationReturn visit(TestSchema::Array& array) override { return begin(array); }
};

// Marks a drive assigned when some array of its controller lists it.
class ReadDrive : public Scripted<Core::DeviceOperation>, public TestSchema::VisitorDrive {
public:
    using Core::DeviceOperation::visit;
    ReadDrive() : Scripted(READ_DRIVE, 0, 7) {}
    Core::OperationReturn visit(TestSchema::Drive& drive) override
    {
        Core::OperationReturn result = begin(drive);
        if (!result.isSuccess())
            return result;
        const ControllerInWorld* described = currentWorld()->controllerOfDevice(drive.getSharedThis());
        bool assigned = false;
        if (described != nullptr)
            for (const ArrayInWorld& array : described->arrays)
                if (drive.index() < 32 && (array.driveMap & (1u << drive.index())) != 0)
                    assigned = true;
        publish(drive, ATTR_DRIVE_TYPE, assigned ? VALUE_ASSIGNED : VALUE_UNASSIGNED);
        return result;
    }
};

template <class Visitor, class Device>
class ScriptedWrite : public Scripted<Core::DeviceOperation>, public Visitor {
public:
    using Core::DeviceOperation::visit;
    explicit ScriptedWrite(const char* name) : Scripted(name, 1, 7) {}
    Core::OperationReturn visit(Device& device) override { return begin(device); }
};

class WriteBlinkArray : public ScriptedWrite<TestSchema::VisitorArray, TestSchema::Array> {
public:
    WriteBlinkArray() : ScriptedWrite(WRITE_BLINK) {}
};

class WriteBlinkDrive : public ScriptedWrite<TestSchema::VisitorDrive, TestSchema::Drive> {
public:
    WriteBlinkDrive() : ScriptedWrite(WRITE_BLINK) {}
};

// Describes one argument class with a single default value, for the dump.
class WriteCreateArray : public ScriptedWrite<TestSchema::VisitorController, TestSchema::Controller> {
public:
    WriteCreateArray() : ScriptedWrite(WRITE_CREATE_ARRAY) {}
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device>) override
    {
        Common::shared_ptr<Core::Capability> top(new Core::Capability());
        Common::shared_ptr<Core::Capability> raid(new CapabilityClass(
            Core::AttributeValue(ATTR_RAID),
            Core::AttributeValue(Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_STRING),
            Core::AttributeValue(Interface::QORLMod::Capability::ATTR_VALUE_CARDINALITY_SINGLE),
            Core::AttributeValue(Interface::QORLMod::Capability::ATTR_VALUE_ACTION_ABSOLUTE),
            Core::AttributeValue(Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_RANGE_CLOSED)));
        raid->publishCapability(
            Common::shared_ptr<Core::Capability>(new CapabilityInstance(Core::AttributeValue("5"), true, false)));
        top->publishCapability(raid);
        return top;
    }
};

// Logs every before-re-enumeration notice while a world is current.
class NoticeLogger : public Core::DeviceEventSubscriber {
public:
    void notify(Common::shared_ptr<Core::Device> device) override
    {
        if (World* world = currentWorld())
            world->log.push_back("notice " + (device ? idOf(*device) : std::string("(none)")));
    }
};

template <class X>
void append(Core::DeviceOperation* operation)
{
    DeviceOperationRegistry<X>().addOperation(Common::shared_ptr<Core::DeviceOperation>(operation));
}

inline void enableOperationsOnce()
{
    static bool enabled = false;
    if (enabled)
        return;
    enabled = true;
    append<TestSchema::Root>(new DiscoverStorageSystems());
    append<TestSchema::StorageSystem>(new ReadStorageSystem());
    append<TestSchema::StorageSystem>(new DiscoverControllers());
    append<TestSchema::Controller>(new ReadController());
    append<TestSchema::Controller>(new DiscoverArrays());
    append<TestSchema::Controller>(new DiscoverDrives());
    append<TestSchema::Controller>(new AssociateUnassignedDrives());
    append<TestSchema::Controller>(new WriteCreateArray());
    append<TestSchema::Array>(new ReadArray());
    append<TestSchema::Array>(new ReadArrayOnRequest());
    append<TestSchema::Array>(new AssociateDataDrives());
    append<TestSchema::Array>(new AssociateNever());
    append<TestSchema::Array>(new WriteBlinkArray());
    append<TestSchema::Drive>(new ReadDrive());
    append<TestSchema::Drive>(new WriteBlinkDrive());
    Core::Device::subscribeDeviceEvent(Interface::QORLMod::Event::ATTR_VALUE_DEVICE_EVENT_TYPE_BEFORE_REENUMERATE,
                                       Common::shared_ptr<Core::DeviceEventSubscriber>(new NoticeLogger()));
}

// The run's predicate as the program's front end sets it: write lists are
// built on first use.
class DeferringPredicate : public Core::Device::ReenumeratePredicate {
public:
    bool deferOperationLists() override { return true; }
};

class NoRediscoveryPredicate : public DeferringPredicate {
public:
    bool rediscoverChildren(Common::shared_ptr<Core::Device>) override { return false; }
};

// Associations of array and drive point at each other; they are undone
// before a test's tree is let go, so that no cycle outlives it.
inline void clearAssociations(Core::Device& device)
{
    device.unpublishAllAssociations();
    for (Core::DeviceList::iterator it = device.childrenBegin(); it != device.childrenEnd(); ++it)
        clearAssociations(**it);
}

// A world, a root, and the clean-up of both.
class WorldTree {
public:
    WorldTree() = default;
    ~WorldTree() { clearAssociations(*root.get()); }
    WorldTree(const WorldTree&) = delete;
    WorldTree& operator=(const WorldTree&) = delete;

    World world;
    TestSchema::ScopedRoot root;

    // The device with that unique identifier below (or at) the root.
    Common::shared_ptr<Core::Device> find(const std::string& id)
    {
        Core::DeviceFinder finder(root.get());
        finder.addCriterion(
            Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID, Common::string(id.c_str())));
        return finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
    }
};

// One storage system S1 with controller C1: array 1 on drives 0 and 1,
// unassigned drive 2.
inline void buildSmallWorld(World& world)
{
    world.systems = {{"S1", {{"C1", "model-c1", {{1, 0x3}}, {{0, "model-d0"}, {1, "model-d1"}, {2, "model-d2"}}}}}};
}

// The small world without drive 1, which array 1 no longer uses.
inline void removeDrive1(World& world)
{
    ControllerInWorld& c1 = *world.controller("C1");
    c1.arrays = {{1, 0x1}};
    c1.drives = {{0, "model-d0"}, {2, "model-d2"}};
}

}  // namespace ScriptedWorld

#endif
