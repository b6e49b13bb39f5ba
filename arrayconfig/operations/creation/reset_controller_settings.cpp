/*
 * Runs a fixed list of settings operations against one controller, in table order. Each row is
 * looked up on the controller by name, given its argument or completed with defaults, and then
 * performed. One running result links the steps: while it is a success the next step runs, and
 * after a failure the remaining rows are only noted by name. Rows that the controller does not
 * offer, or that the caller wants kept, drop out before either happens.
 */
#include "operations/creation/reset_controller_settings.h"

#include <iterator>
#include <string>

#include "core/attributes.h"
#include "core/device_operation.h"
#include "interface/config_mod/array_controller.h"
#include "interface/config_mod/storage_system.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/storage_system.h"

namespace Operations {

namespace {

struct ResetStep {
    const char* operationName;
    const char* argumentName;  // set before the run; null: the defaults are completed instead
    const char* argumentValue;
    // When false, a failure leaves the returned result alone, though the operation's name still
    // goes into notMade.
    bool resultTaken;
};

// The storage-system operations of the first five steps and the array
// controller's spare mode; which of them a controller offers depends on its
// class and on the operations' own filters.
const ResetStep RESET_CONTROLLER_SETTINGS_STEPS[] = {
    {Interface::ConfigMod::StorageSystem::OPERATION_WRITE_SET_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE, nullptr, nullptr,
     true},
    {Interface::ConfigMod::StorageSystem::OPERATION_WRITE_SET_DRIVE_WRITE_CACHE,
     Interface::StorageMod::StorageSystem::ATTR_NAME_DRIVE_WRITE_CACHE,
     Interface::StorageMod::StorageSystem::ATTR_VALUE_DRIVE_WRITE_CACHE_DISABLED, true},
    {Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_SSP_STATE,
     Interface::StorageMod::StorageSystem::ATTR_NAME_SSP_STATE,
     Interface::StorageMod::StorageSystem::ATTR_VALUE_SSP_STATE_DISABLED, true},
    {Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS, nullptr, nullptr, true},
    {Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS, nullptr, nullptr,
     true},
    {Interface::ConfigMod::ArrayController::OPERATION_WRITE_SET_SPARE_MODE, nullptr, nullptr, false},
};

}  // namespace

Core::OperationReturn resetControllerSettings(const Common::shared_ptr<Core::Device>& controller,
                                              PresentationOnReset presentation, std::vector<std::string>* notMade)
{
    // Starting from success means that a null controller, or one offering none of the operations,
    // counts as reset.
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    if (!controller)
        return result;
    for (const ResetStep& step : RESET_CONTROLLER_SETTINGS_STEPS) {
        if (!controller->hasOperation(step.operationName))
            continue;
        // Both skips stand before the test of the result, so notMade lists no operation that is
        // not offered or was left out on purpose. The std::string makes this a comparison of text,
        // not of pointers.
        if (presentation == PresentationOnReset::Keep &&
            std::string(step.operationName) == Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_SSP_STATE)
            continue;
        // The loop goes on after a failure only to collect the names of the offered steps.
        if (!result.isSuccess()) {
            if (notMade != nullptr)
                notMade->push_back(step.operationName);
            continue;
        }
        const Common::shared_ptr<Core::DeviceOperation> operation = controller->getOperation(step.operationName);
        if (!operation)
            continue;
        if (step.argumentName != nullptr)
            operation->setArgument(Core::DeviceOperation::Argument(
                Core::DeviceOperation::eActionApply,
                Core::AttributePair(step.argumentName, Core::AttributeValue(step.argumentValue))));
        else
            (void)operation->validateArguments(controller);
        // Held apart from result so that a step whose result is not taken can still be reported
        // below.
        const Core::OperationReturn stepResult = controller->performOperation(operation);
        if (step.resultTaken)
            result = stepResult;
        if (!stepResult.isSuccess() && notMade != nullptr)
            notMade->push_back(step.operationName);
    }
    return result;
}

}  // namespace Operations
