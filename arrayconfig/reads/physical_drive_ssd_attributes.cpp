// The groups of the physical-drive read that exist only where the governing
// controller announces them: drive and carrier authentication, solid-state
// wear and drive encryption.
#include <cstdio>

#include "interface/storage_mod/physical_drive.h"
#include "reads/attribute_publishing.h"
#include "reads/physical_drive_read.h"
#include "reads/ssd_wear_projection.h"

namespace StoragePhysicalDrive = Interface::StorageMod::PhysicalDrive;

namespace Operations {

namespace {

using namespace AttributePublishing;

constexpr std::uint8_t CARRIER_NOT_APPLICABLE = 0;
constexpr std::uint8_t CARRIER_OK = 1;
constexpr std::uint8_t CARRIER_NO_COMMUNICATION = 2;
constexpr std::uint8_t DRIVE_RESULT0 = 0;
constexpr std::uint8_t DRIVE_RESULT1 = 1;
constexpr std::uint8_t DRIVE_AUTHENTICATED = 0x80;

// wExtraDeviceFlags.
constexpr std::uint16_t PHYSICAL_DRIVE_SSD_EXTRA_WEAR_OUT_TRIP = 1u << 9;
constexpr std::uint16_t PHYSICAL_DRIVE_SSD_EXTRA_SSD_INFORMATION = 1u << 10;
// wPercentEnduranceUsed: hundredths of a percent below the log-full bit.
constexpr std::uint16_t ENDURANCE_MASK = 0x7FFF;
constexpr std::uint16_t ENDURANCE_LOG_FULL = 0x8000;
constexpr double HUNDREDTHS = 100.0;

const char* physicalDriveSsdFlag(bool set, const char* whenTrue, const char* whenFalse)
{
    return set ? whenTrue : whenFalse;
}

}  // namespace

void ReadPhysicalDriveInfo::publishAuthentication(Core::Device& drive, const PHYSICAL_DRIVE_STATUS& reply)
{
    if (reply.bPellhornAuthentication == CARRIER_NOT_APPLICABLE) {
        publishText(drive, StoragePhysicalDrive::ATTR_NAME_CARRIER_AUTHENTICATION_STATUS,
                    StoragePhysicalDrive::ATTR_VALUE_CARRIER_AUTHENTICATION_STATUS_NOT_APPLICABLE_OK);
        publishText(drive, StoragePhysicalDrive::ATTR_NAME_DRIVE_AUTHENTICATION_STATUS,
                    StoragePhysicalDrive::ATTR_VALUE_DRIVE_AUTHENTICATION_STATUS_NOT_APPLICABLE_OK);
    } else {
        const char* driveStatus = StoragePhysicalDrive::ATTR_VALUE_DRIVE_AUTHENTICATION_STATUS_FAIL;
        if (reply.bDriveAuthentication == DRIVE_RESULT0)
            driveStatus = StoragePhysicalDrive::ATTR_VALUE_DRIVE_AUTHENTICATION_STATUS_FAIL_RESULT0;
        else if (reply.bDriveAuthentication == DRIVE_RESULT1)
            driveStatus = StoragePhysicalDrive::ATTR_VALUE_DRIVE_AUTHENTICATION_STATUS_FAIL_RESULT1;
        else if (reply.bDriveAuthentication == DRIVE_AUTHENTICATED)
            driveStatus = StoragePhysicalDrive::ATTR_VALUE_DRIVE_AUTHENTICATION_STATUS_OK;
        publishText(drive, StoragePhysicalDrive::ATTR_NAME_DRIVE_AUTHENTICATION_STATUS, driveStatus);
        const char* carrierStatus = StoragePhysicalDrive::ATTR_VALUE_CARRIER_AUTHENTICATION_STATUS_FAIL;
        if (reply.bPellhornAuthentication == CARRIER_OK)
            carrierStatus = StoragePhysicalDrive::ATTR_VALUE_CARRIER_AUTHENTICATION_STATUS_OK;
        else if (reply.bPellhornAuthentication == CARRIER_NO_COMMUNICATION)
            carrierStatus = StoragePhysicalDrive::ATTR_VALUE_CARRIER_AUTHENTICATION_STATUS_NO_COMMUNICATION;
        publishText(drive, StoragePhysicalDrive::ATTR_NAME_CARRIER_AUTHENTICATION_STATUS, carrierStatus);
    }
    publishNumber(drive, StoragePhysicalDrive::ATTR_NAME_CARRIER_APPLICATION_VERSION,
                  reply.bPellhornApplicationVersion);
    publishNumber(drive, StoragePhysicalDrive::ATTR_NAME_CARRIER_BOOTLOADER_VERSION, reply.bPellhornBootloaderVersion);
}

void ReadPhysicalDriveInfo::publishSSDWear(Core::Device& drive, const PHYSICAL_DRIVE_STATUS& reply)
{
    const bool extended = (reply.wExtraDeviceFlags & PHYSICAL_DRIVE_SSD_EXTRA_SSD_INFORMATION) != 0;
    publishValue(drive, StoragePhysicalDrive::ATTR_NAME_EXINFO_SUPPORTED,
                 Common::Any(physicalDriveSsdFlag(
                     extended, StoragePhysicalDrive::ATTR_VALUE_EXINFO_SUPPORTED_TRUE,
                     StoragePhysicalDrive::ATTR_VALUE_EXINFO_SUPPORTED_FALSE)));
    if (!extended)
        return;
    publishNumber(drive, StoragePhysicalDrive::ATTR_NAME_EXINFO_POWER_ON_HOURS, reply.wPowerOnHours);
    const double used = (reply.wPercentEnduranceUsed & ENDURANCE_MASK) / HUNDREDTHS;
    char text[32];
    std::snprintf(text, sizeof(text), "%f", used);
    publishText(drive, StoragePhysicalDrive::ATTR_NAME_EXINFO_SSD_UTILIZATION, Common::string(text));
    publishWearProjection(drive, reply.wPowerOnHours, used);
    publishText(
        drive, StoragePhysicalDrive::ATTR_NAME_EXINFO_HAS_SMART_TRIP_SSD_WEAROUT,
        physicalDriveSsdFlag(reply.wExtraDeviceFlags & PHYSICAL_DRIVE_SSD_EXTRA_WEAR_OUT_TRIP,
                             StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_SMART_TRIP_SSD_WEAROUT_TRUE,
                             StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_SMART_TRIP_SSD_WEAROUT_FALSE));
    publishText(drive, StoragePhysicalDrive::ATTR_NAME_EXINFO_LOG_FULL,
                physicalDriveSsdFlag(reply.wPercentEnduranceUsed & ENDURANCE_LOG_FULL,
                                     StoragePhysicalDrive::ATTR_VALUE_EXINFO_LOG_FULL_TRUE,
                                     StoragePhysicalDrive::ATTR_VALUE_EXINFO_LOG_FULL_FALSE));
}

void ReadPhysicalDriveInfo::publishEncryption(Core::Device& drive, const PHYSICAL_DRIVE_STATUS& reply)
{
    struct Row {
        const char* name;
        const char* whenSet;
        const char* whenClear;
    };
    static constexpr Row ROWS[] = {
        {StoragePhysicalDrive::ATTR_NAME_ENCRYPTION_ENABLED_DRIVE_NEEDS_KEY,
         StoragePhysicalDrive::ATTR_VALUE_ENCRYPTION_ENABLED_DRIVE_NEEDS_KEY_TRUE,
         StoragePhysicalDrive::ATTR_VALUE_ENCRYPTION_ENABLED_DRIVE_NEEDS_KEY_FALSE},
        {StoragePhysicalDrive::ATTR_NAME_ENCRYPTION_ENABLED_DRIVE_HAS_KEY,
         StoragePhysicalDrive::ATTR_VALUE_ENCRYPTION_ENABLED_DRIVE_HAS_KEY_TRUE,
         StoragePhysicalDrive::ATTR_VALUE_ENCRYPTION_ENABLED_DRIVE_HAS_KEY_FALSE},
        {StoragePhysicalDrive::ATTR_NAME_ENCRYPTION_ENABLED_DRIVE_HAS_BAD_KEY,
         StoragePhysicalDrive::ATTR_VALUE_ENCRYPTION_ENABLED_DRIVE_HAS_BAD_KEY_TRUE,
         StoragePhysicalDrive::ATTR_VALUE_ENCRYPTION_ENABLED_DRIVE_HAS_BAD_KEY_FALSE},
        {StoragePhysicalDrive::ATTR_NAME_ENCRYPTION_ENABLED_DRIVE_HAS_NVRAM_KEY,
         StoragePhysicalDrive::ATTR_VALUE_ENCRYPTION_ENABLED_DRIVE_HAS_NVRAM_KEY_TRUE,
         StoragePhysicalDrive::ATTR_VALUE_ENCRYPTION_ENABLED_DRIVE_HAS_NVRAM_KEY_FALSE},
        {StoragePhysicalDrive::ATTR_NAME_ENCRYPTION_ENABLED_DRIVE_KEY_SAVE_PENDING,
         StoragePhysicalDrive::ATTR_VALUE_ENCRYPTION_ENABLED_DRIVE_KEY_SAVE_PENDING_TRUE,
         StoragePhysicalDrive::ATTR_VALUE_ENCRYPTION_ENABLED_DRIVE_KEY_SAVE_PENDING_FALSE},
    };
    unsigned bit = 0;
    for (const Row& row : ROWS)
        publishText(drive, row.name, physicalDriveSsdFlag((reply.bEncryptionFlags >> bit++) & 1u, row.whenSet, row.whenClear));
    publishText(drive, StoragePhysicalDrive::ATTR_VALUE_ENCRYPTION_DRIVE_KEY_NAME, fieldText(reply.sEncryptionKeyName));
}

}  // namespace Operations
