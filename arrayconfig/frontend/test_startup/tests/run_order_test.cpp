// The run order of every device class as the real start-up leaves it: the
// program's two set-ups and the test build's, with the operation modules'
// own creators. Within a class the order of the enabled operations is the
// order they run in, so it is pinned here as a table written out by hand for
// every class, beside the pairs each set-up declares. A declared pair that is
// never enabled changes nothing until some list enables it; the creators of
// one name are interchangeable, so which pairs are declared is what matters,
// not the order of the declarations.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/registration_steps.h"
#include "script/capture_model.h"
#include "frontend/test_startup/test_startup.h"
#include "testing/registration_test_support.h"

namespace run_order_test {

namespace {

using Names = std::vector<std::string>;
using ClassNames = std::map<std::string, Names>;

namespace Classes = Core::RegisteredClasses;

struct DeviceClass {
    const char* name;
    const Core::RegistrationClass& registration;
};

const DeviceClass EVERY_CLASS[] = {
    {"ModRoot", Classes::ModRoot},
    {"StorageSystem", Classes::StorageSystem},
    {"ArrayController", Classes::ArrayController},
    {"NonBrivaneController", Classes::NonBrivaneController},
    {"HostBusAdapter", Classes::HostBusAdapter},
    {"StorageEnclosure", Classes::StorageEnclosure},
    {"DriveCage", Classes::DriveCage},
    {"Expander", Classes::Expander},
    {"SEP", Classes::SEP},
    {"Array", Classes::Array},
    {"LogicalDrive", Classes::LogicalDrive},
    {"MirrorGroup", Classes::MirrorGroup},
    {"ParityGroup", Classes::ParityGroup},
    {"PhysicalDrive", Classes::PhysicalDrive},
    {"NonBrivanePhysicalDrive", Classes::NonBrivanePhysicalDrive},
    {"Initiator", Classes::Initiator},
    {"TapeDrive", Classes::TapeDrive},
};

// What the first discovery of an input run enables, in run order.
const ClassNames SHORT_LIST_RUN = {
    {"ModRoot",
     {
         "OPERATION_WRITE_CACHE_SETTINGS",
         "OPERATION_DISCOVER_ARRAY_CONTROLLERS",
         "OPERATION_WRITE_ALLOWED_CONTROLLER_DISCOVERY",
         "OPERATION_DISCOVER_STORAGE_SYSTEMS",
     }},
    {"StorageSystem",
     {
         "OPERATION_WRITE_CACHE_SETTINGS",
         "OPERATION_READ_STORAGE_SYSTEM_INFO",
         "OPERATION_DISCOVER_ARRAY_CONTROLLERS",
         "OPERATION_READ_STORAGE_SYSTEM_PRESENTATION",
     }},
    {"ArrayController",
     {
         "OPERATION_WRITE_CACHE_SETTINGS",
         "OPERATION_READ_ARRAY_CONTROLLER_INFO",
         "OPERATION_READ_ARRAY_CONTROLLER_PRESENTATION",
     }},
};

// What the program's full set-up enables, in run order.
const ClassNames FULL_LIST_RUN = {
    {"ModRoot",
     {
         "OPERATION_DISCOVER_HOST_BUS_ADAPTERS",
         "OPERATION_DISCOVER_ARRAY_CONTROLLERS",
         "OPERATION_WRITE_ALLOWED_CONTROLLER_DISCOVERY",
         "OPERATION_DISCOVER_STORAGE_SYSTEMS",
         "OPERATION_WRITE_SET_CAPABILITY_MASK",
     }},
    {"StorageSystem",
     {
         "OPERATION_READ_STORAGE_SYSTEM_INFO",
         "OPERATION_DISCOVER_STORAGE_ENCLOSURES",
         "OPERATION_DISCOVER_ARRAY_CONTROLLERS",
         "OPERATION_DISCOVER_ARRAYS",
         "OPERATION_ASSOCIATION_STORAGE_SYSTEM_PHYSICAL_DRIVE",
         "OPERATION_DISCOVER_PHYSICAL_DRIVES",
         "OPERATION_DISCOVER_INITIATORS",
         "OPERATION_ASSOCIATION_STORAGE_SYSTEM_INITIATOR",
         "OPERATION_WRITE_CREATE_INITIATOR",
         "OPERATION_WRITE_LOCK_STORAGE_SYSTEM",
         "OPERATION_WRITE_MANAGE_BOX_NAME",
         "OPERATION_WRITE_MANAGE_SSP_ACL",
         "OPERATION_WRITE_MANAGE_SSP_STATE",
         "OPERATION_WRITE_SET_DRIVE_WRITE_CACHE",
         "OPERATION_WRITE_UNLOCK_STORAGE_SYSTEM",
         "OPERATION_WRITE_SET_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE",
         "OPERATION_WRITE_CLEAR_CONFIGURATION",
         "OPERATION_WRITE_CREATE_ARRAY",
         "OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR",
         "OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS",
         "OPERATION_WRITE_CONFIGURE_UNASSIGNED_PHYSICAL_DRIVE",
         "OPERATION_WRITE_REENUMERATE",
         "OPERATION_READ_STORAGE_SYSTEM_PRESENTATION",
     }},
    {"ArrayController",
     {
         "OPERATION_READ_ARRAY_CONTROLLER_INFO",
         "OPERATION_DISCOVER_STORAGE_ENCLOSURES",
         "OPERATION_DISCOVER_ARRAYS",
         "OPERATION_DISCOVER_PHYSICAL_DRIVES",
         "OPERATION_ASSOCIATION_ARRAY_CONTROLLER_HOST_BUS_ADAPTER",
         "OPERATION_WRITE_CREATE_CACHING_ARRAY",
         "OPERATION_WRITE_SET_BOOT_VOLUME",
         "OPERATION_WRITE_CLEAR_CONFIGURATION",
         "OPERATION_WRITE_CREATE_ARRAY",
         "OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR",
         "OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS",
         "OPERATION_WRITE_CONFIGURE_UNASSIGNED_PHYSICAL_DRIVE",
         "OPERATION_WRITE_AUTO_CONFIGURE_STORAGE",
         "OPERATION_WRITE_FLUSH_DISABLE_CACHE",
         "OPERATION_WRITE_SET_SPARE_MODE",
         "OPERATION_ASSOCIATION_ARRAY_CONTROLLER_PHYSICAL_DRIVE",
         "OPERATION_ASSOCIATION_ARRAY_CONTROLLER_LOGICAL_DRIVE",
         "OPERATION_WRITE_SET_DRIVE_WRITE_CACHE",
         "OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS",
         "OPERATION_WRITE_FLASH_ARRAY_CONTROLLER_FIRMWARE",
         "OPERATION_WRITE_DISABLE_OTHER_CONTROLLER",
         "OPERATION_WRITE_REENUMERATE",
         "OPERATION_READ_ARRAY_CONTROLLER_PRESENTATION",
     }},
    {"StorageEnclosure",
     {
         "OPERATION_DISCOVER_DRIVE_CAGES",
         "OPERATION_WRITE_SET_STORAGE_ENCLOSURE_SERIAL_NUMBER",
     }},
    {"DriveCage",
     {
         "OPERATION_DISCOVER_PHYSICAL_DRIVES",
     }},
    {"Array",
     {
         "OPERATION_READ_ARRAY_INFO",
         "OPERATION_DISCOVER_LOGICAL_DRIVES",
         "OPERATION_ASSOCIATION_ARRAY_PHYSICAL_DRIVE",
         "OPERATION_WRITE_CREATE_LOGICAL_DRIVE",
         "OPERATION_WRITE_DELETE_ARRAY",
         "OPERATION_WRITE_EXPAND_ARRAY",
         "OPERATION_WRITE_SHRINK_ARRAY",
         "OPERATION_WRITE_MOVE_ARRAY",
         "OPERATION_WRITE_MANAGE_SPARE_DRIVE",
         "OPERATION_WRITE_CONFIGURE_UNUSED_SPACE",
         "OPERATION_WRITE_SPLIT_ARRAY",
         "OPERATION_WRITE_JOIN_ARRAY",
         "OPERATION_WRITE_CREATE_CACHING_LOGICAL_DRIVE",
         "OPERATION_READ_ARRAY_PRESENTATION",
     }},
    {"LogicalDrive",
     {
         "OPERATION_READ_LOGICAL_DRIVE_INFO",
         "OPERATION_READ_EXPAND_REBUILD_INFO",
         "OPERATION_ASSOCIATION_LOGICAL_DRIVE_INITIATOR",
         "OPERATION_DISCOVER_DISK_EXTENTS",
         "OPERATION_WRITE_MANAGE_SSP_ACL",
         "OPERATION_WRITE_REORDER_LOGICAL_DRIVE",
         "OPERATION_WRITE_SET_PREFERRED_PATH",
         "OPERATION_WRITE_MODIFY_SSD_CACHING_PARAMETERS",
         "OPERATION_WRITE_DELETE_LOGICAL_DRIVE",
         "OPERATION_WRITE_EXTEND_LOGICAL_DRIVE",
         "OPERATION_WRITE_MIGRATE_LOGICAL_DRIVE",
         "OPERATION_WRITE_REENABLE_LOGICAL_DRIVE",
         "OPERATION_WRITE_SET_LOGICAL_DRIVE_NAME",
         "OPERATION_WRITE_CREATE_CACHING_LOGICAL_DRIVE",
     }},
    {"PhysicalDrive",
     {
         "OPERATION_READ_PHYSICAL_DRIVE_INFO",
         "OPERATION_DISCOVER_PHYS",
     }},
    {"Initiator",
     {
         "OPERATION_WRITE_MANAGE_CONNECTION_NAME",
         "OPERATION_WRITE_MANAGE_HOST_MODE",
     }},
};

// What the test build enables after the full list, in run order.
const ClassNames TEST_ONLY_RUN = {
    {"ModRoot",
     {
         "OPERATION_WRITE_SET_BOOT_DEVICE",
         "OPERATION_WRITE_CACHE_SETTINGS",
         "OPERATION_WRITE_CACHE_SERIALIZATION",
     }},
    {"StorageSystem",
     {
         "OPERATION_WRITE_DEVICE_BLINK",
         "OPERATION_DISCOVER_TAPE_DRIVES",
         "OPERATION_WRITE_CACHE_SETTINGS",
         "OPERATION_WRITE_CACHE_SERIALIZATION",
         "OPERATION_WRITE_SAVE_VIRTUAL_STATE",
         "OPERATION_WRITE_TRANSACTION_SETTINGS",
     }},
    {"ArrayController",
     {
         "OPERATION_WRITE_SET_HBA_MODE",
         "OPERATION_WRITE_SET_SPLIT_READCACHE",
         "OPERATION_WRITE_SET_BOOT_CONTROLLER",
         "OPERATION_WRITE_DEVICE_BLINK",
         "OPERATION_DISCOVER_TAPE_DRIVES",
         "OPERATION_WRITE_CACHE_SETTINGS",
         "OPERATION_WRITE_CACHE_SERIALIZATION",
         "OPERATION_WRITE_SAVE_VIRTUAL_STATE",
         "OPERATION_WRITE_TRANSACTION_SETTINGS",
         "OPERATION_WRITE_SET_BACKGROUND_ACTIVITY_STATE",
         "OPERATION_WRITE_TOGGLE_ACTIVE_ROM_IMAGE",
         "OPERATION_WRITE_SOFT_RESET_ARRAY_CONTROLLER",
         "OPERATION_READ_NVRAM",
         "OPERATION_WRITE_FLASH_NVRAM",
         "OPERATION_WRITE_FLASH_FBWC",
         "OPERATION_DISCOVER_SEPS",
         "OPERATION_WRITE_FLASH_SEP_FIRMWARE",
     }},
    {"HostBusAdapter",
     {
         "OPERATION_WRITE_FLASH_SEP_FIRMWARE",
     }},
    {"StorageEnclosure",
     {
         "OPERATION_WRITE_DEVICE_BLINK",
         "OPERATION_DISCOVER_SEPS",
     }},
    {"DriveCage",
     {
         "OPERATION_WRITE_DEVICE_BLINK",
         "OPERATION_DISCOVER_TAPE_DRIVES",
     }},
    {"SEP",
     {
         "OPERATION_READ_SEP_CONFIGURATION_MODE",
         "OPERATION_WRITE_SET_SEP_CONFIGURATION_MODE",
         "OPERATION_READ_SEP_ZONING",
         "OPERATION_WRITE_SET_SEP_ZONING",
         "OPERATION_WRITE_RESET_SEP",
         "OPERATION_WRITE_FLASH_SEP_FIRMWARE",
     }},
    {"Array",
     {
         "OPERATION_WRITE_ALIGN_LOGICAL_DRIVES",
         "OPERATION_WRITE_HEAL_ARRAY",
         "OPERATION_WRITE_REMOVE_ARRAY_GAPS",
         "OPERATION_WRITE_MIRROR_ARRAY",
         "OPERATION_WRITE_REPLACE_ARRAY",
         "OPERATION_WRITE_CREATE_SPLIT_MIRROR_BACKUP",
         "OPERATION_WRITE_MANAGE_SPLIT_MIRROR_BACKUP",
         "OPERATION_WRITE_MANAGE_LOGICAL_DRIVE_ACCELERATION",
         "OPERATION_WRITE_SET_VOLUME_VISIBILITY",
         "OPERATION_WRITE_DEVICE_BLINK",
     }},
    {"LogicalDrive",
     {
         "OPERATION_WRITE_MOVE_LOGICAL_DRIVE",
         "OPERATION_WRITE_SET_VOLUME_VISIBILITY",
         "OPERATION_WRITE_DEVICE_BLINK",
         "OPERATION_WRITE_ERASE_DRIVE",
         "OPERATION_WRITE_STOP_DRIVE_ERASE",
         "OPERATION_WRITE_ENABLE_ERASED_DRIVE",
     }},
    {"PhysicalDrive",
     {
         "OPERATION_WRITE_DEVICE_BLINK",
         "OPERATION_WRITE_ERASE_DRIVE",
         "OPERATION_WRITE_STOP_DRIVE_ERASE",
         "OPERATION_WRITE_ENABLE_ERASED_DRIVE",
         "OPERATION_WRITE_MODIFY_RIS",
         "OPERATION_WRITE_FLASH_DRIVE_PELLHORN",
         "OPERATION_WRITE_FLASH_PHYSICAL_DRIVE",
         "OPERATION_SENSE_DEFERRED_UPDATE_STATUS",
     }},
    {"TapeDrive",
     {
         "OPERATION_WRITE_ENABLE_OBDR_MODE",
         "OPERATION_WRITE_DISABLE_OBDR_MODE",
     }},
};

// The pairs an input run's first discovery declares (an enable of any other
// pair adds nothing), by name.
const ClassNames DECLARED_BY_DISCOVERY_SETUP = {
    {"ModRoot",
     {
         "OPERATION_DISCOVER_ARRAY_CONTROLLERS",
         "OPERATION_DISCOVER_FAILED_ARRAY_CONTROLLERS",
         "OPERATION_DISCOVER_HOST_BUS_ADAPTERS",
         "OPERATION_DISCOVER_NON_BRIVANE_CONTROLLERS",
         "OPERATION_DISCOVER_STORAGE_SYSTEMS",
         "OPERATION_WRITE_ALLOWED_CONTROLLER_DISCOVERY",
         "OPERATION_WRITE_BUS_RESCAN_TYPE",
         "OPERATION_WRITE_CACHE_SERIALIZATION",
         "OPERATION_WRITE_CACHE_SETTINGS",
         "OPERATION_WRITE_SET_CAPABILITY_MASK",
     }},
    {"StorageSystem",
     {
         "OPERATION_ASSOCIATION_STORAGE_SYSTEM_INITIATOR",
         "OPERATION_ASSOCIATION_STORAGE_SYSTEM_PHYSICAL_DRIVE",
         "OPERATION_DISCOVER_ARRAYS",
         "OPERATION_DISCOVER_ARRAY_CONTROLLERS",
         "OPERATION_DISCOVER_INITIATORS",
         "OPERATION_DISCOVER_PHYSICAL_DRIVES",
         "OPERATION_DISCOVER_STORAGE_ENCLOSURES",
         "OPERATION_DISCOVER_TAPE_DRIVES",
         "OPERATION_READ_BMIC_COMMAND",
         "OPERATION_READ_STORAGE_SYSTEM_INFO",
         "OPERATION_READ_STORAGE_SYSTEM_PRESENTATION",
         "OPERATION_WRITE_CACHE_SERIALIZATION",
         "OPERATION_WRITE_CACHE_SETTINGS",
         "OPERATION_WRITE_REENUMERATE",
         "OPERATION_WRITE_SAVE_VIRTUAL_STATE",
         "OPERATION_WRITE_TRANSACTION_SETTINGS",
     }},
    {"ArrayController",
     {
         "OPERATION_ASSOCIATION_ARRAY_CONTROLLER_HOST_BUS_ADAPTER",
         "OPERATION_ASSOCIATION_ARRAY_CONTROLLER_LOGICAL_DRIVE",
         "OPERATION_ASSOCIATION_ARRAY_CONTROLLER_PHYSICAL_DRIVE",
         "OPERATION_DISCOVER_ARRAYS",
         "OPERATION_DISCOVER_EXPANDERS",
         "OPERATION_DISCOVER_EXTERNAL_ARRAY_CONTROLLERS",
         "OPERATION_DISCOVER_PAIRED_CONTROLLERS",
         "OPERATION_DISCOVER_PHYSICAL_DRIVES",
         "OPERATION_DISCOVER_REMOTE_VOLUMES",
         "OPERATION_DISCOVER_SEPS",
         "OPERATION_DISCOVER_STORAGE_ENCLOSURES",
         "OPERATION_DISCOVER_TAPE_DRIVES",
         "OPERATION_READ_ARRAY_CONTROLLER_BOOTABLE_STATUS",
         "OPERATION_READ_ARRAY_CONTROLLER_INFO",
         "OPERATION_READ_ARRAY_CONTROLLER_PRESENTATION",
         "OPERATION_READ_BMIC_COMMAND",
         "OPERATION_READ_SCSI_COMMAND",
         "OPERATION_WRITE_BMIC_COMMAND",
         "OPERATION_WRITE_CACHE_SERIALIZATION",
         "OPERATION_WRITE_CACHE_SETTINGS",
         "OPERATION_WRITE_REENUMERATE",
         "OPERATION_WRITE_SAVE_VIRTUAL_STATE",
         "OPERATION_WRITE_SCSI_COMMAND",
         "OPERATION_WRITE_TRANSACTION_SETTINGS",
     }},
    {"NonBrivaneController",
     {
         "OPERATION_DISCOVER_NON_BRIVANE_PHYSICAL_DRIVES",
         "OPERATION_READ_HOST_BUS_ADAPTER_PRESENTATION",
         "OPERATION_WRITE_CACHE_SETTINGS",
     }},
    {"HostBusAdapter",
     {
         "OPERATION_DISCOVER_STORAGE_ENCLOSURES",
         "OPERATION_READ_HOST_BUS_ADAPTER_PRESENTATION",
     }},
    {"StorageEnclosure",
     {
         "OPERATION_DISCOVER_DRIVE_CAGES",
         "OPERATION_DISCOVER_EXPANDERS",
         "OPERATION_DISCOVER_SEPS",
         "OPERATION_READ_STORAGE_ENCLOSURE_PRESENTATION",
     }},
    {"DriveCage",
     {
         "OPERATION_DISCOVER_PHYSICAL_DRIVES",
         "OPERATION_DISCOVER_TAPE_DRIVES",
     }},
    {"Expander",
     {
         "OPERATION_DISCOVER_PHYS",
     }},
    {"SEP",
     {
         "OPERATION_DISCOVER_PHYS",
         "OPERATION_READ_SCSI_COMMAND",
         "OPERATION_READ_SEP_PRESENTATION",
         "OPERATION_WRITE_SCSI_COMMAND",
     }},
    {"Array",
     {
         "OPERATION_ASSOCIATION_ARRAY_PHYSICAL_DRIVE",
         "OPERATION_DISCOVER_LOGICAL_DRIVES",
         "OPERATION_READ_ARRAY_INFO",
         "OPERATION_READ_ARRAY_PRESENTATION",
     }},
    {"LogicalDrive",
     {
         "OPERATION_ASSOCIATION_LOGICAL_DRIVE_INITIATOR",
         "OPERATION_DISCOVER_DISK_EXTENTS",
         "OPERATION_DISCOVER_MIRROR_GROUPS",
         "OPERATION_DISCOVER_PARITY_GROUPS",
         "OPERATION_READ_EXPAND_REBUILD_INFO",
         "OPERATION_READ_LOGICAL_DRIVE_INFO",
         "OPERATION_READ_SCSI_COMMAND",
         "OPERATION_WRITE_SCSI_COMMAND",
     }},
    {"MirrorGroup",
     {
         "OPERATION_ASSOCIATION_MIRROR_GROUP_PHYSICAL_DRIVE",
     }},
    {"ParityGroup",
     {
         "OPERATION_ASSOCIATION_PARITY_GROUP_PHYSICAL_DRIVE",
     }},
    {"PhysicalDrive",
     {
         "OPERATION_ASSOCIATION_PHYSICAL_DRIVE_PHYSICAL_DRIVE",
         "OPERATION_DISCOVER_PHYS",
         "OPERATION_READ_EXTENDED_INFO",
         "OPERATION_READ_PHYSICAL_DRIVE_INFO",
         "OPERATION_READ_PHYSICAL_DRIVE_PRESENTATION",
         "OPERATION_READ_SCSI_COMMAND",
         "OPERATION_WRITE_SCSI_COMMAND",
     }},
    {"NonBrivanePhysicalDrive",
     {
         "OPERATION_READ_EXTENDED_INFO",
         "OPERATION_READ_PHYSICAL_DRIVE_PRESENTATION",
     }},
};

// The pairs the program's full set-up declares, by name.
const ClassNames DECLARED_BY_FULL_SETUP = {
    {"ModRoot",
     {
         "OPERATION_DISCOVER_ARRAY_CONTROLLERS",
         "OPERATION_DISCOVER_FAILED_ARRAY_CONTROLLERS",
         "OPERATION_DISCOVER_HOST_BUS_ADAPTERS",
         "OPERATION_DISCOVER_NON_BRIVANE_CONTROLLERS",
         "OPERATION_DISCOVER_STORAGE_SYSTEMS",
         "OPERATION_WRITE_ALLOWED_CONTROLLER_DISCOVERY",
         "OPERATION_WRITE_BUS_RESCAN_TYPE",
         "OPERATION_WRITE_SET_BOOT_DEVICE",
         "OPERATION_WRITE_SET_BOOT_VOLUME",
         "OPERATION_WRITE_SET_CAPABILITY_MASK",
     }},
    {"StorageSystem",
     {
         "OPERATION_ASSOCIATION_STORAGE_SYSTEM_INITIATOR",
         "OPERATION_ASSOCIATION_STORAGE_SYSTEM_PHYSICAL_DRIVE",
         "OPERATION_DISCOVER_ARRAYS",
         "OPERATION_DISCOVER_ARRAY_CONTROLLERS",
         "OPERATION_DISCOVER_INITIATORS",
         "OPERATION_DISCOVER_PHYSICAL_DRIVES",
         "OPERATION_DISCOVER_STORAGE_ENCLOSURES",
         "OPERATION_DISCOVER_TAPE_DRIVES",
         "OPERATION_READ_BMIC_COMMAND",
         "OPERATION_READ_STORAGE_SYSTEM_INFO",
         "OPERATION_READ_STORAGE_SYSTEM_PRESENTATION",
         "OPERATION_WRITE_AUTO_CONFIGURE_STORAGE",
         "OPERATION_WRITE_CLEAR_CONFIGURATION",
         "OPERATION_WRITE_CONFIGURE_UNASSIGNED_PHYSICAL_DRIVE",
         "OPERATION_WRITE_CREATE_ARRAY",
         "OPERATION_WRITE_CREATE_CACHING_ARRAY",
         "OPERATION_WRITE_CREATE_INITIATOR",
         "OPERATION_WRITE_DEVICE_BLINK",
         "OPERATION_WRITE_LOCK_STORAGE_SYSTEM",
         "OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS",
         "OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR",
         "OPERATION_WRITE_MANAGE_BOX_NAME",
         "OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS",
         "OPERATION_WRITE_MANAGE_SSP_ACL",
         "OPERATION_WRITE_MANAGE_SSP_STATE",
         "OPERATION_WRITE_REENUMERATE",
         "OPERATION_WRITE_SET_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE",
         "OPERATION_WRITE_SET_BOOT_VOLUME",
         "OPERATION_WRITE_SET_DRIVE_WRITE_CACHE",
         "OPERATION_WRITE_UNLOCK_STORAGE_SYSTEM",
     }},
    {"ArrayController",
     {
         "OPERATION_ASSOCIATION_ARRAY_CONTROLLER_HOST_BUS_ADAPTER",
         "OPERATION_ASSOCIATION_ARRAY_CONTROLLER_LOGICAL_DRIVE",
         "OPERATION_ASSOCIATION_ARRAY_CONTROLLER_PHYSICAL_DRIVE",
         "OPERATION_DISCOVER_ARRAYS",
         "OPERATION_DISCOVER_EXPANDERS",
         "OPERATION_DISCOVER_EXTERNAL_ARRAY_CONTROLLERS",
         "OPERATION_DISCOVER_PAIRED_CONTROLLERS",
         "OPERATION_DISCOVER_PHYSICAL_DRIVES",
         "OPERATION_DISCOVER_REMOTE_VOLUMES",
         "OPERATION_DISCOVER_SEPS",
         "OPERATION_DISCOVER_STORAGE_ENCLOSURES",
         "OPERATION_DISCOVER_TAPE_DRIVES",
         "OPERATION_READ_ARRAY_CONTROLLER_BOOTABLE_STATUS",
         "OPERATION_READ_ARRAY_CONTROLLER_INFO",
         "OPERATION_READ_ARRAY_CONTROLLER_PRESENTATION",
         "OPERATION_READ_BMIC_COMMAND",
         "OPERATION_READ_NVRAM",
         "OPERATION_READ_SCSI_COMMAND",
         "OPERATION_WRITE_AUTO_CONFIGURE_STORAGE",
         "OPERATION_WRITE_BMIC_COMMAND",
         "OPERATION_WRITE_CLEAR_CONFIGURATION",
         "OPERATION_WRITE_CONFIGURE_UNASSIGNED_PHYSICAL_DRIVE",
         "OPERATION_WRITE_CREATE_ARRAY",
         "OPERATION_WRITE_CREATE_CACHING_ARRAY",
         "OPERATION_WRITE_DEVICE_BLINK",
         "OPERATION_WRITE_DISABLE_OTHER_CONTROLLER",
         "OPERATION_WRITE_ERASE_DRIVE",
         "OPERATION_WRITE_FLASH_ARRAY_CONTROLLER_FIRMWARE",
         "OPERATION_WRITE_FLASH_FBWC",
         "OPERATION_WRITE_FLASH_NVRAM",
         "OPERATION_WRITE_FLASH_SEP_FIRMWARE",
         "OPERATION_WRITE_FLUSH_DISABLE_CACHE",
         "OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS",
         "OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR",
         "OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS",
         "OPERATION_WRITE_REENUMERATE",
         "OPERATION_WRITE_SCSI_COMMAND",
         "OPERATION_WRITE_SET_BACKGROUND_ACTIVITY_STATE",
         "OPERATION_WRITE_SET_BOOT_CONTROLLER",
         "OPERATION_WRITE_SET_BOOT_VOLUME",
         "OPERATION_WRITE_SET_DRIVE_WRITE_CACHE",
         "OPERATION_WRITE_SET_HBA_MODE",
         "OPERATION_WRITE_SET_SPARE_MODE",
         "OPERATION_WRITE_SET_SPLIT_READCACHE",
         "OPERATION_WRITE_SOFT_RESET_ARRAY_CONTROLLER",
         "OPERATION_WRITE_TOGGLE_ACTIVE_ROM_IMAGE",
     }},
    {"NonBrivaneController",
     {
         "OPERATION_DISCOVER_NON_BRIVANE_PHYSICAL_DRIVES",
         "OPERATION_READ_HOST_BUS_ADAPTER_PRESENTATION",
     }},
    {"HostBusAdapter",
     {
         "OPERATION_DISCOVER_STORAGE_ENCLOSURES",
         "OPERATION_READ_HOST_BUS_ADAPTER_PRESENTATION",
         "OPERATION_WRITE_FLASH_SEP_FIRMWARE",
     }},
    {"StorageEnclosure",
     {
         "OPERATION_DISCOVER_DRIVE_CAGES",
         "OPERATION_DISCOVER_EXPANDERS",
         "OPERATION_DISCOVER_SEPS",
         "OPERATION_READ_STORAGE_ENCLOSURE_PRESENTATION",
         "OPERATION_WRITE_DEVICE_BLINK",
         "OPERATION_WRITE_SET_STORAGE_ENCLOSURE_SERIAL_NUMBER",
     }},
    {"DriveCage",
     {
         "OPERATION_DISCOVER_PHYSICAL_DRIVES",
         "OPERATION_DISCOVER_TAPE_DRIVES",
         "OPERATION_WRITE_DEVICE_BLINK",
     }},
    {"Expander",
     {
         "OPERATION_DISCOVER_PHYS",
     }},
    {"SEP",
     {
         "OPERATION_DISCOVER_PHYS",
         "OPERATION_READ_SCSI_COMMAND",
         "OPERATION_READ_SEP_CONFIGURATION_MODE",
         "OPERATION_READ_SEP_PRESENTATION",
         "OPERATION_READ_SEP_ZONING",
         "OPERATION_WRITE_FLASH_SEP_FIRMWARE",
         "OPERATION_WRITE_RESET_SEP",
         "OPERATION_WRITE_SCSI_COMMAND",
         "OPERATION_WRITE_SET_SEP_CONFIGURATION_MODE",
         "OPERATION_WRITE_SET_SEP_ZONING",
     }},
    {"Array",
     {
         "OPERATION_ASSOCIATION_ARRAY_PHYSICAL_DRIVE",
         "OPERATION_DISCOVER_LOGICAL_DRIVES",
         "OPERATION_READ_ARRAY_INFO",
         "OPERATION_READ_ARRAY_PRESENTATION",
         "OPERATION_WRITE_ALIGN_LOGICAL_DRIVES",
         "OPERATION_WRITE_CONFIGURE_UNUSED_SPACE",
         "OPERATION_WRITE_CREATE_CACHING_LOGICAL_DRIVE",
         "OPERATION_WRITE_CREATE_LOGICAL_DRIVE",
         "OPERATION_WRITE_CREATE_SPLIT_MIRROR_BACKUP",
         "OPERATION_WRITE_DELETE_ARRAY",
         "OPERATION_WRITE_DEVICE_BLINK",
         "OPERATION_WRITE_ERASE_DRIVE",
         "OPERATION_WRITE_EXPAND_ARRAY",
         "OPERATION_WRITE_HEAL_ARRAY",
         "OPERATION_WRITE_JOIN_ARRAY",
         "OPERATION_WRITE_MANAGE_LOGICAL_DRIVE_ACCELERATION",
         "OPERATION_WRITE_MANAGE_SPARE_DRIVE",
         "OPERATION_WRITE_MANAGE_SPLIT_MIRROR_BACKUP",
         "OPERATION_WRITE_MIRROR_ARRAY",
         "OPERATION_WRITE_MOVE_ARRAY",
         "OPERATION_WRITE_REMOVE_ARRAY_GAPS",
         "OPERATION_WRITE_REPLACE_ARRAY",
         "OPERATION_WRITE_SET_VOLUME_VISIBILITY",
         "OPERATION_WRITE_SHRINK_ARRAY",
         "OPERATION_WRITE_SPLIT_ARRAY",
     }},
    {"LogicalDrive",
     {
         "OPERATION_ASSOCIATION_LOGICAL_DRIVE_INITIATOR",
         "OPERATION_DISCOVER_DISK_EXTENTS",
         "OPERATION_DISCOVER_MIRROR_GROUPS",
         "OPERATION_DISCOVER_PARITY_GROUPS",
         "OPERATION_READ_EXPAND_REBUILD_INFO",
         "OPERATION_READ_LOGICAL_DRIVE_INFO",
         "OPERATION_READ_SCSI_COMMAND",
         "OPERATION_WRITE_CREATE_CACHING_LOGICAL_DRIVE",
         "OPERATION_WRITE_DELETE_LOGICAL_DRIVE",
         "OPERATION_WRITE_DEVICE_BLINK",
         "OPERATION_WRITE_ENABLE_ERASED_DRIVE",
         "OPERATION_WRITE_ERASE_DRIVE",
         "OPERATION_WRITE_EXTEND_LOGICAL_DRIVE",
         "OPERATION_WRITE_MANAGE_SSP_ACL",
         "OPERATION_WRITE_MIGRATE_LOGICAL_DRIVE",
         "OPERATION_WRITE_MODIFY_SSD_CACHING_PARAMETERS",
         "OPERATION_WRITE_MOVE_LOGICAL_DRIVE",
         "OPERATION_WRITE_REENABLE_LOGICAL_DRIVE",
         "OPERATION_WRITE_REORDER_LOGICAL_DRIVE",
         "OPERATION_WRITE_SCSI_COMMAND",
         "OPERATION_WRITE_SET_LOGICAL_DRIVE_NAME",
         "OPERATION_WRITE_SET_PREFERRED_PATH",
         "OPERATION_WRITE_SET_VOLUME_VISIBILITY",
         "OPERATION_WRITE_STOP_DRIVE_ERASE",
     }},
    {"MirrorGroup",
     {
         "OPERATION_ASSOCIATION_MIRROR_GROUP_PHYSICAL_DRIVE",
     }},
    {"ParityGroup",
     {
         "OPERATION_ASSOCIATION_PARITY_GROUP_PHYSICAL_DRIVE",
     }},
    {"PhysicalDrive",
     {
         "OPERATION_ASSOCIATION_PHYSICAL_DRIVE_PHYSICAL_DRIVE",
         "OPERATION_DISCOVER_PHYS",
         "OPERATION_READ_EXTENDED_INFO",
         "OPERATION_READ_PHYSICAL_DRIVE_INFO",
         "OPERATION_READ_PHYSICAL_DRIVE_PRESENTATION",
         "OPERATION_READ_SCSI_COMMAND",
         "OPERATION_SENSE_DEFERRED_UPDATE_STATUS",
         "OPERATION_WRITE_DEVICE_BLINK",
         "OPERATION_WRITE_ENABLE_ERASED_DRIVE",
         "OPERATION_WRITE_ERASE_DRIVE",
         "OPERATION_WRITE_FLASH_DRIVE_PELLHORN",
         "OPERATION_WRITE_FLASH_PHYSICAL_DRIVE",
         "OPERATION_WRITE_MODIFY_RIS",
         "OPERATION_WRITE_SCSI_COMMAND",
         "OPERATION_WRITE_STOP_DRIVE_ERASE",
     }},
    {"NonBrivanePhysicalDrive",
     {
         "OPERATION_READ_EXTENDED_INFO",
         "OPERATION_READ_PHYSICAL_DRIVE_PRESENTATION",
     }},
    {"Initiator",
     {
         "OPERATION_WRITE_MANAGE_CONNECTION_NAME",
         "OPERATION_WRITE_MANAGE_HOST_MODE",
     }},
    {"TapeDrive",
     {
         "OPERATION_WRITE_DISABLE_OBDR_MODE",
         "OPERATION_WRITE_ENABLE_OBDR_MODE",
     }},
};

// The pairs the command cache's module declares beyond those, by name: the
// discovery set-up and the test build start it.
const ClassNames DECLARED_BY_CACHE_MODULE = {
    {"ModRoot",
     {
         "OPERATION_WRITE_CACHE_SERIALIZATION",
         "OPERATION_WRITE_CACHE_SETTINGS",
     }},
    {"StorageSystem",
     {
         "OPERATION_WRITE_CACHE_SERIALIZATION",
         "OPERATION_WRITE_CACHE_SETTINGS",
         "OPERATION_WRITE_SAVE_VIRTUAL_STATE",
         "OPERATION_WRITE_TRANSACTION_SETTINGS",
     }},
    {"ArrayController",
     {
         "OPERATION_WRITE_CACHE_SERIALIZATION",
         "OPERATION_WRITE_CACHE_SETTINGS",
         "OPERATION_WRITE_SAVE_VIRTUAL_STATE",
         "OPERATION_WRITE_TRANSACTION_SETTINGS",
     }},
    {"NonBrivaneController",
     {
         "OPERATION_WRITE_CACHE_SETTINGS",
     }},
};
Names namesOf(const ClassNames& table, const std::string& deviceClass)
{
    const ClassNames::const_iterator row = table.find(deviceClass);
    return row == table.end() ? Names() : row->second;
}

// The tables joined class by class, in the order given.
ClassNames joined(const std::vector<const ClassNames*>& tables)
{
    ClassNames all;
    for (const DeviceClass& deviceClass : EVERY_CLASS)
        for (const ClassNames* table : tables) {
            const Names names = namesOf(*table, deviceClass.name);
            Names& row = all[deviceClass.name];
            row.insert(row.end(), names.begin(), names.end());
        }
    return all;
}

void expectRunOrder(const ClassNames& expected)
{
    for (const DeviceClass& deviceClass : EVERY_CLASS) {
        SCOPED_TRACE(deviceClass.name);
        EXPECT_EQ(RegistrationTest::namesIn(deviceClass.registration.classOperations()),
                  namesOf(expected, deviceClass.name));
    }
}

// Every name any table knows, offered to every class: the registry appends an
// operation exactly for the declared pairs. It changes the class lists, so it
// comes last in a check.
void expectDeclared(const ClassNames& expected)
{
    std::set<std::string> probes;
    for (const ClassNames* table : {&SHORT_LIST_RUN, &FULL_LIST_RUN, &TEST_ONLY_RUN, &DECLARED_BY_DISCOVERY_SETUP,
                                    &DECLARED_BY_FULL_SETUP, &DECLARED_BY_CACHE_MODULE})
        for (const auto& row : *table)
            probes.insert(row.second.begin(), row.second.end());
    for (const DeviceClass& deviceClass : EVERY_CLASS) {
        SCOPED_TRACE(deviceClass.name);
        Core::OperationRegistry::OperationList& list = deviceClass.registration.classOperations();
        const std::size_t before = list.size();
        for (const std::string& name : probes)
            Core::OperationRegistry::enableOperation(deviceClass.registration.deviceType, name.c_str());
        Names offered = RegistrationTest::namesIn(list);
        offered.erase(offered.begin(), offered.begin() + static_cast<std::ptrdiff_t>(before));
        Names wanted = namesOf(expected, deviceClass.name);
        std::sort(offered.begin(), offered.end());
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(offered, wanted);
    }
}

TEST(RunOrderTest, ProgramCaptureRunEnablesTheFullListInItsOrder)
{
    RegistrationTest::runInFreshProcess([] {
        ConfigCapture::setupOperations();
        expectRunOrder(FULL_LIST_RUN);
        expectDeclared(DECLARED_BY_FULL_SETUP);
    });
}

TEST(RunOrderTest, ProgramInputRunEnablesTheShortListThenTheFullOne)
{
    RegistrationTest::runInFreshProcess([] {
        ConfigCapture::setupDiscoveryOperations();
        expectRunOrder(SHORT_LIST_RUN);
        ConfigCapture::setupOperations();
        expectRunOrder(joined({&SHORT_LIST_RUN, &FULL_LIST_RUN}));
        expectDeclared(joined({&DECLARED_BY_FULL_SETUP, &DECLARED_BY_CACHE_MODULE}));
    });
}

TEST(RunOrderTest, FirstDiscoveryDeclaresOnlyTheDiscoveryReadAndCachePairs)
{
    RegistrationTest::runInFreshProcess([] {
        ConfigCapture::setupDiscoveryOperations();
        expectDeclared(DECLARED_BY_DISCOVERY_SETUP);
    });
}

TEST(RunOrderTest, TestBuildCaptureRunEnablesItsPairsAfterTheFullList)
{
    RegistrationTest::runInFreshProcess([] {
        TestStartup::setupOperations();
        expectRunOrder(joined({&FULL_LIST_RUN, &TEST_ONLY_RUN}));
        expectDeclared(joined({&DECLARED_BY_FULL_SETUP, &DECLARED_BY_CACHE_MODULE}));
    });
}

TEST(RunOrderTest, TestBuildInputRunKeepsTheProgramsFirstDiscovery)
{
    RegistrationTest::runInFreshProcess([] {
        TestStartup::install();
        ConfigCapture::setupDiscoveryOperations();
        expectRunOrder(SHORT_LIST_RUN);
        ConfigCapture::setupOperations();
        expectRunOrder(joined({&SHORT_LIST_RUN, &FULL_LIST_RUN, &TEST_ONLY_RUN}));
    });
}

}  // namespace

}  // namespace run_order_test
