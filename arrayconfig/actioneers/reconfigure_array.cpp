// CReconfigActioneer::reconfigureArray: one array sub-section of a Reconfigure
// script. It splits or joins the array it names, or brings the array's data
// drives, spare drives and spare rebuild mode in line with the section; it never
// creates an array.
#include <vector>

#include "actioneers/controller_settings_support.h"
#include "actioneers/reconfigure.h"
#include "actioneers/refusal_texts.h"
#include "common/error_catalogue.h"
#include "common/string_utils.h"
#include "interface/presentation_mod/array.h"
#include "interface/storage_mod/array.h"
#include "schema/array.h"
#include "script/error_collector.h"
#include "script/script_model_readers.h"

using namespace ActioneerSupport;

namespace {

using namespace ErrorCatalogue;

// The four tests below call this for the array's present data drives, so they compare against the
// same kind of id that the script's comma-separated list holds.
std::vector<std::string> dataDriveIds(const ActioneerDevice& array)
{
    return ScriptModel::getAssociatedDriveIds(array, Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE, false);
}

}  // namespace

// Order does not count, membership does. The size test alone would take A,B,D for A,B,C, and a
// repeated id cannot stand in for a missing one: A,A,B has three entries like A,B,C but lacks C.
bool CReconfigActioneer::isSameDriveSet(ActioneerDevice array, const std::string& driveList)
{
    const std::vector<std::string> current = dataDriveIds(array);
    const std::vector<std::string> requested = StringUtils::split(driveList, ",");
    return requested.size() == current.size() && StringUtils::containsAll(requested, current) &&
           StringUtils::containsAll(current, requested);
}

// A shrink names only drives the array already has, and fewer of them: for A,B,C,D the list A,B,C
// qualifies, while A,B,E does not because E is new.
bool CReconfigActioneer::isShrinkRequest(ActioneerDevice array, const std::string& driveList)
{
    const std::vector<std::string> current = dataDriveIds(array);
    const std::vector<std::string> requested = StringUtils::split(driveList, ",");
    return requested.size() < current.size() && StringUtils::containsAll(current, requested);
}

// An expansion must repeat the drives the array has and add to them: for A,B,C the list A,B,C,D
// qualifies, while A,B,D,E is longer but drops C and is no expansion.
bool CReconfigActioneer::isExpandRequest(ActioneerDevice array, const std::string& driveList)
{
    const std::vector<std::string> current = dataDriveIds(array);
    const std::vector<std::string> requested = StringUtils::split(driveList, ",");
    return requested.size() > current.size() && StringUtils::containsAll(requested, current);
}

// One replaced drive is enough: for A,B,C the list A,B,D is a move as much as D,E,F is. The equal
// count keeps this apart from shrink and expansion.
bool CReconfigActioneer::isMoveRequest(ActioneerDevice array, const std::string& driveList)
{
    const std::vector<std::string> current = dataDriveIds(array);
    const std::vector<std::string> requested = StringUtils::split(driveList, ",");
    return requested.size() == current.size() && !StringUtils::containsAll(requested, current);
}

// SPLIT is looked at first, then JOIN, and only a section in which neither was carried out has its
// drive settings gathered and passed to changeArrayDrives. A section that splits or joins
// therefore ignores its own drive and spare lists. False means that something was refused or
// failed.
bool CReconfigActioneer::reconfigureArray(ScriptControllerSection* arraySection)
{
    const ActioneerDevice controller = arraySection->device();
    const ScriptCommandList& commands = *arraySection->commands;
    bool result = true;
    // Set once splitArray or joinArrays has been called, whatever it returned. It keeps a JOIN
    // from following a SPLIT on the same array and ends the handling of the section.
    bool handled = false;
    // Only a plain ARRAY command counts here. A section that names its array with CACHING_ARRAY is
    // refused for SPLIT and JOIN as one without an array.
    const ScriptCommand* arrayCommand = findCommand(commands, SCOPE_ARRAY, CommandType::ARRAY);

    if (const ScriptCommand* split = findCommand(commands, SCOPE_ARRAY, CommandType::SPLIT)) {
        if (!arrayCommand) {
            m_error->addError(ERROR_MISSING_ARRAY, "");
            result = false;
        } else if (const ActioneerDevice array = findArrayByLabel(controller, arrayCommand->value)) {
            result = splitArray(array, split->value, *m_error, *this);
            handled = true;
            // A successful split changes which arrays the controller has, so the controller is
            // read again before another label is looked up on it.
            if (result)
                readAgain(controller);
        } else {
            m_error->addError(ERROR_MISSING_ARRAY, ": " + arrayCommand->value);
            result = false;
        }
    }
    const ScriptCommand* join = findCommand(commands, SCOPE_ARRAY, CommandType::JOIN);
    if (join && !handled) {
        if (!arrayCommand) {
            m_error->addError(ERROR_MISSING_ARRAY, "");
            // The target is resolved before the array, so when both labels are unknown only the
            // target is reported.
            result = false;
        } else if (const ActioneerDevice target = findArrayByLabel(controller, join->value); !target) {
            m_error->addError(ERROR_JOIN_TARGET, " :" + join->value);
            result = false;
        } else if (const ActioneerDevice array = findArrayByLabel(controller, arrayCommand->value); !array) {
            m_error->addError(ERROR_MISSING_ARRAY, ":" + arrayCommand->value);
            result = false;
        } else {
            result = joinArrays(array, target, *m_error, *this);
            handled = true;
            if (result)
                readAgain(controller);
        }
    }

    std::string label;
    std::string drives;
    std::string spares;
    std::string mode;
    bool isCaching = false;
    // The values are gathered first and acted on after the loop, so the order of commands in the
    // script does not matter. When a command is repeated, its last value wins.
    for (const ScriptCommand* command : commands) {
        // Stops on a failed split or join before any value is read, and on a DRIVETYPE refused in
        // the previous turn. When DRIVETYPE is the last command, the test after the loop catches
        // it instead.
        if (!result)
            return result;
        if (handled)
            break;
        if (command->scope != SCOPE_ARRAY)
            continue;
        switch (command->kind) {
            case CommandType::ARRAY:
                label = command->value;
                break;
            case CommandType::CACHING_ARRAY:
                label = command->value;
                isCaching = true;
                break;
            case CommandType::DRIVE:
                drives = command->value;
                break;
            case CommandType::ONLINE_SPARE:
                spares = command->value;
                break;
            case CommandType::ONLINE_SPARE_MODE:
                mode = command->value;
                break;
            case CommandType::DRIVETYPE:
                m_error->addError(ERROR_INVALID_DRIVE_TYPE, ", DRIVETYPE is not valid in Reconfig mode");
                result = false;
                break;
            default:
                break;
        }
    }
    if (!result || handled)
        return result;

    if (label.empty()) {
        m_error->addError(ERROR_ARRAY_NOT_SPECIFIED, "");
        return false;
    }
    const ActioneerDevice array = findArrayByLabel(controller, label);
    if (!array) {
        m_error->addError(ERROR_MISSING_ARRAY, ": " + label);
        return false;
    }
    if (!mode.empty() && spares.empty()) {
        // A spare rebuild mode takes effect only together with a spare list; one that
        // would be dropped is a failed request, not a silent one.
        m_error->addError(ERROR_SPARE_MODE, ", ONLINESPAREMODE needs ONLINESPARE in Reconfigure mode");
        return false;
    }
    // The mode needs no test of its own: a mode without a spare list was refused just above. A
    // section with neither list is a success with nothing to do here, also for a caching array.
    if (drives.empty() && spares.empty())
        return true;
    return changeArrayDrives(array, drives, spares, mode, isCaching);
}

// Refusals that need no look at the spare drives come first, then the spare change, then the data
// drive change. A failed spare change stops the data drives from being touched. An empty list
// means that its part stays as it is.
bool CReconfigActioneer::changeArrayDrives(ActioneerDevice array, const std::string& driveList,
                                           const std::string& spareList, const std::string& spareMode,
                                           bool isCachingArray)
{
    bool result = true;
    if (isCachingArray) {
        m_error->addError(ERROR_CACHING_ARRAY, ". The configuration of the Caching Array cannot be changed.");
        result = false;
        if (!isSameDriveSet(array, driveList))
            m_error->addError(ERROR_NOT_MODIFIABLE,
                              ". The physical drive assignments in a Caching Array cannot be changed.");
    }
    // Spares must be named or given as a keyword; a bare count such as 2 is refused. The function
    // goes on after this entry so that a faulty drive list is reported in the same run.
    if (StringUtils::isNumber(spareList)) {
        m_error->addError(ERROR_SPARE_COUNT, "");
        result = false;
    }
    if (StringUtils::isNumber(driveList) || driveList == "*") {
        m_error->addError(ERROR_DRIVE_COUNT, "");
        return false;
    }
    if (!result)
        return false;

    if (!spareList.empty()) {
        const ActioneerDevice controller = array->getParent();
        const std::vector<std::string> current =
            ScriptModel::getAssociatedDriveIds(array, Interface::StorageMod::Array::ASSOCIATION_SPARE_DRIVE, false);
        const std::vector<std::string> unassigned = ScriptModel::getUnassignedDriveIds(controller);
        const std::vector<std::string> requested = StringUtils::split(spareList, ",");
        const std::vector<std::string> others = ScriptModel::getSpareDriveIds(
            controller, attributeText(array, Interface::PresentationMod::Array::ATTR_NAME_ARRAY_LABEL));

        bool setChanges = false;
        // The net number of drives the request takes beyond the spares the array has. It is signed
        // because a shorter list gives a negative value: three spares now and one requested make
        // -2, which passes the test below.
        long needed = 0;
        if (spareList == "*") {
            // With no unassigned drive there is nothing to add, so the array's spares are left
            // alone.
            setChanges = !unassigned.empty();
            needed = static_cast<long>(unassigned.size());
        } else if (spareList == "NO") {
            setChanges = !current.empty();
        } else if (spareList == "YES" && current.empty()) {
            setChanges = true;
            needed = 1;
        } else {
            // Only the difference has to be found: with two spares now and three requested, one
            // further drive is enough.
            setChanges = !StringUtils::sameElements(current, requested);
            needed = static_cast<long>(requested.size()) - static_cast<long>(current.size());
        }
        const bool modeChanges =
            !spareMode.empty() &&
            spareMode != attributeText(array, Interface::StorageMod::Array::ATTR_NAME_SPARE_REBUILD_MODE);
        // When the set changes, the mode travels in the same call. An unchanged set with another
        // mode still needs the call, and when neither differs nothing is sent.
        if (setChanges) {
            if (static_cast<long>(unassigned.size() + others.size()) >= needed) {
                result = setArraySpares(array, driveList, spareList, spareMode);
            } else {
                // The number shown includes the array's present spares, since the list may name
                // them again. With one present, one unassigned, no others and three requested, two
                // more are needed but one is available, and the text says that 2 drives can be
                // spares.
                m_error->addError(
                    ERROR_TOO_FEW_SPARES,
                    tooFewSparesDetail(attributeText(array, Interface::PresentationMod::Array::ATTR_NAME_ARRAY_LABEL),
                                       spareList, current.size() + unassigned.size() + others.size()));
                result = false;
            }
        } else if (modeChanges) {
            result = setArraySpares(array, driveList, spareList, spareMode);
        }
    }

    if (result && !driveList.empty()) {
        // Must come before the comparisons below. An expansion that stopped part way leaves the
        // array with its new drives, so the list that asks for it again would match the array's
        // drives and pass as done while logical drives still lie on fewer.
        const std::vector<std::string> behind = logicalDrivesBehindArrayDrives(array);
        if (!behind.empty()) {
            // Past this point the size comparisons exclude one another, so at most one
            // transformation fits. A list equal to the present drives matches none of them and
            // leaves the result true, with nothing run.
            result = finishExpansion(array, driveList, behind);
        } else if (isShrinkRequest(array, driveList)) {
            result = shrinkArray(array, driveList);
        } else if (isExpandRequest(array, driveList)) {
            result = expandArray(array, driveList);
        } else if (isMoveRequest(array, driveList)) {
            result = moveArray(array, driveList);
        } else if (!isSameDriveSet(array, driveList)) {
            // Kept, dropped and new drives mixed: no transformation makes that list,
            // and the request must not pass as done.
            m_error->addError(ERROR_DRIVE_STEP,
                              ", list every drive of the array and the drives to add, only the drives to keep, "
                              "or as many other drives as the array has");
            result = false;
        }
    }
    return result;
}
