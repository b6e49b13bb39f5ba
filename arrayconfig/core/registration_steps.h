// What the operation families of the later layers need to declare their
// operations: the device classes by type text with their class lists, one
// declaration row per operation (the classes that offer it, its name and the
// creator of its class), and, for the storage module's steps, the creator
// slots through which each discovery and read module hands over its
// creators.
//
// The device model never includes the operations. Each operation family
// declares its own rows from its start-up call (provide...Operations()); the
// storage module's steps take their creators from the slots that the
// discovery and read modules fill (OperationCreatorSlots::provide<Y>())
// before the start-up set-up runs them.
#ifndef ARRAYCONFIG_CORE_REGISTRATION_STEPS_H
#define ARRAYCONFIG_CORE_REGISTRATION_STEPS_H

#include <cstddef>
#include <functional>
#include <initializer_list>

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

// One operation as its family declares it: the device classes that offer it,
// the text of its OPERATION_ constant and the creator of its class.
struct OperationDeclaration {
    std::initializer_list<const RegistrationClass*> deviceClasses;
    const char* operationName;
    DeviceOperationCreatorBase* (*makeCreator)();
};

// The creator of a declaration row: new DeviceOperationCreator<Y>, owned by
// the caller.
template <class Y>
DeviceOperationCreatorBase* creatorOf()
{
    return new DeviceOperationCreator<Y>();
}

// Declares the rows in order, each for its classes in order: records the
// device type with its class list, then hands the registry a new creator. A
// row whose creator builds an operation of another name than the row's
// declares nothing, so a row can never declare an operation under a name it
// does not show. Declaring again changes nothing: every pair is known by then.
void declareOperations(const OperationDeclaration* rows, std::size_t count);

template <std::size_t N>
void declareOperations(const OperationDeclaration (&rows)[N])
{
    declareOperations(rows, N);
}

// Runs the steps in order. Each step records the device type with its class
// list, then hands the registry a new creator from the slot of the step's
// operation name. A step whose slot is empty records the type only: its pair
// stays unrecorded, so a later run, once the slot is filled, still records it
// with its creator.
void performRegistrationSteps(const RegistrationStep* steps, std::size_t count);

}  // namespace Core

#endif
