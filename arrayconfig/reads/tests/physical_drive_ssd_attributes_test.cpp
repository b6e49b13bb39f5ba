// Authentication, solid-state wear and encryption attributes of the
// physical-drive read, against hand-computed values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "interface/storage_mod/physical_drive.h"
#include "reads/physical_drive_read.h"

namespace StoragePhysicalDrive = Interface::StorageMod::PhysicalDrive;

namespace physical_drive_ssd_attributes_test {

namespace {

using Operations::ReadPhysicalDriveInfo;

// Turns a missing attribute into "<absent>", so a table row can demand absence with an ordinary
// expected string.
std::string text(const Core::Device& drive, const char* name)
{
    return drive.hasAttribute(name) ? drive.getValueString(name).c_str() : "<absent>";
}

// One pair of raw authentication codes with the two status texts they must produce.
struct AuthenticationRow {
    const char* name;
    std::uint8_t driveCode;
    std::uint8_t carrierCode;
    const char* driveStatus;
    const char* carrierStatus;
};

// The two codes are not independent. Drive code 0x80 gives the plain OK text when the carrier code
// is 1, but the not-applicable text when the carrier code is 0. Drive codes 0 and 1 have failure
// texts of their own, while 0x81 falls through to the general failure; on the carrier side 2 means
// no communication and 3 falls through.
const AuthenticationRow AUTHENTICATION_ROWS[] = {
    {"carrierNotApplicable", 0x80, 0,
     StoragePhysicalDrive::ATTR_VALUE_DRIVE_AUTHENTICATION_STATUS_NOT_APPLICABLE_OK,
     StoragePhysicalDrive::ATTR_VALUE_CARRIER_AUTHENTICATION_STATUS_NOT_APPLICABLE_OK},
    {"driveResult0", 0, 1, StoragePhysicalDrive::ATTR_VALUE_DRIVE_AUTHENTICATION_STATUS_FAIL_RESULT0,
     StoragePhysicalDrive::ATTR_VALUE_CARRIER_AUTHENTICATION_STATUS_OK},
    {"driveResult1", 1, 2, StoragePhysicalDrive::ATTR_VALUE_DRIVE_AUTHENTICATION_STATUS_FAIL_RESULT1,
     StoragePhysicalDrive::ATTR_VALUE_CARRIER_AUTHENTICATION_STATUS_NO_COMMUNICATION},
    {"bothOk", 0x80, 1, StoragePhysicalDrive::ATTR_VALUE_DRIVE_AUTHENTICATION_STATUS_OK,
     StoragePhysicalDrive::ATTR_VALUE_CARRIER_AUTHENTICATION_STATUS_OK},
    {"otherCodesFail", 0x81, 3, StoragePhysicalDrive::ATTR_VALUE_DRIVE_AUTHENTICATION_STATUS_FAIL,
     StoragePhysicalDrive::ATTR_VALUE_CARRIER_AUTHENTICATION_STATUS_FAIL},
};

TEST(PhysicalDriveAuthentication, DriveAndCarrierCodes)
{
    for (const AuthenticationRow& row : AUTHENTICATION_ROWS) {
        SCOPED_TRACE(row.name);
        // A new drive for each row, so an attribute left by an earlier row cannot satisfy a later
        // one.
        Schema::PhysicalDrive drive(nullptr, 0, 0);
        PHYSICAL_DRIVE_STATUS reply{};
        reply.bDriveAuthentication = row.driveCode;
        reply.bPellhornAuthentication = row.carrierCode;
        // The versions are the same in each row and are expected as decimal text even where the
        // carrier is not applicable, so publishing them does not depend on the codes.
        reply.bPellhornApplicationVersion = 12;
        reply.bPellhornBootloaderVersion = 3;
        ReadPhysicalDriveInfo::publishAuthentication(drive, reply);
        EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_DRIVE_AUTHENTICATION_STATUS), row.driveStatus);
        EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_CARRIER_AUTHENTICATION_STATUS), row.carrierStatus);
        EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_CARRIER_APPLICATION_VERSION), "12");
        EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_CARRIER_BOOTLOADER_VERSION), "3");
    }
}

// Raw wear fields of one reply and the text expected for each attribute; ABSENT in a column means
// the attribute must not be published at all, which differs from a _FALSE value.
struct WearRow {
    const char* name;
    std::uint16_t extraFlags;
    // Counted in hundredths of a percent, so 250 is 2.5 percent. The top bit is not part of the
    // number: 0x8000 alone reads as zero utilization with the log full.
    std::uint16_t enduranceUsed;
    // Divisor of the wear rate. With zero hours there is no rate, so the days and both warnings
    // that depend on them stay absent, while the utilization is still published.
    std::uint16_t powerOnHours;
    const char* supported;
    const char* utilization;
    // Whole days with the fraction dropped: 4.1666 is published as 4.
    const char* remainingDays;
    const char* dayWarning;
    const char* utilizationWarning;
    const char* smartTrip;
    const char* logFull;
};

// Flag that opens the whole group. Without it only the _FALSE support attribute is published, even
// though the first row carries usable endurance and hours.
constexpr std::uint16_t EXTENDED = 0x0400;
constexpr const char* ABSENT = "<absent>";

// The rows differ in which attributes can be computed. Zero utilization, like zero hours, gives no
// estimate. A used value of 12000 is shown as 120 percent, but the remaining life is held at 0
// days instead of going negative. The utilization warning follows what is left: 97.5 percent gives
// none, 4 percent the 5-percent warning, and nothing left the 2-percent one. Flag 0x0200 sets the
// wearout trip separately from these sums.
const WearRow WEAR_ROWS[] = {
    {"noExtendedInformation", 0, 250, 1000, StoragePhysicalDrive::ATTR_VALUE_EXINFO_SUPPORTED_FALSE,
     ABSENT, ABSENT, ABSENT, ABSENT, ABSENT, ABSENT},
    // 97.5 / (0.0025 x 24) = 1625 days.
    {"lightWear", EXTENDED, 250, 1000, StoragePhysicalDrive::ATTR_VALUE_EXINFO_SUPPORTED_TRUE,
     "2.500000", "1625", StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_56DAY_WARNING_FALSE,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_UTILIZATION_WARNING_NONE,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_SMART_TRIP_SSD_WEAROUT_FALSE,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_LOG_FULL_FALSE},
    {"logFullOnly", EXTENDED, 0x8000, 1000, StoragePhysicalDrive::ATTR_VALUE_EXINFO_SUPPORTED_TRUE,
     "0.000000", ABSENT, ABSENT, ABSENT,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_SMART_TRIP_SSD_WEAROUT_FALSE,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_LOG_FULL_TRUE},
    {"overUsedIsLimited", EXTENDED | 0x0200, 12000, 10,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_SUPPORTED_TRUE, "120.000000", "0",
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_56DAY_WARNING_TRUE,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_UTILIZATION_WARNING_2PERCENT,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_SMART_TRIP_SSD_WEAROUT_TRUE,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_LOG_FULL_FALSE},
    // 4 / ((96 / 2400) x 24) = 4.1666 days.
    {"fivePercentLeft", EXTENDED, 9600, 2400, StoragePhysicalDrive::ATTR_VALUE_EXINFO_SUPPORTED_TRUE,
     "96.000000", "4", StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_56DAY_WARNING_TRUE,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_UTILIZATION_WARNING_5PERCENT,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_SMART_TRIP_SSD_WEAROUT_FALSE,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_LOG_FULL_FALSE},
    {"noHoursNoEstimate", EXTENDED, 500, 0, StoragePhysicalDrive::ATTR_VALUE_EXINFO_SUPPORTED_TRUE,
     "5.000000", ABSENT, ABSENT, ABSENT,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_HAS_SMART_TRIP_SSD_WEAROUT_FALSE,
     StoragePhysicalDrive::ATTR_VALUE_EXINFO_LOG_FULL_FALSE},
};

TEST(PhysicalDriveSsdWear, UtilizationRemainingDaysAndWarnings)
{
    for (const WearRow& row : WEAR_ROWS) {
        SCOPED_TRACE(row.name);
        Schema::PhysicalDrive drive(nullptr, 0, 0);
        // Zero-filled, so the three fields set below are the only input that differs between rows.
        PHYSICAL_DRIVE_STATUS reply{};
        reply.wExtraDeviceFlags = row.extraFlags;
        reply.wPercentEnduranceUsed = row.enduranceUsed;
        reply.wPowerOnHours = row.powerOnHours;
        ReadPhysicalDriveInfo::publishSSDWear(drive, reply);
        EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_EXINFO_SUPPORTED), row.supported);
        EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_EXINFO_SSD_UTILIZATION), row.utilization);
        EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_EXINFO_SSD_REMAINING_DAYS_UNTIL_WEAROUT),
                  row.remainingDays);
        // The 56-day warning follows the estimate: 1625 days gives _FALSE, 4 and 0 days give
        // _TRUE, and a row without an estimate has no warning attribute.
        EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_EXINFO_HAS_56DAY_WARNING), row.dayWarning);
        EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_EXINFO_HAS_UTILIZATION_WARNING), row.utilizationWarning);
        EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_EXINFO_HAS_SMART_TRIP_SSD_WEAROUT), row.smartTrip);
        EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_EXINFO_LOG_FULL), row.logFull);
    }
}

// Covers both sides of each rule: flags that are set and clear in one reply, then a named key
// against an empty name.
TEST(PhysicalDriveEncryption, OneAttributePerFlagAndTheKeyName)
{
    Schema::PhysicalDrive drive(nullptr, 0, 0);
    PHYSICAL_DRIVE_STATUS reply{};
    // 0x12 is bits 1 and 4. The three flags left clear must still be published, each with its
    // _FALSE value, rather than be left out.
    reply.bEncryptionFlags = 0x12;  // has key, save pending
    // Fills the field to its last byte with no terminating zero. The published name must be
    // exactly 64 characters, so the conversion has to stop at the field size and not search on for
    // a terminator.
    std::memset(reply.sEncryptionKeyName, 'k', sizeof(reply.sEncryptionKeyName));
    ReadPhysicalDriveInfo::publishEncryption(drive, reply);
    EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_ENCRYPTION_ENABLED_DRIVE_NEEDS_KEY),
              StoragePhysicalDrive::ATTR_VALUE_ENCRYPTION_ENABLED_DRIVE_NEEDS_KEY_FALSE);
    EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_ENCRYPTION_ENABLED_DRIVE_HAS_KEY),
              StoragePhysicalDrive::ATTR_VALUE_ENCRYPTION_ENABLED_DRIVE_HAS_KEY_TRUE);
    EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_ENCRYPTION_ENABLED_DRIVE_HAS_BAD_KEY),
              StoragePhysicalDrive::ATTR_VALUE_ENCRYPTION_ENABLED_DRIVE_HAS_BAD_KEY_FALSE);
    EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_ENCRYPTION_ENABLED_DRIVE_HAS_NVRAM_KEY),
              StoragePhysicalDrive::ATTR_VALUE_ENCRYPTION_ENABLED_DRIVE_HAS_NVRAM_KEY_FALSE);
    EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_NAME_ENCRYPTION_ENABLED_DRIVE_KEY_SAVE_PENDING),
              StoragePhysicalDrive::ATTR_VALUE_ENCRYPTION_ENABLED_DRIVE_KEY_SAVE_PENDING_TRUE);
    // Despite its ATTR_VALUE prefix, this constant is used as the name of the attribute that holds
    // the key name.
    EXPECT_EQ(text(drive, StoragePhysicalDrive::ATTR_VALUE_ENCRYPTION_DRIVE_KEY_NAME), std::string(64, 'k'));

    // A zero-filled reply has an empty key name, which must leave the attribute out instead of
    // publishing an empty text. A second drive is needed because the first already has the
    // attribute.
    Schema::PhysicalDrive unnamed(nullptr, 0, 0);
    ReadPhysicalDriveInfo::publishEncryption(unnamed, PHYSICAL_DRIVE_STATUS{});
    EXPECT_FALSE(unnamed.hasAttribute(StoragePhysicalDrive::ATTR_VALUE_ENCRYPTION_DRIVE_KEY_NAME));
}

}  // namespace

}  // namespace physical_drive_ssd_attributes_test
