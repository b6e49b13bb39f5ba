// The attributes of a controller's weekly surface-analysis schedule, one pair
// a day, Sunday first, as the controller's schedule bytes are: the read that
// publishes the schedule and the operation that writes it take the same table.
#ifndef ARRAYCONFIG_SCHEMA_CONTROLLER_SCHEDULE_H
#define ARRAYCONFIG_SCHEMA_CONTROLLER_SCHEDULE_H

#include "interface/storage_mod/array_controller.h"

namespace Schema {

struct ScheduleDay {
    const char* start;
    const char* duration;
};

inline constexpr ScheduleDay SCHEDULE_DAYS[7] = {
    {Interface::StorageMod::ArrayController::ATTR_NAME_SUNDAY_SCHEDULE_START,
     Interface::StorageMod::ArrayController::ATTR_NAME_SUNDAY_SCHEDULE_DURATION},
    {Interface::StorageMod::ArrayController::ATTR_NAME_MONDAY_SCHEDULE_START,
     Interface::StorageMod::ArrayController::ATTR_NAME_MONDAY_SCHEDULE_DURATION},
    {Interface::StorageMod::ArrayController::ATTR_NAME_TUESDAY_SCHEDULE_START,
     Interface::StorageMod::ArrayController::ATTR_NAME_TUESDAY_SCHEDULE_DURATION},
    {Interface::StorageMod::ArrayController::ATTR_NAME_WEDNESDAY_SCHEDULE_START,
     Interface::StorageMod::ArrayController::ATTR_NAME_WEDNESDAY_SCHEDULE_DURATION},
    {Interface::StorageMod::ArrayController::ATTR_NAME_THURSDAY_SCHEDULE_START,
     Interface::StorageMod::ArrayController::ATTR_NAME_THURSDAY_SCHEDULE_DURATION},
    {Interface::StorageMod::ArrayController::ATTR_NAME_FRIDAY_SCHEDULE_START,
     Interface::StorageMod::ArrayController::ATTR_NAME_FRIDAY_SCHEDULE_DURATION},
    {Interface::StorageMod::ArrayController::ATTR_NAME_SATURDAY_SCHEDULE_START,
     Interface::StorageMod::ArrayController::ATTR_NAME_SATURDAY_SCHEDULE_DURATION},
};

}  // namespace Schema

#endif
