#include "texts/attribute_value_format.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/size_utils.h"
#include "common/string_utils.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/disk_extent.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "interface/storage_mod/storage_system.h"

namespace {

constexpr int BINARY_UNITS = 0;
// Below this much free space (in MiB) an array shows none: the controller
// cannot place a logical drive in less.
constexpr double SMALLEST_SHOWN_FREE_MIB = 15.0;
// A fraction of a megabyte above this rounds the array's free space up.
constexpr double FREE_MB_ROUND_UP_FRACTION = 0.49;
// formatPercent accepts at most this many decimals; more would only print
// digits that single precision does not hold.
constexpr int MOST_PERCENT_DECIMALS = 9;

const char* const UNCHANGED_NAMES[] = {Interface::StorageMod::StorageSystem::ATTR_NAME_BOX_NAME,
                                       Interface::StorageMod::LogicalDrive::ATTR_NAME_SECTORS};
const char* const ONE_BASED_NAMES[] = {Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER,
                                       Interface::StorageMod::ArrayController::ATTR_NAME_IO_SLOT,
                                       Interface::StorageMod::PhysicalDrive::ATTR_NAME_BUS,
                                       Interface::StorageMod::PhysicalDrive::ATTR_NAME_SCSI_BUS,
                                       Interface::StorageMod::ArrayController::ATTR_NAME_HBA_PORT};
const char* const BLOCK_SIZE_NAMES[] = {Interface::StorageMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS,
                                        Interface::StorageMod::LogicalDrive::ATTR_NAME_STRIPE_SIZE,
                                        Interface::StorageMod::DiskExtent::ATTR_NAME_DISK_EXTENT_SIZE};
const char* const CACHE_SIZE_NAMES[] = {Interface::StorageMod::ArrayController::ATTR_NAME_CACHE_SIZE_READ,
                                        Interface::StorageMod::ArrayController::ATTR_NAME_CACHE_SIZE_WRITE,
                                        Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_MEMORY_SIZE,
                                        Interface::StorageMod::ArrayController::ATTR_NAME_CACHE_SIZE_TOTAL,
                                        Interface::StorageMod::ArrayController::ATTR_NAME_CACHE_SIZE_TOTAL_BBBWC,
                                        Interface::StorageMod::ArrayController::ATTR_NAME_CACHE_SIZE_TOTAL_NON_BBBWC};
const char* const WHOLE_PERCENT_NAMES[] = {
    Interface::StorageMod::LogicalDrive::ATTR_NAME_ERASE_PERCENT_COMPLETE,
    Interface::StorageMod::LogicalDrive::ATTR_NAME_EXPAND_PERCENT_COMPLETE,
    Interface::StorageMod::LogicalDrive::ATTR_NAME_REBUILD_PERCENT_COMPLETE,
    Interface::StorageMod::LogicalDrive::ATTR_NAME_PARITY_INITIALIZATION_PERCENTAGE};

template <size_t N>
bool isOneOf(const Common::string& name, const char* const (&names)[N])
{
    for (const char* candidate : names) {
        if (name == candidate) {
            return true;
        }
    }
    return false;
}

// The mapper's text of a unit or state key; the table's own text when no
// mapper is given, so the display does not depend on the caller having one.
Common::string mapperText(const Common::shared_ptr<VXWRKTCOMMON::StringMapper>& mapper, const char* key,
                          const char* tableText)
{
    return mapper ? mapper->getString(Common::string(key)) : Common::string(tableText);
}

Common::string freeSpaceText(Common::string value, const Common::string& deviceType,
                             const Common::shared_ptr<VXWRKTCOMMON::StringMapper>& mapper)
{
    const double blocks = std::strtod(value.c_str(), nullptr);
    if (512.0 * blocks / 1024.0 / 1024.0 < SMALLEST_SHOWN_FREE_MIB) {
        value = "0";
    }
    if (deviceType == Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY) {
        int unit = SizeUtils::UNIT_MB;
        double megabytes = SizeUtils::blocksTextToUnit(value, unit, BINARY_UNITS);
        if (megabytes - std::floor(megabytes) > FREE_MB_ROUND_UP_FRACTION) {
            megabytes += 1.0;
        }
        char number[32];
        std::snprintf(number, sizeof(number), "%lld", static_cast<long long>(megabytes));
        return Common::string(number) + " " + mapperText(mapper, "STR_MB", " MB");
    }
    return SizeUtils::formatBlocksText(value, BINARY_UNITS);
}

}  // namespace

Common::string formatPercent(const Common::string& value, int decimals)
{
    if (decimals < 0) {
        decimals = 0;
    } else if (decimals > MOST_PERCENT_DECIMALS) {
        decimals = MOST_PERCENT_DECIMALS;
    }
    double number = std::strtod(value.c_str(), nullptr);
    // Narrowing a double outside the float range is undefined; a corrupt
    // value is held at the float limits (a NaN passes through unchanged).
    if (number > FLT_MAX) {
        number = FLT_MAX;
    } else if (number < -FLT_MAX) {
        number = -FLT_MAX;
    }
    const float percent = static_cast<float>(number);
    // Large enough for any float in %f (up to 39 integer digits) with its
    // decimals, so a controller value out of the percent range cannot overrun.
    char text[64];
    std::snprintf(text, sizeof(text), "%.*f", decimals, static_cast<double>(percent));
    return Common::string(text) + "%";
}

Common::string oneBasedNumberText(const Common::string& value)
{
    int32_t number = 0;
    StringUtils::toInt32(number, value);
    // Unsigned, so the largest 32-bit value wraps instead of overflowing.
    char text[16];
    std::snprintf(text, sizeof(text), "%u", static_cast<uint32_t>(number) + 1u);
    return Common::string(text);
}

Common::string formatAttributeValue(const Common::string& name, const Common::string& value,
                                    const Common::string& deviceType,
                                    const Common::shared_ptr<VXWRKTCOMMON::StringMapper>& mapper)
{
    if (isOneOf(name, UNCHANGED_NAMES)) {
        return value;
    }
    if (isOneOf(name, ONE_BASED_NAMES)) {
        return oneBasedNumberText(value);
    }
    if (isOneOf(name, BLOCK_SIZE_NAMES)) {
        return SizeUtils::formatBlocksText(value, BINARY_UNITS);
    }
    if (name == Interface::StorageMod::Array::ATTR_NAME_FREE_BLOCKS) {
        return freeSpaceText(value, deviceType, mapper);
    }
    if (name == Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS) {
        return deviceType == Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE
                   ? SizeUtils::formatBlocksText(value, SizeUtils::MODE_DECIMAL)
                   : value;
    }
    if (name == Interface::StorageMod::ArrayController::ATTR_NAME_MNP_DELAY) {
        if (value == "0") {
            return mapperText(mapper, "STR_DISABLED", "Disabled");
        }
        return value + " " + mapperText(mapper, "STR_UNITS_MINUTES", " min");
    }
    if (isOneOf(name, CACHE_SIZE_NAMES)) {
        return SizeUtils::formatSizeText(value, SizeUtils::UNIT_BLOCKS, BINARY_UNITS);
    }
    if (isOneOf(name, WHOLE_PERCENT_NAMES)) {
        return formatPercent(value, 0);
    }
    if (name == Interface::StorageMod::LogicalDrive::ATTR_NAME_PARITY_INITIALIZATION_PERCENTAGE_EXTENDED) {
        return formatPercent(value, 2);
    }
    return mapper ? mapper->getString(value) : value;
}

Common::string formatAttributeValueText(const Common::string& name, const Common::string& value,
                                        const Common::string& deviceType)
{
    const Common::shared_ptr<VXWRKTCOMMON::StringMapper> mapper = defaultStringMapper;
    return formatAttributeValue(name, value, deviceType, mapper);
}
