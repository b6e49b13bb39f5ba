#include "actioneers/auto_configure.h"

#include <string>
#include <vector>

#include "actioneers/capability_queries.h"
#include "actioneers/drive_selection.h"
#include "actioneers/dry_scope.h"
#include "actioneers/refusal_texts.h"
#include "actioneers/run_operation.h"
#include "common/error_catalogue.h"
#include "core/attributes.h"
#include "core/capability.h"
#include "interface/config_mod/array.h"
#include "interface/config_mod/array_controller.h"
#include "interface/config_mod/storage_system.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "schema/logical_drive.h"
#include "script/configure_ignored_lines.h"
#include "script/error_collector.h"
#include "script/script_commands.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;

namespace {

using namespace ErrorCatalogue;

// A spare is asked for only when the array keeps enough drives without it.
constexpr size_t MIN_DRIVES_FOR_SPARE = 4;

}  // namespace

CAutoconfigActioneer::CAutoconfigActioneer(CError* error) : CActioneer(error) {}

CAutoconfigActioneer::~CAutoconfigActioneer() = default;

void CAutoconfigActioneer::run()
{
    if (m_controllerSections.empty())
        return;
    // The controller chooses the arrays and logical drives itself; a script
    // that names its own is told that they are not made.
    const std::vector<const ScriptCommand*> ignored = linesAutoConfigureIgnores(*m_commandTable);
    if (!ignored.empty())
        m_error->addWarning(ERROR_OUT_OF_ORDER, " Method= Auto configures the unassigned drives by itself and does "
                                                "not look at these lines: " +
                                                    ignoredLinesText(ignored));
    // A section whose controller the run clears is judged before the clear,
    // with every later section for that controller, by the run's own steps,
    // dry, on the controller staged as the clear leaves it: refused after
    // the clear, the run would have taken every logical drive for nothing.
    // The reset flag clears the first controller only.
    bool ok = judgeClearsBeforeRun(
        [this](ScriptControllerSection* section) {
            return (m_reset && section == m_controllerSections.front().get()) || scriptClearsConfiguration(section);
        },
        EntryContext::NONE, [this](ScriptControllerSection* section) { return applySection(section); });
    if (ok && m_reset)
        ok = readController(m_controllerSections.front().get()) &&
             clearConfiguration(m_controllerSections.front().get());
    for (size_t i = 0; i < m_controllerSections.size() && ok; ++i) {
        ScriptControllerSection* record = m_controllerSections[i].get();
        ok = readController(record) && applySection(record);
    }
}

bool CAutoconfigActioneer::applySection(ScriptControllerSection* record)
{
    return applyControllerMaintenance(record) && autoConfigure(record->device()) && applyControllerSettings(record);
}

bool CAutoconfigActioneer::autoConfigureRefused(ActioneerDevice controller, std::string& reason)
{
    reason.clear();
    if (controller->hasOperation(Interface::ConfigMod::StorageSystem::OPERATION_WRITE_AUTO_CONFIGURE_STORAGE))
        return false;
    if (controller->hasUnavailableOperation(
            Interface::ConfigMod::StorageSystem::OPERATION_WRITE_AUTO_CONFIGURE_STORAGE)) {
        reason = getUnavailableReason(controller,
                                      Interface::ConfigMod::StorageSystem::OPERATION_WRITE_AUTO_CONFIGURE_STORAGE);
        // Nothing to configure; the run goes on.
        return reason != ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_UNASSIGNED_DRIVES_FOR_CREATION_NOT_AVAILABLE;
    }
    return true;
}

void CAutoconfigActioneer::reportAutoConfigureRefusal(ActioneerDevice controller)
{
    if (controller->hasUnavailableOperation(
            Interface::ConfigMod::StorageSystem::OPERATION_WRITE_AUTO_CONFIGURE_STORAGE))
        m_error->addError(
            ERROR_AUTO_CONFIGURE_FAILED,
            formatUnavailableReason(", ", "", "", controller,
                                    Interface::ConfigMod::StorageSystem::OPERATION_WRITE_AUTO_CONFIGURE_STORAGE));
    else
        // A storage system lists no such operation at all: the entry still
        // says why nothing was configured.
        m_error->addError(ERROR_AUTO_CONFIGURE_FAILED, ", the controller does not offer to configure its drives by itself");
}

bool CAutoconfigActioneer::autoConfigure(ActioneerDevice controller)
{
    readAgain(controller);
    std::vector<std::string> errors;
    const size_t drives = selectDrives(controller, "*", "", true, errors).size();
    if (controller->hasOperation(Interface::ConfigMod::StorageSystem::OPERATION_WRITE_AUTO_CONFIGURE_STORAGE))
        return runAutoConfigureOperation(controller, drives >= MIN_DRIVES_FOR_SPARE);
    std::string reason;
    if (!autoConfigureRefused(controller, reason))
        return true;
    reportAutoConfigureRefusal(controller);
    return false;
}

// A configuration that was asked for and not made is a failure of the run:
// the controller keeps its drives unconfigured, and the exit status says so.
bool CAutoconfigActioneer::runAutoConfigureOperation(ActioneerDevice controller, bool assignSpare)
{
    Common::shared_ptr<Core::DeviceOperation> operation =
        controller->getOperation(Interface::ConfigMod::StorageSystem::OPERATION_WRITE_AUTO_CONFIGURE_STORAGE);
    const Common::shared_ptr<Core::Capability> tree = operation->buildCapabilities(controller->getSharedThis());
    Core::CapabilityFinder raidFinder(tree);
    raidFinder.addCriterion(
        Core::AttributePair(Interface::QORLMod::Capability::ATTR_NAME_ATTRIBUTE_NAME,
                            Core::AttributeValue(Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID)));
    const Common::shared_ptr<Core::Capability> raidClass = tree ? raidFinder.findFirst() : Common::shared_ptr<Core::Capability>();
    if (!raidClass) {
        m_error->addError(ERROR_AUTO_CONFIGURE_FAILED, ", the controller offers no RAID level to configure.");
        return false;
    }
    std::string raid = Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_0;
    Core::CapabilityFinder defaultFinder(raidClass);
    defaultFinder.addCriterion(
        Core::AttributePair(Interface::QORLMod::Capability::ATTR_NAME_DEFAULT_VALUE,
                            Core::AttributeValue(Interface::QORLMod::Capability::ATTR_VALUE_DEFAULT_VALUE_TRUE)));
    if (const Common::shared_ptr<Core::Capability> proposed = defaultFinder.findFirst()) {
        const Common::string text = proposed->getValueString(Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID);
        raid = std::string(text.c_str(), text.length());
    }
    setOperationArgument(operation, Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID, raid);
    setOperationArgument(operation, Interface::ConfigMod::ArrayController::ATTR_NAME_ASSIGN_SPARE,
                         assignSpare ? Interface::StorageMod::ArrayController::ATTR_VALUE_ASSIGN_SPARE_TRUE
                                     : Interface::StorageMod::ArrayController::ATTR_VALUE_ASSIGN_SPARE_FALSE);
    // Dry, the operation itself runs on the stage, with these arguments: the
    // stage marks its controller, so the operation's re-reads list the
    // staged tree and the arrays it makes take their spares and logical
    // drives in the tree alone. The drives it chooses and what it makes of
    // them are the run's, and nothing is sent.
    const Core::OperationReturn result = send(controller, operation, StageEffect::inTreeAlone());
    if (result.isSuccess())
        return true;
    const std::string noFreeNumber = noFreeNumberText(result, controller);
    m_error->addError(ERROR_AUTO_CONFIGURE_FAILED,
                      noFreeNumber.empty() ? formatFailureReason(", ", "", ", " + refusalReason(result), result)
                                           : ", " + noFreeNumber);
    return false;
}
