// CActioneer::applyControllerSettings: the controller-level setting commands of a
// section, applied to the matched controller in a fixed order (SSP state and path
// mode, the loop kinds in script order, surface scan mode, cache flush, split read
// cache, initiators).
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "actioneers/actioneer.h"
#include "actioneers/controller_settings_support.h"
#include "actioneers/drive_selection.h"
#include "actioneers/run_operation.h"
#include "actioneers/settings.h"
#include "common/error_catalogue.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/config_mod/array_controller.h"
#include "interface/config_mod/storage_system.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/storage_system.h"
#include "schema/storage_system.h"
#include "script/error_collector.h"
#include "script/run_switches.h"
#include "script/script_model_readers.h"

namespace ConfigStorageSystem = Interface::ConfigMod::StorageSystem;
namespace QorlCapability = Interface::QORLMod::Capability;
namespace QorlReason = Interface::QORLMod::UnavailableOperationReason;
namespace StorageArrayController = Interface::StorageMod::ArrayController;

using namespace ActioneerSupport;

namespace {

using namespace ErrorCatalogue;

// The device whose cache a section's CACHESTATE flushes: the section's own
// controller, or for a storage system, which has no cache of its own, the
// array controller below it that takes the flush (the active one).
ActioneerDevice settingsFlushTarget(const ActioneerDevice& controller)
{
    // The empty test stands first because the operation test goes through the pointer. A device
    // that offers the flush itself is its own target, and no search is made.
    if (!controller ||
        controller->hasOperation(Interface::ConfigMod::ArrayController::OPERATION_WRITE_FLUSH_DISABLE_CACHE))
        return controller;
    Core::DeviceFinder below(controller);
    below.addCriterion(Core::AttributePair(
        Interface::QORLMod::Device::ATTR_NAME_TYPE,
        Core::AttributeValue(StorageArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)));
    // Without this requirement the search could stop at an array controller that does not offer
    // the flush, although another one below the storage system does.
    below.addRequiredOperation(Interface::ConfigMod::ArrayController::OPERATION_WRITE_FLUSH_DISABLE_CACHE);
    const ActioneerDevice found = below.findFirst(Core::DeviceFinder::SEARCH_DOWN);
    // When nothing below takes the flush, the section's own device is returned, so the caller
    // still attempts the flush there and reports the refusal instead of dropping the command
    // silently.
    return found ? found : controller;
}

// The 21 controller-level kinds that make a section one with settings.
const CommandType::Value SETTING_KINDS[] = {
    CommandType::SSP_STATE,
    CommandType::PREF_PATHMODE,
    CommandType::CHASSIS_NAME,
    CommandType::READ_CACHE,
    CommandType::WRITE_CACHE,
    CommandType::SURFACE_SCAN_DELAY,
    CommandType::SURFACE_SCAN_MODE,
    CommandType::REBUILD_PRIORITY,
    CommandType::EXPAND_PRIORITY,
    CommandType::MNP_DELAY,
    CommandType::IRP_ENABLE,
    CommandType::DPO_ENABLE,
    CommandType::ELEV_SORT_ENABLE,
    CommandType::QUEUE_DEPTH,
    CommandType::DRIVE_CACHE,
    CommandType::NO_BATTERY_WRITE_CACHE,
    CommandType::FLUSH_MODIFY_CACHE,
    CommandType::SET_SPLIT_CACHE,
    CommandType::BOOT_VOLUME_PRIMARY,
    CommandType::BOOT_VOLUME_SECONDARY,
    CommandType::PREDICTIVE_SPARE_ACTIVATION,
};

// The loop kinds that each run one operation with the command's value as its one
// argument.
struct PlainSetting {
    // The key that findPlainSetting compares with the command's kind; the first matching row wins,
    // so a kind should have one row.
    CommandType::Value kind;
    const char* operation;
    const char* attribute;
};
// A kind listed here does not reach the switch in applyControllerSettings: the walk runs its row
// and goes on to the next command. A kind that needs a range test, a converted value or a choice
// between operations therefore belongs in the switch. A new row also needs its kind in
// SETTING_KINDS, or a section holding only that command counts as one without settings and the
// command is not run.
const PlainSetting PLAIN_SETTINGS[] = {
    {CommandType::EXPAND_PRIORITY, ConfigStorageSystem::OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS,
     StorageArrayController::ATTR_NAME_EXPAND_PRIORITY},
    {CommandType::REBUILD_PRIORITY, ConfigStorageSystem::OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS,
     StorageArrayController::ATTR_NAME_REBUILD_PRIORITY},
    {CommandType::IRP_ENABLE,
     ConfigStorageSystem::OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS,
     StorageArrayController::ATTR_NAME_INCONSISTENCY_REPAIR_POLICY},
    {CommandType::DPO_ENABLE,
     ConfigStorageSystem::OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS,
     StorageArrayController::ATTR_NAME_DEGRADED_PERFORMANCE_OPTIMIZATION},
    {CommandType::ELEV_SORT_ENABLE,
     ConfigStorageSystem::OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS,
     StorageArrayController::ATTR_NAME_ELEVATOR_SORT},
    {CommandType::QUEUE_DEPTH,
     ConfigStorageSystem::OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS,
     StorageArrayController::ATTR_NAME_QUEUE_DEPTH},
    {CommandType::DRIVE_CACHE, ConfigStorageSystem::OPERATION_WRITE_SET_DRIVE_WRITE_CACHE,
     Interface::StorageMod::StorageSystem::ATTR_NAME_DRIVE_WRITE_CACHE},
    {CommandType::PREDICTIVE_SPARE_ACTIVATION, Interface::ConfigMod::ArrayController::OPERATION_WRITE_SET_SPARE_MODE,
     Interface::ConfigMod::ArrayController::ATTR_NAME_SPARE_MODE},
};

// Answers null for a kind without a row, which sends the caller on to its switch. The pointer
// leads into the constant table, so the caller neither frees it nor has to copy the row.
const PlainSetting* findPlainSetting(int kind)
{
    for (const PlainSetting& setting : PLAIN_SETTINGS)
        if (setting.kind == kind)
            return &setting;
    return nullptr;
}

// A delay the controller takes as a 32-bit signed number.
bool delayFits(const std::string& value)
{
    // Receives the parsed number only to satisfy the call: the answer is the range test alone, and
    // the caller goes on to send the text as written. 2147483647 is the upper bound, so 2147483648
    // is refused.
    int64_t delay = 0;
    return scriptNumberInRange(value, 0, INT32_MAX, delay);
}

bool privateValueIs(const ActioneerDevice& device, const char* name, const char* value)
{
    // Starts empty, and the outcome of the read is not tested: only a text equal to value counts
    // as a match, so the callers take their "not supported" or "not split" path for anything else.
    std::string text;
    ScriptModel::getPrivateAttributeText(device, name, text);
    return text == value;
}

}  // namespace

// Tests value against the bounds the device publishes for this argument of the operation. Both
// bounds are inclusive, and each is tested only if it is published: with 5 and 30, the values 5
// and 30 pass while 4 and 31 fail. The value must be short enough to be read as a number, which
// the delay settings make sure of with delayFits first.
bool isArgumentInRange(ActioneerDevice device, const std::string& operationName, const std::string& attributeName,
                       const std::string& value)
{
    const CapabilityPtr limits = findOperationArgumentClass(device, operationName, attributeName);
    // A device that describes no limits for the argument restricts nothing here; the decision is
    // then left to the operation itself.
    if (!limits)
        return true;
    const int64_t number = leadingSignedNumber(value);
    if (limits->hasAttribute(QorlCapability::ATTR_NAME_MAXIMUM_VALUE) &&
        leadingSignedNumber(capabilityText(limits, QorlCapability::ATTR_NAME_MAXIMUM_VALUE)) < number)
        return false;
    if (limits->hasAttribute(QorlCapability::ATTR_NAME_MINIMUM_VALUE) &&
        number < leadingSignedNumber(capabilityText(limits, QorlCapability::ATTR_NAME_MINIMUM_VALUE)))
        return false;
    return true;
}

// Picks the controller-scope commands of the kinds in SETTING_KINDS and keeps their script order.
// That order matters: the report of lines not applied marks everything from the refused command
// on, and relies on meeting the lines as the walk did. The pointers are those of the list passed
// in, so they are good only as long as its commands exist.
std::vector<const ScriptCommand*> CActioneer::controllerSettingLines(const ScriptCommandList& commands)
{
    std::vector<const ScriptCommand*> lines;
    for (const ScriptCommand* command : commands)
        if (command->scope == SCOPE_CONTROLLER &&
            std::find(std::begin(SETTING_KINDS), std::end(SETTING_KINDS), command->kind) != std::end(SETTING_KINDS))
            lines.push_back(command);
    return lines;
}

// Decides whether applyControllerSettings walks the section at all or goes straight to its
// initiator commands. The section and its command list must exist, as neither is tested.
bool CActioneer::hasControllerSettings(ScriptControllerSection* section)
{
    return !controllerSettingLines(*section->commands).empty();
}

// Looks only at the last error code, so it has to be asked directly after setChassisName failed,
// before another entry is added. True keeps the generic failure entry from following.
bool chassisNameRefusalSaysWhy(const CError& errors)
{
    // A name too long for the box's field has its own entry, which says the
    // limit: a bare failure after it says nothing.
    return errors.lastErrorCode() == ERROR_CHASSIS_NAME_TOO_LONG ||
           errors.lastErrorCode() == ERROR_INVALID_CHASSIS_NAME;
}

// Runs the section's settings, then its initiator commands, and answers whether all of it
// succeeded; a warning alone does not make it false. The first refusal ends the walk and skips the
// scan mode, but the flush and the split read cache have their turn regardless. Both lists are
// optional: notApplied receives the setting lines that a refusal left undone, hostLinesLeft the
// host lines that were not applied.
bool CActioneer::applyControllerSettings(ScriptControllerSection* section,
                                         std::vector<const ScriptCommand*>* notApplied,
                                         std::vector<const ScriptCommand*>* hostLinesLeft)
{
    // Emptied before the first return, so a caller that reuses its vectors does not read lines of
    // an earlier section.
    if (notApplied != nullptr)
        notApplied->clear();
    if (hostLinesLeft != nullptr)
        hostLinesLeft->clear();
    // Without a setting there is nothing to walk, and the logical drive count is not looked at
    // either: the initiator commands alone decide the answer.
    if (!hasControllerSettings(section))
        return applyInitiatorCommands(section, hostLinesLeft);

    const ActioneerDevice controller = section->device();
    const ScriptCommandList& commands = *section->commands;
    bool result = true;
    // Set when a limit test made its own entry, so that no generic failure follows.
    bool reported = false;
    // Filled by the operation that fails in the walk or in the scan mode step, and used once, in
    // the generic entry after them.
    std::string failureText;
    // Where the walk stopped: the step before it, or the command it refused.
    bool presentationRefused = false;
    const ScriptCommand* refused = nullptr;
    bool scanModeRefused = false;
    bool flushRefused = false;
    bool splitRefused = false;

    std::string driveCount;
    ScriptModel::getAttributeText(controller, Interface::StorageMod::StorageSystem::ATTR_NAME_LOGICAL_DRIVE_COUNT,
                                  driveCount);
    // The count is compared as text, so only exactly "0" takes this branch; any other text, an
    // empty one included, leads to the walk. The branch leaves result true, so the steps after the
    // walk still have their turn.
    if (driveCount == "0") {
        // Only the cache flush may run on a controller without a logical drive.
        const bool flushOnly = commands.size() == 2 &&
                               findCommand(commands, SCOPE_CONTROLLER, CommandType::CONTROLLER) &&
                               findCommand(commands, SCOPE_CONTROLLER, CommandType::FLUSH_MODIFY_CACHE);
        // Two commands, one of them the Controller line and the other the flush, make a section
        // that needs no warning; a third command of any kind brings it.
        if (!flushOnly)
            m_error->addWarning(WARNING_NOT_CONFIGURED, ", Controller= \"" + section->controller->m_id + "\"");
    } else {
        // Runs before the loop whatever place its lines have in the script; the loop meets those
        // kinds again and passes over them in the default case.
        result = applySspStateAndPathMode(section);
        // Both steps make their own entry, which says why: a bare failure
        // after it would add nothing.
        reported = !result;
        // Remembered apart from result, because a later step can also turn result false, and the
        // list of lines not applied has to tell the two cases apart.
        presentationRefused = !result;
        // Goes in script order and tests result at the top of each pass, before refused is set. If
        // the second of three settings fails, the third pass breaks at once and refused still
        // points to the second.
        for (ScriptCommand* command : commands) {
            if (!result)
                break;
            // Commands of other scopes are passed over before refused is set, so it can only name
            // a controller-level line.
            if (command->scope != SCOPE_CONTROLLER)
                continue;
            // The last one the walk meets is the one it stopped at.
            refused = command;
            const std::string& value = command->value;
            if (const PlainSetting* setting = findPlainSetting(command->kind)) {
                result = runOperationByName(controller, setting->operation, setting->attribute, value, command,
                                            failureText);
                continue;
            }
            switch (command->kind) {
                case CommandType::CHASSIS_NAME:
                    // A refusal that did not get one of the two chassis name entries leaves
                    // reported false, so the generic entry after the walk stands for it.
                    result = setChassisName(controller, value);
                    reported = !result && chassisNameRefusalSaysWhy(*m_error);
                    break;
                case CommandType::READ_CACHE:
                case CommandType::WRITE_CACHE: {
                    // Both kinds end in one setting, the read percentage of the cache ratio, so
                    // they share a branch, and this flag tells the conversion which side the
                    // script gave.
                    const bool readForm = command->kind == CommandType::READ_CACHE;
                    // On a split cache the two kinds part. Read Cache only brings a warning and
                    // the walk goes on; Write Cache is converted to a size and sent in offline
                    // mode, and is an error that stops the walk online.
                    const bool splitCache =
                        privateValueIs(controller, StorageArrayController::ATTR_NAME_HAS_SPLITCACHE,
                                       StorageArrayController::ATTR_VALUE_HAS_SPLITCACHE_TRUE);
                    if (readForm && splitCache) {
                        m_error->addWarning(ERROR_INVALID_SIZE, ", Read Cache cannot be set on this controller");
                    } else if (!splitCache) {
                        // Sent only while the run holds no error: a refused cache
                        // value leaves the walk going, and a later value of the same
                        // run must not set a ratio the script never asked for alone.
                        const std::string percent = cacheRatioReadPercent(m_error, controller, value, readForm);
                        if (!m_error->hasErrors())
                            result = runOperationByName(
                                controller,
                                ConfigStorageSystem::OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS,
                                StorageArrayController::ATTR_NAME_CACHE_RATIO_READ_PERCENT, percent,
                                command, failureText);
                    } else if (OFFLINE) {
                        // The conversion reports to the error collector, so the test after it
                        // looks there. As with the ratio, an error from anywhere in the run holds
                        // the value back, and result stays true, so the walk goes on.
                        const std::string size = splitReadCacheValue(m_error, value);
                        if (!m_error->hasErrors())
                            result = runOperationByName(
                                controller, Interface::ConfigMod::ArrayController::OPERATION_WRITE_SET_SPLIT_READCACHE,
                                Interface::ConfigMod::ArrayController::ATTR_NAME_KRHRAC, size, command, failureText);
                    } else {
                        result = false;
                        // The entry says why: a bare failure after it adds nothing.
                        reported = true;
                        m_error->addError(ERROR_OFFLINE_ONLY,
                                          ", Write Cache for this controller must be set in offline mode");
                    }
                    break;
                }
                case CommandType::SURFACE_SCAN_DELAY:
                case CommandType::MNP_DELAY: {
                    // The two delays share their tests and differ in three things chosen by this
                    // flag: the operation, the attribute and the error code of a refused value.
                    const bool surface = command->kind == CommandType::SURFACE_SCAN_DELAY;
                    const char* operation =
                        surface ? ConfigStorageSystem::OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS
                                : ConfigStorageSystem::OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS;
                    const char* attribute =
                        surface ? StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_DELAY
                                : StorageArrayController::ATTR_NAME_MNP_DELAY;
                    // A delay too long to read would wrap past the published bounds.
                    result = delayFits(value) && isArgumentInRange(controller, operation, attribute, value);
                    // Nothing is sent for a value outside the limits: it gets the delay's own
                    // error, which shows the value. A value that passes here but is refused by the
                    // operation leaves its words in failureText.
                    if (result) {
                        result = runOperationByName(controller, operation, attribute, value, command, failureText);
                    } else {
                        reported = true;
                        m_error->addError(surface ? ERROR_SURFACE_SCAN_DELAY : ERROR_MNP_DELAY, ", value= " + value);
                    }
                    break;
                }
                case CommandType::NO_BATTERY_WRITE_CACHE:
                    // Support in the firmware is asked first, then whether the operation is
                    // offered now. If it is not, the reason decides: "not applicable" is only a
                    // warning and the walk goes on, while another reason is an error that stops
                    // it.
                    if (!privateValueIs(
                            controller,
                            StorageArrayController::ATTR_NAME_FIRMWARE_SUPPORTS_NOBATTERY_WRITE_CACHE,
                            StorageArrayController::ATTR_VALUE_FIRMWARE_SUPPORTS_NOBATTERY_WRITE_CACHE_TRUE)) {
                        result = false;
                        m_error->addError(ERROR_INVALID_COMMAND, ". NoBatteryWriteCache is not supported.");
                    } else if (controller->hasOperation(
                                   ConfigStorageSystem::OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR)) {
                        result = runOperationByName(
                            controller, ConfigStorageSystem::OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR,
                            Interface::StorageMod::LogicalDrive::ATTR_NAME_NO_BATTERY_WRITE_CACHE, value, command,
                            failureText);
                    } else if (getUnavailableReason(
                                   controller,
                                   ConfigStorageSystem::OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR) ==
                               QorlReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE) {
                        m_error->addWarning(ERROR_INVALID_COMMAND,
                                            " NoBatteryWriteCache, Line = " + std::to_string(command->lineNumber) +
                                                ". Caching is not turned on for any volumes.");
                    } else {
                        result = false;
                        m_error->addError(ERROR_INVALID_COMMAND, ". NoBatteryWriteCache is not supported.");
                    }
                    break;
                case CommandType::BOOT_VOLUME_PRIMARY:
                case CommandType::BOOT_VOLUME_SECONDARY:
                    // Takes failureText like the plain operations, and reported stays false, so a
                    // refusal always ends in the generic entry after the walk.
                    result = setBootVolume(controller, command, failureText);
                    break;
                // Reached by the Controller line itself and by the kinds that have their own step
                // before or after the loop: SSP state, path mode, surface scan mode, flush and
                // split read cache. Doing nothing keeps result true, so they do not stop the walk.
                default:
                    break;
            }
        }

        // After a full walk refused points merely to the last command met. Clearing it gives it
        // one meaning from here on: not null says that the walk stopped at this command.
        if (result || presentationRefused)
            refused = nullptr;
        if (result) {
            // Comes after the loop, so a SurfaceScanDelay line has already been sent, wherever it
            // stands in the section.
            if (const ScriptCommand* mode = findCommand(commands, SCOPE_CONTROLLER, CommandType::SURFACE_SCAN_MODE)) {
                // The number sent in place of the script's word: HIGH gives "1", DISABLED gives
                // "0". It stays empty for IDLE and for a word not listed here, and then nothing is
                // sent.
                std::string extended;
                if (mode->value == "HIGH") {
                    extended = "1";
                } else if (mode->value == "DISABLED") {
                    extended = "0";
                } else if (mode->value == "IDLE" &&
                           !findCommand(commands, SCOPE_CONTROLLER, CommandType::SURFACE_SCAN_DELAY)) {
                    result = false;
                    reported = true;
                    // Set apart from the standard text, which it would
                    // otherwise run into, and naming the line it wants; no
                    // bare failure follows it.
                    m_error->addError(ERROR_SURFACE_SCAN_DELAY,
                                      ", Command missing: SurfaceScanMode= Idle needs a SurfaceScanDelay= line");
                }
                // IDLE with a delay line in the section needs no command of its own here, since
                // the walk has sent that delay.
                if (!extended.empty())
                    result = runOperationByName(
                        controller, ConfigStorageSystem::OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS,
                        StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_DELAY_EXTENDED, extended,
                        mode, failureText);
                // This block is entered only with result true, so a false one at this point can
                // come from nothing but the scan mode.
                scanModeRefused = !result;
            }
        }
        // One generic entry covers the walk and the scan mode together, as at most one of their
        // commands can have failed. It is left out where the refusal already made an entry that
        // says why.
        if (!result && !reported)
            m_error->addError(ERROR_COMMAND_FAILED, failureText);
    }

    // The flush and the split read cache run whatever happened before them, but a
    // success of theirs does not undo an earlier failure: the section still fails,
    // and its initiators are left alone.
    if (const ScriptCommand* flush = findCommand(commands, SCOPE_CONTROLLER, CommandType::FLUSH_MODIFY_CACHE)) {
        // Kept apart from failureText and not shown: the entry below has fixed words.
        std::string flushText;
        // The only setting that may go to another device than the section's controller: for a
        // storage system the target is looked up below it.
        if (!runOperationByName(settingsFlushTarget(controller),
                                    Interface::ConfigMod::ArrayController::OPERATION_WRITE_FLUSH_DISABLE_CACHE,
                                    Interface::ConfigMod::ArrayController::ATTR_NAME_CACHE_FLAG, flush->value, flush,
                                    flushText)) {
            result = false;
            // Recorded on its own because result may already be false from the walk, which says
            // nothing about whether the flush was done.
            flushRefused = true;
            m_error->addError(ERROR_COMMAND_FAILED, ", Flush Cache Failed.");
        }
    }
    if (const ScriptCommand* split = findCommand(commands, SCOPE_CONTROLLER, CommandType::SET_SPLIT_CACHE)) {
        // Online, or on another firmware family, the command brings a warning and leaves result as
        // it was, so it does not keep the initiators from being applied.
        if (!OFFLINE) {
            // Set apart from the standard text, which ends without a stop.
            m_error->addWarning(ERROR_OFFLINE_ONLY, ". Unable to execute the SplitReadCache command online.");
        } else if (privateValueIs(
                       controller, StorageArrayController::ATTR_NAME_CONTROLLER_FIRMWARE_FAMILY,
                       StorageArrayController::ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_PALVIK)) {
            std::string splitText;
            // The same operation and attribute as for Write Cache on a split cache, but here the
            // script's value is sent as written, without a conversion to a size.
            if (!runOperationByName(
                    controller, Interface::ConfigMod::ArrayController::OPERATION_WRITE_SET_SPLIT_READCACHE,
                    Interface::ConfigMod::ArrayController::ATTR_NAME_KRHRAC, split->value, split, splitText)) {
                result = false;
                splitRefused = true;
                m_error->addError(ERROR_COMMAND_FAILED, ", SplitReadCache failed.");
            }
        } else {
            m_error->addWarning(ERROR_OUT_OF_ORDER,
                                " Unable to execute the SplitReadCache command on this model of Brivane controller.");
        }
    }

    if (notApplied != nullptr) {
        // A refusal in the walk leaves the loop kinds from it on and the scan
        // mode after it; the flush and the split read cache run whatever
        // came before them.
        bool fromRefused = false;
        // For example, with RebuildPriority, QueueDepth, the cache flush and ExpandPriority in
        // this order and QueueDepth refused, the list receives QueueDepth and ExpandPriority. The
        // flush is left out if it succeeded, although it stands after the refused line.
        for (const ScriptCommand* line : controllerSettingLines(commands)) {
            // Once set, it stays set for the lines that follow. With refused null it is never set,
            // as no line is null.
            fromRefused = fromRefused || line == refused;
            // The answer for the kinds of the loop; the branches below replace it for the kinds
            // that run outside the loop, whose place in the script says nothing about whether they
            // ran.
            bool left = fromRefused || presentationRefused;
            // These two run before the walk, so a refusal later on does not undo them. They are
            // judged together: if their step fails, both lines are listed.
            if (line->kind == CommandType::SSP_STATE || line->kind == CommandType::PREF_PATHMODE)
                left = presentationRefused;
            else if (line->kind == CommandType::SURFACE_SCAN_MODE)
                left = presentationRefused || refused != nullptr || scanModeRefused;
            else if (line->kind == CommandType::FLUSH_MODIFY_CACHE)
                left = flushRefused;
            else if (line->kind == CommandType::SET_SPLIT_CACHE)
                left = splitRefused;
            if (left)
                notApplied->push_back(line);
        }
    }

    // Initiators are touched only when no step failed. Otherwise the section's host lines are
    // handed back, so the caller can name them as left undone; with success,
    // applyInitiatorCommands fills that list itself.
    if (result)
        result = applyInitiatorCommands(section, hostLinesLeft);
    else if (hostLinesLeft != nullptr)
        *hostLinesLeft = hostLines(commands);
    return result;
}
