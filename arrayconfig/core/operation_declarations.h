// What the operation families of the later layers need to declare their
// operations: the device classes by type text with their class lists, and one
// declaration row per operation (the classes that offer it, its name and the
// creator of its class).
//
// The device model never includes the operations. Each discovery, read and
// operation family declares its own rows from its start-up call
// (provide...Operations()).
#ifndef ARRAYCONFIG_CORE_OPERATION_DECLARATIONS_H
#define ARRAYCONFIG_CORE_OPERATION_DECLARATIONS_H

#include <cstddef>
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

}  // namespace Core

#endif
