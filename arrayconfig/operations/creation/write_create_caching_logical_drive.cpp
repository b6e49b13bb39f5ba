/*
 * Offers and performs the creation of an SSD cache logical drive, started either from the caching
 * array or from the data logical drive to be cached. The filter decides whether a device qualifies
 * and gives the reason when it does not, buildCapabilities lists the primaries, RAID levels and
 * sizes to choose from, and the visit methods settle which array and primary are meant before the
 * base class writes and links the drive. The size limits rest on a static algorithm list that
 * pFilterImpl refills before it hands out a filter. Selection and size rules are shared static
 * methods, so the filter and the lists apply the same tests to a primary.
 */
#include "operations/creation/write_create_caching_logical_drive.h"

#include <algorithm>

#include "core/attributes.h"
#include "core/capability.h"
#include "core/device_events.h"
#include "core/device_finder.h"
#include "discovery/capability_mask.h"
#include "interface/config_mod/array.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/storage_system.h"
#include "operations/creation_support.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/filters/creation_filters.h"
#include "schema/filters/transformation_filters.h"
#include "schema/global_capability_mask.h"
#include "schema/logical_drive.h"
#include "schema/number_parsing.h"
#include "schema/owning_controller.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace QorlCapability = Interface::QORLMod::Capability;
namespace QorlDevice = Interface::QORLMod::Device;
namespace StorageArrayController = Interface::StorageMod::ArrayController;
namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace Operations {

namespace {

using Capability = Common::shared_ptr<Core::Capability>;
using Creation::DeviceList;
using Creation::DevicePtr;
using Creation::firstChildNamed;
using Schema::parseLeadingNumber;

// The algorithm whose limits shape the lists and sizes below. loadSupportedAlgorithms adds 1
// whatever the debug switch says, so this one is among those offered.
constexpr int HASHING = 1;
constexpr std::uint32_t CACHE_SECTORS = 32;
// The stripe size as text, to match the capability tree, and below it as a number, for the
// arithmetic. The two must change together, and with the 128-block stripe that the base class
// writes into the record of a cache logical drive.
const char CACHE_STRIPE_TEXT[] = "128";
constexpr std::uint16_t CACHE_STRIPE_BLOCKS = 128;

// Gives null both for a null start and when no cache array lies below it, so callers need one test
// for either case.
DevicePtr cachingArrayBelow(const DevicePtr& start)
{
    if (!start)
        return start;
    Core::DeviceFinder finder(start);
    finder.addCriterion(
        Core::AttributePair(Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE,
                            Core::AttributeValue(Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_CACHE)));
    return finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
}

// The array controller a device's figures come from: itself, its owning
// controller, or the first array controller below a storage system.
DevicePtr arrayControllerFor(const DevicePtr& device)
{
    // A null device is handed back as null, and an array controller is its own answer, so only
    // other devices cost a search.
    if (!device ||
        device->hasAttributeWithValue(QorlDevice::ATTR_NAME_TYPE,
                                      StorageArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER))
        return device;
    const DevicePtr owner = findOwningController(device);
    // The owner can be a storage system, which is not an array controller itself; one more step
    // then leads to the controller below it.
    if (owner &&
        !owner->hasAttributeWithValue(QorlDevice::ATTR_NAME_TYPE,
                                      StorageArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER))
        return Creation::arrayControllerOf(owner);
    return owner;
}

std::uint64_t usableBlocks(const Core::Device& drive)
{
    return parseLeadingNumber<std::uint64_t>(drive.getValueString(StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS));
}

bool isType(const Core::Device& device, const char* type)
{
    return device.hasAttributeWithValue(QorlDevice::ATTR_NAME_TYPE, type);
}

// Builds the empty class used for both the RAID levels and the primaries: one text value to be
// picked from a closed range. The size class is built apart because its range is open, with a
// minimum and a maximum.
Capability createCachingLogicalDriveNewStringClass(const char* name)
{
    return Capability(
        new CapabilityClass(Core::AttributeValue(name),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_ACTION_ABSOLUTE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED)));
}

// The node is dereferenced unchecked, so it must not be null.
bool cachingLogicalDriveHasChildren(const Capability& node)
{
    return node->childrenBegin() != node->childrenEnd();
}

// A level the controller lets a cache logical drive use.
bool levelOffered(const Common::string& level, const Core::Device& controller)
{
    // RAID 0 has no switch on the controller and is accepted before the table is looked at.
    if (level == StorageLogicalDrive::ATTR_VALUE_RAID_0)
        return true;
    struct Row {
        const char* first;
        const char* second;
        const char* name;
        const char* refused;
    };
    // One switch governs a level and its spanned form together: refusing RAID 5 refuses RAID 50
    // too. A level is turned down only if the controller carries the refusing value, so a
    // controller without the attribute still offers it.
    const Row rows[] = {
        {StorageLogicalDrive::ATTR_VALUE_RAID_1,
         StorageLogicalDrive::ATTR_VALUE_RAID_10,
         StorageArrayController::ATTR_NAME_SSD_CACHING_RAID1_RAID10_ENABLED,
         StorageArrayController::ATTR_VALUE_SSD_CACHING_RAID1_RAID10_ENABLED_FALSE},
        {StorageLogicalDrive::ATTR_VALUE_RAID_5,
         StorageLogicalDrive::ATTR_VALUE_RAID_50,
         StorageArrayController::ATTR_NAME_SSD_CACHING_RAID5_RAID50_ENABLED,
         StorageArrayController::ATTR_VALUE_SSD_CACHING_RAID5_RAID50_ENABLED_FALSE},
        {StorageLogicalDrive::ATTR_VALUE_RAID_6,
         StorageLogicalDrive::ATTR_VALUE_RAID_60,
         StorageArrayController::ATTR_NAME_SSD_CACHING_RAID6_RAID60_ENABLED,
         StorageArrayController::ATTR_VALUE_SSD_CACHING_RAID6_RAID60_ENABLED_FALSE},
    };
    for (const Row& row : rows)
        if (level == row.first || level == row.second)
            return !controller.hasPrivateAttributeWithValue(row.name, row.refused);
    // A level in no row is not offered for a cache, even when the controller lists it for ordinary
    // logical drives.
    return false;
}

// Accepts two kinds of device by different routes: a caching array needs at least one cacheable
// primary on its controller, while a primary needs a caching array and must pass each test itself.
// The checks run from general to specific, and the first to fail gives the reason, save for the
// two size checks at the end.
class WriteCreateCachingLogicalDriveFilter : public FilterCreateLogicalDrive {
public:
    WriteCreateCachingLogicalDriveFilter() : FilterCreateLogicalDrive(false, true) {}

    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result;
        const DevicePtr owner = device ? findOwningController(device) : device;
        // Only an explicit "not supported" stops here; a missing owner or attribute goes on to the
        // later checks.
        if (owner && owner->hasPrivateAttributeWithValue(
                         StorageArrayController::ATTR_NAME_SSD_CACHING_SUPPORTED,
                         StorageArrayController::ATTR_VALUE_SSD_CACHING_SUPPORTED_FALSE)) {
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_SUPPORTED);
            return result;
        }
        FilterCacheStatus cacheStatus;
        result = cacheStatus.apply(device);
        // The null test has to come before the type tests, which dereference the device. A null
        // device keeps whatever the cache status filter answered.
        if (!result.isAvailable() || !device)
            return result;
        if (isType(*device, StorageLogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE))
            return applyToPrimary(device, owner, result);
        // A device that is neither a logical drive nor an array keeps the cache status result;
        // buildCapabilities returns an empty root for such a device.
        if (!isType(*device, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY))
            return result;
        if (!device->hasAttributeWithValue(Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE,
                                           Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_CACHE)) {
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_A_CACHING_ARRAY);
            return result;
        }
        // Each path in this code that asks for the size limits loads the caching information
        // first, here, in applyToPrimary and in buildCapabilities. Keep that order when adding
        // another.
        WriteCreateLogicalDrive::loadCachingInfo(owner);
        const std::uint64_t maximum = WriteCreateCachingLogicalDrive::maxCacheableBlocks();
        // One cacheable drive is enough to offer the operation, so the search stops at the first.
        // The full list is built only in buildCapabilities.
        bool found = false;
        for (const DevicePtr& drive :
             Creation::findAllOfType(owner, StorageLogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE))
            if (WriteCreateCachingLogicalDrive::isCacheable(*drive, maximum)) {
                found = true;
                break;
            }
        if (!found) {
            result.setUnavailableReason(
                Interface::ConfigMod::LogicalDrive::ATTR_VALUE_UNAVAILABLE_REASON_NO_CACHEABLE_VOLUMES);
            return result;
        }
        // The general creation rules come last and their result is final, so the reasons specific
        // to caching win when both would refuse.
        return FilterCreateLogicalDrive::apply(device);
    }

private:
    Core::FilterReturn applyToPrimary(const DevicePtr& drive, const DevicePtr& owner, Core::FilterReturn result)
    {
        // The new drive takes its space from the caching array and not from the array the primary
        // lies on, so the general creation rules are applied to the former. A null owner ends here
        // as well, as no caching array.
        const DevicePtr cachingArray = cachingArrayBelow(owner);
        if (!cachingArray) {
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NO_CACHING_ARRAY);
            return result;
        }
        result = FilterCreateLogicalDrive::apply(cachingArray);
        if (!result.isAvailable())
            return result;
        // From here on the tests mirror isCacheable, split up so that each failure has its own
        // reason. A condition changed in one place must be changed in the other, or a primary
        // refused here could still be listed for the array.
        if (!drive->hasAttributeWithValue(StorageLogicalDrive::ATTR_NAME_STATUS,
                                          Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK)) {
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_STATUS_NOT_OK);
            return result;
        }
        if (!drive->hasAttributeWithValue(StorageLogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
                                          StorageLogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_NONE)) {
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ALREADY_CACHED);
            return result;
        }
        if (!drive->hasAttributeWithValue(StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_TYPE,
                                          StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_DATA)) {
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_A_PRIMARY_VOLUME);
            return result;
        }
        if (drive->hasAttributeWithValue(
                StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_ACCELERATOR,
                StorageArrayController::ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_IO_BYPASS)) {
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_SUPPORTED_WITH_IO_BYPASS);
            return result;
        }
        WriteCreateLogicalDrive::loadCachingInfo(owner);
        // With no useful algorithm the maximum is 0, and a drive of 0x100000 blocks then fails
        // both checks and reports SIZE_TOO_SMALL. A drive of exactly 0x200000 blocks is not too
        // small.
        const std::uint64_t blocks = usableBlocks(*drive);
        // Both checks run; a drive too small and too big at once reports
        // the later reason.
        if (WriteCreateCachingLogicalDrive::maxCacheableBlocks() < blocks)
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_SIZE_TOO_BIG);
        if (blocks < WriteCreateCachingLogicalDrive::MIN_PRIMARY_BLOCKS)
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_SIZE_TOO_SMALL);
        return result;
    }
};

}  // namespace

// Shared by all instances and empty until loadSupportedAlgorithms runs. While it is empty
// maxCacheableBlocks gives 0, and no primary passes.
Common::list<int> WriteCreateCachingLogicalDrive::m_supportedAlgorithms;

WriteCreateCachingLogicalDrive::WriteCreateCachingLogicalDrive()
{
    // This flag steers the shared creation code in the base class: it checks the primary and link
    // before the first command, hides the volume, marks the record as a cache drive, and links the
    // drive after writing or takes it back.
    m_cachingLogicalDrive = true;
}

WriteCreateCachingLogicalDrive::~WriteCreateCachingLogicalDrive() = default;

Common::string WriteCreateCachingLogicalDrive::getName() const
{
    return Common::string(Interface::ConfigMod::Array::OPERATION_WRITE_CREATE_CACHING_LOGICAL_DRIVE);
}

Common::shared_ptr<Core::Filter> WriteCreateCachingLogicalDrive::pFilterImpl() const
{
    // Refilled for each filter, so the filter sees the current state of the debug switch and never
    // an empty list.
    loadSupportedAlgorithms();
    return Common::shared_ptr<Core::Filter>(new WriteCreateCachingLogicalDriveFilter());
}

void WriteCreateCachingLogicalDrive::loadSupportedAlgorithms()
{
    // Without the clear, each new filter would append the same numbers again. The list ends up as
    // 1 alone, or as 1, 4, 2, 3 with the switch on; the order does not affect the maximum taken
    // from it.
    m_supportedAlgorithms.clear();
    m_supportedAlgorithms.push_back(1);
    if (Interface::StorageMod::CapabilityMaskSwitches::m_EnableAcousticDebug) {
        m_supportedAlgorithms.push_back(4);
        m_supportedAlgorithms.push_back(2);
        m_supportedAlgorithms.push_back(3);
    }
}

std::uint64_t WriteCreateCachingLogicalDrive::maxCacheableBlocks()
{
    // An algorithm whose cache line is under 64 is passed over however large a volume it allows:
    // with lines of 32 and 64, only the second one's size counts.
    std::uint64_t largest = 0;
    for (int algorithm : m_supportedAlgorithms)
        if (maxCacheLineSize(algorithm) >= MIN_USEFUL_CACHE_LINE)
            largest = std::max(largest, maxDataVolumeSize(algorithm));
    return largest;
}

// Both bounds are inclusive, so a drive of exactly MIN_PRIMARY_BLOCKS passes if the maximum allows
// it. A maximum below that minimum, 0 included, rules out every drive.
bool WriteCreateCachingLogicalDrive::isCacheable(const Core::Device& drive, std::uint64_t maximumBlocks)
{
    const std::uint64_t blocks = usableBlocks(drive);
    return drive.hasAttributeWithValue(StorageLogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
                                       StorageLogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_NONE) &&
           drive.hasAttributeWithValue(StorageLogicalDrive::ATTR_NAME_STATUS,
                                       Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK) &&
           drive.hasAttributeWithValue(StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_TYPE,
                                       StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_DATA) &&
           !drive.hasAttributeWithValue(
               StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_ACCELERATOR,
               StorageArrayController::ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_IO_BYPASS) &&
           blocks >= MIN_PRIMARY_BLOCKS && blocks <= maximumBlocks;
}

DeviceList WriteCreateCachingLogicalDrive::findCacheableLogicalDrives(int algorithm, const DevicePtr& controller)
{
    DeviceList cacheable;
    // The bound is that of the one algorithm asked for, whereas the filter uses the largest over
    // all the offered ones.
    const std::uint64_t maximum = maxDataVolumeSize(algorithm);
    for (const DevicePtr& drive :
         Creation::findAllOfType(controller, StorageLogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE))
        if (isCacheable(*drive, maximum))
            cacheable.push_back(drive);
    return cacheable;
}

Core::OperationReturn WriteCreateCachingLogicalDrive::visit(Schema::Array& array)
{
    // Set before the base visit, which looks up the primary ahead of its first command. It is set
    // on each visit because the same object may have visited a primary before.
    m_primaryByArgument = true;
    return WriteCreateLogicalDrive::visit(array);
}

Core::OperationReturn WriteCreateCachingLogicalDrive::visit(Schema::LogicalDrive& primary)
{
    m_primaryByArgument = false;
    // The primary is already known here, so its drive number is kept in place of an argument, and
    // the run is then redirected to the caching array.
    m_primaryDriveNumber = Schema::LogicalDrive::getDriveNumber(primary);
    const DevicePtr self = primary.getSharedThis();
    const DevicePtr cachingArray = cachingArrayBelow(self ? findOwningController(self) : self);
    // The tree changed since the filter found the caching array: nothing
    // can be created.
    auto* array = dynamic_cast<Schema::Array*>(cachingArray.get());
    // The cast gives null for a missing array as well as for a device of another class, so this
    // one test covers both.
    if (array == nullptr)
        return Creation::failureResult();
    // The base method is named outright: calling this class's own visit for an array would set
    // m_primaryByArgument back to true and lose the primary chosen above.
    return WriteCreateLogicalDrive::visit(*array);
}

// Copies the levels a cache may use from the controller's description into a new RAID class, each
// with a size range worked out for this array and primary. Nothing is hung below parent unless at
// least one level remains, which callers use as the sign that the primary can be served.
void WriteCreateCachingLogicalDrive::buildRaidCapability(const Capability& raidSource, const DevicePtr& arrayController,
                                                         const DevicePtr& cachingArray, const DevicePtr& primary,
                                                         const Capability& parent)
{
    if (!raidSource || !arrayController || !cachingArray || !primary)
        return;
    std::uint64_t freeBlocks = parseLeadingNumber<std::uint64_t>(
        cachingArray->getValueString(Interface::StorageMod::Array::ATTR_NAME_FREE_BLOCKS));
    if (Interface::StorageMod::GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport) {
        const std::uint64_t reserve = parseLeadingNumber<std::uint64_t>(
            cachingArray->getValueString(Interface::StorageMod::Array::ATTR_NAME_TOTAL_BLOCKS_FOR_ALIGNMENT));
        // The values are unsigned, so a plain subtraction would wrap to a huge size. With 1000
        // blocks free and 1500 reserved the result is 0; with 5000 free it is 3500.
        freeBlocks = reserve > freeBlocks ? 0 : freeBlocks - reserve;
    }
    const auto* array = dynamic_cast<const Schema::Array*>(cachingArray.get());
    const std::uint16_t drives = array != nullptr ? driveCount(*array) : 0;
    const auto* controller = dynamic_cast<const Schema::ArrayController*>(arrayController.get());
    const bool large = controller != nullptr && controller->isLargeLogicalDriveSupported();
    // Presence is asked apart from the value because the fallback below is 0. Taken as a real
    // limit, 0 would drop the size of every level that the limit applies to.
    const bool hasFullStripeLimit = arrayController->hasPrivateAttribute(
        StorageArrayController::ATTR_NAME_MAX_SAFE_FULL_STRIPE_SIZE);
    const std::uint64_t fullStripeLimit = Creation::privateUnsigned64(
        *arrayController, StorageArrayController::ATTR_NAME_MAX_SAFE_FULL_STRIPE_SIZE, 0);
    const std::uint64_t primaryBlocks = usableBlocks(*primary);

    Capability raidClass = createCachingLogicalDriveNewStringClass(StorageLogicalDrive::ATTR_NAME_RAID);
    for (auto entry = raidSource->childrenBegin(); entry != raidSource->childrenEnd(); ++entry) {
        const Common::string level = (*entry)->getValueString(StorageLogicalDrive::ATTR_NAME_RAID);
        if (!levelOffered(level, *arrayController))
            continue;
        // A level that the array's drive count cannot form has no data-drive count, hence no size,
        // and is left out altogether.
        std::uint16_t dataDrives = 0;
        if (!Schema::LogicalDrive::computeDataDrives(level, drives, 0, dataDrives))
            continue;
        Capability levelInstance(new CapabilityInstance(Core::AttributeValue(level), false, false));
        const Capability stripes = firstChildNamed(*entry, StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE);
        if (stripes) {
            for (auto size = stripes->childrenBegin(); size != stripes->childrenEnd(); ++size) {
                // Other stripe sizes are skipped since a cache logical drive is written with 128
                // blocks whatever the controller offers.
                if ((*size)->getValueString(StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE) != CACHE_STRIPE_TEXT)
                    continue;
                const bool unlimited = level == StorageLogicalDrive::ATTR_VALUE_RAID_0 ||
                                       level == StorageLogicalDrive::ATTR_VALUE_RAID_1 ||
                                       level == StorageLogicalDrive::ATTR_VALUE_RAID_10;
                // A full stripe is taken over all drives, parity included: 8 drives give 8 x 128 =
                // 1024 blocks, which a limit of 1024 admits and one of 768 does not. RAID 0, 1 and
                // 10 are exempt.
                if (hasFullStripeLimit && !unlimited &&
                    static_cast<std::uint64_t>(drives) * CACHE_STRIPE_BLOCKS > fullStripeLimit)
                    continue;
                std::uint64_t geometry = 0;
                Schema::LogicalDrive::limitSizeToGeometry(
                    large, true, true, freeBlocks, CACHE_SECTORS,
                    Schema::LogicalDrive::getMaximumRAID6StripeSize(arrayController, CACHE_STRIPE_BLOCKS), drives,
                    dataDrives, geometry, false);
                // 0x7F7F is 32639, so a size of 32640 is the first to go on. The starting value of
                // 0 falls under the bound too. Only the size class is skipped; the level itself is
                // still published.
                if (geometry <= MIN_GEOMETRY_BLOCKS)
                    continue;
                // The smallest of three limits: what fits on the array, what the algorithm allows
                // for a cache, and the primary's own size, as a cache is never offered larger than
                // the data it serves.
                const std::uint64_t largest =
                    std::min({geometry, maxCacheVolumeSize(HASHING), primaryBlocks});
                // A tenth of the primary, raised to the minimum and then cut to the largest size.
                // A primary of 67108864 blocks gives 6710886; one of 4194304 gives 419430, which
                // is raised to 2097152. The cut comes last so that the default cannot exceed the
                // maximum.
                const std::uint64_t defaultSize =
                    std::min(std::max(primaryBlocks / DEFAULT_CACHE_DIVISOR, MIN_PRIMARY_BLOCKS), largest);
                Capability sizeClass(new CapabilityClass(
                    Core::AttributeValue(StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS),
                    Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_TYPE_BLOCK),
                    Core::AttributeValue(QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE),
                    Core::AttributeValue(QorlCapability::ATTR_VALUE_ACTION_ABSOLUTE),
                    Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_RANGE_OPEN)));
                sizeClass->publishAttribute(Core::AttributePair(QorlCapability::ATTR_NAME_MAXIMUM_VALUE,
                                                                Core::AttributeValue(Creation::unsignedText(largest))));
                sizeClass->publishAttribute(
                    Core::AttributePair(QorlCapability::ATTR_NAME_MINIMUM_VALUE,
                                        Core::AttributeValue(Creation::unsignedText(MIN_PRIMARY_BLOCKS))));
                sizeClass->publishCapability(Capability(
                    new CapabilityInstance(Core::AttributeValue(Creation::unsignedText(defaultSize)), true, false)));
                levelInstance->publishCapability(sizeClass);
            }
        }
        raidClass->publishCapability(levelInstance);
    }
    if (!cachingLogicalDriveHasChildren(raidClass))
        return;
    // The last level published becomes the default, so the order of the controller's description
    // matters: from RAID 0, 1 and 5 it is RAID 5. It is known only after the loop above, and the
    // check before this makes sure there is one.
    Capability last;
    for (auto child = raidClass->childrenBegin(); child != raidClass->childrenEnd(); ++child)
        last = *child;
    last->publishAttribute(
        Core::AttributePair(QorlCapability::ATTR_NAME_DEFAULT_VALUE,
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_DEFAULT_VALUE_TRUE)));
    parent->publishCapability(raidClass);
}

Common::shared_ptr<Core::Capability> WriteCreateCachingLogicalDrive::buildCapabilities(
    Common::shared_ptr<Core::Device> device)
{
    // Each early exit returns this empty root and not null, so a caller can look at its children
    // without a test.
    Capability root(new Core::Capability());
    if (!device)
        return root;
    loadCachingInfo(device);
    const bool isArray = isType(*device, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY);
    const bool isDrive = isType(*device, StorageLogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
    if (!isArray && !isDrive)
        return root;
    const DevicePtr owner = findOwningController(device);
    const DevicePtr arrayController = arrayControllerFor(device);
    // For a drive this may be null when the controller has no caching array; buildRaidCapability
    // then publishes nothing and the root stays empty.
    const DevicePtr cachingArray = isArray ? device : cachingArrayBelow(arrayController);
    if (!owner)
        return root;
    // The RAID levels are taken from the owner's own read operation, whose name depends on whether
    // the owner is an array controller or a storage system.
    const char* readName =
        owner->hasAttributeWithValue(QorlDevice::ATTR_NAME_TYPE,
                                     StorageArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)
            ? StorageArrayController::OPERATION_READ_ARRAY_CONTROLLER_INFO
            : Interface::StorageMod::StorageSystem::OPERATION_READ_STORAGE_SYSTEM_INFO;
    const Common::shared_ptr<Core::DeviceOperation> read = owner->getOperation(readName);
    const Capability description = read ? read->buildCapabilities(owner) : Capability();
    const Capability levels = firstChildNamed(description, StorageLogicalDrive::ATTR_NAME_RAID);

    // The primary is the device itself, so the RAID class hangs directly below the root. For an
    // array there is one more layer: each primary's unique id, with its own RAID class below it,
    // since the sizes differ by primary.
    if (isDrive) {
        buildRaidCapability(levels, arrayController, cachingArray, device, root);
        return root;
    }
    Capability primaries = createCachingLogicalDriveNewStringClass(StorageLogicalDrive::ATTR_NAME_PRIMARY_LUN_TO_CACHE);
    bool first = true;
    for (const DevicePtr& primary : findCacheableLogicalDrives(HASHING, arrayController)) {
        Capability instance(new CapabilityInstance(
            Core::AttributeValue(primary->getValueString(QorlDevice::ATTR_NAME_UNIQUE_ID)), first,
            false));
        buildRaidCapability(levels, arrayController, cachingArray, primary, instance);
        // A primary with no usable level is dropped, and the flag for the first one is cleared
        // only after a publication. If the first candidate is dropped, the second is still built
        // as the first.
        if (!cachingLogicalDriveHasChildren(instance))
            continue;
        primaries->publishCapability(instance);
        first = false;
    }
    // An empty class is not published, so an array with no primary to serve gives the same empty
    // root as the early exits.
    if (cachingLogicalDriveHasChildren(primaries))
        root->publishCapability(primaries);
    return root;
}

}  // namespace Operations
