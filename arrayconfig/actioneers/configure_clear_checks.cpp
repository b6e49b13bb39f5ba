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

#include "actioneers/array_letters.h"
#include "actioneers/configure.h"
#include "actioneers/dry_scope.h"
#include "actioneers/held_layout.h"
#include "common/error_catalogue.h"
#include "core/attribute_text.h"
#include "interface/presentation_mod/array.h"
#include "script/error_collector.h"
#include "script/script_model_readers.h"

namespace {

// An array the clear keeps, as the controller names it before the clear.
struct KeptArrayBefore {
    KeptArray kept;
    std::string label;
    std::vector<std::string> driveIds;
};

std::vector<KeptArrayBefore> keptArraysBefore(const ActioneerDevice& controller)
{
    std::vector<KeptArrayBefore> arrays;
    for (KeptArray& kept : arraysTheClearKeeps(controller)) {
        KeptArrayBefore before{kept, Core::attributeText(kept.array, Interface::PresentationMod::Array::ATTR_NAME_ARRAY_LABEL),
                               {}};
        for (const ActioneerDevice& drive : kept.drives)
            before.driveIds.push_back(ScriptModel::getDriveId(drive));
        arrays.push_back(std::move(before));
    }
    return arrays;
}

std::string joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

// A refusal the arrays the clear keeps bear on: a script's array letter,
// which they take first once the clear has run, or one of their drives.
bool keptArraysBearOn(const CError::Entry& refusal, const std::vector<KeptArrayBefore>& kept)
{
    if (refusal.code == ErrorCatalogue::ERROR_NOT_NEXT_ARRAY || refusal.code == ErrorCatalogue::ERROR_ARRAY_EXISTS)
        return true;
    for (const KeptArrayBefore& array : kept)
        for (const std::string& id : array.driveIds)
            if (refusal.detail.find("\"" + id + "\"") != std::string::npos)
                return true;
    return false;
}

// Which arrays and logical drives the clear keeps, and why a script run
// with -reset cannot make its arrays as on an empty controller. Read while
// the stage stands, which names the kept arrays as the clear leaves them.
std::string keptArraysNote(const std::vector<KeptArrayBefore>& kept)
{
    std::string arrays;
    std::size_t drives = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        std::vector<std::string> units;
        for (std::uint16_t unit : kept[i].kept.units)
            units.push_back(std::to_string(unit + 1));
        drives += units.size();
        arrays += (i == 0 ? "" : i + 1 == kept.size() ? " and " : ", ") + std::string("Array ") + kept[i].label + " (" +
                  joined(kept[i].driveIds) + ") as Array " +
                  Core::attributeText(kept[i].kept.array, Interface::PresentationMod::Array::ATTR_NAME_ARRAY_LABEL) +
                  ", for Logical Drive" + (units.size() == 1 ? " " : "s ") + joined(units);
    }
    return "; the clear keeps " + arrays + ": another controller owns " +
           (drives == 1 ? "that logical drive" : "those logical drives") +
           ", which no clear of this controller deletes, so a script's new arrays start at Array " +
           arrayIndexToLetter(static_cast<int>(kept.size())) + " and take none of " +
           (kept.size() == 1 ? "its" : "their") + " drives";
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
            // The lines of every section judged, in the run's order: a drive a
            // later section makes moves a held one as much as an earlier
            // section's does.
            ScriptCommandList lines;
            for (const ScriptControllerSection* section : sections)
                lines.insert(lines.end(), section->commands->begin(), section->commands->end());
            return [this, controller, held = std::move(held), lines = std::move(lines),
                    run = std::move(run), kept = std::move(kept)](bool applied, CError& errors) {
                // Where the stage laid the drives out, read while it stands.
                const HeldLayout::DrivePlaces staged = HeldLayout::drivePlaces(stageRoot(controller));
                const HeldLayout::ScriptedDrives scripted = HeldLayout::scriptedDrives(lines);
                // A section refused already is refused for that alone, as the
                // run refuses it.
                if (!applied || errors.hasErrors()) {
                    if (!kept.empty() && !errors.entries().empty() && errors.entries().back().isError &&
                        keptArraysBearOn(errors.entries().back(), kept)) {
                        const CError::Entry refusal = errors.entries().back();
                        errors.rewordLastError(refusal.text, refusal.detail + keptArraysNote(kept));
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
        ok = judgeOnStage(
            sectionsFrom(i), [&](ScriptControllerSection* section) { return applySection(section, firstDrive); },
            nullptr, StageStart::AS_IT_IS);
    }
    m_sectionState = runState;
    return ok;
}
