// How a logical drive is cached: by the controller's array accelerator, or
// as one half of an SSD cache pair.
#include "commands/controller_commands.h"
#include "commands/drive_map_instances.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "reads/attribute_publishing.h"
#include "reads/logical_drive_information_read.h"
#include "schema/logical_drive.h"
#include "schema/owning_controller.h"

namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace Operations {

namespace {

using namespace AttributePublishing;

// bLUCacheBits.
constexpr std::uint8_t CACHE_LUN = 0x01;
// Tested after CACHE_LUN in publishCaching, so this bit decides the role when the cache bit is
// clear.
constexpr std::uint8_t PRIMARY_LUN = 0x02;

// Maps bLUCacheCachingAlgorithm to its attribute text. A code outside 1 to 4, zero included, gives
// the unknown text, so a paired drive has an algorithm published whatever the controller reports.
const char* algorithmText(std::uint8_t code)
{
    switch (code) {
    case 1:
        return StorageLogicalDrive::ATTR_VALUE_CACHE_ALGORITHM_HASHING;
    case 2:
        return StorageLogicalDrive::ATTR_VALUE_CACHE_ALGORITHM_ONELINE;
    case 3:
        return StorageLogicalDrive::ATTR_VALUE_CACHE_ALGORITHM_REGIONAL;
    case 4:
        return StorageLogicalDrive::ATTR_VALUE_CACHE_ALGORITHM_SIMPLE;
    default:
        return StorageLogicalDrive::ATTR_VALUE_CACHE_ALGORITHM_UNKNOWN;
    }
}

// Same scheme as algorithmText, for bLUCacheWritePolicy: 1 to 4 have their own texts and the rest,
// zero included, become unknown.
const char* writePolicyText(std::uint8_t code)
{
    switch (code) {
    case 1:
        return StorageLogicalDrive::ATTR_VALUE_CACHE_WRITE_POLICY_READONLY;
    case 2:
        return StorageLogicalDrive::ATTR_VALUE_CACHE_WRITE_POLICY_WRITETHROUGH;
    case 3:
        return StorageLogicalDrive::ATTR_VALUE_CACHE_WRITE_POLICY_WRITEBACKSAFE;
    case 4:
        return StorageLogicalDrive::ATTR_VALUE_CACHE_WRITE_POLICY_WRITEBACKUNSAFE;
    default:
        return StorageLogicalDrive::ATTR_VALUE_CACHE_WRITE_POLICY_UNKNOWN;
    }
}

// The state is one value, not a set of bits.
const char* cacheStateText(std::uint8_t state)
{
    // The known values are single powers of two, yet they are compared whole. A value such as 3 is
    // therefore unknown, not good and limited together.
    switch (state) {
    case 1:
        return StorageLogicalDrive::ATTR_VALUE_LU_CACHE_STATE_GOOD;
    case 2:
        return StorageLogicalDrive::ATTR_VALUE_LU_CACHE_STATE_LIMITED;
    case 4:
        return StorageLogicalDrive::ATTR_VALUE_LU_CACHE_STATE_CACHE_LUN_OFFLINE;
    case 8:
        return StorageLogicalDrive::ATTR_VALUE_LU_CACHE_STATE_PRIMARY_LUN_OFFLINE;
    case 16:
        return StorageLogicalDrive::ATTR_VALUE_LU_CACHE_STATE_DESTROYED;
    case 32:
        return StorageLogicalDrive::ATTR_VALUE_LU_CACHE_STATE_FLUSHING;
    case 64:
        return StorageLogicalDrive::ATTR_VALUE_LU_CACHE_STATE_CONFIGURING;
    default:
        return StorageLogicalDrive::ATTR_VALUE_LU_CACHE_STATE_UNKNOWN;
    }
}

// Decides whether publishCaching may look at the pairing fields at all. It finds the array
// controller for the drive and reads a private attribute there, so that attribute must have been
// published on the controller before this read runs.
bool ssdCachingSupported(Schema::LogicalDrive& logicalDrive)
{
    const Common::shared_ptr<Core::Device> self = logicalDrive.getSharedThis();
    // A drive without a shared pointer to itself cannot be searched from. The null self is passed
    // on as a null owner, and the function ends up answering false.
    Common::shared_ptr<Core::Device> owner = self ? findOwningController(self) : self;
    // The owner found may be a device of another type. In that case the array controller is looked
    // for among the devices below it, and the result replaces owner.
    if (owner && !hasText(*owner, Interface::QORLMod::Device::ATTR_NAME_TYPE,
                          Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)) {
        Core::DeviceFinder finder(owner);
        finder.addCriterion(Core::AttributePair(
            Interface::QORLMod::Device::ATTR_NAME_TYPE,
            Core::AttributeValue(Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)));
        owner = finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
    }
    // A null owner, from either the lookup or the downward search, counts as no support, and so
    // does a controller lacking the attribute or holding another value.
    return owner && hasPrivateText(*owner, Interface::StorageMod::ArrayController::ATTR_NAME_SSD_CACHING_SUPPORTED,
                                   Interface::StorageMod::ArrayController::ATTR_VALUE_SSD_CACHING_SUPPORTED_TRUE);
}

}  // namespace

// Publishes the accelerator state first, then the SSD cache pairing, then one summary attribute
// drawn from both. The configuration is dereferenced without a test, so it must hold a reply;
// visit calls this after the configuration command has succeeded.
void ReadLogicalDriveInfo::publishCaching(Schema::LogicalDrive& logicalDrive,
                                          const Common::copy_ptr<LOGICAL_DRIVE_CONFIG>& configuration)
{
    const std::uint16_t number = Schema::LogicalDrive::getDriveNumber(logicalDrive);
    SenseControllerCommand<SenseControllerCacheConfigStatusTrait> cache;
    bool acceleratorOn = false;
    // The accelerator counts as on when three things hold: the command succeeds, the
    // controller-wide disable flag is zero, and the drive's bit in the disabled map is clear. For
    // drive 3, a zero flag with bit 3 set still gives disabled. A failed command or an unreadable
    // map also gives disabled.
    if (cache.execute(logicalDrive) && cache.payload()->bDisableFlag == 0) {
        DriveMaps::CacheDisabledLogicalDrives disabled(logicalDrive);
        acceleratorOn = disabled.readFrom(cache.m_payload) && !disabled.isSet(number);
    }
    publishText(logicalDrive, StorageLogicalDrive::ATTR_NAME_ARRAY_ACCELERATOR,
                acceleratorOn ? StorageLogicalDrive::ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED
                              : StorageLogicalDrive::ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED);

    // Stays false for a cache LUN, for an unpaired drive and where SSD caching is unsupported; the
    // summary at the end depends on it.
    bool primary = false;
    if (ssdCachingSupported(logicalDrive)) {
        const LOGICAL_DRIVE_CONFIG& config = *configuration;
        // The role and both unit numbers are cleared before the new ones are set, because a drive
        // may have left its pair or changed sides since the last read. With no pairing bits set,
        // the two numbers stay absent.
        remove(logicalDrive, StorageLogicalDrive::ATTR_NAME_CACHING_ASSOCIATION);
        remove(logicalDrive, StorageLogicalDrive::ATTR_NAME_PRIMARY_LUN);
        remove(logicalDrive, StorageLogicalDrive::ATTR_NAME_CACHE_LUN);
        const std::uint8_t bits = config.bLUCacheBits;
        if (bits == 0) {
            publishText(logicalDrive, StorageLogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
                        StorageLogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_NONE);
        } else {
            // Both numbers are brought to unsigned short so that the two LUN attributes carry the
            // same type inside Common::Any, whichever side this drive is on.
            const auto other = static_cast<unsigned short>(config.wLUCacheOtherUnitNumber);
            const auto self = static_cast<unsigned short>(number);
            bool paired = true;
            // The cache bit is tested first and wins if both bits are set. Example: drive 3 with
            // bits 0x01 and other unit 1 publishes primary LUN 1 and cache LUN 3; with bits 0x02
            // it publishes cache LUN 1 and primary LUN 3.
            if (bits & CACHE_LUN) {
                publishText(logicalDrive, StorageLogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
                            StorageLogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_CACHE_LUN);
                publishValue(logicalDrive, StorageLogicalDrive::ATTR_NAME_PRIMARY_LUN, Common::Any(other));
                publishValue(logicalDrive, StorageLogicalDrive::ATTR_NAME_CACHE_LUN, Common::Any(self));
            } else if (bits & PRIMARY_LUN) {
                primary = true;
                publishText(logicalDrive, StorageLogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
                            StorageLogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_PRIMARY_LUN);
                publishValue(logicalDrive, StorageLogicalDrive::ATTR_NAME_CACHE_LUN, Common::Any(other));
                publishValue(logicalDrive, StorageLogicalDrive::ATTR_NAME_PRIMARY_LUN, Common::Any(self));
            } else {
                // Some bit is set, but neither of the two known ones, so no role, partner or cache
                // settings are published.
                paired = false;
            }
            if (paired) {
                publishText(logicalDrive, StorageLogicalDrive::ATTR_NAME_CACHE_ALGORITHM,
                            algorithmText(config.bLUCacheCachingAlgorithm));
                publishText(logicalDrive, StorageLogicalDrive::ATTR_NAME_CACHE_WRITE_POLICY,
                            writePolicyText(config.bLUCacheWritePolicy));
                publishValue(logicalDrive, StorageLogicalDrive::ATTR_NAME_CACHE_LINE_SIZE,
                             Common::Any(static_cast<unsigned int>(config.dwCacheLineSizeBlocks)));
            }
            // Asked for any nonzero bits, even when no role was recognised above. The statistics
            // are requested for this drive's own number, and a failed command publishes no state.
            SenseControllerCacheConfigStatistics statistics(LU_CACHE_SENSE{}, number);
            if (statistics.execute(logicalDrive))
                publishText(logicalDrive, StorageLogicalDrive::ATTR_NAME_LU_CACHE_STATE,
                            cacheStateText(reinterpret_cast<const LU_CACHE_STATS*>(statistics.payload())->bCacheState));
        }
    }
    // Being the primary half of a pair outranks the controller's cache: a primary drive with the
    // accelerator on is still reported as SSD cache. A cache LUN does not set primary, so its
    // summary follows acceleratorOn alone.
    publishText(logicalDrive, StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_ACCELERATOR,
                primary ? StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_SSD_CACHE
                : acceleratorOn
                    ? StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_CONTROLLER_CACHE
                    : StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_ALL_DISABLED);
}

}  // namespace Operations
