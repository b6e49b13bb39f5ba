#include "reads/ssd_wear_projection.h"

#include <algorithm>

#include "interface/storage_mod/physical_drive.h"
#include "reads/attribute_publishing.h"

namespace Operations {

namespace {

using namespace AttributePublishing;

constexpr double FULL_ENDURANCE = 100.0;
constexpr double HOURS_PER_DAY = 24.0;
constexpr double WARNING_DAYS = 56.0;
constexpr double WARNING_5_PERCENT_LEFT = 95.0;
constexpr double WARNING_2_PERCENT_LEFT = 98.0;

}  // namespace

void publishWearProjection(Core::Device& drive, std::uint64_t powerOnHours, double used)
{
    // Both tests keep the division below away from zero.
    if (!(used > 0.0) || powerOnHours == 0)
        return;
    used = std::min(used, FULL_ENDURANCE);
    const double remainingDays = (FULL_ENDURANCE - used) / ((used / static_cast<double>(powerOnHours)) * HOURS_PER_DAY);
    // Through 64 bits: a barely worn drive projects more days than 32 bits
    // hold, and converting such a double straight to 32 bits is undefined.
    publishNumber(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_EXINFO_SSD_REMAINING_DAYS_UNTIL_WEAROUT,
                  static_cast<std::uint32_t>(static_cast<std::uint64_t>(remainingDays)));
    publishText(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_EXINFO_HAS_56DAY_WARNING,
                remainingDays <= WARNING_DAYS
                    ? Interface::StorageMod::PhysicalDrive::ATTR_VALUE_EXINFO_HAS_56DAY_WARNING_TRUE
                    : Interface::StorageMod::PhysicalDrive::ATTR_VALUE_EXINFO_HAS_56DAY_WARNING_FALSE);
    const char* warning = Interface::StorageMod::PhysicalDrive::ATTR_VALUE_EXINFO_HAS_UTILIZATION_WARNING_NONE;
    if (used >= WARNING_2_PERCENT_LEFT)
        warning = Interface::StorageMod::PhysicalDrive::ATTR_VALUE_EXINFO_HAS_UTILIZATION_WARNING_2PERCENT;
    else if (used >= WARNING_5_PERCENT_LEFT)
        warning = Interface::StorageMod::PhysicalDrive::ATTR_VALUE_EXINFO_HAS_UTILIZATION_WARNING_5PERCENT;
    publishText(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_EXINFO_HAS_UTILIZATION_WARNING, warning);
}

}  // namespace Operations
