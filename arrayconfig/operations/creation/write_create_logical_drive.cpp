#include "operations/creation/write_create_logical_drive.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "core/device_association.h"
#include "discovery/storage_reenumerate.h"
#include "interface/config_mod/array.h"
#include "interface/config_mod/array_controller.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "interface/storage_mod/storage_system.h"
#include "operations/creation/reset_controller_settings.h"
#include "operations/creation_support.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/stage_mark.h"
#include "schema/filters/creation_filters.h"
#include "schema/global_capability_mask.h"
#include "schema/logical_drive.h"
#include "schema/logical_drive_blocks.h"
#include "schema/number_parsing.h"
#include "schema/owning_controller.h"
#include "schema/physical_drive.h"

namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace Operations {

namespace {

using Creation::DeviceList;
using Creation::DevicePtr;
using Interface::StorageMod::GlobalCapabilityMaskClass;
using Schema::parseLeadingNumber;

constexpr std::size_t RECORD_SIZE = sizeof(LOGICAL_DRIVE_CONFIG);
constexpr std::uint16_t FIXED_MAP_DRIVES = 128;
constexpr std::size_t CREATE_LOGICAL_DRIVE_FIXED_MAP_BYTES = 16;
// The extended maps live in the tail of the record, behind every named
// field; an offset into the named fields would overwrite them.
constexpr std::size_t EXTENDED_AREA_START = offsetof(LOGICAL_DRIVE_CONFIG, reserved5);
constexpr std::uint8_t HIDDEN_VOLUME_BIT = 0x02;
constexpr std::uint8_t CACHE_DRIVE_PROPERTY = 0x04;
constexpr std::uint8_t ROAMING_SPARE_BIT = 0x01;
constexpr std::uint8_t CREATE_LOGICAL_DRIVE_ACCELERATED_PATH_BIT = 0x08;
constexpr std::uint8_t EXTENDED_COUNT_MARK = 0xFF;
constexpr std::uint16_t CACHING_STRIPE_BLOCKS = 128;

typedef SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> SenseConfiguration;
typedef SetLogicalDriveCommand<SetLogicalDriveConfigurationTrait> SetConfiguration;

std::uint32_t createLogicalDriveNumberOf(const Core::Device& drive)
{
    return parseLeadingNumber<std::uint32_t>(
        drive.getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER));
}

// Ascending drive number; the list is short (one controller's drives).
void sortByDriveNumber(DeviceList& drives)
{
    for (std::size_t k = drives.size(); k > 1; --k) {
        auto front = drives.begin();
        for (std::size_t i = 0; i + 1 < k; ++i) {
            auto next = front;
            ++next;
            if (createLogicalDriveNumberOf(**front) >= createLogicalDriveNumberOf(**next))
                std::swap(*front, *next);
            front = next;
        }
    }
}

// On a staged controller no slot is read: a number is held there where an
// array the stage keeps holds its unit with no logical drive the tree lists
// (another controller's, which a clear keeps), as the controller would
// answer for it.
WriteCreateLogicalDrive::SlotState stagedSlot(const DevicePtr& owner, std::uint16_t number)
{
    for (const DevicePtr& device : Creation::findAllOfType(owner, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY))
        if (const auto* array = dynamic_cast<const Schema::Array*>(device.get());
            array != nullptr && number < array->getLogicalDriveMap().byteSize() * 8 &&
            array->getLogicalDriveMap().isSet(number))
            return WriteCreateLogicalDrive::SlotState::HELD;
    return WriteCreateLogicalDrive::SlotState::FREE;
}

// Every slot the controller has holds a logical drive, some of them drives
// the tree does not list.
Core::OperationReturn noFreeNumber()
{
    return Creation::failureResult(
        Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_MAX_LOGICAL_DRIVE_COUNT_REACHED);
}

// Copies a drive map (the data drives, or the spares) into the record's
// three forms: the legacy 4-byte word cleared, the 16-byte map, or above 128
// drives the extended map at the offset the controller gave. False, with the
// record unchanged, when that offset does not leave the map inside the
// record's extended area. The record is packed: its fields are only ever
// assigned, never bound to references.
bool writeDriveMap(LOGICAL_DRIVE_CONFIG& record, const DriveMap& map, bool spares, std::uint16_t maxDrives)
{
    auto* bytes = reinterpret_cast<unsigned char*>(&record);
    unsigned char* big = spares ? record.pbBigSpareAssignmentMap : record.pbBigDriveAssignmentMap;
    const std::uint16_t extendedOffset =
        spares ? record.wOffsetToExtendedSpareAssignmentMap : record.wOffsetToExtendedDriveAssignmentMap;
    std::size_t length = CREATE_LOGICAL_DRIVE_FIXED_MAP_BYTES;
    unsigned char* target = big;
    if (maxDrives > FIXED_MAP_DRIVES) {
        length = (static_cast<std::size_t>(maxDrives) + 7) / 8;
        if (extendedOffset < EXTENDED_AREA_START || extendedOffset + length > RECORD_SIZE)
            return false;
        std::memset(big, 0, CREATE_LOGICAL_DRIVE_FIXED_MAP_BYTES);
        target = bytes + extendedOffset;
    }
    if (spares)
        record.dwSpareAssignmentMap = 0;
    else
        record.dwDriveAssignmentMap = 0;
    std::memset(target, 0, length);
    std::memcpy(target, map.bytes(), std::min<std::size_t>(length, map.byteSize()));
    return true;
}

// The array gives up its spares in the tree: no command is sent.
void releaseSpares(Schema::Array& array)
{
    const Common::shared_ptr<Core::DeviceAssociation> spares =
        array.getAssociation(Interface::StorageMod::Array::ASSOCIATION_SPARE_DRIVE);
    if (!spares)
        return;
    for (auto drive = spares->devicesBegin(); drive != spares->devicesEnd(); ++drive)
        (*drive)->publishAttribute(Core::AttributePair(
            Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE,
            Core::AttributeValue(Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED)));
    PhysicalDriveMap cleared = array.getSpareDriveMap();
    cleared.clear();
    array.setSpareDriveMap(cleared);
    array.removeAssociation(Interface::StorageMod::Array::ASSOCIATION_SPARE_DRIVE);
}

std::uint8_t alignmentExponent(std::uint32_t alignment)
{
    int halvings = 0;
    while (alignment > 1) {
        alignment /= 2;
        ++halvings;
    }
    return static_cast<std::uint8_t>(halvings - 9);
}

}  // namespace

WriteCreateLogicalDrive::WriteCreateLogicalDrive() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteCreateLogicalDrive::~WriteCreateLogicalDrive() = default;

Common::string WriteCreateLogicalDrive::getName() const
{
    return Common::string(Interface::ConfigMod::Array::OPERATION_WRITE_CREATE_LOGICAL_DRIVE);
}

int WriteCreateLogicalDrive::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteCreateLogicalDrive::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new FilterCreateLogicalDrive());
}

Core::OperationReturn WriteCreateLogicalDrive::checkArgumentForms() const
{
    if (m_cachingLogicalDrive)
        return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    // A stripe of 0 blocks, or a track that is neither 32 nor 63 sectors,
    // would divide by zero in the size rules.
    std::uint64_t stripe = 0;
    if (!Creation::parseBoundedDecimal(getArgumentString(Interface::StorageMod::LogicalDrive::ATTR_NAME_STRIPE_SIZE),
                                       0x7FFF, stripe) ||
        stripe == 0)
        return Creation::argumentInvalid(Interface::StorageMod::LogicalDrive::ATTR_NAME_STRIPE_SIZE);
    if (hasArgument(Interface::StorageMod::LogicalDrive::ATTR_NAME_SECTORS)) {
        const Common::string sectors = getArgumentString(Interface::StorageMod::LogicalDrive::ATTR_NAME_SECTORS);
        if (sectors != "32" && sectors != "63")
            return Creation::argumentInvalid(Interface::StorageMod::LogicalDrive::ATTR_NAME_SECTORS);
    }
    return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
}

Core::OperationReturn WriteCreateLogicalDrive::checkBeforeFirstCommand(Schema::Array& array,
                                                                       const DevicePtr& controllerDevice,
                                                                       std::uint16_t& primary) const
{
    const Core::OperationReturn forms = checkArgumentForms();
    if (!forms.isSuccess())
        return forms;
    // A cache logical drive's primary and link arguments are checked before
    // the first command: a drive written for a primary it cannot serve would
    // stay configured, unlinked, or need taking back.
    if (m_cachingLogicalDrive) {
        if (!findPrimary(controllerDevice, primary))
            return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID);
        LU_CACHE_CREATE link;
        Core::OperationReturn checked(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
        buildCacheLink(link, primary, checked);
        if (!checked.isSuccess())
            return Creation::failureResult();
    }
    // A level whose drive count the rules refuse has no data-drive count, so
    // no size; it is refused before the controller is asked anything.
    std::uint16_t dataDrives = 0;
    std::uint8_t groups = 1;
    if (hasArgument(Interface::StorageMod::LogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT))
        groups = parseLeadingNumber<std::uint8_t>(
            getArgumentString(Interface::StorageMod::LogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT));
    if (!m_cachingLogicalDrive &&
        !Schema::LogicalDrive::computeDataDrives(getArgumentString(Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID),
                                                 driveCount(array), groups, dataDrives))
        return Creation::argumentInvalid(Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID);
    return forms;
}

bool WriteCreateLogicalDrive::fillNewRecord(Schema::Array& array, const Core::Device& owner,
                                            const Core::Device& controller, LOGICAL_DRIVE_CONFIG& record,
                                            Common::string& level)
{
    BMICDevice& access = array;
    record.wCPCPort = LogicalDriveConfigValues::CPC_PORT;
    record.bDataDistributionMode = LogicalDriveConfigValues::DISTRIBUTION_STRIPED;
    record.bParityShiftFactor = LogicalDriveConfigValues::PARITY_SHIFT_DEFAULT;
    record.bParityDistributionMode = 0;
    record.bDriveTypeMixFlag = 0;
    if (m_cachingLogicalDrive) {
        record.bBIOSDisableFlag |= HIDDEN_VOLUME_BIT;
    } else if (hasArgument(Interface::ConfigMod::LogicalDrive::ATTR_NAME_VOLUME_VISIBLE)) {
        const Common::string visible = getArgumentString(Interface::ConfigMod::LogicalDrive::ATTR_NAME_VOLUME_VISIBLE);
        if (visible == Interface::ConfigMod::ArrayController::ATTR_VALUE_VOLUME_VISIBLE_TRUE)
            record.bBIOSDisableFlag &= static_cast<std::uint8_t>(~HIDDEN_VOLUME_BIT);
        else if (visible == Interface::ConfigMod::ArrayController::ATTR_VALUE_VOLUME_VISIBLE_FALSE)
            record.bBIOSDisableFlag |= HIDDEN_VOLUME_BIT;
    }
    std::uint32_t stamp = 0;
    Schema::LogicalDrive::stampConfigTime(stamp);
    record.dwSignature = stamp;
    if (owner.hasAttribute(Interface::StorageMod::ArrayController::ATTR_NAME_PHYSICAL_DRIVE_COUNT))
        record.wPhysicalDrives = static_cast<std::uint16_t>(parseLeadingNumber<short>(
            owner.getValueString(Interface::StorageMod::ArrayController::ATTR_NAME_PHYSICAL_DRIVE_COUNT)));
    record.wBlockSize = LogicalDriveConfigValues::BLOCK_BYTES;
    record.wDistribution = m_cachingLogicalDrive
                               ? CACHING_STRIPE_BLOCKS
                               : static_cast<std::uint16_t>(parseLeadingNumber<short>(
                                     getArgumentString(Interface::StorageMod::LogicalDrive::ATTR_NAME_STRIPE_SIZE)));
    applyRaidLevel(array, record, level);
    applyParityLayout(record, level);
    applyParityInitializationMethod(record);

    if (array.getLogicalDriveMap().empty() && !sparesAllowed(controller, record))
        releaseSpares(array);
    if (!writeDriveMap(record, array.getDataDriveMap(), false, access.maxPhysicalDrives()))
        return false;
    const auto* arrayController = dynamic_cast<const Schema::ArrayController*>(&controller);
    if (arrayController != nullptr && arrayController->getIdentifyMoreFlagsBit6())
        record.wOffsetToExtendedPhysicalDriveOrderList = 0;
    record.wAssignedDrives = driveCount(array);
    if (sparesAllowed(controller, record)) {
        if (!writeDriveMap(record, array.getSpareDriveMap(), true, access.maxPhysicalDrives()))
            return false;
        if (controller.hasPrivateAttributeWithValue(
                Interface::StorageMod::ArrayController::ATTR_NAME_ROAMING_SPARES_SUPPORTED,
                Interface::StorageMod::ArrayController::ATTR_VALUE_ROAMING_SPARES_SUPPORTED_TRUE))
            record.bMoreUnitFlags |= static_cast<std::uint8_t>(array.getSpareRebuildMode() & ROAMING_SPARE_BIT);
    }
    return true;
}

bool WriteCreateLogicalDrive::writeRecord(Schema::Array& array, const LOGICAL_DRIVE_CONFIG& record, std::uint16_t number,
                                          std::uint32_t extra, bool storageSystem, LOGICAL_DRIVE_CONFIG& written,
                                          Core::OperationReturn& result) const
{
    SetConfiguration write(record, number, 0, extra);
    if (!sendCommandPublishStatus(write, array, result) || !result.isSuccess()) {
        // The controller's answer (its sense, its command status, or the
        // driver's status for a request it never delivered) stays with the
        // failure: it is the only reason the user gets.
        Core::OperationReturn failure =
            Creation::failureResult(Interface::ConfigMod::Array::ATTR_VALUE_OPERATION_FAILURE_REASON_UNKNOWN_ERROR);
        for (const char* name : {QorlReturn::ATTR_NAME_SCSI_SENSE_KEY,
                                 QorlReturn::ATTR_NAME_SCSI_ASC,
                                 QorlReturn::ATTR_NAME_SCSI_ASCQ,
                                 QorlReturn::ATTR_NAME_SCSI_COMMAND_STATUS,
                                 QorlReturn::ATTR_NAME_LOW_LEVEL_STATUS})
            if (result.hasAttribute(name))
                failure.publishAttribute(Core::AttributePair(name, Core::AttributeValue(result.getValueString(name))));
        result = failure;
        return false;
    }
    applyLogicalDriveAccelerator(array, number, result);
    if (!result.isSuccess()) {
        // The record is written: the drive is on the controller, without the
        // cache setting that was refused. The failure keeps the controller's
        // answer and names the drive, so that the caller does not count it
        // as not made; no read-back would be sent after it.
        result.publishAttribute(Core::AttributePair(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER,
                                                    Core::AttributeValue(Creation::unsignedText(number))));
        return false;
    }
    SenseConfiguration readBack(number, 0, extra);
    if (!sendCommandPublishStatus(readBack, array, result)) {
        result = Creation::failureResult();
        return false;
    }
    std::memcpy(&written, readBack.payload(), sizeof written);
    BMICDevice& access = array;
    if (record.bFastParityInitialization == 0 && !m_cachingLogicalDrive && result.isSuccess())
        Schema::LogicalDrive::stampDiskSignature(access, number, storageSystem, &written.dwSignature);
    return true;
}

Core::OperationReturn WriteCreateLogicalDrive::visit(Schema::Array& array)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    const DevicePtr self = array.getSharedThis();
    const DevicePtr owner = self ? findOwningController(self) : self;
    const DevicePtr controllerDevice = Creation::arrayControllerOf(owner);
    if (!owner || !controllerDevice)
        return Creation::failureResult();
    const Core::Device& controller = *controllerDevice;

    std::uint16_t primary = 0;
    result = checkBeforeFirstCommand(array, controllerDevice, primary);
    if (!result.isSuccess())
        return result;

    const bool storageSystem =
        owner->hasAttributeWithValue(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                     Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM);
    const std::uint32_t extra = Schema::LogicalDriveBlocks::extraWordFor(storageSystem);
    BMICDevice& access = array;
    // A storage system's logical drives hang below the system, beside its
    // array controllers rather than below them: the numbers in use are those
    // of every drive the owning controller holds.
    DeviceList existing =
        Creation::findAllOfType(owner, Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
    sortByDriveNumber(existing);

    // On an array of the staged controller, as a clear would leave it or as
    // it is, the logical drives made are those of the tree: the creation
    // writes nothing, and hangs its drives into the tree. Its slots are
    // those the stage holds (stagedSlot), and of the slot it takes it reads
    // only where the controller keeps the extended maps, the same in every
    // slot. None is on the stage once the stage's mark is gone.
    const bool onStage = Schema::StageMark::holds(array.getSharedThis());
    LOGICAL_DRIVE_CONFIG record;
    std::memset(&record, 0, sizeof record);
    // A slot the controller holds a drive in that the tree does not list
    // passes its number over: the next number no listed drive carries is
    // read instead.
    const auto readSlot = [&](std::uint16_t candidate, bool keep) {
        if (onStage)
            return stagedSlot(owner, candidate);
        SenseConfiguration slot(candidate, 0, extra);
        if (!sendCommandPublishStatus(slot, array, result) || !result.isSuccess())
            return SlotState::UNREAD;
        if (slot.payload()->wAssignedDrives != 0)
            return SlotState::HELD;
        if (keep)
            std::memcpy(&record, slot.payload(), sizeof record);
        return SlotState::FREE;
    };
    const std::uint16_t limit = access.maxLogicalDrives();
    Common::list<unsigned short> numbers;
    // False, with the result the run returns, where the numbers are not all
    // taken; the first one's slot is kept as the record.
    const auto takeNumbers = [&](std::uint16_t count) {
        const bool first = numbers.empty();
        const SlotState taken = takeFreeNumbers(
            existing, count, limit, [&](std::uint16_t candidate) { return readSlot(candidate, first); }, numbers);
        if (taken == SlotState::HELD)
            result = noFreeNumber();
        return taken == SlotState::FREE;
    };
    if (!takeNumbers(1))
        return result;
    std::uint16_t number = numbers.front();
    LogicalDriveMap created = array.getLogicalDriveMap();
    created.clear();
    created.set(number);
    if (onStage) {
        SenseConfiguration slot(number, 0, extra);
        Core::OperationReturn read(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
        if (sendCommandPublishStatus(slot, array, read) && read.isSuccess()) {
            record.wOffsetToExtendedDriveAssignmentMap = slot.payload()->wOffsetToExtendedDriveAssignmentMap;
            record.wOffsetToExtendedSpareAssignmentMap = slot.payload()->wOffsetToExtendedSpareAssignmentMap;
            record.wOffsetToExtendedPhysicalDriveOrderList = slot.payload()->wOffsetToExtendedPhysicalDriveOrderList;
        }
    }

    Common::string level;
    if (!fillNewRecord(array, *owner, controller, record, level))
        return Creation::failureResult();

    std::uint64_t offset = 0;
    if (array.hasAttribute(Interface::StorageMod::Array::ATTR_NAME_NEXT_DATA_OFFSET))
        offset = parseLeadingNumber<std::uint64_t>(
            array.getValueString(Interface::StorageMod::Array::ATTR_NAME_NEXT_DATA_OFFSET));
    std::uint32_t alignment = 512;
    bool aligned = false;
    if (GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport) {
        alignment = parseLeadingNumber<std::uint32_t>(
            array.getValueString(Interface::StorageMod::Array::ATTR_NAME_ALIGNMENT_SIZE));
        record.bLogicalDriveAlignment = alignmentExponent(alignment);
    }
    Schema::LogicalDrive::writeDataOffset(self, record, offset);

    SenseControllerCommand<IdentifyControllerTrait> identify;
    std::uint16_t configured = 0;
    bool firstDrive = false;
    if (onStage) {
        configured = static_cast<std::uint16_t>(existing.size());
    } else if (sendCommandPublishStatus(identify, array, result) && result.isSuccess()) {
        configured = identify.payload()->bConfiguredLogicalDrives;
        if (configured == EXTENDED_COUNT_MARK)
            configured = identify.payload()->wExtendedLogicalUnitCount;
        firstDrive = configured == 0;
    }

    Common::string reason;
    std::uint16_t volumes = 1;
    const std::uint64_t maximum = maximumSize(array, controller, level);
    const bool sized = applySizeAndGeometry(record, controller, volumes, configured, maximum, reason);
    if (m_cachingLogicalDrive)
        record.bLogicalDriveProperty |= CACHE_DRIVE_PROPERTY;
    if (!sized)
        return Creation::failureResult(reason.c_str());
    if (!result.isSuccess())
        return result;
    if (isAcceleratedIoPath(self))
        record.bMoreUnitFlags |= CREATE_LOGICAL_DRIVE_ACCELERATED_PATH_BIT;

    if (volumes > 1) {
        if (isRapidParityInitializationRequested(record))
            record.bFastParityInitialization = 0;
        // Every slot is read before the first write: where too few are free
        // the request ends with nothing written.
        if (!takeNumbers(static_cast<std::uint16_t>(volumes - 1)))
            return result;
    }

    auto nextNumber = numbers.begin();
    if (nextNumber != numbers.end())
        ++nextNumber;
    for (std::uint16_t volume = 0; volume < volumes && result.isSuccess(); ++volume) {
        Schema::LogicalDrive::prepareConfiguration(access, record, aligned);
        LOGICAL_DRIVE_CONFIG written;
        if (onStage) {
            written = record;
            stageLogicalDrive(array, number, level, written);
        } else if (!writeRecord(array, record, number, extra, storageSystem, written, result)) {
            break;
        }
        if (volume + 1 >= volumes || nextNumber == numbers.end())
            break;
        number = *nextNumber++;
        std::uint64_t dataOffset = 0;
        std::uint64_t blocksPerDrive = 0;
        Schema::LogicalDrive::readDataExtent(self, written, dataOffset, blocksPerDrive);
        std::uint64_t nextOffset = dataOffset + blocksPerDrive;
        created.set(number);
        if (GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport) {
            const std::uint64_t before = nextOffset;
            if (!fitsAfterAlignment(array, nextOffset, blocksPerDrive, alignment)) {
                result = Creation::failureResult(
                    Interface::ConfigMod::LogicalDrive::ATTR_VALUE_OPERATION_FAILURE_REASON_NOT_ALL_VOLUMES_CREATED);
                break;
            }
            if (nextOffset != before)
                aligned = true;
        }
        Schema::LogicalDrive::writeDataOffset(self, record, nextOffset);
    }
    if (!result.isSuccess())
        return result;
    if (onStage) {
        result.publishAttribute(Core::AttributePair(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER,
                                                    Core::AttributeValue(Creation::unsignedText(number))));
        return result;
    }

    // A cache logical drive that cannot be linked is taken back: the run
    // ends as a plain failure with no new drive on the controller.
    if (m_cachingLogicalDrive && !linkCacheLogicalDrive(array, primary, number, result)) {
        result = Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
        undoCacheLogicalDrive(array, number, extra);
        return result;
    }

    result.publishAttribute(Core::AttributePair(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER,
                                                Core::AttributeValue(Creation::unsignedText(number))));
    if (firstDrive) {
        LogicalReenumeratePredicate logical;
        // The reset's result is dropped, as the drive is made whatever it
        // says; what a refusal left unset travels beside the success, so
        // that the run does not name those settings as set to defaults.
        std::vector<std::string> resetNotMade;
        if (owner->hasPrivateAttributeWithValue(
                Interface::StorageMod::ArrayController::ATTR_NAME_PREDICTIVE_SPARE_REBUILD,
                Interface::StorageMod::ArrayController::ATTR_VALUE_PREDICTIVE_SPARE_REBUILD_ENABLED)) {
            (void)owner->Refresh();
            (void)resetControllerSettings(owner, PresentationOnReset::Keep, &resetNotMade);
            (void)owner->reenumerate(logical);
        } else {
            (void)owner->reenumerate(logical);
            (void)resetControllerSettings(owner, PresentationOnReset::Keep, &resetNotMade);
        }
        std::string notMade;
        for (const std::string& name : resetNotMade)
            notMade += (notMade.empty() ? "" : ",") + name;
        if (!notMade.empty())
            result.publishAttribute(Core::AttributePair(
                Interface::ConfigMod::LogicalDrive::ATTR_NAME_SETTINGS_RESET_NOT_MADE,
                Core::AttributeValue(notMade.c_str())));
    } else {
        if (WriteBusRescanType::getBusRescanType()) {
            if (auto* scsi = dynamic_cast<SCSIDevice*>(owner.get()))
                scsi->rescan();
        }
        if (hasArgumentWithValue(Interface::StorageMod::LogicalDrive::ATTR_NAME_AUTO_REENUMERATE, "YES"))
            publishNewLogicalDrives(array, created);
    }
    return result;
}

}  // namespace Operations
