// The primary and secondary boot volumes of a controller, named in a script by the
// logical drive's number as the script counts it (from 1). CActioneer::setBootVolume
// leaves the text the caller reports with its "Command Failed" entry; it reports
// nothing itself.
#include <cstdint>

#include "actioneers/settings.h"

#include "actioneers/controller_settings_support.h"
#include "actioneers/drive_selection.h"
#include "actioneers/run_operation.h"
#include "core/attributes.h"
#include "core/device_events.h"
#include "core/device_finder.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/remote_volume.h"
#include "script/script_commands.h"
#include "texts/reason_words.h"

using namespace ActioneerSupport;

std::string findLogicalDriveUniqueId(ActioneerDevice controller, const std::string& number)
{
    // Drive numbers are non-negative 32-bit numbers on the device; a script number that
    // overflows must not wrap onto a drive that exists.
    int64_t scriptNumber = 0;
    if (!controller || !scriptNumberInRange(number, 1, INT32_MAX, scriptNumber))
        return std::string();
    Core::DeviceFinder finder(controller);
    finder.addCriterion(
        Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                            Core::AttributeValue(Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)));
    finder.addCriterion(Core::AttributePair(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER,
                                            Core::AttributeValue(toCommon(std::to_string(scriptNumber - 1)))));
    return attributeText(finder.findFirst(Core::DeviceFinder::SEARCH_DOWN),
                         Interface::StorageMod::RemoteVolume::ATTR_NAME_VOLUME_UNIQUE_IDENTIFIER);
}

bool CActioneer::setBootVolume(ActioneerDevice controller, ScriptCommand* command, std::string& failureText)
{
    const bool primary = command->kind == CommandType::BOOT_VOLUME_PRIMARY;
    const std::string precedence = primary ? "Primary" : "Secondary";
    const std::string& value = command->value;

    if (controller &&
        controller->hasOperation(Interface::StorageMod::ArrayController::OPERATION_WRITE_SET_BOOT_VOLUME)) {
        const std::string identifier = findLogicalDriveUniqueId(controller, value);
        if (identifier.empty()) {
            failureText = invalidBootVolumeTarget(primary, value);
            return false;
        }
        const OperationPtr operation =
            controller->getOperation(Interface::StorageMod::ArrayController::OPERATION_WRITE_SET_BOOT_VOLUME);
        if (!operation) {
            failureText = ", Unable to set the Boot Volume to \"" + value + "\", Operation Unavailable";
            return false;
        }
        setOperationArgument(operation, Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID, identifier);
        setOperationArgument(operation, Interface::StorageMod::ArrayController::ATTR_NAME_BOOT_VOLUME_PRECEDENCE,
                             primary
                                 ? Interface::StorageMod::ArrayController::ATTR_VALUE_BOOT_VOLUME_PRECEDENCE_PRIMARY
                                 : Interface::StorageMod::ArrayController::ATTR_VALUE_BOOT_VOLUME_PRECEDENCE_SECONDARY);
        // Dry, the stage keeps no boot volume: the later steps do not read one.
        if (!send(controller, operation, [] { return Core::OperationReturn(); }).isSuccess()) {
            failureText = ", Unable to set the " + precedence + " Boot Volume to \"" + value + "\"";
            return false;
        }
        return true;
    }
    if (controller &&
        controller->hasUnavailableOperation(Interface::StorageMod::ArrayController::OPERATION_WRITE_SET_BOOT_VOLUME)) {
        // The reason in words: the value's name means nothing to the reader.
        failureText = ", Unable to Set the Boot Volume: " +
                      unavailableReasonWords(getUnavailableReason(
                          controller, Interface::StorageMod::ArrayController::OPERATION_WRITE_SET_BOOT_VOLUME));
        return false;
    }
    failureText = ", Unable to set the Boot Volume to \"" + value + "\", Operation Unavailable";
    return false;
}
