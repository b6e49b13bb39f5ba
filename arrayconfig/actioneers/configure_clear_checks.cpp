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
#include <vector>

#include "actioneers/configure.h"
#include "actioneers/dry_scope.h"
#include "actioneers/held_layout.h"
#include "common/error_catalogue.h"
#include "core/attribute_text.h"
#include "interface/presentation_mod/array.h"
#include "script/error_collector.h"
#include "script/script_model_readers.h"

namespace {

// An array the clear keeps: its facts as the controller names them before
// the clear, and the array itself, whose label after the clear the stage
// gives it.
struct KeptArrayBefore {
    HeldLayout::KeptArrayFacts facts;
    ActioneerDevice array;
};

std::vector<KeptArrayBefore> keptArraysBefore(const ActioneerDevice& controller)
{
    std::vector<KeptArrayBefore> arrays;
    for (const KeptArray& kept : arraysTheClearKeeps(controller)) {
        KeptArrayBefore before{{}, kept.array};
        before.facts.label =
            Core::attributeText(kept.array, Interface::PresentationMod::Array::ATTR_NAME_ARRAY_LABEL);
        for (const ActioneerDevice& drive : kept.drives)
            before.facts.drives.push_back(ScriptModel::getDriveId(drive));
        before.facts.units.assign(kept.units.begin(), kept.units.end());
        arrays.push_back(std::move(before));
    }
    return arrays;
}

// The kept arrays' facts with the labels the stage gives them, read while
// it stands.
std::vector<HeldLayout::KeptArrayFacts> keptArraysStaged(const std::vector<KeptArrayBefore>& kept)
{
    std::vector<HeldLayout::KeptArrayFacts> facts;
    for (const KeptArrayBefore& array : kept) {
        facts.push_back(array.facts);
        facts.back().labelAfter =
            Core::attributeText(array.array, Interface::PresentationMod::Array::ATTR_NAME_ARRAY_LABEL);
    }
    return facts;
}

// A refusal the arrays the clear keeps bear on, by its data: a script's
// array letter, which they take first once the clear has run, or a new
// array's drive list (refusedDrives, where the selection refused the last
// entry; null where it did not) naming one of their drives.
bool keptArraysBearOnLastError(const std::vector<HeldLayout::KeptArrayFacts>& kept, const CError& errors,
                               const std::vector<std::string>* refusedDrives)
{
    if (kept.empty() || errors.entries().empty() || !errors.entries().back().isError)
        return false;
    const int code = errors.entries().back().code;
    if (code == ErrorCatalogue::ERROR_NOT_NEXT_ARRAY || code == ErrorCatalogue::ERROR_ARRAY_EXISTS)
        return true;
    return code == ErrorCatalogue::ERROR_CANNOT_CREATE_ARRAY && refusedDrives != nullptr &&
           HeldLayout::takesKeptDrives(kept, *refusedDrives);
}

}  // namespace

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
            std::vector<KeptArrayBefore> kept = keptArraysBefore(controller);
            firstDrive.emplace(controller, true);
            m_numberRefusal.reset();
            m_sizeRefusal.reset();
            m_refusedArrayDrives.reset();
            m_stagedLines.clear();
            // The lines of every section judged, in the run's order: a drive a
            // later section makes moves a held one as much as an earlier
            // section's does.
            ScriptCommandList lines;
            for (const ScriptControllerSection* section : sections)
                lines.insert(lines.end(), section->commands->begin(), section->commands->end());
            return [this, controller, held = std::move(held), lines = std::move(lines),
                    clearing = std::move(run), kept = std::move(kept)](bool applied, CError& errors) {
                // Where the stage laid the drives out, and the kept arrays'
                // labels, read while it stands.
                const HeldLayout::DrivePlaces staged = HeldLayout::drivePlaces(stageRoot(controller));
                HeldLayout::ClearingRun run = clearing;
                run.kept = keptArraysStaged(kept);
                // Each drive's lines as the stage numbered it.
                const HeldLayout::ScriptedDrives scripted =
                    HeldLayout::asStaged(HeldLayout::scriptedDrives(lines), m_stagedLines);
                // A section refused already is refused for that alone, as the
                // run refuses it.
                if (!applied || errors.hasErrors()) {
                    const bool selectionRefused =
                        m_refusedArrayDrives && m_refusedArrayDrives->entry + 1 == errors.entries().size();
                    if (keptArraysBearOnLastError(run.kept, errors,
                                                  selectionRefused ? &m_refusedArrayDrives->drives : nullptr)) {
                        const CError::Entry refusal = errors.entries().back();
                        errors.rewordLastError(refusal.text, refusal.detail + HeldLayout::keptArraysNote(run.kept));
                    }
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

namespace {

bool g_checkBeforeFirstWriteLeftOut = false;

}  // namespace

void CConfigActioneer::leaveOutCheckBeforeFirstWrite()
{
    g_checkBeforeFirstWriteLeftOut = true;
}

bool CConfigActioneer::checkBeforeFirstWrite()
{
    if (g_checkBeforeFirstWriteLeftOut)
        return true;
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
        // A staged line names a drive of its own controller's stage.
        m_stagedLines.clear();
        ok = judgeOnStage(
            sectionsFrom(i), [&](ScriptControllerSection* section) { return applySection(section, firstDrive); },
            nullptr, StageStart::AS_IT_IS);
    }
    m_sectionState = runState;
    return ok;
}
