#include "actioneers/first_drive_settings.h"

#include <algorithm>
#include <initializer_list>

#include "common/error_catalogue.h"
#include "common/string_utils.h"
#include "interface/config_mod/array_controller.h"
#include "interface/config_mod/storage_system.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/storage_system.h"
#include "schema/storage_system.h"
#include "script/script_grammar.h"
#include "script/script_model_readers.h"

namespace ConfigStorageSystem = Interface::ConfigMod::StorageSystem;
namespace StorageArrayController = Interface::StorageMod::ArrayController;

using namespace ErrorCatalogue;

namespace {

// As the warning joins the keywords it names.
const char LIST_SEPARATOR[] = ", ";

// A setting as the capture writes it: the keyword, where the controller keeps
// it, and the controller commands of a script that set it.
struct FirstDriveResetSetting {
    const char* keyword;
    const char* attribute;
    bool isPrivate;
    // The operation by which the first drive's reset gives it its default:
    // a refusal of that operation in the reset leaves the setting as it was.
    const char* writtenBy;
    std::initializer_list<CommandType::Value> setBy;
    // Published only while the controller holds a logical drive: an empty
    // reading says nothing about the setting.
    bool readWithLogicalDrivesOnly = false;
    // What a clear leaves such a setting at, where the controller it left
    // without a logical drive no longer shows it.
    const char* clearedTo = nullptr;
};

// The first drive keeps selective storage presentation as it was (an access
// right is never dropped unasked), but a clear switches it off, and then every
// host sees the volumes made after it: it is named like the others, also when
// the clear is all the run does.
const FirstDriveResetSetting FIRST_DRIVE_RESET_SETTINGS[] = {
    {"SSPState",
     Interface::StorageMod::StorageSystem::ATTR_NAME_SSP_STATE,
     false,
     ConfigStorageSystem::OPERATION_WRITE_MANAGE_SSP_STATE,
     {CommandType::SSP_STATE},
     true,
     Interface::StorageMod::StorageSystem::ATTR_VALUE_SSP_STATE_DISABLED},
    {"ReadCache, WriteCache",
     StorageArrayController::ATTR_NAME_CACHE_RATIO,
     false,
     ConfigStorageSystem::OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS,
     {CommandType::READ_CACHE, CommandType::WRITE_CACHE}},
    {"RebuildPriority",
     StorageArrayController::ATTR_NAME_REBUILD_PRIORITY,
     false,
     ConfigStorageSystem::OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS,
     {CommandType::REBUILD_PRIORITY}},
    {"ExpandPriority",
     StorageArrayController::ATTR_NAME_EXPAND_PRIORITY,
     false,
     ConfigStorageSystem::OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS,
     {CommandType::EXPAND_PRIORITY}},
    {"SurfaceScanMode",
     StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_DELAY_EXTENDED,
     false,
     ConfigStorageSystem::OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS,
     {CommandType::SURFACE_SCAN_MODE, CommandType::SURFACE_SCAN_DELAY}},
    {"SurfaceScanDelay",
     StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_DELAY,
     false,
     ConfigStorageSystem::OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS,
     {CommandType::SURFACE_SCAN_MODE, CommandType::SURFACE_SCAN_DELAY}},
    {"DriveWriteCache",
     Interface::StorageMod::StorageSystem::ATTR_NAME_DRIVE_WRITE_CACHE,
     false,
     ConfigStorageSystem::OPERATION_WRITE_SET_DRIVE_WRITE_CACHE,
     {CommandType::DRIVE_CACHE}},
    {"MNPDelay", StorageArrayController::ATTR_NAME_MNP_DELAY, false, ConfigStorageSystem::OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS, {CommandType::MNP_DELAY}},
    {"IRPEnable",
     StorageArrayController::ATTR_NAME_INCONSISTENCY_REPAIR_POLICY,
     false,
     ConfigStorageSystem::OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS,
     {CommandType::IRP_ENABLE}},
    {"DPOEnable",
     StorageArrayController::ATTR_NAME_DEGRADED_PERFORMANCE_OPTIMIZATION,
     false,
     ConfigStorageSystem::OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS,
     {CommandType::DPO_ENABLE}},
    {"ElevatorSortEnable",
     StorageArrayController::ATTR_NAME_ELEVATOR_SORT,
     false,
     ConfigStorageSystem::OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS,
     {CommandType::ELEV_SORT_ENABLE}},
    {"QueueDepth", StorageArrayController::ATTR_NAME_QUEUE_DEPTH, false, ConfigStorageSystem::OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS, {CommandType::QUEUE_DEPTH}},
    {"PredictiveSpareActivation",
     StorageArrayController::ATTR_NAME_PREDICTIVE_SPARE_REBUILD,
     true,
     Interface::ConfigMod::ArrayController::OPERATION_WRITE_SET_SPARE_MODE,
     {CommandType::PREDICTIVE_SPARE_ACTIVATION}},
};

std::vector<std::string> readFirstDriveSettings(const ActioneerDevice& controller)
{
    std::vector<std::string> values;
    for (const FirstDriveResetSetting& setting : FIRST_DRIVE_RESET_SETTINGS) {
        std::string text;
        if (setting.isPrivate)
            ScriptModel::getPrivateAttributeText(controller, setting.attribute, text);
        else
            ScriptModel::getAttributeText(controller, setting.attribute, text);
        values.push_back(text);
    }
    return values;
}

bool firstDriveControllerIsEmpty(const ActioneerDevice& controller)
{
    std::string count;
    ScriptModel::getAttributeText(controller, Interface::StorageMod::StorageSystem::ATTR_NAME_LOGICAL_DRIVE_COUNT,
                                  count);
    return count == "0";
}

bool firstDriveScriptSets(const ScriptCommandList& commands, const FirstDriveResetSetting& setting)
{
    for (const ScriptCommand* command : commands)
        if (command->scope == SCOPE_CONTROLLER)
            for (const CommandType::Value kind : setting.setBy)
                if (command->kind == kind)
                    return true;
    return false;
}

}  // namespace

FirstDriveSettings::FirstDriveSettings(const ActioneerDevice& controller, bool clearing)
    : m_controller(controller), m_clearing(clearing && controller)
{
    m_hadNoLogicalDrive = controller && firstDriveControllerIsEmpty(controller);
    if (m_hadNoLogicalDrive || m_clearing)
        m_before = readFirstDriveSettings(controller);
}

int FirstDriveSettings::warningNumber() const
{
    return m_clearing ? WARNING_CLEAR_RESET_SETTINGS : WARNING_FIRST_DRIVE_RESET_SETTINGS;
}

std::string FirstDriveSettings::changedSettings(const ScriptCommandList& commands, const CActioneer& run,
                                               const std::vector<std::string>& resetNotMade) const
{
    if (!m_hadNoLogicalDrive && !m_clearing)
        return std::string();
    // The creation re-read the controller's drives, not its settings: the
    // whole controller is read again, as after a change of presentation.
    run.readAgain(m_controller);
    if (!m_clearing && firstDriveControllerIsEmpty(m_controller))
        return std::string();
    std::vector<std::string> after = readFirstDriveSettings(m_controller);
    const bool leftEmpty = m_clearing && firstDriveControllerIsEmpty(m_controller);
    // A controller without logical drives shows some settings as their
    // defaults whatever it holds: where the first drive's reset of them was
    // refused, the reading after the drive differs from the one before it,
    // though the run set nothing. After a clear, whose own reset set them,
    // the comparison alone decides.
    const bool resetRefused = !m_clearing && !resetNotMade.empty();
    std::vector<std::string> names;
    std::vector<std::string> refused;
    std::vector<std::string> leftByRefusal;
    for (std::size_t i = 0; i < after.size(); ++i) {
        const FirstDriveResetSetting& setting = FIRST_DRIVE_RESET_SETTINGS[i];
        if (firstDriveScriptSets(commands, setting))
            continue;
        if (resetRefused && resetNotMade.front() == setting.writtenBy) {
            refused.push_back(setting.keyword);
            continue;
        }
        if (resetRefused &&
            std::find(resetNotMade.begin() + 1, resetNotMade.end(), setting.writtenBy) != resetNotMade.end()) {
            leftByRefusal.push_back(setting.keyword);
            continue;
        }
        if (leftEmpty && after[i].empty() && setting.clearedTo != nullptr)
            after[i] = setting.clearedTo;
        if (after[i] == m_before[i] ||
            (setting.readWithLogicalDrivesOnly && (after[i].empty() || m_before[i].empty())))
            continue;
        names.push_back(setting.keyword);
    }
    if (!resetRefused)
        return StringUtils::join(names, LIST_SEPARATOR);
    const std::string notMade =
        (refused.empty() ? std::string("a write of the reset, which the controller refused")
                         : "the reset of " + StringUtils::join(refused, LIST_SEPARATOR) +
                               ", which the controller refused") +
        (leftByRefusal.empty() ? "" : ", and of " + StringUtils::join(leftByRefusal, LIST_SEPARATOR) + " after it");
    return (names.empty() ? std::string("none") : StringUtils::join(names, LIST_SEPARATOR)) + "; not made: " +
           notMade + "; these settings keep the values the controller held";
}
