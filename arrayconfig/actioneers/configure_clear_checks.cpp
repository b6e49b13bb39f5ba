// The check a Configure section passes before the clear that the reset flag
// or ClearConfigurationWithDataLoss= YES asks for. Once the clear has run, a
// script the run refuses leaves the controller with no configuration at all;
// so the section is judged first by the run's own steps, in the run's order,
// with every later section that names the same controller, which the run
// applies on top of what the earlier ones made: the check calls the function
// the run applies a section with (CConfigActioneer::applySection) for each
// of them, dry, inside one DryRun. Each step then
// judges its line on the controller staged as the clear and the earlier steps
// leave it and sends nothing; a step added to the run joins the check by
// itself, and one that forgot its dry form trips the send fuse.
//
// A script carries no start blocks: a new logical drive takes the space after
// the last one of its array. So a logical drive the section makes again as
// the controller holds it (its drives, level and size, whatever its number)
// but that the stage lays out from another block, shorter or in other strips
// would come back with its data lost; the check refuses that too.
#include <optional>
#include <map>
#include <string>
#include <utility>

#include "actioneers/configure.h"
#include "actioneers/dry_scope.h"
#include "actioneers/held_layout.h"
#include "core/attribute_text.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/logical_drive.h"
#include "script/error_collector.h"

bool CConfigActioneer::checkBeforeClear()
{
    // Read for each controller before its stage, as the run reads them
    // before its clear; dry, nothing is compared with them.
    std::optional<FirstDriveSettings> firstDrive;
    // The section's state of the run is put back as the check ends.
    const SectionState runState = m_sectionState;
    const bool ok = judgeClearsBeforeRun(
        [this](ScriptControllerSection* section) { return clearsConfiguration(section); }, EntryContext::CONTROLLER,
        [&](ScriptControllerSection* section) { return applySection(section, *firstDrive); },
        [&](const std::vector<ScriptControllerSection*>& sections) {
            const ActioneerDevice controller = sections.front()->device();
            // Where the controller's logical drives lie now, before the stage
            // unhangs them.
            HeldLayout::DrivePlaces held = HeldLayout::drivePlaces(stageRoot(controller));
            // How the run clears it and what it lists as unassigned, which
            // the steps an entry gives depend on.
            HeldLayout::ClearingRun run;
            run.reset = resetClears(sections.front());
            for (ScriptControllerSection* section : sections)
                if (run.clearLine.text.empty() && scriptClearsConfiguration(section)) {
                    const ScriptCommand* clear =
                        findCommand(*section->commands, SCOPE_CONTROLLER, CommandType::CLEAR_CONFIG);
                    run.clearLine = {clear->writtenText(), clear->lineNumber};
                }
            run.unassigned = unassignedDriveIds(controller);
            firstDrive.emplace(controller, true);
            m_numberRefusal.reset();
            // The lines of every section judged, in the run's order: a drive a
            // later section makes moves a held one as much as an earlier
            // section's does.
            ScriptCommandList lines;
            for (const ScriptControllerSection* section : sections)
                lines.insert(lines.end(), section->commands->begin(), section->commands->end());
            return [this, controller, held = std::move(held), lines = std::move(lines),
                    run = std::move(run)](bool applied, CError& errors) {
                // Where the stage laid the drives out, read while it stands.
                const HeldLayout::DrivePlaces staged = HeldLayout::drivePlaces(stageRoot(controller));
                const HeldLayout::ScriptedDrives scripted = HeldLayout::scriptedDrives(lines);
                // A section refused already is refused for that alone, as the
                // run refuses it.
                if (!applied || errors.hasErrors()) {
                    if (m_numberRefusal)
                        HeldLayout::rewordNumberRefusal(held, staged, scripted, *m_numberRefusal, errors);
                    HeldLayout::rewordUnkeptSizeRefusal(held, staged, scripted, run, errors);
                    return false;
                }
                return !HeldLayout::refuseMovedDrive(held, staged, scripted, errors, run);
            };
        });
    m_sectionState = runState;
    return ok;
}

namespace {

// Whether the sections switch presentation on for their new drives, or a
// logical drive of them has presentation or path lines: what the run meets
// only once the drive is made.
bool givesNewDrivesPresentation(const std::vector<ScriptControllerSection*>& sections)
{
    for (ScriptControllerSection* section : sections) {
        bool sspEnabled = false;
        bool automaticPath = true;
        CActioneer::getSspAndPathModeFlags(section, sspEnabled, automaticPath);
        if (sspEnabled)
            return true;
        for (const CommandType::Value kind :
             {CommandType::LDRIVE_SSP_STATE, CommandType::SSP_ADAPT_ACCESS, CommandType::PREF_PATH})
            if (CActioneer::findCommand(*section->commands, SCOPE_LOGICAL_DRIVE, kind) != nullptr)
                return true;
    }
    return false;
}

// The arrays and logical drives of the tree below the device, by unique id.
std::map<std::string, ActioneerDevice> configurationBelow(const ActioneerDevice& device)
{
    std::map<std::string, ActioneerDevice> found;
    for (const char* type : {Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY,
                             Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE}) {
        Core::DeviceFinder finder(device);
        finder.addCriterion(
            Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE, Core::AttributeValue(type)));
        Common::list<ActioneerDevice> devices;
        finder.findAll(devices, Core::DeviceFinder::SEARCH_DOWN);
        for (const ActioneerDevice& each : devices)
            found.emplace(Core::attributeText(each, Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID), each);
    }
    return found;
}

}  // namespace

bool CConfigActioneer::checkBeforeFirstWrite()
{
    // A run that clears nothing makes a new logical drive before it meets
    // the drive's access and path lines: one it then refuses leaves the
    // drive made without them. Those the steps can judge on the controller
    // as it is are judged first, dry; a refusal of any other line is the
    // run's to give where it meets it, after what it made before.
    const SectionState runState = m_sectionState;
    const ClearPredicate any = [](ScriptControllerSection*) { return true; };
    const ClearPredicate clears = [this](ScriptControllerSection* section) { return clearsConfiguration(section); };
    bool ok = true;
    for (size_t i = 0; i < m_controllerSections.size() && ok; ++i) {
        ScriptControllerSection* record = m_controllerSections[i].get();
        // Judged once, from its first section; one that a section clears was
        // judged before its clear.
        if (firstSectionFor(record, any) != record || firstSectionFor(record, clears) != nullptr ||
            !givesNewDrivesPresentation(sectionsFrom(i)))
            continue;
        CError judged("");
        judged.shareControllerContext(*m_error);
        judged.setControllerContext(record->controller->m_id, record->controller->m_name);
        CError* const runErrors = m_error;
        m_error = &judged;
        const FirstDriveSettings firstDrive(record->device(), false);
        m_sectionState.refusedAfterCreation = false;
        const bool read = readController(record);
        const ActioneerDevice root = stageRoot(record->device());
        const std::map<std::string, ActioneerDevice> held = configurationBelow(root);
        const bool applied =
            read &&
            judgeOnStage(
                sectionsFrom(i), [&](ScriptControllerSection* section) { return applySection(section, firstDrive); },
                nullptr, StageStart::AS_IT_IS);
        // What the steps made on the stage the controller holds none of, and
        // the reading at the stage's end may keep: an array without a logical
        // drive stands in the tree alone, as a run's new array does until its
        // first drive is written. The run meets the controller as it is.
        for (const auto& [id, device] : configurationBelow(root))
            if (!held.count(id))
                if (const ActioneerDevice holder = device->getParent())
                    holder->unpublishDevice(device);
        m_error = runErrors;
        ok = applied || !m_sectionState.refusedAfterCreation;
        // The collector is emptied either way: one that kept its entries
        // would write them out as it ends, to a file of no name.
        if (ok)
            judged.discard();
        else
            m_error->takeErrorsFrom(judged);
    }
    m_sectionState = runState;
    return ok;
}
