// The check a Configure section passes before the clear that the reset flag
// or ClearConfigurationWithDataLoss= YES asks for. Once the clear has run, a
// script the run refuses leaves the controller with no configuration at all;
// so every step of the section is judged first, in the run's order, against
// the controller as the clear would leave it, and nothing is sent.
//
// The steps other than the creation of arrays and logical drives (the
// firmware flash, each new logical drive's presentation and path settings,
// the controller settings and the host lines) are the run's own functions
// run dry: what each would change is carried to the later ones in a
// DryRunModel (the logical drives made by then, the presentation state, the
// hosts named). They write to a collector of the check's own, of which only
// a refusal's entry moves to the run's: a warning is the run's to give when
// it meets the line.
//
// The arrays, their spares and their logical drives are the run's own steps
// too. The run makes a new array in the device tree alone until its first
// logical drive is written; on the controller staged in the tree as the clear
// leaves it (a ClearedStage) every array the section makes is marked staged,
// and the creation of a logical drive on a staged array reads and writes
// nothing but hangs the drive into the tree with its number and extent. So
// each creation meets the drives, the space and the numbers the earlier ones
// took, a caching array the drives it may cache, and a caching logical drive
// the drive it caches. The tree is read again from the controller when they
// are done, before the presentation and settings of the drives made.
//
// A script carries no start blocks: a new logical drive takes the space after
// the last one of its array. So a logical drive the section makes again as
// the controller holds it (its drives, level and size, whatever its number)
// but that the stage lays out from another block would come back with its
// data lost; the check refuses that too.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "actioneers/configure.h"
#include "actioneers/controller_settings_support.h"
#include "actioneers/dry_run.h"
#include "actioneers/held_layout.h"
#include "actioneers/reconfigure.h"
#include "common/error_catalogue.h"
#include "core/attribute_text.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/presentation_mod/array.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "interface/storage_mod/storage_system.h"
#include "schema/array.h"
#include "script/error_collector.h"
#include "script/script_grammar.h"
#include "script/script_model_readers.h"

namespace {

using namespace ErrorCatalogue;

typedef Common::shared_ptr<Core::Device> DevicePtr;

}  // namespace

bool CConfigActioneer::clearsConfiguration(ScriptControllerSection* record) const
{
    return m_reset || scriptClearsConfiguration(record);
}

bool CConfigActioneer::checkBeforeClear(ScriptControllerSection* record)
{
    const DevicePtr controller = record->device();
    // The steps run on a collector of their own: a refusal's entry moves to
    // the run's, while the warnings are the run's to give when it meets them.
    CError dryErrors("");
    dryErrors.setControllerContext(record->controller->m_id, record->controller->m_name);
    CError& errors = dryErrors;
    // The clear resets the controller's settings, which turns presentation
    // off.
    DryRunModel model;
    struct DryView {
        CConfigActioneer& actioneer;
        CError* runErrors;
        ~DryView()
        {
            runErrors->takeErrorsFrom(*actioneer.m_error);
            actioneer.m_error = runErrors;
            actioneer.m_dry = nullptr;
        }
    } dryView{*this, m_error};
    m_error = &dryErrors;
    m_dry = &model;
    // A controller the clear cannot reach is refused as the clear refuses
    // it, not by the first step that would meet its configuration.
    if (!clearPossible(controller))
        return false;
    bool sspEnabled = false;
    bool automaticPath = true;
    getSspAndPathModeFlags(record, sspEnabled, automaticPath);
    // The flash comes right after the clear.
    const ScriptCommand* flash = findCommand(*record->commands, SCOPE_CONTROLLER, CommandType::FLASH_FIRMWARE);
    if (flash != nullptr && !flashControllerFirmware(controller, flash->value, false))
        return false;
    bool ok = true;
    const ScriptSectionList arrays = splitArraySections(record, ok);

    // The arrays and their logical drives are made first, by the run's own
    // steps on the controller staged as the clear leaves it, each meeting
    // what the earlier ones made. The refusal of the first that cannot be
    // made is taken up below in the run's order, after the steps before it;
    // the stage ends before any later step, which meets the controller as it
    // is.
    CError stageErrors("");
    stageErrors.setControllerContext(record->controller->m_id, record->controller->m_name);
    // The logical-drive sub-sections made, in the run's order, with the
    // number each names and the drives it made.
    struct MadeDrives {
        ScriptControllerSection* section;
        std::string number;
        size_t count;
    };
    std::vector<MadeDrives> made;
    std::vector<ScriptSectionList> driveSections;
    m_namedDrives = namedLogicalDriveNumbers(*record->commands);
    bool stageRefused = false;
    // Where the controller's logical drives lie now, before the stage
    // unhangs them.
    const HeldLayout::DrivePlaces held = HeldLayout::drivePlaces(stageRoot(controller));
    {
        const ClearedStage stage(controller);
        CError* const stepErrors = m_error;
        m_error = &stageErrors;
        for (size_t a = 0; ok && !stageRefused && a < arrays.size(); ++a) {
            ActioneerDevice array;
            const std::size_t errorsBefore = ActioneerSupport::errorCount(stageErrors);
            if (!configureArray(arrays[a].get(), array) || !array ||
                ActioneerSupport::errorCount(stageErrors) != errorsBefore) {
                stageRefused = true;
                break;
            }
            if (auto* staged = dynamic_cast<Schema::Array*>(array.get()))
                staged->setStaged(true);
            // A line out of place in the sub-section is the run's refusal too.
            bool sectionsRead = true;
            driveSections.push_back(splitLogicalDriveSections(arrays[a].get(), sectionsRead));
            const ScriptSectionList& drives = driveSections.back();
            if (!sectionsRead) {
                stageRefused = true;
                break;
            }
            for (size_t d = 0; d < drives.size(); ++d) {
                const int before = countLogicalDrives(array);
                std::string number;
                if (!makeLogicalDrives(drives[d].get(), array, number)) {
                    stageRefused = true;
                    break;
                }
                made.push_back({drives[d].get(), number, static_cast<size_t>(countLogicalDrives(array) - before)});
                // As the run reads the controller again after a creation.
                stage.refresh();
            }
        }
        const HeldLayout::DrivePlaces staged = HeldLayout::drivePlaces(stageRoot(controller));
        if (ok && !stageRefused)
            stageRefused = HeldLayout::refuseMovedDrive(held, staged, stageErrors);
        else if (stageRefused)
            HeldLayout::rewordNumberRefusal(held, staged, stageErrors);
        m_error = stepErrors;
        m_createdArrays.clear();
        m_madeDrives.clear();
    }

    // Once made, the drives are presented as the section asks; they are not
    // there, so their controller stands for them.
    for (const MadeDrives& drives : made) {
        if (!ok)
            break;
        model.logicalDrives += static_cast<long long>(drives.count);
        ok = presentNewLogicalDrives(controller, controller, sspEnabled, automaticPath) &&
             applyLogicalDriveSettings(drives.section, controller, drives.number);
    }
    if (ok && stageRefused) {
        errors.takeErrorsFrom(stageErrors);
        return false;
    }
    // The controller's settings and then its host lines come after the
    // arrays, as in the run, on the logical drives the run has made by then.
    ok = ok && applyControllerSettings(record);
    return ok && !errors.hasErrors();
}
