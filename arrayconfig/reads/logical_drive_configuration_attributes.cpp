// How a logical drive is laid out, from its configuration block, plus its
// label and identifier, which IDENTIFY LOGICAL DRIVE (or the volume's
// identification page) supplies.
#include <cstdio>
#include <cstring>

#include "commands/controller_commands.h"
#include "commands/scsi_command.h"
#include "interface/storage_mod/logical_drive.h"
#include "reads/attribute_publishing.h"
#include "reads/logical_drive_information_read.h"
#include "schema/logical_drive.h"

namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace Operations {

namespace {

using namespace AttributePublishing;

// bBIOSDisableFlag.
constexpr std::uint8_t BIOS_BOOT_DISABLED = 0x01;
constexpr std::uint8_t BIOS_VOLUME_HIDDEN = 0x02;
// bConfigurationFlags bit 0: the stripe size may lock the controller up.
constexpr std::uint8_t CONFIG_STRIPE_SIZE_LOCK_UP = 0x01;
// A distribution mode of 7 spreads the data over parity groups.
constexpr std::uint8_t DISTRIBUTION_PARITY_GROUPS = LogicalDriveConfigValues::DISTRIBUTION_PARITY_GROUPS;
// Keeps the low two bits of the mode, which leaves exactly the four values parityDistributionText
// tells apart.
constexpr std::uint8_t PARITY_DISTRIBUTION_MASK = 0x03;
// Length of the identifier as published; both sources in publishIdentity are tested and printed
// over this many bytes.
constexpr std::size_t IDENTIFIER_BYTES = 16;

// Zero means parity moves with every stripe and 4 means every 16 stripes, which fits a power of
// two (2^0 and 2^4). Other exponents are not worked out: a shift of 3 gives unknown. 0x40 is a
// separate marker for parity that stays put.
const char* parityShiftText(std::uint8_t shift)
{
    switch (shift) {
    case 0:
        return StorageLogicalDrive::ATTR_VALUE_PARITY_SHIFT_EVERY_STRIPE;
    case 4:
        return StorageLogicalDrive::ATTR_VALUE_PARITY_SHIFT_EVERY_16_STRIPES;
    case 0x40:
        return StorageLogicalDrive::ATTR_VALUE_PARITY_SHIFT_NEVER;
    default:
        return StorageLogicalDrive::ATTR_VALUE_PARITY_SHIFT_UNKNOWN;
    }
}

// After masking, the default case can be reached by 3 alone, so there is no unknown text here.
// Example: mode 6 masks to 2 and gives left symmetric.
const char* parityDistributionText(std::uint8_t mode)
{
    switch (mode & PARITY_DISTRIBUTION_MASK) {
    case 0:
        return StorageLogicalDrive::ATTR_VALUE_PARITY_DISTRIBUTION_LEFT_ASYMMETRIC;
    case 1:
        return StorageLogicalDrive::ATTR_VALUE_PARITY_DISTRIBUTION_RIGHT_ASYMMETRIC;
    case 2:
        return StorageLogicalDrive::ATTR_VALUE_PARITY_DISTRIBUTION_LEFT_SYMMETRIC;
    default:
        return StorageLogicalDrive::ATTR_VALUE_PARITY_DISTRIBUTION_RIGHT_SYMMETRIC;
    }
}

// Tells an identifier that was not filled in from a real one. A count of zero returns true.
bool allZero(const std::uint8_t* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

// Mirroring levels carry no parity.
bool hasParity(const Common::string& raid)
{
    // The test works by exclusion: any text other than these four counts as having parity,
    // including one raidLevelText might give for a level it does not recognise.
    return !(raid == StorageLogicalDrive::ATTR_VALUE_RAID_0 ||
             raid == StorageLogicalDrive::ATTR_VALUE_RAID_1 ||
             raid == StorageLogicalDrive::ATTR_VALUE_RAID_10 ||
             raid == StorageLogicalDrive::ATTR_VALUE_RAID_1E);
}

// Tries two sources for the unique identifier in turn. The label comes from the first source
// alone, so when IDENTIFY LOGICAL DRIVE fails no new label is published.
void publishIdentity(Schema::LogicalDrive& logicalDrive)
{
    // Must come before both attempts: the hasAttribute test further down takes the presence of
    // this attribute to mean that the first source supplied it, and a value left from an earlier
    // read would stop the fallback.
    remove(logicalDrive, StorageLogicalDrive::ATTR_NAME_VOLUME_UNIQUE_IDENTIFIER);
    SenseLogicalDriveCommand<IdentifyLogicalDriveTrait> identify(Schema::LogicalDrive::getDriveNumber(logicalDrive));
    if (identify.execute(logicalDrive)) {
        const IDENTIFY_LOGICAL_DRIVE& answer = *identify.payload();
        // Blanks are part of a label; only the zero byte ends it.
        char label[sizeof(answer.sVolumeLabel) + 1] = {};
        // The array is one byte longer than the field and starts zeroed, so a label that fills the
        // whole field without a zero byte of its own is still terminated.
        std::memcpy(label, answer.sVolumeLabel, sizeof(answer.sVolumeLabel));
        publishText(logicalDrive, StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_NAME, Common::string(label));
        // An identifier of all zeroes is treated as absent, which leaves the attribute unset and
        // lets the volume's page be asked instead.
        if (!allZero(answer.bPage83Identifier, IDENTIFIER_BYTES))
            publishText(logicalDrive, StorageLogicalDrive::ATTR_NAME_VOLUME_UNIQUE_IDENTIFIER,
                        hexBytes(answer.bPage83Identifier, IDENTIFIER_BYTES));
    }
    if (logicalDrive.hasAttribute(StorageLogicalDrive::ATTR_NAME_VOLUME_UNIQUE_IDENTIFIER))
        return;
    // The buffer is handed to the command, which fills it on execute. It is larger than the part
    // used: the first 16 of its 32 bytes are tested and published.
    std::uint8_t identifier[32] = {};
    VolumeIdentification page(identifier);
    if (page.execute(logicalDrive) && !allZero(identifier, IDENTIFIER_BYTES))
        publishText(logicalDrive, StorageLogicalDrive::ATTR_NAME_VOLUME_UNIQUE_IDENTIFIER,
                    hexBytes(identifier, IDENTIFIER_BYTES));
}

}  // namespace

// Unpacks a timestamp held as bit fields: minute in bits 0-5, hour in 6-10, day in 11-15, month in
// 16-19 and year in 20-31. Example: 0x7DB37B9E gives 2011-03-15 14:30. The fields are printed as
// they are, with no check that they form a real date.
Common::string ReadLogicalDriveInfo::backupTimeText(std::uint32_t packed)
{
    // The year has 12 bits, so it is at most 4095 and the text at most 16 characters, which fits
    // with its terminator.
    char text[32];
    std::snprintf(text, sizeof(text), "%u-%02u-%02u %02u:%02u", packed >> 20, (packed >> 16) & 0x0F,
                  (packed >> 11) & 0x1F, (packed >> 6) & 0x1F, packed & 0x3F);
    return Common::string(text);
}

// Publishes the layout from a configuration reply that must be present. It relies on visit having
// removed the state list and the backup timestamp beforehand, since it adds to the one and sets
// the other conditionally.
void ReadLogicalDriveInfo::publishConfiguration(Schema::LogicalDrive& logicalDrive,
                                                const Common::copy_ptr<LOGICAL_DRIVE_CONFIG>& configuration)
{
    const LOGICAL_DRIVE_CONFIG& config = *configuration;
    publishNumber(logicalDrive, StorageLogicalDrive::ATTR_NAME_SIGNATURE, config.dwSignature);
    publishNumber(logicalDrive, StorageLogicalDrive::ATTR_NAME_SIGNATURE_OTHER, config.dwOtherVolumeSignature);
    publishText(logicalDrive, StorageLogicalDrive::ATTR_NAME_IS_VOLUME_HIDDEN,
                (config.bBIOSDisableFlag & BIOS_VOLUME_HIDDEN)
                    ? StorageLogicalDrive::ATTR_VALUE_IS_VOLUME_HIDDEN_TRUE
                    : StorageLogicalDrive::ATTR_VALUE_IS_VOLUME_HIDDEN_FALSE);

    // The level depends on three fields together, not on the fault tolerance mode alone. The text
    // is kept because hasParity below decides from it.
    const Common::string raid =
        Schema::LogicalDrive::raidLevelText(static_cast<std::uint8_t>(config.wFaultToleranceMode & 0xFF),
                                            config.bDataDistributionMode, config.wDrivesConsumedForFaultTolerance);
    publishText(logicalDrive, StorageLogicalDrive::ATTR_NAME_RAID, raid);

    // Removed first because the count is published for parity group layouts alone; after a
    // migration to another layout an old count would otherwise remain.
    remove(logicalDrive, StorageLogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT);
    if (config.bDataDistributionMode == DISTRIBUTION_PARITY_GROUPS)
        publishValue(logicalDrive, StorageLogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT,
                     Common::Any(static_cast<unsigned char>(config.bNumberOfParityGroups)));
    publishNumber(logicalDrive, StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE, config.wDistribution);

    // readDataExtent fills both values, but the offset is the one used here; publishGeometry
    // publishes the blocks per drive.
    std::uint64_t offset = 0;
    std::uint64_t blocksPerDrive = 0;
    const Common::shared_ptr<Core::Device> self = logicalDrive.getSharedThis();
    if (self) {
        Schema::LogicalDrive::readDataExtent(self, config, offset, blocksPerDrive);
    } else {
        // Without a shared pointer to itself the drive cannot be passed to readDataExtent, so the
        // 32-bit offset field is used.
        offset = config.dwDataOffset;
    }
    publishNumber(logicalDrive, StorageLogicalDrive::ATTR_NAME_DATA_OFFSET, offset);
    publishNumber(logicalDrive, StorageLogicalDrive::ATTR_NAME_DRIVES_FOR_FAULT_TOLERANCE,
                  config.wDrivesConsumedForFaultTolerance);

    // Both parity attributes are cleared and then set again for levels with parity, so a drive
    // changed from RAID 5 to RAID 10 does not keep them.
    remove(logicalDrive, StorageLogicalDrive::ATTR_NAME_PARITY_SHIFT);
    remove(logicalDrive, StorageLogicalDrive::ATTR_NAME_PARITY_DISTRIBUTION);
    if (hasParity(raid)) {
        publishText(logicalDrive, StorageLogicalDrive::ATTR_NAME_PARITY_SHIFT,
                    parityShiftText(config.bParityShiftFactor));
        publishText(logicalDrive, StorageLogicalDrive::ATTR_NAME_PARITY_DISTRIBUTION,
                    parityDistributionText(config.bParityDistributionMode));
    }
    publishText(logicalDrive, StorageLogicalDrive::ATTR_NAME_BOOT_SUPPORT,
                (config.bBIOSDisableFlag & BIOS_BOOT_DISABLED)
                    ? StorageLogicalDrive::ATTR_VALUE_BOOT_SUPPORT_DISABLED
                    : StorageLogicalDrive::ATTR_VALUE_BOOT_SUPPORT_ENABLED);
    if (config.bConfigurationFlags & CONFIG_STRIPE_SIZE_LOCK_UP)
        Schema::LogicalDrive::publishStateList(
            logicalDrive,
            Common::string(StorageLogicalDrive::ATTR_VALUE_STATE_POTENTIAL_STRIPE_SIZE_LOCK_UP));

    publishIdentity(logicalDrive);

    // Zero means no backup time was recorded. Nothing needs removing here, as visit has already
    // dropped the old attribute.
    if (config.dwBackupTimestamp != 0)
        publishText(logicalDrive, StorageLogicalDrive::ATTR_NAME_BACKUP_TIMESTAMP,
                    backupTimeText(config.dwBackupTimestamp));
}

}  // namespace Operations
