// The controller settings' free helpers (limit tests, cache ratios, boot
// volumes, host modes and connection names). Their CActioneer members are
// declared with the class in actioneer.h.
//
// To the settings module's developer: these declarations and the members in
// actioneer.h (applyControllerSettings, hasControllerSettings, setBootVolume,
// applyInitiatorCommands, groupInitiatorCommands, setHostMode,
// setConnectionName, setChassisName, setArrayAccelerator,
// getDriveCountIncrement) follow the Parts' names; they are yours to define
// in your own files, and to adjust here and there if a signature must differ.
// Until a source of this folder defines CActioneer::applyControllerSettings,
// the build links pending/controller_settings_pending.cpp in its place
// (see CMakeLists.txt); it needs no other change when yours lands.
#pragma once

#include <set>
#include <string>

#include "actioneers/actioneer.h"

class CError;

bool isArgumentInRange(ActioneerDevice device, const std::string& operationName, const std::string& attributeName,
                       const std::string& valueText);
std::string cacheRatioReadPercent(CError* errors, ActioneerDevice controller, const std::string& valueText,
                                  bool readForm);
std::string splitReadCacheValue(CError* errors, const std::string& valueText);
std::string findLogicalDriveUniqueId(ActioneerDevice controller, const std::string& numberText);
std::string listArgumentOptions(ActioneerDevice device, Common::shared_ptr<Core::DeviceOperation> operation,
                                const std::string& attributeName);
bool isListedArgumentValue(ActioneerDevice device, Common::shared_ptr<Core::DeviceOperation> operation,
                           const std::string& attributeName, const std::string& value);
std::set<std::string> collectInitiatorIds(ActioneerDevice device);
std::string findInitiatorId(ActioneerDevice controller, const std::string& adapterId);
bool hasNonDefaultHostMode(ActioneerDevice controller, const std::string& initiatorId);
