// The controller settings' free helpers (limit tests, cache ratios, boot
// volumes, host modes and connection names). Their CActioneer members are
// declared with the class in actioneer.h.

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
// Whether the chassis name routine's last refusal is an entry that says why,
// which the settings walk's bare "Command Failed" would only repeat.
bool chassisNameRefusalSaysWhy(const CError& errors);
std::string findLogicalDriveUniqueId(ActioneerDevice controller, const std::string& numberText);
std::string listArgumentOptions(ActioneerDevice device, Common::shared_ptr<Core::DeviceOperation> operation,
                                const std::string& attributeName);
bool isListedArgumentValue(ActioneerDevice device, Common::shared_ptr<Core::DeviceOperation> operation,
                           const std::string& attributeName, const std::string& value);
std::set<std::string> collectInitiatorIds(ActioneerDevice device);
std::string findInitiatorId(ActioneerDevice controller, const std::string& adapterId);
bool hasNonDefaultHostMode(ActioneerDevice controller, const std::string& initiatorId);
