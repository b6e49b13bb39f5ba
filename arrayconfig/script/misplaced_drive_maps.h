// Logical drives whose drive maps a controller places outside their
// configuration records, as the array discoveries of a re-enumeration report
// them. Such a drive cannot be placed in any array, so the run cannot go on;
// the error names it rather than the whole discovery.
#pragma once

#include <string>
#include <vector>

#include "common/containers.h"
#include "core/operation_return.h"

struct MisplacedDriveMap {
    std::string deviceId;      // ATTR_NAME_UNIQUE_ID of the controller or storage system
    std::string logicalDrive;  // as a script numbers it, from 1
};

std::vector<MisplacedDriveMap> misplacedDriveMaps(const Common::list<Core::OperationReturn>& results);

// The detail of the error that names the drive.
std::string misplacedDriveMapDetail(const MisplacedDriveMap& map);

// True when every failure of the run is a misplaced map or the run's own
// entry, which then says no more than the maps do.
bool onlyDriveMapsMisplaced(const Common::list<Core::OperationReturn>& results);
