#include "common/error_catalogue.h"

namespace ErrorCatalogue {

// The name is spelled by the constant itself, so row and constant cannot part.
#define ERROR_ROW(name, text) {name, #name, text}

const ErrorRow ERROR_ROWS[ERROR_ROW_COUNT] = {
    ERROR_ROW(ERROR_TOO_MANY_TRANSFORMATIONS, "Too many coinciding expansion,migration, or extension operations"),
    ERROR_ROW(ERROR_SSP_NOT_SUPPORTED, "Controller does not support SSP"),
    ERROR_ROW(ERROR_INVALID_ACTION, "Invalid Action"),
    ERROR_ROW(ERROR_INVALID_METHOD, "Invalid Method"),
    ERROR_ROW(ERROR_INVALID_CONTROLLER, "Invalid Controller"),
    ERROR_ROW(ERROR_NO_CONTROLLERS, "No controllers detected"),
    ERROR_ROW(ERROR_INVALID_REBUILD_PRIORITY, "Invalid Rebuild Priority"),
    ERROR_ROW(ERROR_INVALID_EXPAND_PRIORITY, "Invalid Expand Priority"),
    ERROR_ROW(ERROR_INVALID_ARRAY, "Invalid Array"),
    ERROR_ROW(ERROR_ARRAY_NOT_SPECIFIED, "Array not specified"),
    ERROR_ROW(ERROR_NOT_NEXT_ARRAY, "New Array ID does not match the next available Array ID"),
    ERROR_ROW(ERROR_ARRAY_EXISTS, "New Array ID already exists"),
    ERROR_ROW(ERROR_CANNOT_CREATE_ARRAY, "Cannot create Array"),
    ERROR_ROW(ERROR_CANNOT_EXPAND, "Cannot expand Array"),
    ERROR_ROW(ERROR_CANNOT_CHANGE_SPARE, "Cannot change Array Spare"),
    ERROR_ROW(ERROR_INVALID_PHYSICAL_DRIVE,
              "Invalid Physical Drive.  Possible reasons for this include: a typing error, the drive already "
              "exists in an Array, the drive type does not match, or it is a failed drive."),
    ERROR_ROW(ERROR_INVALID_SPARE, "Invalid Spare"),
    ERROR_ROW(ERROR_INVALID_LOGICAL_DRIVE, "Invalid Logical Drive"),
    ERROR_ROW(ERROR_NOT_NEXT_LOGICAL_DRIVE,
              "New Logical Drive ID does not match the next available Logical Drive ID. If you are trying to "
              "replicate a configuration that has non-consecutive logical drive numbers, then you must change the "
              "scriptfile so that the logical drive numbers are consecutive."),
    ERROR_ROW(ERROR_LOGICAL_DRIVE_EXISTS, "New Logical Drive ID already exists"),
    ERROR_ROW(ERROR_CANNOT_CREATE_LOGICAL_DRIVE, "Cannot create Logical Drive"),
    ERROR_ROW(ERROR_CANNOT_MIGRATE, "Cannot migrate Logical Drive Raid"),
    ERROR_ROW(ERROR_CANNOT_EXTEND, "Cannot extend Logical Drive"),
    ERROR_ROW(ERROR_INVALID_RAID, "Invalid Raid"),
    ERROR_ROW(ERROR_INVALID_SIZE, "Invalid Size"),
    ERROR_ROW(ERROR_INVALID_STRIP_SIZE, "Invalid Strip Size"),
    ERROR_ROW(ERROR_INVALID_CLEAR_CONFIGURATION, "Invalid ClearConfigurationWithDataLoss parameter"),
    ERROR_ROW(ERROR_NO_CHASSIS_NAME, "Controller does not support Chassis Name"),
    ERROR_ROW(ERROR_INVALID_CHASSIS_NAME, "Invalid Chassis Name"),
    ERROR_ROW(ERROR_INVALID_SSP_STATE, "Invalid SSP State"),
    ERROR_ROW(ERROR_SSP_CHANGE_FAILED, "Cannot change SSP settings"),
    ERROR_ROW(ERROR_INVALID_SSP_ADAPTER, "Invalid SSP Adapter Id"),
    ERROR_ROW(ERROR_SURFACE_SCAN_DELAY, "Invalid Surface Scan Delay"),
    ERROR_ROW(ERROR_NO_REDUNDANCY_SETTINGS, "Controller does not support redundancy settings"),
    ERROR_ROW(ERROR_INVALID_PREFERRED_PATH_MODE, "Invalid Preferred Path Mode"),
    ERROR_ROW(ERROR_INVALID_PREFERRED_PATH, "Invalid Preferred Path"),
    ERROR_ROW(ERROR_CAPTURE_FILE_OPEN, "Failure opening capture file"),
    ERROR_ROW(ERROR_INPUT_FILE_OPEN, "Failure opening input file"),
    ERROR_ROW(ERROR_ERROR_FILE_OPEN, "Failure opening error file"),
    ERROR_ROW(ERROR_TOO_FEW_SPARES, nullptr),
    ERROR_ROW(ERROR_INVALID_DRIVE_TYPE, "Invalid Physical Disk Type Specified"),
    ERROR_ROW(ERROR_MNP_DELAY, "Invalid MNP Delay"),
    ERROR_ROW(ERROR_INVALID_CACHING_LOGICAL_DRIVE, "Invalid Caching Logical Drive"),
    ERROR_ROW(ERROR_INVALID_CACHING_ARRAY, "Invalid Caching Array"),
    ERROR_ROW(ERROR_CANNOT_CREATE_CACHING_LOGICAL_DRIVE, "Cannot create Caching Logical Drive"),
    ERROR_ROW(ERROR_CANNOT_CREATE_CACHING_ARRAY, "Cannot create Caching Array"),
    ERROR_ROW(ERROR_CACHING_VOLUME, "Unable to modify the Caching Volume"),
    ERROR_ROW(ERROR_CACHING_ARRAY, "Unable to modify Caching Arrays"),
    ERROR_ROW(ERROR_INVALID_OPTION, "Invalid Option"),
    ERROR_ROW(ERROR_INVALID_COMMAND, "Invalid Command"),
    ERROR_ROW(ERROR_COMMAND_FAILED, "Command Failed"),
    ERROR_ROW(ERROR_INVALID_SECTORS, "Invalid Sector Size"),
    ERROR_ROW(ERROR_CANNOT_DELETE_ARRAY, "Cannot delete Array"),
    ERROR_ROW(ERROR_INVALID_PARITY_GROUPS, "Invalid Number of Parity Groups"),
    ERROR_ROW(ERROR_CHASSIS_NAME_TOO_LONG, "Chassis name is too long"),
    ERROR_ROW(ERROR_CHASSIS_NAME_IN_USE, "Chassis name is already in use"),
    ERROR_ROW(ERROR_AUTO_CONFIGURE_FAILED, "Auto Configure failed"),
    ERROR_ROW(ERROR_NOT_ENOUGH_SPACE, "Cannot extend logical drive, not enough free space for the requested size"),
    ERROR_ROW(ERROR_SIZE_TOO_SMALL, "Cannot extend logical drive, requested size is too small"),
    ERROR_ROW(ERROR_SIZE_CONFLICT, "Cannot specify more than one volume size parameter"),
    ERROR_ROW(ERROR_CANNOT_SHRINK, "Cannot shrink Array"),
    ERROR_ROW(ERROR_CANNOT_MOVE, "Cannot move Array"),
    ERROR_ROW(ERROR_SPARE_COUNT, "Spare drives cannot be specified by a count in Reconfigure mode"),
    ERROR_ROW(ERROR_DRIVE_COUNT, "Disk drives cannot be specified by a count in Reconfigure mode"),
    ERROR_ROW(ERROR_DRIVE_STEP, "Invalid number of physical disks"),
    ERROR_ROW(ERROR_NO_DRIVES_SPECIFIED, "Cannot create Array - no physical disks specified"),
    ERROR_ROW(ERROR_SSP_NOT_ENABLED, "SSP must be enabled in order to perform this operation."),
    ERROR_ROW(ERROR_INVALID_CONNECTION_NAME, "Invalid connection name. "),
    ERROR_ROW(ERROR_CONNECTION_NAME_IN_USE_BY_HOST_MODE,
              "The connectionname cannot be removed when the hostmode has a non-default value."),
    ERROR_ROW(ERROR_INVALID_HOST_MODE, "Invalid Host Mode"),
    ERROR_ROW(ERROR_INVALID_ADAPTER, "Invalid Adapter ID"),
    ERROR_ROW(ERROR_NO_HOST_MODE, "This controller does not have host mode modification capability"),
    ERROR_ROW(ERROR_NOT_ROOT, "You need to have administrator rights to continue."),
    ERROR_ROW(ERROR_ALREADY_RUNNING,
              "Another instance of ZRQ is already running (possibly a service). Please terminate the ZRQ "
              "application before running the ZRQ scripting. "),
    ERROR_ROW(ERROR_INVALID_DRIVE_CACHE, "Invalid Drive Cache setting. Valid options are ENABLE and DISABLE."),
    ERROR_ROW(ERROR_OUT_OF_ORDER, "Invalid or out of order Command."),
    ERROR_ROW(ERROR_MISSING_ARRAY, "Invalid or missing Array for Reconfigure"),
    ERROR_ROW(ERROR_FIRMWARE_FILE, "Invalid or missing Filename for Firmware Update"),
    ERROR_ROW(ERROR_FIRMWARE_UPDATE, "Firmware Update Failed"),
    ERROR_ROW(ERROR_NEWER_CONFIGURATION,
              "This controller has been configured with a more recent version of software.\nTo prevent data loss, "
              "configuration changes to this controller are not allowed.\nPlease upgrade to the latest version to "
              "be able to continue to configure this controller."),
    ERROR_ROW(ERROR_ARRAY_TRANSFORMING,
              "Operations on this Array are temporarily unavailable while the Array is transforming."),
    ERROR_ROW(ERROR_INVALID_NO_BATTERY_WRITE_CACHE, "Invalid value for No Battery Write Cache"),
    ERROR_ROW(ERROR_CANNOT_DELETE, "Cannot delete Logical Drive"),
    ERROR_ROW(ERROR_INVALID_SPLIT, "The SPLIT keyword only accepts TRUE as an argument"),
    ERROR_ROW(ERROR_CANNOT_SPLIT, "The specified Array Cannot be SPLIT "),
    ERROR_ROW(ERROR_INVALID_JOIN, "Invalid JOIN argument"),
    ERROR_ROW(ERROR_JOIN_TARGET, "Invalid JOIN target"),
    ERROR_ROW(ERROR_JOIN_FAILED, "The JOIN operation failed"),
    ERROR_ROW(ERROR_NO_JOIN, "There are no valid arrays to JOIN to "),
    ERROR_ROW(ERROR_INVALID_NEW_LOGICAL_DRIVE_NUMBER, "There new logical drive number is invalid"),
    ERROR_ROW(ERROR_RENUMBER_FAILED, "The RENUMBER command failed"),
    ERROR_ROW(ERROR_RENUMBER_UNAVAILABLE, "The RENUMBER command is not availalbe for this volume"),
    ERROR_ROW(ERROR_OFFLINE_ONLY, "This command is only available when running offline"),
    ERROR_ROW(ERROR_DATA_VOLUME, "Caching Volume parameters are not valid for a data Volume"),
    ERROR_ROW(ERROR_SPARE_MODE, "Invalid Spare Mode"),
    ERROR_ROW(WARNING_ALREADY_CLEARED, "Clear configuration command warning - configuration is already cleared"),
    ERROR_ROW(WARNING_CHASSIS_NAME_UNCHANGED, "Chassis name is already set to this value"),
    ERROR_ROW(WARNING_NOT_CONFIGURED,
              "One or more controller commands were skipped because the controller is not configured"),
    ERROR_ROW(WARNING_REPEAT, "Using Repeat function"),
    ERROR_ROW(WARNING_REBOOT_FOR_FLASH, "The system must be rebooted for the firmware flash to complete."),
    ERROR_ROW(WARNING_NO_CACHE_MODULE,
              "Unable to set the Cache Module for this volume. The Cache Module may be missing or have a bad "
              "status, or the controller may not support a cache"),
    ERROR_ROW(WARNING_NO_BATTERY, "The controller does not have a battery attached"),
    ERROR_ROW(WARNING_BATTERY_FAILED, "The controller battery status is Failed"),
    ERROR_ROW(ERROR_NOT_MODIFIABLE, "This parameter cannot be modified"),
    ERROR_ROW(WARNING_NO_RAPID_PARITY_INITIALIZATION, "Rapid Parity Initialization is not available"),
    ERROR_ROW(WARNING_FIRST_DRIVE_RESET_SETTINGS,
              "The first logical drive of the controller set these controller settings to their defaults"),
};

#undef ERROR_ROW

const ErrorRow* findError(int number)
{
    for (const ErrorRow& row : ERROR_ROWS)
        if (row.number == number)
            return &row;
    return nullptr;
}

}  // namespace ErrorCatalogue
