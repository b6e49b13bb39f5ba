// The groups of the physical-drive read that exist only where the governing
// controller announces them: drive and carrier authentication, solid-state
// wear and drive encryption.
#include <cstdio>

#include "reads/attribute_publishing.h"
#include "reads/physical_drive_read.h"
#include "reads/physical_drive_read_names.h"
#include "reads/ssd_wear_projection.h"

namespace Operations {

namespace {

using namespace AttributePublishing;
namespace Names = PhysicalDriveReadNames;

constexpr std::uint8_t CARRIER_NOT_APPLICABLE = 0;
constexpr std::uint8_t CARRIER_OK = 1;
constexpr std::uint8_t CARRIER_NO_COMMUNICATION = 2;
constexpr std::uint8_t DRIVE_RESULT0 = 0;
constexpr std::uint8_t DRIVE_RESULT1 = 1;
constexpr std::uint8_t DRIVE_AUTHENTICATED = 0x80;

// wExtraDeviceFlags.
constexpr std::uint16_t EXTRA_WEAR_OUT_TRIP = 1u << 9;
constexpr std::uint16_t EXTRA_SSD_INFORMATION = 1u << 10;
// wPercentEnduranceUsed: hundredths of a percent below the log-full bit.
constexpr std::uint16_t ENDURANCE_MASK = 0x7FFF;
constexpr std::uint16_t ENDURANCE_LOG_FULL = 0x8000;
constexpr double HUNDREDTHS = 100.0;

const char* flag(bool set, const char* whenTrue, const char* whenFalse)
{
    return set ? whenTrue : whenFalse;
}

}  // namespace

void ReadPhysicalDriveInfo::publishAuthentication(Core::Device& drive, const PHYSICAL_DRIVE_STATUS& reply)
{
    if (reply.bPellhornAuthentication == CARRIER_NOT_APPLICABLE) {
        publishText(drive, Names::ATTR_NAME_CARRIER_AUTHENTICATION_STATUS,
                    Names::ATTR_VALUE_CARRIER_AUTHENTICATION_STATUS_NOT_APPLICABLE_OK);
        publishText(drive, Names::ATTR_NAME_DRIVE_AUTHENTICATION_STATUS,
                    Names::ATTR_VALUE_DRIVE_AUTHENTICATION_STATUS_NOT_APPLICABLE_OK);
    } else {
        const char* driveStatus = Names::ATTR_VALUE_DRIVE_AUTHENTICATION_STATUS_FAIL;
        if (reply.bDriveAuthentication == DRIVE_RESULT0)
            driveStatus = Names::ATTR_VALUE_DRIVE_AUTHENTICATION_STATUS_FAIL_RESULT0;
        else if (reply.bDriveAuthentication == DRIVE_RESULT1)
            driveStatus = Names::ATTR_VALUE_DRIVE_AUTHENTICATION_STATUS_FAIL_RESULT1;
        else if (reply.bDriveAuthentication == DRIVE_AUTHENTICATED)
            driveStatus = Names::ATTR_VALUE_DRIVE_AUTHENTICATION_STATUS_OK;
        publishText(drive, Names::ATTR_NAME_DRIVE_AUTHENTICATION_STATUS, driveStatus);
        const char* carrierStatus = Names::ATTR_VALUE_CARRIER_AUTHENTICATION_STATUS_FAIL;
        if (reply.bPellhornAuthentication == CARRIER_OK)
            carrierStatus = Names::ATTR_VALUE_CARRIER_AUTHENTICATION_STATUS_OK;
        else if (reply.bPellhornAuthentication == CARRIER_NO_COMMUNICATION)
            carrierStatus = Names::ATTR_VALUE_CARRIER_AUTHENTICATION_STATUS_NO_COMMUNICATION;
        publishText(drive, Names::ATTR_NAME_CARRIER_AUTHENTICATION_STATUS, carrierStatus);
    }
    publishNumber(drive, Names::ATTR_NAME_CARRIER_APPLICATION_VERSION, reply.bPellhornApplicationVersion);
    publishNumber(drive, Names::ATTR_NAME_CARRIER_BOOTLOADER_VERSION, reply.bPellhornBootloaderVersion);
}

void ReadPhysicalDriveInfo::publishSSDWear(Core::Device& drive, const PHYSICAL_DRIVE_STATUS& reply)
{
    const bool extended = (reply.wExtraDeviceFlags & EXTRA_SSD_INFORMATION) != 0;
    publishValue(drive, Names::ATTR_NAME_EXINFO_SUPPORTED,
                 Common::Any(flag(extended, Names::ATTR_VALUE_EXINFO_SUPPORTED_TRUE,
                                  Names::ATTR_VALUE_EXINFO_SUPPORTED_FALSE)));
    if (!extended)
        return;
    publishNumber(drive, Names::ATTR_NAME_EXINFO_POWER_ON_HOURS, reply.wPowerOnHours);
    const double used = (reply.wPercentEnduranceUsed & ENDURANCE_MASK) / HUNDREDTHS;
    char text[32];
    std::snprintf(text, sizeof(text), "%f", used);
    publishText(drive, Names::ATTR_NAME_EXINFO_SSD_UTILIZATION, Common::string(text));
    publishWearProjection(drive, reply.wPowerOnHours, used);
    publishText(drive, Names::ATTR_NAME_EXINFO_HAS_SMART_TRIP_SSD_WEAROUT,
                flag(reply.wExtraDeviceFlags & EXTRA_WEAR_OUT_TRIP, Names::ATTR_VALUE_EXINFO_HAS_SMART_TRIP_SSD_WEAROUT_TRUE,
                     Names::ATTR_VALUE_EXINFO_HAS_SMART_TRIP_SSD_WEAROUT_FALSE));
    publishText(drive, Names::ATTR_NAME_EXINFO_LOG_FULL,
                flag(reply.wPercentEnduranceUsed & ENDURANCE_LOG_FULL, Names::ATTR_VALUE_EXINFO_LOG_FULL_TRUE,
                     Names::ATTR_VALUE_EXINFO_LOG_FULL_FALSE));
}

void ReadPhysicalDriveInfo::publishEncryption(Core::Device& drive, const PHYSICAL_DRIVE_STATUS& reply)
{
    struct Row {
        const char* name;
        const char* whenSet;
        const char* whenClear;
    };
    static constexpr Row ROWS[] = {
        {Names::ATTR_NAME_ENCRYPTION_ENABLED_DRIVE_NEEDS_KEY, Names::ATTR_VALUE_ENCRYPTION_ENABLED_DRIVE_NEEDS_KEY_TRUE,
         Names::ATTR_VALUE_ENCRYPTION_ENABLED_DRIVE_NEEDS_KEY_FALSE},
        {Names::ATTR_NAME_ENCRYPTION_ENABLED_DRIVE_HAS_KEY, Names::ATTR_VALUE_ENCRYPTION_ENABLED_DRIVE_HAS_KEY_TRUE,
         Names::ATTR_VALUE_ENCRYPTION_ENABLED_DRIVE_HAS_KEY_FALSE},
        {Names::ATTR_NAME_ENCRYPTION_ENABLED_DRIVE_HAS_BAD_KEY,
         Names::ATTR_VALUE_ENCRYPTION_ENABLED_DRIVE_HAS_BAD_KEY_TRUE,
         Names::ATTR_VALUE_ENCRYPTION_ENABLED_DRIVE_HAS_BAD_KEY_FALSE},
        {Names::ATTR_NAME_ENCRYPTION_ENABLED_DRIVE_HAS_NVRAM_KEY,
         Names::ATTR_VALUE_ENCRYPTION_ENABLED_DRIVE_HAS_NVRAM_KEY_TRUE,
         Names::ATTR_VALUE_ENCRYPTION_ENABLED_DRIVE_HAS_NVRAM_KEY_FALSE},
        {Names::ATTR_NAME_ENCRYPTION_ENABLED_DRIVE_KEY_SAVE_PENDING,
         Names::ATTR_VALUE_ENCRYPTION_ENABLED_DRIVE_KEY_SAVE_PENDING_TRUE,
         Names::ATTR_VALUE_ENCRYPTION_ENABLED_DRIVE_KEY_SAVE_PENDING_FALSE},
    };
    unsigned bit = 0;
    for (const Row& row : ROWS)
        publishText(drive, row.name, flag((reply.bEncryptionFlags >> bit++) & 1u, row.whenSet, row.whenClear));
    publishText(drive, Names::ATTR_VALUE_ENCRYPTION_DRIVE_KEY_NAME, fieldText(reply.sEncryptionKeyName));
}

}  // namespace Operations
