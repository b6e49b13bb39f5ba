// The cache and battery publisher: cache status and state, board and
// batteries, cache sizes, the memory available to transformations, and the
// read/write ratio.
#include <cstdlib>
#include <iterator>
#include <string>

#include "commands/controller_commands.h"
#include "interface/config_mod/array_controller.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "reads/attribute_publishing.h"
#include "reads/read_array_controller_info.h"
#include "schema/array_controller.h"

namespace StorageArrayController = Interface::StorageMod::ArrayController;

namespace Operations {

namespace {

using namespace AttributePublishing;

// dwCacheFlags.
constexpr unsigned CACHE_CONFIGURED = 0;
constexpr unsigned CACHE_TEMPORARILY_DISABLED = 1;
// This and the flag constants beside it are bit numbers for bit(), not masks. OTHER_CACHE_ERRORS
// is the exception and is ANDed with the flag word directly.
constexpr unsigned CACHE_PERMANENTLY_DISABLED = 2;
constexpr unsigned CACHE_VALID_DATA = 3;
constexpr unsigned CACHE_LOW_BATTERY_DATA_LOSS = 4;
constexpr unsigned TORVELL_INSTALLED = 16;
constexpr unsigned FLASH_MEMORY_DETACHED = 17;
constexpr unsigned INCOMPATIBLE_CACHE_MODULE = 19;
// Mask over dwCacheFlags with bits 5 to 11, 13 to 15, 18 and 20 to 31 set. The flags named above
// are left out, as is bit 12, so a word with only those bits set raises no general error. A new
// named flag must also be cleared here, or it would be reported as an unspecified error too.
constexpr std::uint32_t OTHER_CACHE_ERRORS = 0xFFF4EFE0;
// A transformation may use at most this much cache unless the controller
// allows a large transformation cache.
constexpr std::uint32_t TRANSFORMATION_CACHE_LIMIT = 65535;
// A partner controller's cache configuration is asked for with parameter 1.
constexpr std::uint32_t PARTNER_CACHE = 1;

// The maker's product data (controller-model names).
constexpr const char* EXPANSION_MEMORY_MODELS[] = {
    StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_KELDMOOR,
    StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_LOWENBY};
// Pairs a controller name with the lowest firmware that needs no update for surface analysis.
struct SurfaceMinimum {
    const char* model;
    float firmware;
};
// A controller whose name is in no row is never marked as needing an update. A firmware equal to
// the row's value is new enough, because the test is a plain less-than.
constexpr SurfaceMinimum SURFACE_ANALYSIS_MINIMUMS[] = {
    {StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_KELDMOOR, 2.76f},
    {StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_LOWENBY, 2.76f},
    {StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_MIREFORD, 2.84f},
};
constexpr auto& LARGE_CACHE_MODEL = StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_MIREFORD;
// Below this firmware the large-cache model is held to TRANSFORMATION_CACHE_LIMIT even if its
// controller flag says otherwise.
constexpr float LARGE_CACHE_MINIMUM_FIRMWARE = 1.22f;
// Controllers named here get no cache ratio from publishCacheSizeAttributes.
constexpr const char* CACHE_RATIO_EXCLUSIONS[] = {
    StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_FOXLEY};

// Indexed by wCacheDisableCode, so position is meaning: an entry may be replaced but not removed
// or moved. The 32 entries cover codes 0 to 31. A nullptr holds the place of a code without a text
// of its own, such as 9 or 11, and the reader turns it into the general RUN_JMV state.
const char* const DISABLE_STATES[] = {
    StorageArrayController::ATTR_VALUE_CACHE_STATE_DISABLED_WRONG_BOARD,
    StorageArrayController::ATTR_VALUE_CACHE_STATE_DISABLED_LOW_BATTERIES,
    StorageArrayController::ATTR_VALUE_CACHE_STATE_DISABLED_REQUIRES_REBOOT,
    StorageArrayController::ATTR_VALUE_CACHE_STATE_DISABLED_LOW_RESOURCES,
    StorageArrayController::ATTR_VALUE_CACHE_STATE_DISABLED_ACCEL_BOARD_NOT_ATTACHED,
    StorageArrayController::ATTR_VALUE_CACHE_STATE_DISABLED_EXPAND_IN_PROGRESS,
    StorageArrayController::ATTR_VALUE_CACHE_STATE_DISABLED_SNAPSHOT_IN_PROGRESS,
    StorageArrayController::ATTR_VALUE_CACHE_STATE_DISABLED_LOW_BATTERIES_ON_REDUNDANT_CONTROLLER,
    StorageArrayController::ATTR_VALUE_CACHE_STATE_DISABLED_CACHE_SIZE_MISMATCH,
    nullptr,
    StorageArrayController::ATTR_VALUE_CACHE_STATE_DISABLED_ADG_ENABLER_MISSING,
    nullptr,
    StorageArrayController::ATTR_VALUE_CACHE_STATE_DISABLED_TORVELL_CAPACITOR_CHARGE_IS_LOW,
    StorageArrayController::ATTR_VALUE_CACHE_STATE_DISABLED_TORVELL_FLASH_MEMORY_ERASING,
    nullptr,
    nullptr,
    nullptr,
    StorageArrayController::ATTR_VALUE_CACHE_STATE_DISABLED_READ_ERROR,
    StorageArrayController::ATTR_VALUE_CACHE_STATE_DISABLED_WRITE_ERROR,
    nullptr,
    StorageArrayController::ATTR_VALUE_CACHE_STATE_DISABLED_EXCESSIVE_ECC_ERRORS,
    StorageArrayController::ATTR_VALUE_CACHE_STATE_DISABLED_EXCESSIVE_ECC_ERRORS_AT_POST,
    Interface::ConfigMod::ArrayController::ATTR_VALUE_CACHE_STATE_DISABLED_BATTERY_WAS_HOT_REMOVED,
    StorageArrayController::ATTR_VALUE_CACHE_STATE_DISABLED_NOT_ENOUGH_BATTERIES,
    StorageArrayController::ATTR_VALUE_CACHE_STATE_DISABLED_MODULE_NOT_SUPPORTED_BY_FIRMWARE,
    StorageArrayController::ATTR_VALUE_CACHE_STATE_DISABLED_UNSUPPORTED_BATTERIES,
    StorageArrayController::ATTR_VALUE_CACHE_STATE_DISABLED_TORVELL_CAPACITOR_NOT_ATTACHED,
    StorageArrayController::ATTR_VALUE_CACHE_STATE_DISABLED_TORVELL_BACKUP_OPERATION_FAILED,
    StorageArrayController::ATTR_VALUE_CACHE_STATE_DISABLED_TORVELL_RESTORE_OPERATION_FAILED,
    StorageArrayController::ATTR_VALUE_CACHE_STATE_DISABLED_TORVELL_HARDWARE_FAILURE,
    StorageArrayController::ATTR_VALUE_CACHE_STATE_DISABLED_TORVELL_CAPACITOR_CHARGE_FAILED,
    StorageArrayController::ATTR_VALUE_CACHE_STATE_DISABLED_INCOMPATIBLE_CACHE_MODULE,
};
// These three codes are indexes into DISABLE_STATES that also raise CACHE_PROBLEM on the
// controller. They must stay in step with the table, where entries 0, 17 and 18 hold the matching
// texts.
constexpr std::uint16_t DISABLE_CODE_WRONG_BOARD = 0;
constexpr std::uint16_t DISABLE_CODE_READ_ERROR = 17;
constexpr std::uint16_t DISABLE_CODE_WRITE_ERROR = 18;
constexpr auto& CACHE_PROBLEM = StorageArrayController::ATTR_VALUE_CONTROLLER_STATE_CACHE_PROBLEM;

// Compares the published controller name with each entry in turn, so the name attribute has to be
// on the device already. An empty list gives false.
bool isModel(const Core::Device& device, const char* const* models, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (hasText(device, StorageArrayController::ATTR_NAME_CONTROLLER_NAME, models[i]))
            return true;
    return false;
}

float firmwareVersion(const Core::Device& device)
{
    // strtof reads the leading number and stops at the first character that does not fit, so
    // "2.84.1" gives 2.84. A text that starts with no number gives 0, which is below each minimum
    // used here. Both sides of the later comparisons are float, so "2.76" equals 2.76f and does
    // not count as older.
    return std::strtof(device.getValueString(StorageArrayController::ATTR_NAME_FIRMWARE_VERSION).c_str(), nullptr);
}

// Turns the battery words into one status text. The empty text means there is nothing to judge,
// which differs from OK: partnerBatteriesFail treats it as a failure.
const char* batteryStatus(const CACHE_CONFIG_STATUS& cache)
{
    if (cache.wBatteryCount == 0 || cache.bBoardPresent == 0)
        return "";
    // A failed battery outranks the charge count, so one failure gives FAILED even when the other
    // batteries are fully charged.
    if (cache.wFailedBatteries != 0)
        return StorageArrayController::ATTR_VALUE_BATTERY_STATUS_FAILED;
    unsigned charged = 0;
    // Counts set bits over the sixteen positions without asking which batteries they stand for.
    // With two batteries, a status word of 0x0003 counts 2 and gives OK, while 0x0001 counts 1 and
    // gives NOT_FULLY_CHARGED.
    for (unsigned i = 0; i < 16; ++i)
        charged += bit(cache.wBatteryStatus, i) ? 1u : 0u;
    return charged != cache.wBatteryCount
               ? StorageArrayController::ATTR_VALUE_BATTERY_STATUS_NOT_FULLY_CHARGED
               : StorageArrayController::ATTR_VALUE_BATTERY_STATUS_OK;
}

// Applies the reply's common shift factor to a size from the same reply. A size of 512 with factor
// 3 becomes 4096.
std::uint32_t scaled(std::uint16_t size, const CACHE_CONFIG_STATUS& cache)
{
    // The size is widened before the shift so that bits moving past the sixteenth are kept. The
    // mask holds the shift count within 0 to 31, since shifting a 32-bit value by 32 or more is
    // undefined.
    return static_cast<std::uint32_t>(size) << (cache.bMemorySizeShiftFactor & 31u);
}

void publishSize(Core::Device& device, const char* name, std::uint32_t size)
{
    // Published sizes are twice the scaled value, so the 4096 from the example above appears as
    // 8192. Callers must pass the undoubled size.
    publishNumber(device, name, static_cast<std::uint32_t>(2u * size));
}

// Asks the controller itself for its expansion memory. A failed command gives 0, the same as a
// controller without such memory. The result does not go through scaled(), but it is still
// undoubled, like the battery-backed size it stands in for.
std::uint32_t expansionMemory(Schema::ArrayController& controller)
{
    SenseControllerCommand<SenseExpansionAbilityTrait> sense;
    return sense.execute(controller) ? sense.payload()->dwExpansionMemorySize : 0;
}

// A redundant partner whose batteries are not all right leaves no memory
// for transformations.
bool partnerBatteriesFail(Schema::ArrayController& controller)
{
    SenseControllerCommand<SenseRedundantParameterTrait> redundant;
    // Without an answer about redundancy the partner is not held against this controller, so its
    // transformation memory stays.
    if (!redundant.execute(controller))
        return false;
    const std::uint8_t mode = redundant.payload()->bCurrentControllerMode;
    // Only a mode with bit 3 or bit 4 set leads on to the partner query: 0x08 and 0x10 do, 0x07
    // does not.
    if (mode == 0 || !(bit(mode, 3) || bit(mode, 4)))
        return false;
    SenseControllerCommand<SenseControllerCacheConfigStatusTrait> partner;
    // The parameter has to be set before execute, as it is what directs the query to the partner's
    // cache instead of this controller's own.
    partner.m_parameter = PARTNER_CACHE;
    if (!partner.execute(controller) || partner.payload()->bBoardPresent == 0)
        return false;
    // Wrapping the status in a string makes this a comparison of text, not of pointers. A partner
    // with a board but no batteries has the empty status and therefore fails as well.
    return std::string(batteryStatus(*partner.payload())) != StorageArrayController::ATTR_VALUE_BATTERY_STATUS_OK;
}

// Publishes sizes and what follows from them. Besides its arguments it reads attributes already on
// the controller: battery status, board presence, location, name and firmware version. The caller
// must therefore publish the first two for the current reply before calling.
void publishCacheSizeAttributes(Schema::ArrayController& controller, const CACHE_CONFIG_STATUS& cache,
                                const IDENTIFY_CONTROLLER& identify)
{
    if (cache.bBoardPresent != 0) {
        publishNumber(controller, StorageArrayController::ATTR_NAME_CACHE_PARITY_READ_ERRORS, cache.wParityReadErrors);
        publishNumber(controller, StorageArrayController::ATTR_NAME_CACHE_PARITY_WRITE_ERRORS,
                      cache.wParityWriteErrors);
    }
    // With this bit set the total is left out, and the read and write sizes are published whatever
    // the percentages say.
    const bool sizesWithoutTotal = bit(identify.dwEvenMoreControllerFlags, 13);
    if (!sizesWithoutTotal)
        publishSize(controller, StorageArrayController::ATTR_NAME_CACHE_SIZE_TOTAL,
                    scaled(cache.wTotalMemorySize, cache));
    // When the two percentages cover nearly the whole cache, the separate sizes are left out: 25
    // and 75 add up to 100 and are skipped, 40 and 40 add up to 80 and are published.
    if (sizesWithoutTotal || cache.bPercentReadCache + cache.bPercentWriteCache <= 98) {
        publishSize(controller, StorageArrayController::ATTR_NAME_CACHE_SIZE_READ, scaled(cache.wReadCacheSize, cache));
        publishSize(controller, StorageArrayController::ATTR_NAME_CACHE_SIZE_WRITE,
                    scaled(cache.wWriteCacheSize, cache));
    }
    const std::uint32_t unprotected = scaled(cache.wNonBatteryBackedMemorySize, cache);
    // Battery-backed memory is what remains of the total. With a total of 512, 128 not backed and
    // no shift, 384 is left, and the published values are 256 and 768.
    const std::uint32_t protectedSize = scaled(cache.wTotalMemorySize, cache) - unprotected;
    publishSize(controller, StorageArrayController::ATTR_NAME_CACHE_SIZE_TOTAL_NON_BBBWC, unprotected);
    publishSize(controller, StorageArrayController::ATTR_NAME_CACHE_SIZE_TOTAL_BBBWC, protectedSize);

    const bool expansionReported = bit(identify.dwYetMoreControllerFlags, 22);
    // Stays 0 unless a branch below finds usable memory, so batteries that have failed or are not
    // fully charged leave nothing for transformations.
    std::uint32_t transformation = 0;
    // Without batteries there is no backed size to fall back on. Only the expansion query can
    // supply a value, and it is sent only if the flag or the model calls for it.
    if (cache.wBatteryCount == 0) {
        if (expansionReported || isModel(controller, EXPANSION_MEMORY_MODELS, std::size(EXPANSION_MEMORY_MODELS)))
            transformation = expansionMemory(controller);
    } else if (hasText(controller, StorageArrayController::ATTR_NAME_BATTERY_STATUS,
                       StorageArrayController::ATTR_VALUE_BATTERY_STATUS_OK)) {
        // The location test comes first, so the partner commands are sent only for a remote
        // controller.
        const bool partnerFails = hasText(controller, StorageArrayController::ATTR_NAME_LOCATION,
                                          StorageArrayController::ATTR_VALUE_LOCATION_REMOTE) &&
                                  partnerBatteriesFail(controller);
        // The controller's own answer is preferred where it reports expansion memory, and the
        // battery-backed size serves otherwise.
        if (!partnerFails)
            transformation = expansionReported ? expansionMemory(controller) : protectedSize;
    }
    // The flag alone is not enough: the board must also have been published as present. The
    // no-board path publishes it as absent before it comes here, so the limit applies there.
    bool largeCache = bit(identify.bControllerFlags, 2) &&
                      hasText(controller, StorageArrayController::ATTR_NAME_CACHE_BOARD_PRESENT,
                              StorageArrayController::ATTR_VALUE_CACHE_BOARD_PRESENT_TRUE);
    if (hasText(controller, StorageArrayController::ATTR_NAME_CONTROLLER_NAME, LARGE_CACHE_MODEL) &&
        firmwareVersion(controller) < LARGE_CACHE_MINIMUM_FIRMWARE)
        largeCache = false;
    bool needsUpdate = false;
    // A matching row decides the result by firmware. The flag is then published in either case, so
    // a value from an earlier read does not linger.
    for (const SurfaceMinimum& row : SURFACE_ANALYSIS_MINIMUMS)
        if (hasText(controller, StorageArrayController::ATTR_NAME_CONTROLLER_NAME, row.model))
            needsUpdate = firmwareVersion(controller) < row.firmware;
    publishPrivateText(
        controller, StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_REQUIRES_FW_UPDATE,
        needsUpdate ? StorageArrayController::ATTR_VALUE_SURFACE_ANALYSIS_REQUIRES_FW_UPDATE_TRUE
                    : StorageArrayController::ATTR_VALUE_SURFACE_ANALYSIS_REQUIRES_FW_UPDATE_FALSE);
    // Doubling comes before the limit because the limit is in published units. A size of 65536
    // becomes 131072 and is cut to 65535, unless the large cache is allowed.
    transformation = static_cast<std::uint32_t>(2u * transformation);
    if (transformation > TRANSFORMATION_CACHE_LIMIT && !largeCache)
        transformation = TRANSFORMATION_CACHE_LIMIT;
    publishNumber(controller, StorageArrayController::ATTR_NAME_TRANSFORMATION_CACHE_SIZE, transformation);
    // This depends on the amount of battery-backed memory, not on the health of the batteries.
    publishText(controller, StorageArrayController::ATTR_NAME_CACHE_HAS_BBWC,
                protectedSize != 0 ? StorageArrayController::ATTR_VALUE_CACHE_HAS_BBWC_TRUE
                                   : StorageArrayController::ATTR_VALUE_CACHE_HAS_BBWC_FALSE);
    // The ratio is published only for the local controller, and not for an excluded model. The
    // caller has already removed an old ratio, so skipping this leaves none behind.
    if (hasText(controller, StorageArrayController::ATTR_NAME_LOCATION,
                StorageArrayController::ATTR_VALUE_LOCATION_LOCAL) &&
        !isModel(controller, CACHE_RATIO_EXCLUSIONS, std::size(CACHE_RATIO_EXCLUSIONS)))
        ReadArrayControllerInfo::publishCacheRatio(controller, identify, cache);
}

}  // namespace

// Works out one status and one state from many flags. Both are kept in local variables and
// published once. A later test overwrites the state set by an earlier one, so the order of the
// tests is their priority and must not be changed lightly. Battery and size attributes follow, and
// their order matters too, because the size step reads back what was published just before it.
void ReadArrayControllerInfo::publishCacheAndBatteryAttributes(Schema::ArrayController& controller,
                                                               const CACHE_CONFIG_STATUS& cache,
                                                               const IDENTIFY_CONTROLLER& identify)
{
    // Old values go first, since the wait attribute is published again only when the firmware
    // supports it, and the status is dropped when there is no board.
    remove(controller, StorageArrayController::ATTR_NAME_CACHE_STATUS);
    remove(controller, Interface::ConfigMod::ArrayController::ATTR_NAME_CACHE_STATE);
    remove(controller, StorageArrayController::ATTR_NAME_WAIT_FOR_CACHE_ROOM);
    const char* status = StorageArrayController::ATTR_VALUE_CACHE_STATUS_OK;
    const char* state = "";
    bool dirty = false;
    const std::uint32_t flags = cache.dwCacheFlags;

    // Both feature bits are needed before the Torvell detail bytes are looked at. Otherwise dirty
    // stays false.
    if (bit(identify.pbFeaturesSupported[3], 1) && bit(identify.pbFeaturesSupported[3], 2)) {
        publishValue(controller, StorageArrayController::ATTR_NAME_CACHE_AUTO_REVISION,
                     Common::Any(cache.bCacheAutoRev));
        // The detail bit counts only if logical drives exist. The count is the attribute that
        // publishIdentifyAttributes sets for a local controller, so that publisher has to run
        // first. A missing count is treated as zero drives.
        dirty = bit(cache.bDetailedTorvellHardwareStatus[2], 0) &&
                controller.hasAttribute(StorageArrayController::ATTR_NAME_LOGICAL_DRIVE_COUNT) &&
                std::strtoll(
                    controller.getValueString(StorageArrayController::ATTR_NAME_LOGICAL_DRIVE_COUNT)
                        .c_str(),
                    nullptr, 10) != 0;
    }
    // The disable flags and the disable code are read only while the cache is not configured. A
    // configured cache keeps the OK status whatever they contain.
    if (!bit(flags, CACHE_CONFIGURED)) {
        status = StorageArrayController::ATTR_VALUE_CACHE_STATUS_NOT_CONFIGURED;
        if (bit(flags, CACHE_TEMPORARILY_DISABLED) || bit(flags, CACHE_PERMANENTLY_DISABLED)) {
            // If both disable flags are set, permanent wins.
            status = bit(flags, CACHE_PERMANENTLY_DISABLED)
                         ? StorageArrayController::ATTR_VALUE_CACHE_STATUS_PERMANENTLY_DISABLED
                         : StorageArrayController::ATTR_VALUE_CACHE_STATUS_TEMPORARILY_DISABLED;
            const std::uint16_t code = cache.wCacheDisableCode;
            // The bound is checked before the table is indexed. Code 40 lies past the end and code
            // 9 holds nullptr, and both end up as the RUN_JMV state.
            const char* known = code < std::size(DISABLE_STATES) ? DISABLE_STATES[code] : nullptr;
            state = known != nullptr ? known
                                     : StorageArrayController::ATTR_VALUE_CACHE_STATE_DISABLED_RUN_JMV;
            // With dirty data, code 0 is not reported as a wrong board and raises no controller
            // problem. The dirty state set further down takes its place.
            if (code == DISABLE_CODE_WRONG_BOARD && dirty)
                state = "";
            else if (code == DISABLE_CODE_WRONG_BOARD || code == DISABLE_CODE_READ_ERROR ||
                     code == DISABLE_CODE_WRITE_ERROR)
                controller.publishControllerState(CACHE_PROBLEM);
        }
    }
    if (bit(flags, CACHE_VALID_DATA))
        state = StorageArrayController::ATTR_VALUE_CACHE_STATE_VALID_DATA_FOUND_IN_CACHE;
    if (bit(flags, CACHE_LOW_BATTERY_DATA_LOSS))
        state = StorageArrayController::ATTR_VALUE_CACHE_STATE_ERROR_POSSIBLE_DATA_LOSS_FROM_LOW_BATT;
    // This replaces the more specific states set above, including valid data and low-battery loss.
    if (flags & OTHER_CACHE_ERRORS)
        state = StorageArrayController::ATTR_VALUE_CACHE_STATE_ERROR_DETECTED_RUN_JMV;
    if (bit(flags, INCOMPATIBLE_CACHE_MODULE)) {
        state = StorageArrayController::ATTR_VALUE_CACHE_STATE_DISABLED_INCOMPATIBLE_CACHE_MODULE;
        // An incompatible module is reported twice, as the cache state and as a state of the
        // controller. A later cache state can hide only the first.
        controller.publishControllerState(
            StorageArrayController::ATTR_VALUE_CONTROLLER_STATE_INCOMPATIBLE_CACHE_MODULE_ATTACHED);
    }
    if (bit(flags, FLASH_MEMORY_DETACHED))
        publishText(controller, StorageArrayController::ATTR_NAME_FLASH_MEMORY_DETACHED,
                    StorageArrayController::ATTR_VALUE_FLASH_MEMORY_DETACHED_TRUE);
    const bool canWait = bit(cache.bCacheSupportFlags, 2);
    // The private flag records support in both cases, while the public setting below appears only
    // if the firmware can wait.
    publishPrivateText(controller, StorageArrayController::ATTR_NAME_FIRMWARE_CAN_WAIT_FOR_CACHE_ROOM,
                       canWait
                           ? StorageArrayController::ATTR_VALUE_FIRMWARE_CAN_WAIT_FOR_CACHE_ROOM_TRUE
                           : StorageArrayController::ATTR_VALUE_FIRMWARE_CAN_WAIT_FOR_CACHE_ROOM_FALSE);
    if (canWait)
        publishText(controller, StorageArrayController::ATTR_NAME_WAIT_FOR_CACHE_ROOM,
                    bit(cache.bCacheConfigurationFlags, 2)
                        ? StorageArrayController::ATTR_VALUE_WAIT_FOR_CACHE_ROOM_TRUE
                        : StorageArrayController::ATTR_VALUE_WAIT_FOR_CACHE_ROOM_FALSE);
    const bool torvell = bit(identify.dwYetMoreControllerFlags, 31);
    publishPrivateText(controller, StorageArrayController::ATTR_NAME_TORVELL_SUPPORTED,
                       torvell ? StorageArrayController::ATTR_VALUE_TORVELL_SUPPORTED_TRUE
                               : StorageArrayController::ATTR_VALUE_TORVELL_SUPPORTED_FALSE);
    // Where Torvell is not supported, the installed attribute is left out instead of being
    // published as false.
    if (torvell)
        publishText(controller, StorageArrayController::ATTR_NAME_TORVELL_INSTALLED, bit(flags, TORVELL_INSTALLED)
                        ? StorageArrayController::ATTR_VALUE_TORVELL_INSTALLED_TRUE
                        : StorageArrayController::ATTR_VALUE_TORVELL_INSTALLED_FALSE);
    // Dirty data outranks the states chosen so far, and only the failsafe-speed state below can
    // replace it.
    if (dirty)
        state = StorageArrayController::ATTR_VALUE_CACHE_STATE_DISABLED_DIRTY_PALVIK_CACHE;
    if (bit(identify.dwEvenMoreControllerFlags, 27))
        state = StorageArrayController::ATTR_VALUE_CACHE_STATE_DEGRADED_MODULE_RUNNING_AT_FAILSAFE_SPEED;
    // Published only now, after the last test that can change either value.
    publishText(controller, StorageArrayController::ATTR_NAME_CACHE_STATUS, status);
    publishText(controller, Interface::ConfigMod::ArrayController::ATTR_NAME_CACHE_STATE, state);

    // Cleared before anything is republished, because several of these are left out in some cases.
    // An old battery status of OK, for instance, would let the size step grant transformation
    // memory that the current reply does not support.
    for (const char* name : {StorageArrayController::ATTR_NAME_CACHE_SIZE_READ,
                             StorageArrayController::ATTR_NAME_CACHE_SIZE_WRITE,
                             StorageArrayController::ATTR_NAME_CACHE_SIZE_TOTAL,
                             StorageArrayController::ATTR_NAME_CACHE_SIZE_TOTAL_BBBWC,
                             StorageArrayController::ATTR_NAME_CACHE_SIZE_TOTAL_NON_BBBWC,
                             StorageArrayController::ATTR_NAME_CACHE_RATIO,
                             StorageArrayController::ATTR_NAME_BATTERY_PACK_COUNT,
                             StorageArrayController::ATTR_NAME_BATTERY_STATUS,
                             StorageArrayController::ATTR_NAME_BATTERY_FAILED_LIST})
        remove(controller, name);
    // Without a board the status just published is taken back, but the cache state stays. Sizes
    // are still published for controllers with bit 13, the ones that report read and write sizes
    // without a total.
    if (cache.bBoardPresent == 0) {
        publishText(controller, StorageArrayController::ATTR_NAME_CACHE_BOARD_PRESENT,
                    StorageArrayController::ATTR_VALUE_CACHE_BOARD_PRESENT_FALSE);
        remove(controller, StorageArrayController::ATTR_NAME_CACHE_STATUS);
        if (bit(identify.dwEvenMoreControllerFlags, 13))
            publishCacheSizeAttributes(controller, cache, identify);
        return;
    }
    // Board presence and battery status must be in place before publishCacheSizeAttributes, which
    // reads both to decide on transformation memory.
    publishText(controller, StorageArrayController::ATTR_NAME_CACHE_BOARD_PRESENT,
                StorageArrayController::ATTR_VALUE_CACHE_BOARD_PRESENT_TRUE);
    publishNumber(controller, StorageArrayController::ATTR_NAME_BATTERY_PACK_COUNT, cache.wBatteryCount);
    publishText(controller, StorageArrayController::ATTR_NAME_BATTERY_STATUS, batteryStatus(cache));
    if (cache.wBatteryCount != 0 && cache.wFailedBatteries != 0) {
        Common::list<Core::AttributeValue> failed;
        // The list holds bit positions counted from 0, so a failure word of 0x0005 gives 0 and 2.
        for (unsigned i = 0; i < 16; ++i)
            if (bit(cache.wFailedBatteries, i))
                failed.push_back(Core::AttributeValue(Common::Any(static_cast<unsigned char>(i))));
        publishValue(controller, StorageArrayController::ATTR_NAME_BATTERY_FAILED_LIST, Common::Any(failed));
    }
    publishCacheSizeAttributes(controller, cache, identify);
    publishText(controller, Interface::StorageMod::LogicalDrive::ATTR_NAME_NO_BATTERY_WRITE_CACHE,
                bit(cache.bCacheConfigurationFlags, 1)
                    ? Interface::StorageMod::LogicalDrive::ATTR_VALUE_NO_BATTERY_WRITE_CACHE_ENABLED
                    : Interface::StorageMod::LogicalDrive::ATTR_VALUE_NO_BATTERY_WRITE_CACHE_DISABLED);
}

}  // namespace Operations
