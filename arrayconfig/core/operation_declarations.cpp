#include "core/operation_declarations.h"

#include "core/schema_classes.h"

namespace Core {

namespace RegisteredClasses {

// Constant-initialised (texts and function addresses only), so operation
// modules may register from their own static initialisers.
const RegistrationClass ModRoot{"ATTR_VALUE_TYPE_MOD_ROOT", &DeviceOperationRegistry<Schema::ModRoot>::classOperations};
const RegistrationClass StorageSystem{"ATTR_VALUE_TYPE_STORAGE_SYSTEM",
                                      &DeviceOperationRegistry<Schema::StorageSystem>::classOperations};
const RegistrationClass ArrayController{"ATTR_VALUE_TYPE_ARRAY_CONTROLLER",
                                        &DeviceOperationRegistry<Schema::ArrayController>::classOperations};
const RegistrationClass NonBrivaneController{"ATTR_VALUE_TYPE_NON_BRIVANE_CONTROLLER",
                                             &DeviceOperationRegistry<Schema::NonBrivaneController>::classOperations};
const RegistrationClass HostBusAdapter{"ATTR_VALUE_TYPE_HBA",
                                       &DeviceOperationRegistry<Schema::HostBusAdapter>::classOperations};
const RegistrationClass StorageEnclosure{"ATTR_VALUE_TYPE_STORAGE_ENCLOSURE",
                                         &DeviceOperationRegistry<Schema::StorageEnclosure>::classOperations};
const RegistrationClass DriveCage{"ATTR_VALUE_TYPE_DRIVE_CAGE",
                                  &DeviceOperationRegistry<Schema::DriveCage>::classOperations};
const RegistrationClass Expander{"ATTR_VALUE_TYPE_EXPANDER",
                                 &DeviceOperationRegistry<Schema::Expander>::classOperations};
const RegistrationClass SEP{"ATTR_VALUE_TYPE_SEP", &DeviceOperationRegistry<Schema::SEP>::classOperations};
const RegistrationClass Array{"ATTR_VALUE_TYPE_ARRAY", &DeviceOperationRegistry<Schema::Array>::classOperations};
const RegistrationClass LogicalDrive{"ATTR_VALUE_TYPE_LOGICAL_DRIVE",
                                     &DeviceOperationRegistry<Schema::LogicalDrive>::classOperations};
const RegistrationClass MirrorGroup{"ATTR_VALUE_TYPE_MIRROR_GROUP",
                                    &DeviceOperationRegistry<Schema::MirrorGroup>::classOperations};
const RegistrationClass ParityGroup{"ATTR_VALUE_TYPE_PARITY_GROUP",
                                    &DeviceOperationRegistry<Schema::ParityGroup>::classOperations};
const RegistrationClass PhysicalDrive{"ATTR_VALUE_TYPE_PHYSICAL_DRIVE",
                                      &DeviceOperationRegistry<Schema::PhysicalDrive>::classOperations};
const RegistrationClass NonBrivanePhysicalDrive{
    "ATTR_VALUE_TYPE_NON_BRIVANE_PHYSICAL_DRIVE",
    &DeviceOperationRegistry<Schema::NonBrivanePhysicalDrive>::classOperations};
const RegistrationClass Initiator{"ATTR_VALUE_TYPE_INITIATOR",
                                  &DeviceOperationRegistry<Schema::Initiator>::classOperations};
const RegistrationClass TapeDrive{"ATTR_VALUE_TYPE_TAPE_DRIVE",
                                  &DeviceOperationRegistry<Schema::TapeDrive>::classOperations};

}  // namespace RegisteredClasses

void declareOperations(const OperationDeclaration* rows, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const OperationDeclaration& row = rows[i];
        for (const RegistrationClass* deviceClass : row.deviceClasses) {
            const Common::string deviceType(deviceClass->deviceType);
            OperationRegistry::registerDeviceType(deviceType, &deviceClass->classOperations());
            DeviceOperationCreatorBase* creator = row.makeCreator();
            const Common::shared_ptr<DeviceOperation> probe = creator->create();
            if (!probe || probe->getName() != row.operationName) {
                delete creator;
                continue;
            }
            OperationRegistry::registerCreator(deviceType, creator);
        }
    }
}

}  // namespace Core
