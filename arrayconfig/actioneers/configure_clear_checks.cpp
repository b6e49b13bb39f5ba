// The checks a Configure section passes before the run first writes to its
// controller: before the clear that the reset flag or
// ClearConfigurationWithDataLoss= YES asks for, and, for a controller the run
// clears nothing of, before its first creation (checkBeforeFirstWrite).
// Once the clear has run, a script the run refuses leaves the controller with
// no configuration at all; so the section is judged first by the run's own steps, in the run's order,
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
#include <string>
#include <utility>

#include "actioneers/configure.h"
#include "actioneers/dry_scope.h"
#include "actioneers/held_layout.h"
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
            m_sizeRefusal.reset();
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
                    if (m_sizeRefusal)
                        HeldLayout::rewordUnkeptSizeRefusal(held, staged, scripted, run, *m_sizeRefusal, errors);
                    return false;
                }
                return !HeldLayout::refuseMovedDrive(held, staged, scripted, errors, run);
            };
        });
    m_sectionState = runState;
    return ok;
}

bool CConfigActioneer::checkBeforeFirstWrite()
{
    // A run that clears nothing writes as it goes: a line it refuses part
    // way leaves what it made before, and a rerun of the mended script then
    // meets those drives and arrays made already. So the steps are run dry
    // first, on the controller as it is, in the run's order: what they
    // refuse is refused before the first write, with nothing made. What
    // only the controller refuses (a command that fails) the run meets where
    // it comes, and its entry says what was made.
    const SectionState runState = m_sectionState;
    const ClearPredicate any = [](ScriptControllerSection*) { return true; };
    const ClearPredicate clears = [this](ScriptControllerSection* section) { return clearsConfiguration(section); };
    bool ok = true;
    for (size_t i = 0; i < m_controllerSections.size() && ok; ++i) {
        ScriptControllerSection* record = m_controllerSections[i].get();
        // Judged once, from its first section; one that a section clears was
        // judged before its clear.
        if (firstSectionFor(record, any) != record || firstSectionFor(record, clears) != nullptr)
            continue;
        m_error->setControllerContext(record->controller->m_id, record->controller->m_name);
        if (!readController(record))
            return false;
        const FirstDriveSettings firstDrive(record->device(), false);
        ok = judgeOnStage(
            sectionsFrom(i), [&](ScriptControllerSection* section) { return applySection(section, firstDrive); },
            nullptr, StageStart::AS_IT_IS);
    }
    m_sectionState = runState;
    return ok;
}
