// Running one operation by name on a device of the discovered tree. Nothing
// here adds an entry to the error collector: the caller turns a false answer
// and its text into its own numbered entry.
#pragma once

#include <string>
#include <vector>

#include "actioneers/dry_scope.h"
#include "common/pointers.h"
#include "core/device.h"
#include "core/device_operation.h"

class CActioneer;
class ScriptCommand;

// The action codes of operation arguments: a plain value, and the grant and
// withdrawal of an access-list entry (also the enabling and disabling of the
// array accelerator).
constexpr int ACTION_VALUE = 8;
constexpr int ACTION_GRANT = 1;
constexpr int ACTION_WITHDRAW = 4;

// Appends one argument entry to the operation.
void setOperationArgument(const Common::shared_ptr<Core::DeviceOperation>& operation, const std::string& name,
                          const std::string& value, int action = ACTION_VALUE);

// Runs operationName on device with the single argument attributeName = value.
// True on a success status. Otherwise errorText says why (", Command \"...\"
// Failed", ", Command \"...\" is not available..."); an empty device answers
// false and leaves errorText alone, as does a success. run: the actioneer
// whose step sends it, which sends it its one way (CActioneer::send) with
// effectOnStage. It has no default: one left out would send past a check
// before a clear, which only the send fuse would then stop.
bool performOperationByName(Common::shared_ptr<Core::Device> device, const std::string& operationName,
                            const std::string& attributeName, const std::string& value, const ScriptCommand* command,
                            std::string& errorText, CActioneer& run, const StageEffect& effectOnStage = nullptr);
// The dry form of performOperationByName: the same answer and errorText for
// an operation the device does not offer, and for one it offers, whether the
// operation's capabilities take value for attributeName (an attribute they do
// not describe takes any); nothing is sent.
bool checkOperationByName(Common::shared_ptr<Core::Device> device, const std::string& operationName,
                          const std::string& attributeName, const std::string& value, const ScriptCommand* command,
                          std::string& errorText);
