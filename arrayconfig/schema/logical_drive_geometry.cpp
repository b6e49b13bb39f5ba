// Geometry limits and the configuration record of a logical drive.
#include <array>
#include <cstring>
#include <ctime>

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "schema/array_controller.h"
#include "schema/global_capability_mask.h"
#include "schema/logical_drive.h"
#include "schema/owning_controller.h"

namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace Schema {

namespace {

constexpr std::uint64_t HEADS = 255;
constexpr std::uint64_t CAP_2_POW_31 = 0x80000000ULL;
constexpr std::uint32_t FIELD_32_FULL = 0xFFFFFFFFu;
constexpr std::size_t RECORD_SIZE = sizeof(LOGICAL_DRIVE_CONFIG);
constexpr std::size_t FIXED_MAP_BYTES = 16;
constexpr std::uint16_t FIXED_MAP_DRIVES = 128;
constexpr std::uint16_t DEFAULT_RAID6_STRIPE_MAXIMUM = 512;

// Controller models (ATTR_NAME_CONTROLLER_NAME) for which a stripe maximum of
// 0 means the caller's default rather than 512. Product data of the
// controller family; none is known to this build.
constexpr std::array<const char*, 0> DEFAULT_STRIPE_MODELS{};

// The configuration-format versions, in the order their conditions are tried.
constexpr std::uint8_t VERSION_ALIGNMENT = 15;
constexpr std::uint8_t VERSION_MORE_UNIT_FLAG_3 = 14;
constexpr std::uint8_t VERSION_PROPERTY_BIT_2 = 13;
constexpr std::uint8_t VERSION_PROPERTY_BIT_1 = 11;
constexpr std::uint8_t VERSION_EXTENDED_FIELDS = 10;
constexpr std::uint8_t VERSION_BEYOND_32_BITS = 9;
constexpr std::uint8_t VERSION_FULL_32_SECTOR_GEOMETRY = 8;
constexpr std::uint8_t VERSION_SEVERAL_SPARES = 7;
constexpr std::uint8_t VERSION_BIG_BLOCKS = 5;
constexpr std::uint8_t VERSION_BASE = 4;
constexpr std::uint8_t GUI_OPTIONS = 8;

// Set bits of one of the record's drive maps: the 16-byte map, or on a
// controller with more than 128 drives the extended map that the offset
// field points to. The offset comes from the controller, so only bytes inside
// the record count; a bit beyond it reads as clear.
std::uint64_t countMapBits(const BMICDevice& controller, const LOGICAL_DRIVE_CONFIG& config,
                           const std::uint8_t (&fixedMap)[FIXED_MAP_BYTES], std::uint16_t extendedOffset)
{
    const unsigned char* bytes = fixedMap;
    std::uint64_t length = FIXED_MAP_BYTES;
    if (controller.maxPhysicalDrives() > FIXED_MAP_DRIVES) {
        const unsigned char* record = reinterpret_cast<const unsigned char*>(&config);
        const std::uint64_t wanted = (static_cast<std::uint64_t>(controller.maxPhysicalDrives()) + 7) / 8;
        if (extendedOffset >= RECORD_SIZE)
            return 0;
        bytes = record + extendedOffset;
        length = std::min<std::uint64_t>(wanted, RECORD_SIZE - extendedOffset);
    }
    std::uint64_t count = 0;
    for (std::uint64_t i = 0; i < length; ++i)
        count += static_cast<std::uint64_t>(__builtin_popcount(bytes[i]));
    return count;
}

// The first array controller at or below the device's owning controller.
Common::shared_ptr<Core::Device> firstArrayController(const Common::shared_ptr<Core::Device>& device)
{
    Common::shared_ptr<Core::Device> owner = Operations::findOwningController(device);
    if (!owner)
        return owner;
    Core::DeviceFinder finder(owner);
    finder.addCriterion(Core::AttributePair(
        Interface::QORLMod::Device::ATTR_NAME_TYPE,
        Core::AttributeValue(Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)));
    return finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
}

bool supports64BitOffsets(const Common::shared_ptr<Core::Device>& device)
{
    Common::shared_ptr<Core::Device> controller = firstArrayController(device);
    return controller &&
           controller->hasPrivateAttributeWithValue(
               Interface::StorageMod::ArrayController::ATTR_NAME_GREATER_THAN_2TIB_PHYSICAL_DRIVES_SUPPORTED,
               Interface::StorageMod::ArrayController::ATTR_VALUE_GREATER_THAN_2TIB_PHYSICAL_DRIVES_SUPPORTED_TRUE);
}

std::tm localNow()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace

bool LogicalDrive::computeDataDrives(const Common::string& raidLevel, std::uint16_t driveCount,
                                     std::uint8_t parityGroups, std::uint16_t& dataDrives)
{
    const std::uint16_t n = driveCount;
    const std::uint16_t g = parityGroups;
    auto set = [&dataDrives](unsigned value) { dataDrives = static_cast<std::uint16_t>(value); };
    if (raidLevel == StorageLogicalDrive::ATTR_VALUE_RAID_61) {
        set(n / 2u - 2u);
        return n >= 8 && n % 2 == 0;
    }
    if (raidLevel == StorageLogicalDrive::ATTR_VALUE_RAID_60) {
        const bool valid = n >= 8 && g >= 2 && n % g == 0 && n / g >= 4;
        if (valid)
            set(n - 2u * g);
        return valid;
    }
    if (raidLevel == StorageLogicalDrive::ATTR_VALUE_RAID_6) {
        set(n - 2u);
        return n >= 4;
    }
    if (raidLevel == StorageLogicalDrive::ATTR_VALUE_RAID_51) {
        set(n / 2u - 1u);
        return n >= 6 && n % 2 == 0;
    }
    if (raidLevel == StorageLogicalDrive::ATTR_VALUE_RAID_50) {
        const bool valid = n >= 6 && g >= 2 && n % g == 0 && n / g >= 3;
        if (valid)
            set(n - g);
        return valid;
    }
    if (raidLevel == StorageLogicalDrive::ATTR_VALUE_RAID_5 || raidLevel == StorageLogicalDrive::ATTR_VALUE_RAID_4) {
        set(n - 1u);
        return n >= 3;
    }
    if (raidLevel == StorageLogicalDrive::ATTR_VALUE_RAID_1E)
        return false;
    if (raidLevel == StorageLogicalDrive::ATTR_VALUE_RAID_10) {
        set(n / 2u);
        return n >= 4 && n % 2 == 0;
    }
    if (raidLevel == StorageLogicalDrive::ATTR_VALUE_RAID_10ADM) {
        set(n / 3u);
        return n >= 6 && n % 3 == 0;
    }
    if (raidLevel == StorageLogicalDrive::ATTR_VALUE_RAID_1) {
        set(n / 2u);
        return n == 2;
    }
    if (raidLevel == StorageLogicalDrive::ATTR_VALUE_RAID_1ADM) {
        set(n / 3u);
        return n == 3;
    }
    if (raidLevel == StorageLogicalDrive::ATTR_VALUE_RAID_0) {
        set(n);
        return n >= 1;
    }
    return false;
}

Common::string LogicalDrive::layoutDriveCountText(const Common::string& raidLevel)
{
    struct Rule {
        const char* level;
        const char* text;
    };
    // As computeDataDrives above lays the levels out.
    static const Rule RULES[] = {
        {StorageLogicalDrive::ATTR_VALUE_RAID_61, "an even number of drives, at least 8"},
        {StorageLogicalDrive::ATTR_VALUE_RAID_60,
         "at least 8 drives in equal parity groups of at least 4"},
        {StorageLogicalDrive::ATTR_VALUE_RAID_6, "at least 4 drives"},
        {StorageLogicalDrive::ATTR_VALUE_RAID_51, "an even number of drives, at least 6"},
        {StorageLogicalDrive::ATTR_VALUE_RAID_50,
         "at least 6 drives in equal parity groups of at least 3"},
        {StorageLogicalDrive::ATTR_VALUE_RAID_5, "at least 3 drives"},
        {StorageLogicalDrive::ATTR_VALUE_RAID_4, "at least 3 drives"},
        {StorageLogicalDrive::ATTR_VALUE_RAID_10, "an even number of drives, at least 4"},
        {StorageLogicalDrive::ATTR_VALUE_RAID_10ADM, "a multiple of 3 drives, at least 6"},
        {StorageLogicalDrive::ATTR_VALUE_RAID_1, "exactly 2 drives"},
        {StorageLogicalDrive::ATTR_VALUE_RAID_1ADM, "exactly 3 drives"},
        {StorageLogicalDrive::ATTR_VALUE_RAID_0, "at least 1 drive"},
    };
    for (const Rule& rule : RULES)
        if (raidLevel == rule.level)
            return rule.text;
    return Common::string();
}

bool LogicalDrive::laysOutOn(const Common::string& raidLevel, std::uint64_t driveCount)
{
    if (driveCount > 0xFFFF)
        return false;
    const auto drives = static_cast<std::uint16_t>(driveCount);
    std::uint16_t dataDrives = 0;
    if (!isMultiGroupLevel(raidLevel))
        return computeDataDrives(raidLevel, drives, 0, dataDrives);
    for (unsigned groups = FIRST_PARITY_GROUP_COUNT; groups < driveCount && groups < PARITY_GROUP_COUNT_BOUND; ++groups)
        if (laysOutInGroups(raidLevel, drives, groups))
            return true;
    return false;
}

bool LogicalDrive::laysOutInGroups(const Common::string& raidLevel, std::uint64_t driveCount, std::uint64_t groups)
{
    std::uint16_t dataDrives = 0;
    return isMultiGroupLevel(raidLevel) && driveCount <= 0xFFFF && groups >= FIRST_PARITY_GROUP_COUNT &&
           groups < driveCount && groups < PARITY_GROUP_COUNT_BOUND &&
           computeDataDrives(raidLevel, static_cast<std::uint16_t>(driveCount), static_cast<std::uint8_t>(groups),
                             dataDrives);
}

bool LogicalDrive::isMultiGroupLevel(const Common::string& raidLevel)
{
    return raidLevel == StorageLogicalDrive::ATTR_VALUE_RAID_50 || raidLevel == StorageLogicalDrive::ATTR_VALUE_RAID_60;
}

bool LogicalDrive::fullStripeWithinLimit(const Common::string& raidLevel, std::uint64_t driveCount,
                                         std::uint64_t stripeBlocks, std::uint64_t parityGroups,
                                         std::uint64_t limitBlocks)
{
    if (raidLevel == StorageLogicalDrive::ATTR_VALUE_RAID_0 ||
        raidLevel == StorageLogicalDrive::ATTR_VALUE_RAID_1 ||
        raidLevel == StorageLogicalDrive::ATTR_VALUE_RAID_10 ||
        raidLevel == StorageLogicalDrive::ATTR_VALUE_RAID_1E ||
        raidLevel == StorageLogicalDrive::ATTR_VALUE_RAID_1ADM ||
        raidLevel == StorageLogicalDrive::ATTR_VALUE_RAID_10ADM)
        return true;
    std::uint64_t divisor = 1;
    if (raidLevel == StorageLogicalDrive::ATTR_VALUE_RAID_51 || raidLevel == StorageLogicalDrive::ATTR_VALUE_RAID_61)
        divisor = 2;
    else if (isMultiGroupLevel(raidLevel) && parityGroups != 0)
        divisor = parityGroups;
    return driveCount * stripeBlocks / divisor <= limitBlocks;
}

std::uint64_t LogicalDrive::minimumBlocks(std::uint32_t sectors)
{
    return sectors == 63 ? MINIMUM_BLOCKS_63 : MINIMUM_BLOCKS_32;
}

std::uint64_t LogicalDrive::keptBlocks(std::uint64_t requested, std::uint32_t sectors)
{
    const std::uint64_t cylinder = sectors * HEADS;
    if (cylinder == 0 || requested / cylinder > MAX_CYLINDERS)
        return requested;
    return requested / cylinder * cylinder;
}

std::uint64_t LogicalDrive::nearestKeptBlocks(std::uint64_t blocks, std::uint32_t sectors)
{
    const std::uint64_t below = keptBlocks(blocks, sectors);
    if (below == blocks)
        return blocks;
    // The next whole cylinder is kept too, within the table or just beyond
    // it; no drive is made of no cylinder at all.
    const std::uint64_t above = below + sectors * HEADS;
    return below != 0 && blocks - below <= above - blocks ? below : above;
}

std::uint64_t LogicalDrive::blocksPerDrive(std::uint64_t usable, std::uint64_t stripe, std::uint64_t dataDrives)
{
    if (stripe == 0 || dataDrives == 0)
        return 0;
    if ((usable / stripe) % dataDrives != 0)
        return (usable / (dataDrives * stripe) + 1) * stripe;
    return usable / (dataDrives * stripe) * stripe + usable % stripe;
}

std::uint64_t LogicalDrive::maximumBlocks(Common::shared_ptr<Core::Device> device, bool caching,
                                          std::uint64_t freeBlocks, std::uint32_t sectors, std::uint16_t stripe,
                                          std::uint16_t driveCount, std::uint16_t dataDrives)
{
    const auto* controller = dynamic_cast<const ArrayController*>(firstArrayController(device).get());
    const bool large = controller != nullptr && controller->isLargeLogicalDriveSupported();
    std::uint64_t usable = 0;
    limitSizeToGeometry(large, true, caching, freeBlocks, sectors, getMaximumRAID6StripeSize(device, stripe),
                        driveCount, dataDrives, usable, false);
    return usable;
}

bool LogicalDrive::offersSectors(std::uint64_t maximum, std::uint32_t sectors)
{
    return maximum >= minimumBlocks(sectors);
}

std::uint32_t LogicalDrive::defaultSectors(std::uint64_t maximum63, std::uint64_t maximum32)
{
    // 32 sectors is the usual geometry; 63 serves only space too small for
    // the smallest 32-sector drive.
    if (offersSectors(maximum32, 32))
        return 32;
    if (offersSectors(maximum63, 63))
        return 63;
    return 0;
}

std::uint32_t LogicalDrive::defaultSectors(Common::shared_ptr<Core::Device> device, bool caching,
                                           std::uint64_t freeBlocks, std::uint16_t stripe, std::uint16_t driveCount,
                                           std::uint16_t dataDrives)
{
    return defaultSectors(maximumBlocks(device, caching, freeBlocks, 63, stripe, driveCount, dataDrives),
                          maximumBlocks(device, caching, freeBlocks, 32, stripe, driveCount, dataDrives));
}

bool LogicalDrive::isFaultTolerantLevel(const Common::string& raidLevel)
{
    return raidLevel != StorageLogicalDrive::ATTR_VALUE_RAID_0;
}

bool LogicalDrive::sparesAllowed(const Core::Device& owningController, bool faultTolerant)
{
    return faultTolerant || owningController.hasPrivateAttributeWithValue(
                                Interface::StorageMod::ArrayController::ATTR_NAME_PREDICTIVE_SPARE_REBUILD,
                                Interface::StorageMod::ArrayController::ATTR_VALUE_PREDICTIVE_SPARE_REBUILD_ENABLED);
}

void LogicalDrive::limitSizeToGeometry(bool largeDrivesSupported, bool boundaryMode, bool cap2Pow31,
                                       std::uint64_t sizeBlocks, std::uint32_t sectorsPerTrack,
                                       std::uint32_t stripeSize, std::uint16_t driveCount, std::uint16_t dataDrives,
                                       std::uint64_t& usableBlocks, bool bootCap)
{
    // A drive count or stripe size of 0 would divide by zero: no drives hold
    // nothing, and without a stripe there is no partial stripe to keep.
    const std::uint64_t perDrive = driveCount == 0 ? 0 : sizeBlocks / driveCount;
    const std::uint64_t rest = stripeSize == 0 ? 0 : perDrive % stripeSize;
    std::uint64_t usable = (perDrive - rest) * dataDrives + rest;

    std::uint64_t bound = 0;
    if (sectorsPerTrack == 32)
        bound = MAX_BOOT_BOUNDARY_32;
    else if (sectorsPerTrack == 63)
        bound = MAX_BOOT_BOUNDARY_63;
    if (bound != 0 && usable < bound) {
        const std::uint64_t cylinder = sectorsPerTrack * HEADS;
        usable = usable / cylinder * cylinder;
    }
    if (!largeDrivesSupported) {
        usable = std::min(usable, MAX_LOGICAL_DRIVE_BOUNDARY);
        if (boundaryMode) {
            if (bootCap && bound != 0 && usable > bound)
                usable = bound;
        } else {
            usable = std::min(usable, static_cast<std::uint64_t>(sectorsPerTrack) * MAX_CYLINDERS * HEADS);
        }
    }
    if (cap2Pow31 && usable > CAP_2_POW_31)
        usable = CAP_2_POW_31;
    usableBlocks = usable;
}

void LogicalDrive::initParameterTable(DRIVE_PARAM_TABLE& table, std::uint8_t heads, std::uint8_t sectorsPerTrack,
                                      std::uint16_t cylinders)
{
    // Drives with more than eight heads set the "more than eight heads" bit
    // of the fixed-disk drive control byte.
    constexpr std::uint8_t MANY_HEADS_CONTROL = 8;
    constexpr std::uint8_t MANY_HEADS = 9;
    table.bMaxHeads = heads;
    table.bSectorsPerTrack = sectorsPerTrack;
    table.wMaxCylinders = cylinders;
    table.wLandingZone = cylinders;
    table.wPreCompCylinder = 0xFFFF;
    table.bDriveControl = heads >= MANY_HEADS ? MANY_HEADS_CONTROL : 0;
    table.bChecksum = 0;
    unsigned char bytes[sizeof(DRIVE_PARAM_TABLE)];
    std::memcpy(bytes, &table, sizeof bytes);
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i + 1 < sizeof bytes; ++i)
        sum = static_cast<std::uint8_t>(sum + bytes[i]);
    table.bChecksum = static_cast<std::uint8_t>(0u - sum);
}

bool LogicalDrive::requiresExtendedFields(const BMICDevice& controller, const LOGICAL_DRIVE_CONFIG& config)
{
    const std::uint64_t drives =
        countMapBits(controller, config, config.pbBigDriveAssignmentMap, config.wOffsetToExtendedDriveAssignmentMap);
    const Common::string raid = raidLevelText(static_cast<std::uint8_t>(config.wFaultToleranceMode & 0xFF),
                                              config.bDataDistributionMode, config.wDrivesConsumedForFaultTolerance);
    std::uint16_t dataDrives = 0;
    const bool validLayout =
        computeDataDrives(raid, static_cast<std::uint16_t>(drives), config.bNumberOfParityGroups, dataDrives);

    const DRIVE_PARAM_TABLE& table = config.logicalDriveParamTable;
    const std::uint64_t total = table.wMaxCylinders == MAX_CYLINDERS
                                    ? config.qwBigBlocksInLogicalDrive
                                    : static_cast<std::uint64_t>(table.bMaxHeads) * table.bSectorsPerTrack *
                                          table.wMaxCylinders;
    // A record whose level and drive count do not fit (the data-drive count
    // is then 0, unset or wrapped) or that has no stripe size would divide
    // by zero or by nonsense: count it as one data drive and one-block
    // stripes, which overstates the per-drive figure and so errs towards the
    // extended fields that can hold any size.
    const std::uint64_t d = !validLayout || dataDrives == 0 ? 1 : dataDrives;
    const std::uint64_t s = config.wDistribution == 0 ? 1 : config.wDistribution;
    const std::uint64_t perDrive = blocksPerDrive(total, s, d);
    return config.qwExtendedOffsetToData > FIELD_32_FULL || perDrive > FIELD_32_FULL;
}

void LogicalDrive::prepareConfiguration(const BMICDevice& controller, LOGICAL_DRIVE_CONFIG& config, bool alignment)
{
    config.bGUIMajorVer = 0;
    config.bGUIMinorVer = 0;
    config.bGUIOptions = GUI_OPTIONS;
    config.bConfigModMajorVer = VERSION_BASE;

    const std::uint64_t blocks = config.qwBigBlocksInLogicalDrive;
    std::uint8_t version = VERSION_BASE;
    if (Interface::StorageMod::GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport && alignment &&
        config.bLogicalDriveAlignment != 0)
        version = VERSION_ALIGNMENT;
    else if (config.bMoreUnitFlags & 0x08)
        version = VERSION_MORE_UNIT_FLAG_3;
    else if ((config.bLogicalDriveProperty & 0x04) || (config.bMoreUnitFlags & 0x01))
        version = VERSION_PROPERTY_BIT_2;
    else if ((config.bLogicalDriveProperty & 0x02) || (config.bFastParityInitialization & 0x01))
        version = VERSION_PROPERTY_BIT_1;
    else if (requiresExtendedFields(controller, config))
        version = VERSION_EXTENDED_FIELDS;
    else if (blocks > MAX_LOGICAL_DRIVE_BOUNDARY)
        version = VERSION_BEYOND_32_BITS;
    else if (config.logicalDriveParamTable.bSectorsPerTrack == 32 &&
             config.logicalDriveParamTable.wMaxCylinders == MAX_CYLINDERS && blocks != 0)
        version = VERSION_FULL_32_SECTOR_GEOMETRY;
    else if (countMapBits(controller, config, config.pbBigSpareAssignmentMap,
                          config.wOffsetToExtendedSpareAssignmentMap) > 1)
        version = VERSION_SEVERAL_SPARES;
    else if (blocks != 0)
        version = VERSION_BIG_BLOCKS;
    config.bConfigModMajorVer = version;
}

void LogicalDrive::readDataExtent(Common::shared_ptr<Core::Device> device, const LOGICAL_DRIVE_CONFIG& config,
                                  std::uint64_t& dataOffset, std::uint64_t& blocksPerDrive)
{
    dataOffset = config.dwDataOffset;
    blocksPerDrive = config.dwBlocksPerDrive;
    if (!supports64BitOffsets(device))
        return;
    if (config.dwDataOffset == FIELD_32_FULL)
        dataOffset = config.qwExtendedOffsetToData;
    if (config.dwBlocksPerDrive == FIELD_32_FULL)
        blocksPerDrive = config.qwExtendedBlocksPerDrive;
}

void LogicalDrive::writeDataOffset(Common::shared_ptr<Core::Device> device, LOGICAL_DRIVE_CONFIG& config,
                                   std::uint64_t dataOffset)
{
    if (dataOffset < FIELD_32_FULL) {
        config.dwDataOffset = static_cast<std::uint32_t>(dataOffset);
        return;
    }
    if (supports64BitOffsets(device)) {
        config.dwDataOffset = FIELD_32_FULL;
        config.qwExtendedOffsetToData = dataOffset;
        return;
    }
    // The record cannot hold a larger offset without 64-bit support; storing
    // its low 32 bits would place the drive somewhere else entirely, so the
    // field is left as it was (the callers keep offsets within range).
    if (dataOffset == FIELD_32_FULL)
        config.dwDataOffset = FIELD_32_FULL;
}

std::uint16_t LogicalDrive::getMaximumRAID6StripeSize(Common::shared_ptr<Core::Device> device,
                                                      std::uint16_t defaultStripe)
{
    Common::shared_ptr<Core::Device> controller = firstArrayController(device);
    std::uint16_t maximum = 0;
    if (BMICDevice* access = dynamic_cast<BMICDevice*>(controller.get())) {
        SenseControllerCommand<IdentifyControllerTrait> identify;
        identify.execute(*access);
        const IDENTIFY_CONTROLLER* reply = identify.payload();
        // Copied out first: the packed reply's fields may sit at odd
        // addresses, where std::max's references must not bind.
        const std::uint16_t raid45 = reply->wMaximumRAID45StripeSize;
        const std::uint16_t raid6 = reply->wMaximumRAID6StripeSize;
        maximum = std::max(raid45, raid6);
    }
    if (maximum != 0)
        return maximum;
    const Common::string model =
        controller ? controller->getValueString(Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME)
                   : Common::string();
    for (const char* name : DEFAULT_STRIPE_MODELS)
        if (model == name)
            return defaultStripe;
    return DEFAULT_RAID6_STRIPE_MAXIMUM;
}

void LogicalDrive::stampConfigTime(std::uint32_t& word)
{
    const std::tm now = localNow();
    const std::uint32_t date = static_cast<std::uint32_t>(now.tm_year) * 512u +
                               (static_cast<std::uint32_t>(now.tm_mon) & 15u) * 32u + 0x6000u +
                               (static_cast<std::uint32_t>(now.tm_mday) & 31u);
    const std::uint32_t time = (static_cast<std::uint32_t>(now.tm_hour) * 2048u +
                                (static_cast<std::uint32_t>(now.tm_min) & 63u) * 32u +
                                (static_cast<std::uint32_t>(now.tm_sec) & 31u)) &
                               0xFFFFu;
    word = ((date * 65536u + time + 1u) & 0x0FFFFFFFu) | 0xA0000000u;
}

void LogicalDrive::packedDateStamp(std::uint32_t& word)
{
    const std::tm now = localNow();
    word = (static_cast<std::uint32_t>(now.tm_year) + 1900u) * (1u << 20) +
           ((static_cast<std::uint32_t>(now.tm_mon) + 1u) & 15u) * (1u << 16) +
           (static_cast<std::uint32_t>(now.tm_mday) & 31u) * (1u << 11) +
           (static_cast<std::uint32_t>(now.tm_hour) & 31u) * (1u << 6) + (static_cast<std::uint32_t>(now.tm_min) & 63u);
}

}  // namespace Schema
