#include "actioneers/run_operation.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "actioneers/actioneer.h"
#include "actioneers/capability_queries.h"
#include "actioneers/drive_selection.h"
#include "actioneers/refusal_texts.h"
#include "core/capability.h"
#include "core/device_finder.h"
#include "interface/qorl_mod/capability.h"
#include "script/error_collector.h"
#include "script/script_commands.h"

namespace {

// An unavailable record without a reason has no words to show: the detail
// then ends the sentence instead of trailing a blank.
std::string reasonText(Common::shared_ptr<Core::Device> device, const std::string& reason)
{
    return reason.empty() ? std::string(".") : deviceReasonText(device, reason);
}

}  // namespace

void setOperationArgument(const Common::shared_ptr<Core::DeviceOperation>& operation, const std::string& name,
                          const std::string& value, int action)
{
    operation->setArgument(Core::DeviceOperation::Argument(
        static_cast<Core::DeviceOperation::EnAction>(action),
        Core::AttributePair(name.c_str(), Core::AttributeValue(Common::string(value.c_str(), value.size())))));
}

namespace {

// The command as messages name it, in the user's words: the grammar's keyword
// and the attribute value a word stands for ("REBUILDPRIORITY=ATTR_VALUE_...")
// are names the user never wrote, and the value sent may not be the one
// written at all (SurfaceScanMode= High is sent as 1).
std::string commandLabel(const ScriptCommand* command, const std::string& attributeName, const std::string& value)
{
    return command != nullptr ? command->writtenText() : attributeName + "=" + value;
}

// The text of an operation the device does not offer. It follows the
// code's own text in the entry, as the failed form does, so it is set apart
// from it in the same way: "Command Failed Command ..." reads as one phrase.
std::string notAvailableText(Common::shared_ptr<Core::Device> device, const std::string& operationName,
                             const std::string& label)
{
    if (device->hasUnavailableOperation(operationName.c_str()))
        return ", Command \"" + label + "\" is not available" +
               reasonText(device, getUnavailableReason(device, operationName));
    return ", Command \"" + label + "\" is not available.";
}

}  // namespace

bool checkOperationByName(Common::shared_ptr<Core::Device> device, const std::string& operationName,
                          const std::string& attributeName, const std::string& value, const ScriptCommand* command,
                          std::string& errorText)
{
    const std::string label = commandLabel(command, attributeName, value);
    if (!device)
        return false;
    if (!device->hasOperation(operationName.c_str())) {
        errorText = notAvailableText(device, operationName, label);
        return false;
    }
    const CapabilityNode root = device->getOperation(operationName.c_str())->buildCapabilities(device->getSharedThis());
    if (!root)
        return true;
    Core::CapabilityFinder described(root);
    described.addCriterion(Core::AttributePair(Interface::QORLMod::Capability::ATTR_NAME_ATTRIBUTE_NAME,
                                               Core::AttributeValue(attributeName.c_str())));
    if (!described.findFirst() || findCapabilityValue(root, attributeName, value))
        return true;
    errorText = ", Command \"" + label + "\" Failed: the controller does not take this value";
    return false;
}

bool performOperationByName(Common::shared_ptr<Core::Device> device, const std::string& operationName,
                            const std::string& attributeName, const std::string& value, const ScriptCommand* command,
                            std::string& errorText, CActioneer& run, const StageEffect& effectOnStage)
{
    const std::string label = commandLabel(command, attributeName, value);
    if (!device)
        return false;
    if (device->hasOperation(operationName.c_str())) {
        Common::shared_ptr<Core::DeviceOperation> operation = device->getOperation(operationName.c_str());
        setOperationArgument(operation, attributeName, value);
        if (run.send(device, operation, effectOnStage).isSuccess())
            return true;
        errorText = ", Command \"" + label + "\" Failed";
        return false;
    }
    errorText = notAvailableText(device, operationName, label);
    return false;
}
