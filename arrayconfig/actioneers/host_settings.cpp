// The initiator commands of a controller section (host modes and connection names
// of the host adapters that log in to a storage system), its chassis name, and the
// readers of an operation argument's listed values that they show and test.
//
// Initiators are sought only below the section's own storage system (or the
// controller itself when it has none): an adapter that logs in to another storage
// system never answers for this one.
#include "actioneers/settings.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "actioneers/controller_settings_support.h"
#include "actioneers/dry_scope.h"
#include "actioneers/drive_selection.h"
#include "actioneers/refusal_texts.h"
#include "actioneers/run_operation.h"
#include "common/error_catalogue.h"
#include "common/size_utils.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/config_mod/initiator.h"
#include "interface/config_mod/storage_system.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/initiator.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/storage_system.h"
#include "schema/initiator.h"
#include "script/error_collector.h"
#include "script/script_commands.h"
#include "script/script_model_readers.h"
#include "texts/text_helpers.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace QorlCapability = Interface::QORLMod::Capability;

using namespace ActioneerSupport;

namespace {

using namespace ErrorCatalogue;

const char* const NAME_PUNCTUATION = " !#()*+,-./:\\_@";

// The host mode an initiator shows when the controller keeps none for it.
constexpr char HOST_MODE_NONE_KEPT[] = "Default";

Common::list<ActioneerDevice> findInitiators(ActioneerDevice scope)
{
    Common::list<ActioneerDevice> found;
    if (!scope)
        return found;
    Core::DeviceFinder finder(scope);
    finder.addCriterion(
        Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                            Core::AttributeValue(Interface::StorageMod::Initiator::ATTR_VALUE_TYPE_INITIATOR)));
    finder.findAll(found, Core::DeviceFinder::SEARCH_DOWN);
    return found;
}

// An adapter is named by its WWN, a hexadecimal number: "5001438001a2b3d6"
// and "5001438001A2B3D6" are the same adapter, whichever case the script, a
// tool or a hand that copied it from a label wrote it in.
bool sameAdapterId(const std::string& one, const std::string& other)
{
    return one.size() == other.size() &&
           std::equal(one.begin(), one.end(), other.begin(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
           });
}

ActioneerDevice findInitiator(ActioneerDevice scope, const std::string& initiatorId)
{
    for (ActioneerDevice initiator : findInitiators(scope))
        if (sameAdapterId(attributeText(initiator, Interface::StorageMod::Initiator::ATTR_NAME_INITIATOR_ID),
                          initiatorId))
            return initiator;
    return ActioneerDevice();
}

std::string trimTrailing(const std::string& text)
{
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\n' || text[end - 1] == '\r'))
        --end;
    return text.substr(0, end);
}

// The not-available text of an operation that a device does not offer, in the form
// the operation runner gives for a script command.
std::string initiatorNotAvailableText(ActioneerDevice device, const std::string& operationName, const std::string& label)
{
    const std::string text = ", Command \"" + label + "\" is not available";
    const std::string reason = device ? getUnavailableReason(device, operationName) : std::string();
    return reason.empty() ? text + "." : text + CError::getUnavailableReasonText(reason);
}

// A search from the controller's parent would reach every controller of the machine
// and let an adapter of another storage system answer for this one.
ActioneerDevice initiatorScope(ActioneerDevice controller)
{
    return controller ? CActioneer::findStorageSystem(controller) : controller;
}

// Why no host adapter answers where the storage system holds no logical
// drive: it lists its adapters only while it holds one, so whether the id
// names one of them cannot be told until then. Empty where the system holds
// one, or the controller is none.
std::string hostsUnlistedReason(ActioneerDevice controller)
{
    const ActioneerDevice system = initiatorScope(controller);
    if (!system ||
        attributeText(system, Interface::QORLMod::Device::ATTR_NAME_TYPE) !=
            Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM ||
        attributeText(system, Interface::StorageMod::StorageSystem::ATTR_NAME_LOGICAL_DRIVE_COUNT) != "0")
        return std::string();
    return ": the storage system lists its host adapters only while it holds a logical drive, and the script leaves "
           "it with none, so whether the id is one of them cannot be told until it holds one; give the hosts a "
           "logical drive, or leave the host lines out";
}

std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

bool isNameCharacter(char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    return c != '\0' && std::strchr(NAME_PUNCTUATION, c) != nullptr;
}

std::vector<ScriptCommandList> CActioneer::groupInitiatorCommands(ScriptControllerSection* section, bool& ok)
{
    std::vector<ScriptCommandList> groups;
    for (ScriptCommand* command : *section->commands) {
        if (command->scope != SCOPE_INITIATOR)
            continue;
        if (command->kind == CommandType::HBA_WW_ID) {
            groups.push_back(ScriptCommandList{command});
        } else if (groups.empty()) {
            m_error->addError(ERROR_OUT_OF_ORDER, " Line Number " + std::to_string(command->lineNumber) + ", \"" +
                                                      command->writtenText() + "\"");
            ok = false;
        } else {
            groups.back().push_back(command);
        }
    }
    return groups;
}

std::vector<const ScriptCommand*> CActioneer::hostLines(const ScriptCommandList& commands)
{
    std::vector<const ScriptCommand*> lines;
    for (const ScriptCommand* command : commands)
        if (command->scope == SCOPE_INITIATOR)
            lines.push_back(command);
    return lines;
}

bool CActioneer::applyInitiatorCommands(ScriptControllerSection* section,
                                        std::vector<const ScriptCommand*>* hostLinesLeft)
{
    bool ok = true;
    const std::vector<ScriptCommandList> groups = groupInitiatorCommands(section, ok);
    if (!ok) {
        if (hostLinesLeft != nullptr)
            *hostLinesLeft = hostLines(*section->commands);
        return false;
    }
    if (dry() && m_dryRun->hostsUnseen())
        return true;
    bool result = true;
    for (std::size_t at = 0; at < groups.size(); ++at) {
        const ScriptCommandList& group = groups[at];
        const std::string adapterId = group.front()->value;
        for (const ScriptCommand* command : group) {
            if (!result)
                break;
            if (command->kind == CommandType::CONNECTION_NAME) {
                result = setConnectionName(section->device(), adapterId, command->value);
                // The controller offers a host mode only for a named host: the
                // tree must learn the new name before this host's HostMode line.
                if (result)
                    readAgain(section->device());
            } else if (command->kind == CommandType::HOST_MODE)
                result = setHostMode(section->device(), adapterId, command->value);
        }
        if (!result) {
            // The refused host is named whole: its lines applied before the
            // refusal change nothing when given again.
            if (hostLinesLeft != nullptr)
                for (std::size_t left = at; left < groups.size(); ++left)
                    hostLinesLeft->insert(hostLinesLeft->end(), groups[left].begin(), groups[left].end());
            break;
        }
    }
    return result;
}

bool CActioneer::hostLineAccepted(ActioneerDevice controller, const std::string& adapterId, CommandType kind,
                                  const std::string& name)
{
    if (kind == CommandType::HOST_MODE && !findInitiator(initiatorScope(controller), adapterId)) {
        m_error->addError(ERROR_INVALID_ADAPTER, ". Adapter: " + adapterId + hostsUnlistedReason(controller));
        return false;
    }
    if (kind != CommandType::CONNECTION_NAME)
        return true;
    for (size_t at = 0; at < name.size(); ++at) {
        if (!isNameCharacter(name[at])) {
            // The name is quoted whole: a character that shows as an escape
            // alone, or that the file hides, does not say which name it is in.
            m_error->addError(ERROR_INVALID_CONNECTION_NAME,
                              "Syntax error at '" + name.substr(at, characterLengthAt(name, at)) + "' in \"" + name +
                                  "\": it is not a valid connectionname character.");
            return false;
        }
    }
    if (findInitiatorId(controller, adapterId).empty()) {
        m_error->addError(ERROR_INVALID_SSP_ADAPTER,
                          ". Adapter not found, Adapter ID: \"" + adapterId + "\"" + hostsUnlistedReason(controller));
        return false;
    }
    return true;
}

bool CActioneer::setHostMode(ActioneerDevice controller, const std::string& adapterId, const std::string& mode)
{
    if (!hostLineAccepted(controller, adapterId, CommandType::HOST_MODE, mode))
        return false;
    const ActioneerDevice initiator = findInitiator(initiatorScope(controller), adapterId);
    // A controller without host modes is captured with an empty HostMode
    // line: asking for no mode where the host has none changes nothing, so
    // that capture comes back without a refusal.
    if (mode.empty() && attributeText(initiator, Interface::StorageMod::Initiator::ATTR_NAME_HOST_MODE).empty())
        return true;
    if (!initiator->hasOperation(Interface::ConfigMod::Initiator::OPERATION_WRITE_MANAGE_HOST_MODE)) {
        // The controller may well have the capability and refuse it for this
        // host only; the entry says which host and why.
        const std::string reason =
            getUnavailableReason(initiator, Interface::ConfigMod::Initiator::OPERATION_WRITE_MANAGE_HOST_MODE);
        m_error->addError(
            ERROR_NO_HOST_MODE,
            reason == ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_REQUIRES_CONNECTION_NAME
                ? ". Adapter: " + adapterId + " has no ConnectionName; a host takes a HostMode once it is named."
                : formatUnavailableReason(". Adapter: " + adapterId, "", "", initiator,
                                          Interface::ConfigMod::Initiator::OPERATION_WRITE_MANAGE_HOST_MODE));
        return false;
    }
    const OperationPtr operation =
        initiator->getOperation(Interface::ConfigMod::Initiator::OPERATION_WRITE_MANAGE_HOST_MODE);
    const bool listed =
        isListedArgumentValue(initiator, operation, Interface::StorageMod::Initiator::ATTR_NAME_HOST_MODE, mode);
    // "Default" is what the capture writes for a host the controller keeps no
    // mode for; the controller offers no mode of that name, so the capture
    // of such a host comes back only when asking for what it already has
    // changes nothing.
    if (!listed && mode == HOST_MODE_NONE_KEPT &&
        attributeText(initiator, Interface::StorageMod::Initiator::ATTR_NAME_HOST_MODE) == HOST_MODE_NONE_KEPT)
        return true;
    if (!listed) {
        m_error->addError(
            ERROR_INVALID_HOST_MODE,
            ". Available options: " +
                listArgumentOptions(initiator, operation, Interface::StorageMod::Initiator::ATTR_NAME_HOST_MODE));
        return false;
    }
    setOperationArgument(operation, Interface::StorageMod::Initiator::ATTR_NAME_HOST_MODE, mode);
    // Dry, the stage keeps no host mode: no later step reads one.
    const Core::OperationReturn result = send(initiator, operation, [] { return Core::OperationReturn(); });
    if (!result.isSuccess()) {
        m_error->addError(ERROR_COMMAND_FAILED, ", Set Host Mode, Adapter: " + adapterId + ", HostMode= " + mode +
                                                    ", " + refusalReason(result));
        return false;
    }
    return true;
}

bool CActioneer::setConnectionName(ActioneerDevice controller, const std::string& adapterId, const std::string& name)
{
    if (!hostLineAccepted(controller, adapterId, CommandType::CONNECTION_NAME, name))
        return false;
    const std::string initiatorId = findInitiatorId(controller, adapterId);
    if (name.empty() && hasNonDefaultHostMode(controller, initiatorId)) {
        // Which host, and the mode that holds its name: the standard text
        // names neither.
        const std::string mode = attributeText(findInitiator(initiatorScope(controller), initiatorId),
                                               Interface::StorageMod::Initiator::ATTR_NAME_HOST_MODE);
        m_error->addError(ERROR_CONNECTION_NAME_IN_USE_BY_HOST_MODE,
                          " Adapter: " + initiatorId + ", HostMode= " + mode + ".");
        return false;
    }
    const ActioneerDevice initiator = findInitiator(initiatorScope(controller), initiatorId);
    const std::string label = "CONNECTIONNAME=" + name;
    // The name reaches no initiator that cannot take it: that is a failure of the
    // command, not a silent success.
    if (!initiator ||
        !initiator->hasOperation(Interface::ConfigMod::Initiator::OPERATION_WRITE_MANAGE_CONNECTION_NAME)) {
        m_error->addError(
            ERROR_COMMAND_FAILED,
            initiatorNotAvailableText(initiator, Interface::ConfigMod::Initiator::OPERATION_WRITE_MANAGE_CONNECTION_NAME,
                             label));
        return false;
    }
    const OperationPtr operation =
        initiator->getOperation(Interface::ConfigMod::Initiator::OPERATION_WRITE_MANAGE_CONNECTION_NAME);
    if (!operation) {
        m_error->addError(
            ERROR_COMMAND_FAILED,
            initiatorNotAvailableText(initiator, Interface::ConfigMod::Initiator::OPERATION_WRITE_MANAGE_CONNECTION_NAME,
                             label));
        return false;
    }
    // The controller keeps a name in a field of fixed size: a longer one would be cut
    // and captured as another name than the script gave, so it is refused, as an
    // over-long chassis name is.
    const CapabilityPtr limit =
        findOperationArgumentClass(initiator, Interface::ConfigMod::Initiator::OPERATION_WRITE_MANAGE_CONNECTION_NAME,
                                   Interface::StorageMod::Initiator::ATTR_NAME_CONNECTION_NAME);
    if (limit) {
        const int64_t maximum =
            leadingSignedNumber(capabilityText(limit, QorlCapability::ATTR_NAME_MAXIMUM_VALUE));
        if (static_cast<int64_t>(name.size()) > maximum) {
            m_error->addError(ERROR_INVALID_CONNECTION_NAME, "\"" + name + "\" is longer than the " +
                                                                 std::to_string(maximum) +
                                                                 " characters a connection name can hold.");
            return false;
        }
    }
    setOperationArgument(operation, Interface::StorageMod::Initiator::ATTR_NAME_CONNECTION_NAME, name);
    // Dry, the host carries the name the write would give it: a HostMode
    // line after this one meets the host named.
    const Core::OperationReturn result = send(initiator, operation, [&] {
        initiator->publishAttribute(
            Core::AttributePair(Interface::StorageMod::Initiator::ATTR_NAME_CONNECTION_NAME,
                                Core::AttributeValue(Common::string(name.c_str(), name.size()))));
        return Core::OperationReturn();
    });
    if (!result.isSuccess()) {
        m_error->addError(ERROR_COMMAND_FAILED, ", Set Connection Name, Adapter: " + initiatorId +
                                                    ", ConnectionName= " + name + ", " + refusalReason(result));
        return false;
    }
    return true;
}

bool CActioneer::setChassisName(ActioneerDevice device, const std::string& name)
{
    if (!carriesChassisName(device) ||
        !device->hasOperation(Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_BOX_NAME)) {
        m_error->addError(ERROR_NO_CHASSIS_NAME, "");
        return false;
    }
    const std::string quoted = ", \"" + name + "\"";
    bool sendable = true;
    const auto invalid = std::find_if_not(name.begin(), name.end(), isNameCharacter);
    if (invalid != name.end()) {
        // Held back until the length is known: a value gets one entry, which
        // gives every reason it is refused.
        sendable = false;
    } else if (name == attributeText(device, Interface::StorageMod::StorageSystem::ATTR_NAME_BOX_NAME)) {
        m_error->addWarning(WARNING_CHASSIS_NAME_UNCHANGED, quoted);
        sendable = false;
    } else if (!name.empty()) {
        // Box names must differ between the storage systems the program sees.
        Common::list<ActioneerDevice> controllers;
        Core::DeviceFinder finder(device->hasParent() ? device->getParent() : device);
        finder.addCriterion(Core::AttributePair(
            Interface::QORLMod::Device::ATTR_NAME_TYPE,
            Core::AttributeValue(Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)));
        finder.findAll(controllers, Core::DeviceFinder::SEARCH_DOWN);
        for (ActioneerDevice controller : controllers) {
            if (!controller->hasParent())
                continue;
            const ActioneerDevice box = controller->getParent();
            if (box->hasAttribute(Interface::StorageMod::StorageSystem::ATTR_NAME_BOX_NAME) &&
                attributeText(box, Interface::StorageMod::StorageSystem::ATTR_NAME_BOX_NAME) == name) {
                m_error->addError(ERROR_CHASSIS_NAME_IN_USE, quoted);
                sendable = false;
                break;
            }
        }
    }

    // The length test comes after every outcome above. A tree that does not describe
    // the argument gives no limit to test; the operation then judges the name itself.
    // The box's field counts bytes, which a name of letters beyond ASCII has
    // more of than characters.
    const CapabilityPtr limit =
        findOperationArgumentClass(device, Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_BOX_NAME,
                                   Interface::StorageMod::StorageSystem::ATTR_NAME_BOX_NAME);
    std::string tooLong;
    if (limit) {
        const int64_t maximum =
            leadingSignedNumber(capabilityText(limit, QorlCapability::ATTR_NAME_MAXIMUM_VALUE));
        if (static_cast<int64_t>(name.size()) > maximum)
            tooLong = " has " + std::to_string(name.size()) + " bytes; a chassis name holds at most " +
                      std::to_string(maximum) + " bytes.";
    }
    if (invalid != name.end()) {
        const auto at = static_cast<std::size_t>(invalid - name.begin());
        m_error->addError(ERROR_INVALID_CHASSIS_NAME,
                          quoted + ": '" + name.substr(at, characterLengthAt(name, at)) +
                              "' is not a valid chassis name character" +
                              (tooLong.empty() ? std::string(".") : "; the name" + tooLong));
        return tooLong.empty();
    }
    if (!tooLong.empty()) {
        m_error->addError(ERROR_CHASSIS_NAME_TOO_LONG, quoted + tooLong);
        return false;
    }
    if (!sendable)
        return true;
    const OperationPtr operation =
        device->getOperation(Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_BOX_NAME);
    if (!operation) {
        m_error->addError(ERROR_NO_CHASSIS_NAME, "");
        return false;
    }
    setOperationArgument(operation, Interface::StorageMod::StorageSystem::ATTR_NAME_BOX_NAME, name);
    // Dry, the stage keeps the name it had: no later step reads it.
    if (!send(device, operation, [] { return Core::OperationReturn(); }).isSuccess()) {
        m_error->addError(ERROR_COMMAND_FAILED, ", Set Chassis Name");
        return false;
    }
    return true;
}

std::string listArgumentOptions(ActioneerDevice device, Common::shared_ptr<Core::DeviceOperation> operation,
                                const std::string& attributeName)
{
    std::string text;
    const CapabilityPtr options =
        operation ? findArgumentClass(operation->buildCapabilities(device), attributeName) : CapabilityPtr();
    if (options) {
        const std::string sizeName = Interface::StorageMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS;
        if (capabilityText(options, QorlCapability::ATTR_NAME_INSTANCE_RANGE) ==
                QorlCapability::ATTR_VALUE_INSTANCE_RANGE_OPEN &&
            capabilityText(options, QorlCapability::ATTR_NAME_ATTRIBUTE_NAME) == sizeName) {
            const int64_t maximum = static_cast<int64_t>(SizeUtils::parseBlocks(
                toCommon(capabilityText(options, QorlCapability::ATTR_NAME_MAXIMUM_VALUE))));
            const int64_t minimum = static_cast<int64_t>(SizeUtils::parseBlocks(
                toCommon(capabilityText(options, QorlCapability::ATTR_NAME_MINIMUM_VALUE))));
            // A signed divisor, as the bounds are signed: an unsigned one would print a
            // bound past INT64_MAX as a huge count instead of a negative one.
            const int64_t blocksPerMegabyte = static_cast<int64_t>(SizeUtils::BLOCKS_PER_MB);
            text += "\n\tMax: " + std::to_string(maximum / blocksPerMegabyte) + " (Units in MB)";
            text += "\n\tMin: " + std::to_string(minimum / blocksPerMegabyte) + " (Units in MB)";
        } else {
            for (auto option = options->childrenBegin(); option != options->childrenEnd(); ++option) {
                text += "\n\t";
                if ((*option)->hasAttribute(toCommon(attributeName))) {
                    std::string shown =
                        ScriptModel::formatAttributeValueText(attributeName, capabilityText(*option, attributeName));
                    // Host modes are names as the controller spells them; other
                    // values read as script words.
                    if (attributeName != Interface::StorageMod::Initiator::ATTR_NAME_HOST_MODE) {
                        shown = lowerCase(shown);
                        if (shown == "disabled")
                            shown = "disable";
                        else if (shown == "enabled")
                            shown = "enable";
                    }
                    text += shown;
                }
                if (capabilityText(*option, QorlCapability::ATTR_NAME_CURRENT_VALUE) ==
                    QorlCapability::ATTR_VALUE_CURRENT_VALUE_TRUE)
                    text += " (current value)";
                if (capabilityText(*option, QorlCapability::ATTR_NAME_DEFAULT_VALUE) ==
                    QorlCapability::ATTR_VALUE_DEFAULT_VALUE_TRUE)
                    text += " (default value)";
            }
        }
    }
    if (text.empty())
        text = " no options available";
    return text + "\n";
}

bool isListedArgumentValue(ActioneerDevice device, Common::shared_ptr<Core::DeviceOperation> operation,
                           const std::string& attributeName, const std::string& value)
{
    const CapabilityPtr options =
        operation ? findArgumentClass(operation->buildCapabilities(device), attributeName) : CapabilityPtr();
    if (!options)
        return false;
    for (auto option = options->childrenBegin(); option != options->childrenEnd(); ++option)
        if ((*option)->hasAttributeWithValue(toCommon(attributeName), toCommon(value)))
            return true;
    return false;
}

std::set<std::string> collectInitiatorIds(ActioneerDevice device)
{
    std::set<std::string> ids;
    for (ActioneerDevice initiator : findInitiators(device))
        ids.insert(attributeText(initiator, Interface::StorageMod::Initiator::ATTR_NAME_INITIATOR_ID));
    return ids;
}

std::string findInitiatorId(ActioneerDevice controller, const std::string& adapterId)
{
    const std::string wanted = trimTrailing(adapterId);
    for (const std::string& id : collectInitiatorIds(initiatorScope(controller)))
        if (sameAdapterId(trimTrailing(id), wanted))
            return id;
    return std::string();
}

bool hasNonDefaultHostMode(ActioneerDevice controller, const std::string& initiatorId)
{
    for (ActioneerDevice initiator : findInitiators(initiatorScope(controller))) {
        if (attributeText(initiator, Interface::StorageMod::Initiator::ATTR_NAME_INITIATOR_ID) != initiatorId ||
            !initiator->hasAttribute(Interface::StorageMod::Initiator::ATTR_NAME_HOST_MODE))
            continue;
        const std::string mode = attributeText(initiator, Interface::StorageMod::Initiator::ATTR_NAME_HOST_MODE);
        return !mode.empty() && mode != HOST_MODE_NONE_KEPT;
    }
    return false;
}
