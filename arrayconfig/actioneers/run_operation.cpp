#include "actioneers/run_operation.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "actioneers/drive_selection.h"
#include "actioneers/refusal_texts.h"
#include "core/device_finder.h"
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

bool performOperationByName(Common::shared_ptr<Core::Device> device, const std::string& operationName,
                            const std::string& attributeName, const std::string& value, const ScriptCommand* command,
                            std::string& errorText)
{
    // A command is named in the user's words: the grammar's keyword and the
    // attribute value a word stands for ("REBUILDPRIORITY=ATTR_VALUE_...") are
    // names the user never wrote, and the value sent may not be the one written
    // at all (SurfaceScanMode= High is sent as 1).
    const std::string label = command != nullptr ? command->writtenText() : attributeName + "=" + value;
    if (!device)
        return false;
    if (device->hasOperation(operationName.c_str())) {
        Common::shared_ptr<Core::DeviceOperation> operation = device->getOperation(operationName.c_str());
        setOperationArgument(operation, attributeName, value);
        if (device->performOperation(operation).isSuccess())
            return true;
        errorText = ", Command \"" + label + "\" Failed";
        return false;
    }
    if (device->hasUnavailableOperation(operationName.c_str())) {
        errorText = " Command \"" + label + "\" is not available" +
                    reasonText(device, getUnavailableReason(device, operationName));
        return false;
    }
    errorText = " Command \"" + label + "\" is not available.";
    return false;
}
