// The check a Configure section passes before the clear that the reset flag
// or ClearConfigurationWithDataLoss= YES asks for. Once the clear has run, a
// script the run refuses leaves the controller with no configuration at all;
// so the section is judged first by the run's own steps, in the run's order:
// the check calls the function the run applies a section with
// (CConfigActioneer::applySection), dry, inside a DryRun. Each step then
// judges its line on the controller staged as the clear and the earlier steps
// leave it and sends nothing; a step added to the run joins the check by
// itself, and one that forgot its dry form trips the send fuse.
//
// A script carries no start blocks: a new logical drive takes the space after
// the last one of its array. So a logical drive the section makes again as
// the controller holds it (its drives, level and size, whatever its number)
// but that the stage lays out from another block, shorter or in other strips
// would come back with its data lost; the check refuses that too.
#include "actioneers/configure.h"
#include "actioneers/dry_run.h"
#include "actioneers/held_layout.h"
#include "script/error_collector.h"

bool CConfigActioneer::clearsConfiguration(ScriptControllerSection* record) const
{
    return m_reset || scriptClearsConfiguration(record);
}

bool CConfigActioneer::checkBeforeClear(ScriptControllerSection* record)
{
    const ActioneerDevice controller = record->device();
    // A controller the clear cannot reach is refused as the clear refuses
    // it, not by the first step that would meet its configuration. It is
    // judged on the controller as it is, before the stage stands for it, and
    // a warning of the clear is the run's to give when it clears.
    CError clearErrors("");
    clearErrors.setControllerContext(record->controller->m_id, record->controller->m_name);
    if (!clearPossible(controller, clearErrors)) {
        m_error->takeErrorsFrom(clearErrors);
        return false;
    }
    // Where the controller's logical drives lie now, before the stage
    // unhangs them.
    const HeldLayout::DrivePlaces held = HeldLayout::drivePlaces(stageRoot(controller));
    // Read before the stage, as the run reads them before its clear.
    const FirstDriveSettings firstDrive(controller, true);
    DryRun dry(*this, *record);
    bool ok = applySection(record, firstDrive);
    // Where the stage laid the drives out, read while it stands.
    const HeldLayout::DrivePlaces staged = HeldLayout::drivePlaces(stageRoot(controller));
    // A section refused already is refused for that alone, as the run
    // refuses it.
    if (ok && !dry.errors().hasErrors())
        ok = !HeldLayout::refuseMovedDrive(held, staged, HeldLayout::scriptedDrives(*record->commands), dry.errors());
    else
        HeldLayout::rewordNumberRefusal(held, staged, dry.errors());
    return dry.sentNothing() && ok && !dry.errors().hasErrors();
}
