// Logical-drive presentation and path settings: the SSP state of a controller's
// storage system, the adapters that may see a logical drive, and its
// preferred path.
#include <algorithm>
#include <cctype>
#include <string>

#include "actioneers/actioneer.h"
#include "actioneers/controller_settings_support.h"
#include "actioneers/drive_selection.h"
#include "actioneers/dry_scope.h"
#include "actioneers/refusal_texts.h"
#include "actioneers/run_operation.h"
#include "common/error_catalogue.h"
#include "common/string_utils.h"
#include "core/attribute_text.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/config_mod/storage_system.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/initiator.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/storage_system.h"
#include "schema/array_controller.h"
#include "schema/initiator.h"
#include "schema/owning_controller.h"
#include "schema/storage_system.h"
#include "script/error_collector.h"
#include "script/script_model_readers.h"

namespace QorlDevice = Interface::QORLMod::Device;

namespace {

using namespace ErrorCatalogue;

typedef Common::shared_ptr<Core::Device> DevicePtr;

bool hasTypeOtherThan(const DevicePtr& device, const char* type)
{
    return device->hasAttribute(QorlDevice::ATTR_NAME_TYPE) &&
           Core::attributeText(device, QorlDevice::ATTR_NAME_TYPE) != type;
}

DevicePtr presentationFindInitiator(const DevicePtr& scope, const std::string& initiatorId)
{
    Core::DeviceFinder finder(scope);
    finder.addCriterion(
        Core::AttributePair(QorlDevice::ATTR_NAME_TYPE,
                            Core::AttributeValue(Interface::StorageMod::Initiator::ATTR_VALUE_TYPE_INITIATOR)));
    finder.addCriterion(
        Core::AttributePair(Interface::StorageMod::Initiator::ATTR_NAME_INITIATOR_ID,
                            Core::AttributeValue(Common::string(initiatorId.c_str(), initiatorId.size()))));
    return finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
}

// An adapter is named by its WWN, a hexadecimal number, and a list parts
// the names by ",": a name of another form (two names parted by ";" or a
// blank, a letter past F) is no host's on any storage system.
bool adapterIdFormed(const std::string& id)
{
    return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) != 0;
    });
}

// A listed id that names no host the storage system lists is refused, with
// its entry. Where the system lists no host yet (it holds no logical drive),
// what needs no host to be judged still is: an id of no adapter's form.
bool adapterIdRefused(const std::string& id, const DevicePtr& host, bool hostsListed, CError& errors)
{
    if (hostsListed ? static_cast<bool>(host) : adapterIdFormed(id))
        return false;
    errors.addError(ERROR_INVALID_SSP_ADAPTER, ", Adapter ID: \"" + id + "\"");
    return true;
}

// Before the hosts are listed: whether the list holds only ids of an
// adapter's form, each other one refused.
bool adapterIdsFormed(const std::string& adapterList, CError& errors)
{
    bool formed = true;
    for (const std::string& piece : StringUtils::split(adapterList, ","))
        if (!piece.empty() && adapterIdRefused(piece, DevicePtr(), false, errors))
            formed = false;
    return formed;
}

// The number a script gives the drive (counted from 1).
std::string logicalDriveNumber(const DevicePtr& logicalDrive)
{
    return ScriptModel::incrementNumberText(
        Core::attributeText(logicalDrive, Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER));
}

}  // namespace

bool CActioneer::applyLogicalDriveSettings(ScriptControllerSection* section, ActioneerDevice logicalDrive,
                                           const std::string& /*text*/)
{
    bool result = true;
    const ScriptCommand* state = findCommand(*section->commands, SCOPE_LOGICAL_DRIVE, CommandType::LDRIVE_SSP_STATE);
    if (state != nullptr)
        result = setSSPState(section->device(), state->value);
    const ScriptCommand* access = findCommand(*section->commands, SCOPE_LOGICAL_DRIVE, CommandType::SSP_ADAPT_ACCESS);
    if (result && access != nullptr)
        result = setSSPAccess(logicalDrive, access->value);
    const ScriptCommand* path = findCommand(*section->commands, SCOPE_LOGICAL_DRIVE, CommandType::PREF_PATH);
    if (result && path != nullptr)
        result = setPreferredPath(logicalDrive, path->value);
    return result;
}

ActioneerDevice CActioneer::findStorageSystem(ActioneerDevice device)
{
    DevicePtr current = device;
    while (current->hasParent() &&
           hasTypeOtherThan(current, Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM))
        current = current->getParent();
    if (hasTypeOtherThan(current, Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM))
        return device;
    return current;
}

bool CActioneer::isSSPEnabled(ActioneerDevice device)
{
    DevicePtr target = device;
    if (!device->hasAttribute(Interface::StorageMod::StorageSystem::ATTR_NAME_SSP_STATE))
        target = findStorageSystem(device);
    if (!target->hasOperation(Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_SSP_STATE))
        return false;
    return Core::attributeText(target, Interface::StorageMod::StorageSystem::ATTR_NAME_SSP_STATE) ==
           Interface::StorageMod::StorageSystem::ATTR_VALUE_SSP_STATE_ENABLED;
}

bool CActioneer::lacksPresentationState(ActioneerDevice controller, bool wanted)
{
    return isSSPEnabled(controller) != wanted &&
           !controller->hasAttribute(Interface::StorageMod::StorageSystem::ATTR_NAME_SSP_STATE);
}

bool CActioneer::setSSPState(ActioneerDevice controller, const std::string& value)
{
    // Dry, on a box whose state the stage cannot know, the run meets it.
    if (dry() && !m_dryRun->presentationKnown())
        return true;
    const bool wanted = value == Interface::StorageMod::StorageSystem::ATTR_VALUE_SSP_STATE_ENABLED;
    const DevicePtr system = findStorageSystem(controller);
    std::string count;
    ScriptModel::getAttributeText(system, Interface::StorageMod::StorageSystem::ATTR_NAME_LOGICAL_DRIVE_COUNT, count);
    if (count == "0") {
        m_error->addError(ERROR_SSP_NOT_SUPPORTED, ", Controller is not configured - no logical drives found.");
        return false;
    }
    if (isSSPEnabled(controller) == wanted)
        return true;
    if (lacksPresentationState(controller, wanted) ||
        !controller->hasOperation(Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_SSP_STATE)) {
        m_error->addError(ERROR_SSP_NOT_SUPPORTED, "");
        return false;
    }
    Common::shared_ptr<Core::DeviceOperation> operation =
        controller->getOperation(Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_SSP_STATE);
    setOperationArgument(operation, Interface::StorageMod::StorageSystem::ATTR_NAME_SSP_STATE, value);
    // Dry, the stage takes the state, and is listed again with it.
    const Core::OperationReturn result = send(controller, operation, [&] {
        m_dryRun->setPresentation(value);
        return Core::OperationReturn();
    });
    if (!result.isSuccess()) {
        m_error->addError(ERROR_SSP_CHANGE_FAILED, std::string(", presentation could not be switched ") +
                                                       (wanted ? "on" : "off") + ": " + refusalReason(result));
        return false;
    }
    readAgain(system);
    return true;
}

ActioneerDevice CActioneer::findController(ActioneerDevice device)
{
    DevicePtr current = device;
    while (current->hasParent() &&
           !current->hasAttribute(Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME) &&
           !current->hasAttribute(Interface::StorageMod::StorageSystem::ATTR_NAME_BOX_NAME))
        current = current->getParent();
    if (current->hasAttribute(Interface::StorageMod::StorageSystem::ATTR_NAME_BOX_NAME)) {
        Core::DeviceFinder finder(current);
        finder.addCriterion(Core::AttributePair(
            QorlDevice::ATTR_NAME_TYPE,
            Core::AttributeValue(Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)));
        return finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
    }
    return current;
}

// The listed adapters become exactly the ones with access. Every listed ID is
// resolved before anything is sent, so an unknown one (a typing error) changes
// nothing; then the new adapters are granted access before the dropped ones
// lose it, and an adapter that keeps its access is not touched, so no host
// that keeps the drive ever loses sight of it.
bool CActioneer::setSSPAccess(ActioneerDevice logicalDrive, const std::string& adapterList)
{
    const DevicePtr controller = findController(logicalDrive);
    const DevicePtr scope = controller ? controller->getParent() : DevicePtr();
    if (!scope) {
        m_error->addError(ERROR_SSP_CHANGE_FAILED, ", the controller of the logical drive was not found.");
        return false;
    }
    // Dry, on a box whose state the stage cannot know, the run meets the
    // state and the hosts; the ids' form is judged here.
    if (dry() && !m_dryRun->presentationKnown())
        return adapterIdsFormed(adapterList, *m_error);
    if (!isSSPEnabled(logicalDrive)) {
        m_error->addError(ERROR_SSP_NOT_ENABLED, "");
        return false;
    }
    if (!logicalDrive->hasOperation(Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_MANAGE_SSP_ACL)) {
        m_error->addError(ERROR_SSP_NOT_SUPPORTED, "");
        return false;
    }

    if (dry() && m_dryRun->hostsUnseen())
        return adapterIdsFormed(adapterList, *m_error);
    std::vector<std::string> current;
    Common::shared_ptr<Core::DeviceAssociation> association =
        logicalDrive->hasAssociation(Interface::StorageMod::LogicalDrive::ASSOCIATION_INITIATOR_WITH_ACCESS)
            ? logicalDrive->getAssociation(Interface::StorageMod::LogicalDrive::ASSOCIATION_INITIATOR_WITH_ACCESS)
            : Common::shared_ptr<Core::DeviceAssociation>();
    if (association)
        for (auto device = association->devicesBegin(); device != association->devicesEnd(); ++device)
            if (*device)
                current.push_back(
                    Core::attributeText(*device, Interface::StorageMod::Initiator::ATTR_NAME_INITIATOR_ID));

    std::vector<std::string> wanted;
    std::vector<std::string> grants;
    std::vector<std::string> granted;
    bool known = true;
    for (const std::string& piece : StringUtils::split(adapterList, ",")) {
        if (piece.empty() || std::find(wanted.begin(), wanted.end(), piece) != wanted.end())
            continue;
        const DevicePtr initiator = presentationFindInitiator(scope, piece);
        if (adapterIdRefused(piece, initiator, true, *m_error)) {
            known = false;
            continue;
        }
        wanted.push_back(piece);
        if (std::find(current.begin(), current.end(), piece) == current.end()) {
            grants.push_back(Core::attributeText(initiator, QorlDevice::ATTR_NAME_UNIQUE_ID));
            granted.push_back(piece);
        }
    }
    if (!known) {
        m_accessNamedNoHost = true;
        return false;
    }
    std::vector<std::string> withdrawals;
    std::vector<std::string> withdrawn;
    for (const std::string& id : current) {
        if (std::find(wanted.begin(), wanted.end(), id) != wanted.end())
            continue;
        if (const DevicePtr initiator = presentationFindInitiator(scope, id)) {
            withdrawals.push_back(Core::attributeText(initiator, QorlDevice::ATTR_NAME_UNIQUE_ID));
            withdrawn.push_back(id);
        }
    }

    struct Change {
        const std::vector<std::string>* uniqueIds;
        const std::vector<std::string>* hosts;
        int action;
        const char* outcome;
    };
    const Change changes[] = {{&grants, &granted, ACTION_GRANT, "not granted to "},
                              {&withdrawals, &withdrawn, ACTION_WITHDRAW, "not withdrawn from "}};
    for (const Change& change : changes) {
        if (change.uniqueIds->empty())
            continue;
        Common::shared_ptr<Core::DeviceOperation> operation =
            logicalDrive->getOperation(Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_MANAGE_SSP_ACL);
        for (const std::string& uniqueId : *change.uniqueIds)
            setOperationArgument(operation, QorlDevice::ATTR_NAME_UNIQUE_ID, uniqueId, change.action);
        // Dry, the stage keeps no access list: the hosts a box lists are the
        // run's to meet.
        const Core::OperationReturn result = send(logicalDrive, operation, [] { return Core::OperationReturn(); });
        if (!result.isSuccess()) {
            // Which drive, which hosts and why: the grants are sent first, so
            // a refused withdrawal leaves the new hosts with access.
            m_error->addError(ERROR_SSP_CHANGE_FAILED, ", Logical Drive " + logicalDriveNumber(logicalDrive) +
                                                           ", access " + change.outcome +
                                                           StringUtils::join(*change.hosts, ", ") + ": " +
                                                           refusalReason(result));
            return false;
        }
    }
    return true;
}

bool CActioneer::setPreferredPath(ActioneerDevice logicalDrive, const std::string& slotText)
{
    const DevicePtr system = findStorageSystem(logicalDrive);
    if (!logicalDrive->hasOperation(Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_SET_PREFERRED_PATH)) {
        const std::string reason =
            getUnavailableReason(logicalDrive, Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_SET_PREFERRED_PATH);
        m_error->addError(ERROR_NO_REDUNDANCY_SETTINGS, ActioneerSupport::noRedundancySettingsDetail(reason));
        return false;
    }
    if (!system->hasAttribute(Interface::StorageMod::StorageSystem::ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE))
        return true;
    if (Core::attributeText(system,
                            Interface::StorageMod::StorageSystem::ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE) ==
        Interface::StorageMod::StorageSystem::ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_IMPLICIT) {
        m_error->addWarning(ERROR_INVALID_PREFERRED_PATH, ", Unable to set preferred path when mode is Auto.");
        return true;
    }
    Common::shared_ptr<Core::DeviceOperation> operation =
        logicalDrive->getOperation(Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_SET_PREFERRED_PATH);
    setOperationArgument(operation, Interface::StorageMod::ArrayController::ATTR_NAME_IO_SLOT,
                         ScriptModel::decrementNumberText(slotText));
    // Dry, the stage keeps no preferred path: no later step reads one.
    if (!send(logicalDrive, operation, [] { return Core::OperationReturn(); }).isSuccess()) {
        m_error->addError(ERROR_INVALID_PREFERRED_PATH, "");
        return false;
    }
    return true;
}
