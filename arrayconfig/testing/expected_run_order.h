// The program's two start-up lists written out by hand, class by class, with
// the operations of each class in the order they must run: what the class
// lists must hold after the program's set-ups. Kept apart from the lists the
// set-ups enable from, so that a check against them can fail when those lists
// change. Only the order within a class is part of the contract.
#ifndef ARRAYCONFIG_TESTING_EXPECTED_RUN_ORDER_H
#define ARRAYCONFIG_TESTING_EXPECTED_RUN_ORDER_H

#include <string>
#include <vector>

namespace ExpectedRunOrder {

struct ClassOrder {
    const char* deviceType;
    std::vector<std::string> operations;
};
using RunOrder = std::vector<ClassOrder>;

// Everything a capture run enables, and an input run once the script's
// controllers are matched.
inline const RunOrder& fullList()
{
    static const RunOrder order = {
        {"ATTR_VALUE_TYPE_MOD_ROOT",
         {
             "OPERATION_DISCOVER_HOST_BUS_ADAPTERS",
             "OPERATION_DISCOVER_ARRAY_CONTROLLERS",
             "OPERATION_WRITE_ALLOWED_CONTROLLER_DISCOVERY",
             "OPERATION_DISCOVER_STORAGE_SYSTEMS",
             "OPERATION_WRITE_SET_CAPABILITY_MASK",
         }},
        {"ATTR_VALUE_TYPE_STORAGE_SYSTEM",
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
        {"ATTR_VALUE_TYPE_STORAGE_ENCLOSURE",
         {
             "OPERATION_DISCOVER_DRIVE_CAGES",
             "OPERATION_WRITE_SET_STORAGE_ENCLOSURE_SERIAL_NUMBER",
         }},
        {"ATTR_VALUE_TYPE_DRIVE_CAGE",
         {
             "OPERATION_DISCOVER_PHYSICAL_DRIVES",
         }},
        {"ATTR_VALUE_TYPE_ARRAY_CONTROLLER",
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
        {"ATTR_VALUE_TYPE_ARRAY",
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
        {"ATTR_VALUE_TYPE_LOGICAL_DRIVE",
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
        {"ATTR_VALUE_TYPE_PHYSICAL_DRIVE",
         {
             "OPERATION_READ_PHYSICAL_DRIVE_INFO",
             "OPERATION_DISCOVER_PHYS",
         }},
        {"ATTR_VALUE_TYPE_INITIATOR",
         {
             "OPERATION_WRITE_MANAGE_CONNECTION_NAME",
             "OPERATION_WRITE_MANAGE_HOST_MODE",
         }},
    };
    return order;
}

// An input run's first discovery: the controllers and storage systems with
// their information and display names, nothing below them.
inline const RunOrder& shortList()
{
    static const RunOrder order = {
        {"ATTR_VALUE_TYPE_MOD_ROOT",
         {
             "OPERATION_WRITE_CACHE_SETTINGS",
             "OPERATION_DISCOVER_ARRAY_CONTROLLERS",
             "OPERATION_WRITE_ALLOWED_CONTROLLER_DISCOVERY",
             "OPERATION_DISCOVER_STORAGE_SYSTEMS",
         }},
        {"ATTR_VALUE_TYPE_STORAGE_SYSTEM",
         {
             "OPERATION_WRITE_CACHE_SETTINGS",
             "OPERATION_READ_STORAGE_SYSTEM_INFO",
             "OPERATION_DISCOVER_ARRAY_CONTROLLERS",
             "OPERATION_READ_STORAGE_SYSTEM_PRESENTATION",
         }},
        {"ATTR_VALUE_TYPE_ARRAY_CONTROLLER",
         {
             "OPERATION_WRITE_CACHE_SETTINGS",
             "OPERATION_READ_ARRAY_CONTROLLER_INFO",
             "OPERATION_READ_ARRAY_CONTROLLER_PRESENTATION",
         }},
    };
    return order;
}

// The operations of one class, in run order; none for a class the order
// does not name.
inline std::vector<std::string> operationsOf(const RunOrder& order, const std::string& deviceType)
{
    for (const ClassOrder& entry : order)
        if (deviceType == entry.deviceType)
            return entry.operations;
    return {};
}

}  // namespace ExpectedRunOrder

#endif
