/*
 * Ties each storage device class to its type text and its operation list, and feeds the
 * declaration rows of the operation families into the registry. A family passes its rows to
 * declareOperations, which walks every row and class, records the type, checks a fresh creator
 * against the row's name and hands it to OperationRegistry. This only makes operations known: the
 * class lists stay empty of them until enableOperation is called for a declared pair, so declaring
 * has to come first.
 */
#include "core/operation_declarations.h"

#include "core/schema_classes.h"
#include "interface/qorl_mod/mod_root.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/drive_cage.h"
#include "interface/storage_mod/expander.h"
#include "interface/storage_mod/host_bus_adapter.h"
#include "interface/storage_mod/initiator.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/mirror_group.h"
#include "interface/storage_mod/non_brivane_controller.h"
#include "interface/storage_mod/non_brivane_physical_drive.h"
#include "interface/storage_mod/parity_group.h"
#include "interface/storage_mod/physical_drive.h"
#include "interface/storage_mod/sep.h"
#include "interface/storage_mod/storage_enclosure.h"
#include "interface/storage_mod/storage_system.h"
#include "interface/storage_mod/tape_drive.h"

namespace Core {

namespace RegisteredClasses {

// Constant-initialised (texts and function addresses only), so operation
// modules may register from their own static initialisers.
const RegistrationClass ModRoot{Interface::QORLMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT,
                                &DeviceOperationRegistry<Schema::ModRoot>::classOperations};
// The second member is the address of the accessor function, not of the list, so the constant
// needs nothing from the list's own initialisation. The list is reached only when
// declareOperations calls the accessor.
const RegistrationClass StorageSystem{Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM,
                                      &DeviceOperationRegistry<Schema::StorageSystem>::classOperations};
const RegistrationClass ArrayController{Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER,
                                        &DeviceOperationRegistry<Schema::ArrayController>::classOperations};
const RegistrationClass NonBrivaneController{
    Interface::StorageMod::NonBrivaneController::ATTR_VALUE_TYPE_NON_BRIVANE_CONTROLLER,
    &DeviceOperationRegistry<Schema::NonBrivaneController>::classOperations};
// The text constant is named after HBA rather than the class. The registry compares type texts
// byte for byte, so enabling must use this same text.
const RegistrationClass HostBusAdapter{Interface::StorageMod::HostBusAdapter::ATTR_VALUE_TYPE_HBA,
                                       &DeviceOperationRegistry<Schema::HostBusAdapter>::classOperations};
const RegistrationClass StorageEnclosure{Interface::StorageMod::StorageEnclosure::ATTR_VALUE_TYPE_STORAGE_ENCLOSURE,
                                         &DeviceOperationRegistry<Schema::StorageEnclosure>::classOperations};
const RegistrationClass DriveCage{Interface::StorageMod::DriveCage::ATTR_VALUE_TYPE_DRIVE_CAGE,
                                  &DeviceOperationRegistry<Schema::DriveCage>::classOperations};
const RegistrationClass Expander{Interface::StorageMod::Expander::ATTR_VALUE_TYPE_EXPANDER,
                                 &DeviceOperationRegistry<Schema::Expander>::classOperations};
const RegistrationClass SEP{Interface::StorageMod::SEP::ATTR_VALUE_TYPE_SEP,
                            &DeviceOperationRegistry<Schema::SEP>::classOperations};
const RegistrationClass Array{Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY,
                              &DeviceOperationRegistry<Schema::Array>::classOperations};
const RegistrationClass LogicalDrive{Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE,
                                     &DeviceOperationRegistry<Schema::LogicalDrive>::classOperations};
const RegistrationClass MirrorGroup{Interface::StorageMod::MirrorGroup::ATTR_VALUE_TYPE_MIRROR_GROUP,
                                    &DeviceOperationRegistry<Schema::MirrorGroup>::classOperations};
const RegistrationClass ParityGroup{Interface::StorageMod::ParityGroup::ATTR_VALUE_TYPE_PARITY_GROUP,
                                    &DeviceOperationRegistry<Schema::ParityGroup>::classOperations};
const RegistrationClass PhysicalDrive{Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE,
                                      &DeviceOperationRegistry<Schema::PhysicalDrive>::classOperations};
const RegistrationClass NonBrivanePhysicalDrive{
    Interface::StorageMod::NonBrivanePhysicalDrive::ATTR_VALUE_TYPE_NON_BRIVANE_PHYSICAL_DRIVE,
    &DeviceOperationRegistry<Schema::NonBrivanePhysicalDrive>::classOperations};
const RegistrationClass Initiator{Interface::StorageMod::Initiator::ATTR_VALUE_TYPE_INITIATOR,
                                  &DeviceOperationRegistry<Schema::Initiator>::classOperations};
const RegistrationClass TapeDrive{Interface::StorageMod::TapeDrive::ATTR_VALUE_TYPE_TAPE_DRIVE,
                                  &DeviceOperationRegistry<Schema::TapeDrive>::classOperations};

}  // namespace RegisteredClasses

// Works row by row and keeps no state of its own; a count of zero reads no row, and a row with no
// classes declares nothing.
void declareOperations(const OperationDeclaration* rows, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const OperationDeclaration& row = rows[i];
        for (const RegistrationClass* deviceClass : row.deviceClasses) {
            const Common::string deviceType(deviceClass->deviceType);
            // The call operator binds before the ampersand, so this passes the address of the
            // shared list that the accessor returns. The type is recorded even if the row is
            // rejected below, and repeating it is harmless because a type keeps its first list.
            OperationRegistry::registerDeviceType(deviceType, &deviceClass->classOperations());
            // Each class needs its own creator because registerCreator takes ownership and may
            // delete it at once. For a new operation offered by three classes, the first creator
            // is stored; the other two only get their pairs recorded and are then deleted, since
            // the name already has a creator.
            DeviceOperationCreatorBase* creator = row.makeCreator();
            // The name can be learnt only from a built operation. This one serves the check alone
            // and is released at the end of the iteration.
            const Common::shared_ptr<DeviceOperation> probe = creator->create();
            if (!probe || probe->getName() != row.operationName) {
                // The registry has not seen this creator yet, so it is still owned here and would
                // leak without the delete.
                delete creator;
                continue;
            }
            // Ownership passes here, and the creator may already be gone when the call returns, so
            // it must not be used afterwards.
            OperationRegistry::registerCreator(deviceType, creator);
        }
    }
}

}  // namespace Core
