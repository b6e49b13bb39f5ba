// Deletion of logical drives: the SSD-caching relationships they take part
// in go first, then each drive's signatures and configuration, the drive
// placed last on its array first.
//
// Order chosen for one drive: (1) SENSE its configuration record, so a drive
// or controller that does not answer is left wholly untouched; (2) retire
// the boot-record, software-volume and partition-table signatures, keeping a
// copy of every block before it is rewritten; (3) SET the record back with
// no assigned drives; (4) when that write fails, write every kept block back.
// The signatures cannot be retired after the configuration is gone (the
// drive no longer exists to be written), so "wiped only once the write has
// succeeded" is kept by undoing the wipe when the write fails.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "commands/bmic_traits.h"
#include "commands/command_cache.h"
#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "commands/signature_blocks.h"
#include "core/attributes.h"
#include "core/device_events.h"
#include "core/device_finder.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "schema/array.h"
#include "schema/global_capability_mask.h"
#include "schema/logical_drive.h"
#include "schema/logical_drive_blocks.h"
#include "schema/number_parsing.h"
#include "schema/owning_controller.h"

namespace QorlDevice = Interface::QORLMod::Device;

namespace Schema {

namespace {

using Block = LogicalDriveBlocks::Block;
typedef Common::list<Common::shared_ptr<Core::Device> > DeviceList;

// A deletion refused part way: the 0-based numbers of the logical drives
// deleted and of those not, separated by blanks.

// Driver information class that tells the driver a volume is going away.
constexpr std::uint32_t VOLUME_RETIRING_INFO_CLASS = 0x6002;

// Boot record: the 0x55 0xAA marker at its end, retired as 0xDE 0xAD.
constexpr std::size_t BOOT_MARKER_OFFSET = 510;
constexpr std::uint8_t BOOT_MARKER[2] = {0x55, 0xAA};
constexpr std::uint8_t RETIRED_BOOT_MARKER[2] = {0xDE, 0xAD};

// Partition-table header: primary at block 1, "EFI PART" at offset 0, the
// alternate header's block number at offset 32; retired by overwriting the
// signature and the first revision byte.
constexpr std::uint32_t GPT_PRIMARY_BLOCK = 1;
constexpr char GPT_SIGNATURE[8] = {'E', 'F', 'I', ' ', 'P', 'A', 'R', 'T'};
constexpr char RETIRED_GPT_SIGNATURE[8] = {'D', 'E', 'A', 'D', 'D', 'E', 'A', 'D'};
constexpr std::size_t GPT_REVISION_OFFSET = 8;
constexpr std::size_t GPT_ALTERNATE_OFFSET = 32;

enum class CacheOutcome {
    NOT_PRIMARY,  // not cached, or a cache LUN whose own relationship went
    DESTROYED,    // a primary whose cache LUN was released
    REFUSED,      // the relationship could not be taken down; result says why
};

DeviceList findAll(const Common::shared_ptr<Core::Device>& start, const char* type, const char* arrayType = nullptr)
{
    DeviceList found;
    Core::DeviceFinder finder(start);
    finder.addCriterion(Core::AttributePair(QorlDevice::ATTR_NAME_TYPE, Core::AttributeValue(type)));
    if (arrayType != nullptr)
        finder.addCriterion(
            Core::AttributePair(Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE, Core::AttributeValue(arrayType)));
    finder.findAll(found, Core::DeviceFinder::SEARCH_DOWN);
    return found;
}

Common::shared_ptr<Core::Device> findFirstBelow(const Common::shared_ptr<Core::Device>& start, const char* type,
                                                const char* arrayType = nullptr)
{
    if (!start)
        return start;
    Core::DeviceFinder finder(start);
    finder.addCriterion(Core::AttributePair(QorlDevice::ATTR_NAME_TYPE, Core::AttributeValue(type)));
    if (arrayType != nullptr)
        finder.addCriterion(
            Core::AttributePair(Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE, Core::AttributeValue(arrayType)));
    return finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
}

bool isPrimaryLun(const Core::Device& drive)
{
    return drive.hasAttributeWithValue(Interface::StorageMod::LogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
                                       Interface::StorageMod::LogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_PRIMARY_LUN);
}

bool isCacheLun(const Core::Device& drive)
{
    return drive.hasAttributeWithValue(Interface::StorageMod::LogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
                                       Interface::StorageMod::LogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_CACHE_LUN);
}

// A logical-drive number written as decimal digits only, within 16 bits.
bool parseDriveNumber(const Common::string& text, std::uint16_t& number)
{
    if (text.empty() || text.length() > 5)
        return false;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < text.length(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
    }
    if (value > 0xFFFF)
        return false;
    number = static_cast<std::uint16_t>(value);
    return true;
}

bool sendCacheDestroy(LogicalDrive& drive, std::uint16_t lun, bool forced, Core::OperationReturn& result)
{
    SetSSDCacheDestroy destroy(LU_CACHE_CREATE{}, lun, forced);
    Core::OperationReturn own;
    if (Operations::sendCommandPublishStatus(destroy, static_cast<BMICDevice&>(drive), own))
        return true;
    result = own;
    return false;
}

// Takes down the caching relationship of one drive. A primary's cache LUN
// must be named: a missing or malformed number is refused instead of sent
// to a default LUN that may belong to another drive.
CacheOutcome destroyCache(LogicalDrive& drive, bool forced, Core::OperationReturn& result)
{
    if (isPrimaryLun(drive)) {
        std::uint16_t lun = 0;
        if (!parseDriveNumber(drive.getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_CACHE_LUN), lun)) {
            result = Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE);
            return CacheOutcome::REFUSED;
        }
        return sendCacheDestroy(drive, lun, forced, result) ? CacheOutcome::DESTROYED : CacheOutcome::REFUSED;
    }
    if (isCacheLun(drive)) {
        const std::uint16_t own = LogicalDrive::getDriveNumber(drive);
        return sendCacheDestroy(drive, own, forced, result) ? CacheOutcome::NOT_PRIMARY : CacheOutcome::REFUSED;
    }
    return CacheOutcome::NOT_PRIMARY;
}

bool senseConfiguration(LogicalDrive& drive, LOGICAL_DRIVE_CONFIG& config, Core::OperationReturn& result)
{
    SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> sense(
        LogicalDrive::getDriveNumber(drive), 0, LogicalDriveBlocks::extraWordFor(drive));
    if (!Operations::sendCommandPublishStatus(sense, static_cast<BMICDevice&>(drive), result))
        return false;
    std::memcpy(&config, sense.payload(), sizeof config);
    return true;
}

// The drive's own record with no assigned drives, which the controller takes
// as the drive's removal; every other field goes back unchanged.
bool writeRemoval(LogicalDrive& drive, const LOGICAL_DRIVE_CONFIG& config, Core::OperationReturn& result)
{
    LOGICAL_DRIVE_CONFIG removal = config;
    removal.wAssignedDrives = 0;
    SetLogicalDriveCommand<SetLogicalDriveConfigurationTrait> set(removal, LogicalDrive::getDriveNumber(drive), 0,
                                                                  LogicalDriveBlocks::extraWordFor(drive));
    return Operations::sendCommandPublishStatus(set, static_cast<BMICDevice&>(drive), result);
}

// Reads and rewrites blocks of one drive, keeping the first image of every
// block it rewrites so that the drive can be put back as it was.
class SignatureRetirement {
public:
    explicit SignatureRetirement(LogicalDrive& drive)
        : m_drive(drive),
          m_number(LogicalDrive::getDriveNumber(drive)),
          m_extra(LogicalDriveBlocks::extraWordFor(drive))
    {
    }

    bool read(std::uint32_t block, Block& data)
    {
        return LogicalDriveBlocks::readBlock(m_drive, m_number, block, m_extra, data);
    }

    void keep(std::uint32_t block, const Block& original)
    {
        for (const Kept& kept : m_kept)
            if (kept.block == block)
                return;
        m_kept.push_back(Kept{block, original});
    }

    void rewrite(std::uint32_t block, const Block& original, const Block& changed)
    {
        keep(block, original);
        LogicalDriveBlocks::writeBlock(m_drive, m_number, block, m_extra, changed);
    }

    void restore()
    {
        for (auto it = m_kept.rbegin(); it != m_kept.rend(); ++it)
            LogicalDriveBlocks::writeBlock(m_drive, m_number, it->block, m_extra, it->data);
    }

    void retireBootSignature()
    {
        Block block{};
        if (!read(0, block) || block[BOOT_MARKER_OFFSET] != BOOT_MARKER[0] ||
            block[BOOT_MARKER_OFFSET + 1] != BOOT_MARKER[1])
            return;
        Block changed = block;
        changed[BOOT_MARKER_OFFSET] = RETIRED_BOOT_MARKER[0];
        changed[BOOT_MARKER_OFFSET + 1] = RETIRED_BOOT_MARKER[1];
        rewrite(0, block, changed);
    }

    // Returns false when the block holds no header.
    bool retireGptHeaderAt(std::uint32_t blockNumber, std::uint32_t* alternate)
    {
        Block block{};
        if (!read(blockNumber, block) || std::memcmp(block.data(), GPT_SIGNATURE, sizeof GPT_SIGNATURE) != 0)
            return false;
        if (alternate != nullptr) {
            std::uint64_t value = 0;
            for (std::size_t i = 0; i < sizeof value; ++i)
                value |= static_cast<std::uint64_t>(block[GPT_ALTERNATE_OFFSET + i]) << (8 * i);
            *alternate = static_cast<std::uint32_t>(value);
        }
        Block changed = block;
        std::memcpy(changed.data(), RETIRED_GPT_SIGNATURE, sizeof RETIRED_GPT_SIGNATURE);
        changed[GPT_REVISION_OFFSET] = 0;
        rewrite(blockNumber, block, changed);
        return true;
    }

    void retireGptHeaders()
    {
        // Without a primary header the backup is looked for at the last
        // usable block.
        std::uint32_t backup = static_cast<std::uint32_t>(parseLeadingNumber<std::int32_t>(m_drive.getValueString(
                                   Interface::StorageMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS))) -
                               1u;
        retireGptHeaderAt(GPT_PRIMARY_BLOCK, &backup);
        retireGptHeaderAt(backup, nullptr);
    }

    void retireSoftwareVolumeSignatures()
    {
        SWVRLogicalDrive volume(&m_drive);
        SWVRLogicalDrive::SignatureList found{};
        if (volume.findSignatures(found)) {
            for (std::uint32_t block : found) {
                Block original{};
                if (block != 0 && read(block, original))
                    keep(block, original);
            }
        }
        volume.retireSignatures();
    }

private:
    struct Kept {
        std::uint32_t block;
        Block data;
    };

    LogicalDrive& m_drive;
    std::uint16_t m_number;
    std::uint32_t m_extra;
    std::vector<Kept> m_kept;
};

void announceRetirement(LogicalDrive& drive)
{
    std::uint8_t value[2] = {0, 0};
    std::uint32_t length = sizeof value;
    // The driver's answer changes nothing about the deletion.
    (void)CacheMod::setObjectInfo(drive.ConcreteSCSIDevice::handle(), VOLUME_RETIRING_INFO_CLASS, 0, value, &length);
}

// Puts first the primaries whose cache LUNs sit at the end of the cache
// array, in the order those cache LUNs must go, then the other drives.
// False (result set) when the cache array does not account for every
// primary: deleting only some of them would report success for a partial
// deletion.
bool orderPrimariesByCache(const Common::shared_ptr<Core::Device>& start, DeviceList& drives,
                           Core::OperationReturn& result)
{
    Common::list<Common::string> primaries;
    DeviceList primaryDrives;
    DeviceList others;
    for (const auto& drive : drives) {
        if (isPrimaryLun(*drive)) {
            primaries.push_back(drive->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER));
            primaryDrives.push_back(drive);
        } else {
            others.push_back(drive);
        }
    }
    if (primaries.empty())
        return true;
    Common::shared_ptr<Core::Device> cacheArray =
        findFirstBelow(Operations::findOwningController(start), Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY,
                       Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_CACHE);
    if (!cacheArray)
        return true;
    DeviceList cacheDrives = findAll(cacheArray, Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
    LogicalDrive::sortDevicesByAttribute(cacheDrives, Interface::StorageMod::LogicalDrive::ATTR_NAME_DATA_OFFSET, true);

    DeviceList ordered;
    for (const auto& cacheDrive : cacheDrives) {
        if (ordered.size() == primaries.size())
            break;
        const Common::string primary =
            cacheDrive->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_PRIMARY_LUN);
        auto number = primaries.begin();
        auto drive = primaryDrives.begin();
        for (; number != primaries.end(); ++number, ++drive)
            if (*number == primary)
                break;
        const bool alreadyOrdered =
            number != primaries.end() &&
            std::any_of(ordered.begin(), ordered.end(),
                        [&drive](const Common::shared_ptr<Core::Device>& taken) { return taken.get() == drive->get(); });
        if (number == primaries.end() || alreadyOrdered) {
            result = Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE);
            return false;
        }
        ordered.push_back(*drive);
    }
    if (ordered.size() != primaries.size()) {
        result = Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE);
        return false;
    }
    for (const auto& drive : others)
        ordered.push_back(drive);
    drives = ordered;
    return true;
}

void destroyCaches(const Common::shared_ptr<Core::Device>& start, const DeviceList& drives, bool forced,
                   Core::OperationReturn& result, std::vector<std::uint16_t>& removed)
{
    Common::shared_ptr<Core::Device> controller =
        findFirstBelow(Operations::findOwningController(start),
                       Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER);
    for (const auto& device : drives) {
        if (!result.isSuccess())
            return;
        LogicalDrive* drive = dynamic_cast<LogicalDrive*>(device.get());
        if (drive == nullptr ||
            drive->hasAttributeWithValue(Interface::StorageMod::LogicalDrive::ATTR_NAME_STATUS,
                                         Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_NOT_CONFIGURED))
            continue;
        if (destroyCache(*drive, forced, result) != CacheOutcome::DESTROYED || !controller)
            continue;
        Core::DeviceFinder finder(controller);
        finder.addCriterion(Core::AttributePair(
            QorlDevice::ATTR_NAME_TYPE,
            Core::AttributeValue(Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)));
        finder.addCriterion(
            Core::AttributePair(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER,
                                drive->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_CACHE_LUN)));
        LogicalDrive* cacheDrive = dynamic_cast<LogicalDrive*>(finder.findFirst(Core::DeviceFinder::SEARCH_DOWN).get());
        if (cacheDrive == nullptr)
            continue;
        Core::OperationReturn removal = LogicalDrive::removeConfiguration(*cacheDrive);
        if (removal.isSuccess())
            removed.push_back(LogicalDrive::getDriveNumber(*cacheDrive));
        else
            result = removal;
    }
}

void deleteDrives(const DeviceList& drives, Core::OperationReturn& result, std::vector<std::uint16_t>& removed)
{
    for (const auto& device : drives) {
        if (!result.isSuccess())
            return;
        LogicalDrive* drive = dynamic_cast<LogicalDrive*>(device.get());
        if (drive == nullptr)
            continue;
        LOGICAL_DRIVE_CONFIG config{};
        if (!senseConfiguration(*drive, config, result))
            return;
        SignatureRetirement retirement(*drive);
        if (!isCacheLun(*drive)) {
            if (LogicalDrive::isAccessible(*drive)) {
                retirement.retireBootSignature();
                retirement.retireSoftwareVolumeSignatures();
                retirement.retireGptHeaders();
            }
            announceRetirement(*drive);
        }
        if (!writeRemoval(*drive, config, result)) {
            retirement.restore();
            return;
        }
        removed.push_back(LogicalDrive::getDriveNumber(*drive));
    }
}

// The deletion, noting in removed the number of every logical drive whose
// configuration the controller took away.
Core::OperationReturn deleteBelow(const Common::shared_ptr<Core::Device>& start, bool forced, bool skipCaching,
                                  std::vector<std::uint16_t>& removed)
{
    Core::OperationReturn result;
    DeviceList drives = LogicalDrive::drivesDeletedFrom(start);
    LogicalDrive::sortDevicesByAttribute(drives, Interface::StorageMod::LogicalDrive::ATTR_NAME_DATA_OFFSET, true);
    const DeviceList cacheArrays = findAll(start, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY,
                                           Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_CACHE);

    if (!cacheArrays.empty() && cacheArrays.front()->getValueString(QorlDevice::ATTR_NAME_UNIQUE_ID) !=
                                    start->getValueString(QorlDevice::ATTR_NAME_UNIQUE_ID)) {
        // The cache array goes first, so that no primary is left cached by
        // a LUN that is gone; the ordinary arrays follow without their
        // caching steps. A failure stops the whole deletion and is reported:
        // going on would delete primaries whose cache could not be removed.
        Core::OperationReturn nested = deleteBelow(cacheArrays.front(), forced, false, removed);
        if (!nested.isSuccess())
            return nested;
        for (auto it = start->childrenBegin(); it != start->childrenEnd(); ++it) {
            const Common::shared_ptr<Core::Device> child = *it;
            if (!hasType(child.get(), Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY) ||
                child->hasAttributeWithValue(Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE,
                                             Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_CACHE))
                continue;
            nested = deleteBelow(child, forced, true, removed);
            if (!nested.isSuccess())
                return nested;
        }
        return result;
    }

    if (cacheArrays.empty() && hasType(start.get(), Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY) &&
        !skipCaching && !orderPrimariesByCache(start, drives, result))
        return result;

    if (!skipCaching)
        destroyCaches(start, drives, forced, result, removed);
    deleteDrives(drives, result, removed);

    if (Operations::WriteBusRescanType::getBusRescanType()) {
        Common::shared_ptr<Core::Device> owner = Operations::findOwningController(start);
        if (ConcreteSCSIDevice* scsi = dynamic_cast<ConcreteSCSIDevice*>(owner.get()))
            scsi->rescan();
    }
    return result;
}

// "<n> <n> ...": 0-based logical-drive numbers in ascending order.
std::string numberList(std::vector<std::uint16_t> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    std::string text;
    for (std::uint16_t number : numbers) {
        if (!text.empty())
            text += ' ';
        text += std::to_string(number);
    }
    return text;
}

}  // namespace

Core::OperationReturn LogicalDrive::deleteLogicalDrive(Common::shared_ptr<Core::Device> start, BMICDevice* access,
                                                       bool forced, bool skipCaching)
{
    (void)access;
    if (!start)
        return Core::OperationReturn();
    std::vector<std::uint16_t> removed;
    Core::OperationReturn result = deleteBelow(start, forced, skipCaching, removed);
    // Nothing is put back once a drive is gone: a refusal part way leaves
    // the drives before it deleted, and the result says which those are.
    if (!result.isSuccess()) {
        std::vector<std::uint16_t> kept;
        for (const auto& drive : findAll(start, Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)) {
            const std::uint16_t number = getDriveNumber(*drive);
            if (std::find(removed.begin(), removed.end(), number) == removed.end())
                kept.push_back(number);
        }
        result.publishAttribute(
            Core::AttributePair(Interface::StorageMod::ArrayController::ATTR_NAME_LOGICAL_DRIVES_WRITTEN,
                                Core::AttributeValue(numberList(removed).c_str())));
        result.publishAttribute(
            Core::AttributePair(Interface::StorageMod::ArrayController::ATTR_NAME_LOGICAL_DRIVES_NOT_WRITTEN,
                                Core::AttributeValue(numberList(kept).c_str())));
    }
    return result;
}

Common::list<Common::shared_ptr<Core::Device> > LogicalDrive::drivesDeletedFrom(
    const Common::shared_ptr<Core::Device>& start)
{
    return findAll(start, Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
}

std::vector<std::uint16_t> LogicalDrive::unitsLeftAfterDeletion(const Common::shared_ptr<Core::Device>& start,
                                                                const Array& array)
{
    std::vector<std::uint16_t> deleted;
    for (const auto& drive : drivesDeletedFrom(start))
        deleted.push_back(getDriveNumber(*drive));
    std::vector<std::uint16_t> left;
    const LogicalDriveMap& units = array.getLogicalDriveMap();
    for (std::uint64_t unit = 0; unit < units.byteSize() * 8 && unit <= 0xFFFF; ++unit)
        if (units.isSet(unit) &&
            std::find(deleted.begin(), deleted.end(), static_cast<std::uint16_t>(unit)) == deleted.end())
            left.push_back(static_cast<std::uint16_t>(unit));
    return left;
}

Core::OperationReturn LogicalDrive::removeConfiguration(LogicalDrive& drive)
{
    Core::OperationReturn result;
    LOGICAL_DRIVE_CONFIG config{};
    if (senseConfiguration(drive, config, result))
        writeRemoval(drive, config, result);
    return result;
}

bool LogicalDrive::destroySSDCache(LogicalDrive& drive, bool forced)
{
    Core::OperationReturn ignored;
    return destroyCache(drive, forced, ignored) == CacheOutcome::DESTROYED;
}

void LogicalDrive::retireGPTHeaders(LogicalDrive& drive)
{
    SignatureRetirement retirement(drive);
    retirement.retireGptHeaders();
}

void LogicalDrive::sortDevicesByAttribute(Common::list<Common::shared_ptr<Core::Device> >& devices,
                                          const Common::string& attributeName, bool descending)
{
    std::vector<Common::shared_ptr<Core::Device> > items(devices.begin(), devices.end());
    const std::size_t n = items.size();
    if (n < 2)
        return;
    auto key = [&attributeName](const Common::shared_ptr<Core::Device>& device) {
        return static_cast<std::uint64_t>(parseLeadingNumber<std::int64_t>(device->getValueString(attributeName)));
    };
    for (std::size_t limit = n; limit >= 2; --limit) {
        for (std::size_t i = 0; i + 1 < limit; ++i) {
            const std::uint64_t earlier = key(items[i]);
            const std::uint64_t later = key(items[i + 1]);
            if (descending ? later >= earlier : earlier >= later)
                std::swap(items[i], items[i + 1]);
        }
    }
    devices.assign(items.begin(), items.end());
}

}  // namespace Schema
