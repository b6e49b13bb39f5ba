// What the operation families of this layer need to declare operations that
// later layers implement: the device classes by type text with their class
// lists, one registration step per (device class, operation name), and the
// creator slots through which each operation module hands over its creators.
//
// The device model names the operations of every later subsystem but never
// includes them. Each operation module fills the slot of its operation name
// (OperationCreatorSlots::provide<Operations::Y>()) before the start-up set-up
// runs the registrations; a registration step then takes a new creator from
// that slot and hands it to the registry.
#ifndef ARRAYCONFIG_CORE_REGISTRATION_STEPS_H
#define ARRAYCONFIG_CORE_REGISTRATION_STEPS_H

#include <cstddef>
#include <functional>

#include "common/pointers.h"
#include "common/string.h"
#include "core/device_operation.h"
#include "core/operation_registry.h"

namespace Core {

// A device class as the registry knows it: the text of its ATTR_VALUE_TYPE_
// constant and the class list that every device of the class walks.
struct RegistrationClass {
    const char* deviceType;
    OperationRegistry::OperationList& (*classOperations)();
};

// The device class offers the operation of that name.
struct RegistrationStep {
    const RegistrationClass* deviceClass;
    const char* operationName;
};

// The storage device classes (Schema::X) that the registrations name. Their
// classes are declared, not defined, here: a class list is a static member of
// DeviceOperationRegistry<Schema::X>, which needs no complete X.
namespace RegisteredClasses {
extern const RegistrationClass ModRoot;
extern const RegistrationClass StorageSystem;
extern const RegistrationClass ArrayController;
extern const RegistrationClass NonBrivaneController;
extern const RegistrationClass HostBusAdapter;
extern const RegistrationClass StorageEnclosure;
extern const RegistrationClass DriveCage;
extern const RegistrationClass Expander;
extern const RegistrationClass SEP;
extern const RegistrationClass Array;
extern const RegistrationClass LogicalDrive;
extern const RegistrationClass MirrorGroup;
extern const RegistrationClass ParityGroup;
extern const RegistrationClass PhysicalDrive;
extern const RegistrationClass NonBrivanePhysicalDrive;
extern const RegistrationClass Initiator;
extern const RegistrationClass TapeDrive;
}  // namespace RegisteredClasses

// One slot per operation name, empty until the operation's module fills it.
// Keyed by name rather than by (class, name): the registry stores one creator
// per operation name, whichever classes offer it.
class OperationCreatorSlots {
public:
    typedef std::function<DeviceOperationCreatorBase*()> CreatorMaker;

    // Fills the slot of the name, replacing an earlier maker.
    static void fill(const Common::string& operationName, const CreatorMaker& maker);

    // Fills the slot of the name that Y's operations report, so a slot can
    // never hold a creator of another operation.
    template <class Y>
    static void provide()
    {
        DeviceOperationCreator<Y> probe;
        Common::shared_ptr<DeviceOperation> operation = probe.create();
        fill(operation->getName(), []() -> DeviceOperationCreatorBase* { return new DeviceOperationCreator<Y>(); });
    }

    static bool isFilled(const Common::string& operationName);

    // A new creator from the slot, owned by the caller; null when empty.
    static DeviceOperationCreatorBase* makeCreator(const Common::string& operationName);
};

// Runs the steps in order. Each step records the device type with its class
// list, then hands the registry a new creator from the slot of the step's
// operation name. A step whose slot is empty records the type only: its pair
// stays unrecorded, so a later run, once the slot is filled, still records it
// with its creator.
void performRegistrationSteps(const RegistrationStep* steps, std::size_t count);

}  // namespace Core

#endif
