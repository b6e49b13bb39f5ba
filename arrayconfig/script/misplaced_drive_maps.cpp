/*
 * Sorts the results of a re-enumeration by one test: a failure whose reason is a drive map outside
 * its record. One function lists such drives for misplacedDriveMapDetail to word, another tells
 * whether they account for the failures of the whole run.
 */
#include "script/misplaced_drive_maps.h"

#include <cstdlib>

#include "core/attributes.h"
#include "discovery/devices/discover_array.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"

namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace {

bool isMisplacedMap(const Core::OperationReturn& result)
{
    return !result.isSuccess() &&
           result.getValueString(QorlReturn::ATTR_NAME_OPERATION_FAILURE_REASON) ==
               Common::string(
                   QorlReturn::ATTR_VALUE_OPERATION_FAILURE_REASON_DRIVE_MAP_OUTSIDE_RECORD);
}

}  // namespace

std::vector<MisplacedDriveMap> misplacedDriveMaps(const Common::list<Core::OperationReturn>& results)
{
    std::vector<MisplacedDriveMap> found;
    for (const Core::OperationReturn& result : results) {
        if (!isMisplacedMap(result))
            continue;
        const Common::string unit =
            result.getValueString(QorlReturn::ATTR_NAME_OPERATION_EXTENDED_INFO);
        // The result numbers the drive from 0, so "2" is reported as "3".
        found.push_back({result.getValueString(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID).c_str(),
                         std::to_string(std::strtoul(unit.c_str(), nullptr, 10) + 1)});
    }
    return found;
}

std::string misplacedDriveMapDetail(const MisplacedDriveMap& map)
{
    return ", Logical Drive " + map.logicalDrive +
           ": the controller places its drive map outside its configuration record";
}

bool onlyDriveMapsMisplaced(const Common::list<Core::OperationReturn>& results)
{
    bool misplaced = false;
    for (const Core::OperationReturn& result : results) {
        if (result.isSuccess())
            continue;
        if (isMisplacedMap(result)) {
            misplaced = true;
            continue;
        }
        // A failed device interface entry is passed over without setting the flag, so on its own
        // it does not make the answer true. Any other failure settles it as false.
        if (result.getValueString(QorlReturn::ATTR_NAME_OPERATION_NAME) !=
            Common::string(Interface::QORLMod::Device::OPERATION_DEVICE_INTERFACE))
            return false;
    }
    // Still false when the list is empty or holds only successes.
    return misplaced;
}
