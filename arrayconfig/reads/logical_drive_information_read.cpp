/*
 * Reads what a controller knows about one logical drive and publishes it as attributes on that
 * drive. The visit method drives the work: a late pass publishes the drive type and ends, while a
 * first pass clears old attributes and sends the configuration, status, erase and surface commands
 * in that order. Each reply is handed to publish methods, some of which are defined in other files
 * of the same class. The drive object is the shared state between the steps: the erase step runs
 * according to the status attribute found on it after the status step. A failed configuration or
 * status command stops the later steps, whereas a failed erase or surface command is passed over.
 */
#include "reads/logical_drive_information_read.h"

#include <cstdio>

#include "commands/controller_commands.h"
#include "commands/drive_map_instances.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "reads/attribute_publishing.h"
#include "reads/read_passes.h"
#include "schema/filters/controller_feature_filters.h"
#include "schema/global_capability_mask.h"
#include "schema/logical_drive.h"
#include "schema/owning_controller.h"

namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace Operations {

namespace {

using namespace AttributePublishing;
using namespace ReadPasses;

// A 32-bit block count with all bits set means the real count is too large for the field;
// publishGeometry then takes the 64-bit one.
constexpr std::uint32_t LOGICAL_DRIVE_INFORMATION_FIELD_32_FULL = 0xFFFFFFFFu;
// Used when the configuration reports a block size of zero.
constexpr std::uint16_t DEFAULT_BLOCK_SIZE = LogicalDriveConfigValues::BLOCK_BYTES;
constexpr std::uint32_t ALIGNMENT_BLOCK_BYTES = 512;
// bLogicalDriveProperty bit 0: the drive uses the 64-bit block count.
constexpr std::uint8_t PROPERTY_BIG_LOGICAL_DRIVE = 0x01;

// Erase word of a logical drive: status in bits 0-2, pattern in 5-7, percent
// in 8-14.
constexpr std::uint16_t ERASE_STATUS_MASK = 0x07;
// The shifts are applied before the masks, so each mask is written for a field already moved down
// to bit 0.
constexpr unsigned ERASE_PATTERN_SHIFT = 5;
constexpr std::uint16_t ERASE_PATTERN_MASK = 0x07;
constexpr unsigned ERASE_PERCENT_SHIFT = 8;
constexpr std::uint16_t ERASE_PERCENT_MASK = 0x7F;
constexpr std::uint16_t ERASE_QUEUED = 1;
constexpr std::uint16_t ERASE_ERASING = 2;

// The default covers 2, which is ERASE_ERASING, and also 0, 6 and 7, so an unlisted status reads
// as erasing. publishEraseProgress still adds pattern and percent for 1 and 2 alone.
const char* eraseStatusText(std::uint16_t status)
{
    switch (status) {
    case 1:
        return StorageLogicalDrive::ATTR_VALUE_ERASE_STATUS_QUEUED_FOR_ERASE;
    case 3:
        return StorageLogicalDrive::ATTR_VALUE_ERASE_STATUS_COMPLETED;
    case 4:
        return StorageLogicalDrive::ATTR_VALUE_ERASE_STATUS_FAILED;
    case 5:
        return StorageLogicalDrive::ATTR_VALUE_ERASE_STATUS_ABORTED;
    default:
        return StorageLogicalDrive::ATTR_VALUE_ERASE_STATUS_ERASING;
    }
}

// The stored value is one less than the number in the attribute name: 0 is pattern 1, 2 is pattern
// 3 and 3 is pattern 4. Value 1 and the values 4 to 7 take the default, pattern 2.
const char* erasePatternText(std::uint16_t pattern)
{
    switch (pattern) {
    case 0:
        return Interface::StorageMod::PhysicalDrive::ATTR_VALUE_ERASE_PATTERN_1;
    case 2:
        return StorageLogicalDrive::ATTR_VALUE_ERASE_PATTERN_3;
    case 3:
        return StorageLogicalDrive::ATTR_VALUE_ERASE_PATTERN_4;
    default:
        return StorageLogicalDrive::ATTR_VALUE_ERASE_PATTERN_2;
    }
}

// Little-endian element `index` of `width` bytes; the caller has checked
// that it lies inside the map.
std::uint64_t element(const DriveMap& map, std::uint64_t index, unsigned width)
{
    // Each byte is widened to 64 bits before the shift so that high bytes are not lost. Example:
    // index 3 with width 2 reads bytes 6 and 7, and 0x34 followed by 0x12 gives 0x1234. A width
    // above 8 would shift past the value.
    std::uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i)
        value |= static_cast<std::uint64_t>(map.bytes()[index * width + i]) << (8 * i);
    return value;
}

// The data offset and blocks per drive. A drive outside any tree has no
// controller to ask about 64-bit offsets and keeps the 32-bit fields.
void dataExtent(Schema::LogicalDrive& logicalDrive, const LOGICAL_DRIVE_CONFIG& configuration, std::uint64_t& offset,
                std::uint64_t& blocksPerDrive)
{
    const Common::shared_ptr<Core::Device> self = logicalDrive.getSharedThis();
    if (self) {
        Schema::LogicalDrive::readDataExtent(self, configuration, offset, blocksPerDrive);
        return;
    }
    offset = configuration.dwDataOffset;
    blocksPerDrive = configuration.dwBlocksPerDrive;
}

// Gives the number to subtract from a drive index in the controller's maps: zero when the SAS
// feature is available on the owning controller, otherwise the non-SAS base. A drive with no
// parent or no owning controller gets the non-SAS base too.
std::uint16_t driveIndexBase(Schema::LogicalDrive& logicalDrive)
{
    const Common::shared_ptr<Core::Device> parent = logicalDrive.getParent();
    const Common::shared_ptr<Core::Device> controller = parent ? findOwningController(parent) : parent;
    if (!controller)
        return ReadLogicalDriveInfo::NON_SAS_DRIVE_INDEX_BASE;
    FilterSASControllerFeatures sas;
    return sas.apply(controller).isAvailable() ? 0 : ReadLogicalDriveInfo::NON_SAS_DRIVE_INDEX_BASE;
}

}  // namespace

// Registers for both the first and the late pass; visit tells them apart through the operation
// context.
ReadLogicalDriveInfo::ReadLogicalDriveInfo() : Core::DeviceOperation(FIRST_AND_LATE_PASSES) {}

ReadLogicalDriveInfo::~ReadLogicalDriveInfo() = default;

Common::string ReadLogicalDriveInfo::getName() const
{
    return Common::string(StorageLogicalDrive::OPERATION_READ_LOGICAL_DRIVE_INFO);
}

int ReadLogicalDriveInfo::getKind() const
{
    return READ_KIND;
}

// The result starts as success and is passed to sendCommandPublishStatus for the two main
// commands. Later steps test it before they run, so the order of the blocks below matters.
Core::OperationReturn ReadLogicalDriveInfo::visit(Schema::LogicalDrive& logicalDrive)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    // Run by name, outside a re-enumeration, the read counts as a first pass.
    const Common::shared_ptr<Core::OperationContext> context = getContext();
    if (context && context->isLatePass()) {
        publishLogicalDriveType(logicalDrive);
        return result;
    }

    // These attributes are published conditionally further down, so old values must go first.
    // Clearing them before any command also means that a drive whose commands fail does not keep
    // an old erase percentage or backup time.
    remove(logicalDrive, StorageLogicalDrive::ATTR_NAME_STATE);
    remove(logicalDrive, StorageLogicalDrive::ATTR_NAME_ERASE_STATUS);
    remove(logicalDrive, StorageLogicalDrive::ATTR_NAME_ERASE_PATTERN);
    remove(logicalDrive, StorageLogicalDrive::ATTR_NAME_ERASE_PERCENT_COMPLETE);
    remove(logicalDrive, StorageLogicalDrive::ATTR_NAME_BACKUP_TIMESTAMP);

    const std::uint16_t base = driveIndexBase(logicalDrive);
    const std::uint16_t number = Schema::LogicalDrive::getDriveNumber(logicalDrive);

    SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> configuration(number);
    // The three methods share one reply and run while the command object that holds it is alive.
    // publishConfiguration goes first and may add to the state list cleared above.
    if (sendCommandPublishStatus(configuration, logicalDrive, result)) {
        publishConfiguration(logicalDrive, configuration.m_payload);
        publishGeometry(logicalDrive, configuration.m_payload);
        publishCaching(logicalDrive, configuration.m_payload);
    }

    SenseLogicalDriveCommand<SenseLogicalDriveStatusTrait> status(number);
    // Not sent if the configuration command failed, which keeps that first failure as the result
    // of the read.
    if (result.isSuccess() && sendCommandPublishStatus(status, logicalDrive, result)) {
        publishActiveSpares(logicalDrive, status.m_payload, base);
        publishStatusAndProgress(logicalDrive, status.m_payload);
        publishSpareStatus(logicalDrive, status.m_payload);
    }

    // Reads the status attribute on the drive, so this has to stay after publishStatusAndProgress.
    // The erase command is sent just for a drive shown as erasing.
    if (result.isSuccess() && hasText(logicalDrive, StorageLogicalDrive::ATTR_NAME_STATUS,
                                      Interface::StorageMod::PhysicalDrive::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS)) {
        SenseControllerCommand<SenseDriveEraseProgressTrait> erase;
        if (erase.execute(logicalDrive))
            publishEraseProgress(logicalDrive, erase.m_payload);
    }
    // Like the erase query, this one uses plain execute and leaves the result alone: a controller
    // that does not answer it still gives a successful read.
    if (result.isSuccess()) {
        SenseControllerCommand<SenseSurfaceStatusTrait> surface;
        if (surface.execute(logicalDrive))
            publishSurfaceStatus(logicalDrive, surface.m_payload);
    }
    return result;
}

// Publishes sizes and addressing from the configuration reply, which must be present. The extent
// is read again here because publishConfiguration does not hand its own values on.
void ReadLogicalDriveInfo::publishGeometry(Schema::LogicalDrive& logicalDrive,
                                           const Common::copy_ptr<LOGICAL_DRIVE_CONFIG>& configuration)
{
    const LOGICAL_DRIVE_CONFIG& config = *configuration;
    std::uint64_t offset = 0;
    std::uint64_t blocksPerDrive = 0;
    dataExtent(logicalDrive, config, offset, blocksPerDrive);

    publishNumber(logicalDrive, StorageLogicalDrive::ATTR_NAME_HEADS, config.logicalDriveParamTable.bMaxHeads);
    publishNumber(logicalDrive, StorageLogicalDrive::ATTR_NAME_SECTORS, config.logicalDriveParamTable.bSectorsPerTrack);
    publishNumber(logicalDrive, StorageLogicalDrive::ATTR_NAME_CYLINDERS, config.logicalDriveParamTable.wMaxCylinders);
    // Counts the blocks on all assigned drives, including those used for fault tolerance: 4 drives
    // of 1000 blocks give 4000. The 64-bit left operand keeps the product in 64 bits. The space
    // left for data is the useable count below.
    publishNumber(logicalDrive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS,
                  blocksPerDrive * config.wAssignedDrives);
    publishNumber(logicalDrive, StorageLogicalDrive::ATTR_NAME_BLOCKS_PER_DRIVE, blocksPerDrive);
    publishNumber(logicalDrive, StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS,
                  config.dwBlocksOnVolume == LOGICAL_DRIVE_INFORMATION_FIELD_32_FULL ? config.qwBigBlocksInLogicalDrive
                                                                                     : config.dwBlocksOnVolume);
    publishNumber(logicalDrive, StorageLogicalDrive::ATTR_NAME_BLOCK_SIZE,
                  config.wBlockSize == 0 ? DEFAULT_BLOCK_SIZE : config.wBlockSize);
    // Either sign is enough: a nonzero 64-bit count or the property bit. The attribute is set for
    // big drives and not published otherwise.
    if (config.qwBigBlocksInLogicalDrive != 0 || (config.bLogicalDriveProperty & PROPERTY_BIG_LOGICAL_DRIVE))
        publishText(logicalDrive, StorageLogicalDrive::ATTR_NAME_IS_BIG_LOGICAL_DRIVE,
                    StorageLogicalDrive::ATTR_VALUE_IS_BIG_LOGICAL_DRIVE_TRUE);

    if (Interface::StorageMod::GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport) {
        // The alignment is 2^a blocks; an exponent so large that the size
        // would not fit 32 bits counts as unaligned rather than wrapping.
        const std::uint8_t exponent = config.bLogicalDriveAlignment;
        // 512 bytes stands for unaligned and is what remains if either test below fails.
        std::uint64_t alignment = ALIGNMENT_BLOCK_BYTES;
        // 512 is 2^9, so exponent 22 gives 2^31 bytes, the largest power of two that fits 32 bits,
        // and 23 would give 2^32. The limit also keeps the shift below well inside 64 bits.
        if (exponent < 23) {
            const std::uint64_t unit = std::uint64_t(1) << exponent;
            // The claimed alignment is accepted if the data really starts on such a boundary. With
            // exponent 3 the unit is 8 blocks: offset 64 gives 4096 bytes, while offset 63 leaves
            // 512.
            if (offset % unit == 0)
                alignment = ALIGNMENT_BLOCK_BYTES * unit;
        }
        publishNumber(logicalDrive, Interface::StorageMod::Array::ATTR_NAME_ALIGNMENT_SIZE, alignment);
    }
}

// Builds a map from the index of an active spare to the drive it stands in for, by reading two
// maps from the same status reply: one bit per drive saying which spares are active, and one entry
// per drive naming the replaced drive.
void ReadLogicalDriveInfo::publishActiveSpares(Schema::LogicalDrive& logicalDrive,
                                               const Common::copy_ptr<LOGICAL_DRIVE_STATUS>& status,
                                               std::uint16_t indexBase)
{
    DriveMaps::ActiveSpares active(logicalDrive);
    DriveMaps::SpareToReplace replaced(logicalDrive);
    Common::map<unsigned short, unsigned short> spares;
    if (active.readFrom(status) && replaced.readFrom(status)) {
        // The extended form of the map holds two-byte entries and the plain form one-byte entries;
        // element needs the right width to find the entry.
        const unsigned width = replaced.isExtended() ? 2 : 1;
        const std::uint64_t entries = replaced.entryCount();
        // The two maps may differ in length, so the index is kept below both counts. This is also
        // what meets the condition element sets on its caller.
        for (std::uint64_t index = 0; index < active.entryCount() && index < entries; ++index) {
            if (!active.isSet(index))
                continue;
            const auto drive = static_cast<unsigned short>(element(replaced, index, width) - indexBase);
            spares[static_cast<unsigned short>(index)] = drive;
        }
    }
    // Done even when the maps could not be read, so a list from an earlier read does not outlive
    // the spares it named. An empty list is left unpublished.
    logicalDrive.unpublishPrivateAttribute(StorageLogicalDrive::ATTR_NAME_ACTIVE_SPARE_FOR_LIST);
    if (!spares.empty())
        publishPrivate(logicalDrive, StorageLogicalDrive::ATTR_NAME_ACTIVE_SPARE_FOR_LIST, Common::Any(spares));
}

// Picks this drive's 16-bit word out of a reply that covers the controller's logical drives.
// Example: word 0x3242 has status 2 (erasing), pattern value 2 (pattern 3) and percent 0x32, that
// is 50.
void ReadLogicalDriveInfo::publishEraseProgress(Schema::LogicalDrive& logicalDrive,
                                                const Common::copy_ptr<ERASE_STATE>& eraseState)
{
    DriveMaps::LogicalDriveEraseState words(logicalDrive);
    const std::uint16_t number = Schema::LogicalDrive::getDriveNumber(logicalDrive);
    // A controller of 32 logical drives or fewer, or an offset that leads
    // outside the reply, gives no word for the drive: nothing is known.
    if (!words.readFrom(eraseState) || number >= words.entryCount())
        return;
    const auto word = static_cast<std::uint16_t>(element(words, number, 2));
    const std::uint16_t state = word & ERASE_STATUS_MASK;
    publishText(logicalDrive, StorageLogicalDrive::ATTR_NAME_ERASE_STATUS, eraseStatusText(state));
    // Pattern and percent are published for a queued or running erase. For a completed, failed or
    // aborted one the status stands alone, visit having removed the other two beforehand.
    if (state != ERASE_QUEUED && state != ERASE_ERASING)
        return;
    publishText(logicalDrive, StorageLogicalDrive::ATTR_NAME_ERASE_PATTERN,
                erasePatternText((word >> ERASE_PATTERN_SHIFT) & ERASE_PATTERN_MASK));
    // The mask drops bit 15 of the word, and the seven bits left fit an unsigned char. The number
    // is published as reported, without a cap at 100.
    publishValue(logicalDrive, StorageLogicalDrive::ATTR_NAME_ERASE_PERCENT_COMPLETE,
                 Common::Any(static_cast<unsigned char>((word >> ERASE_PERCENT_SHIFT) & ERASE_PERCENT_MASK)));
}

}  // namespace Operations
