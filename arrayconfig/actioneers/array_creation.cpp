// Array creation and spare assignment: a new data or caching array from a
// drive list, and the spare set and rebuild mode of an array.
#include "actioneers/actioneer.h"

#include <algorithm>
#include "actioneers/drive_selection.h"
#include "actioneers/refusal_texts.h"
#include "actioneers/run_operation.h"
#include "common/error_catalogue.h"
#include "common/string_utils.h"
#include "core/attribute_text.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/config_mod/array.h"
#include "interface/config_mod/array_controller.h"
#include "interface/presentation_mod/array.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/physical_drive.h"
#include "schema/array.h"
#include "schema/owning_controller.h"
#include "schema/physical_drive.h"
#include "script/error_collector.h"
#include "script/script_model_readers.h"

namespace QorlDevice = Interface::QORLMod::Device;

namespace {

using namespace ErrorCatalogue;

typedef Common::shared_ptr<Core::Device> DevicePtr;

// The separator goes in front of every text but the first, so one text comes back unchanged and an
// empty list gives an empty string.
std::string joinTexts(const std::vector<std::string>& texts, const char* separator)
{
    std::string joined;
    for (size_t i = 0; i < texts.size(); ++i)
    {
        if (i != 0)
            joined += separator;
        joined += texts[i];
    }
    return joined;
}

// The drive selection's texts set apart from the entry's own text, each once:
// some begin with a blank of their own, which after ", Disk Selection Error: "
// made two, and others none, which ran "Invalid Spare Duplicate drive" into
// one phrase.
std::string selectionText(const std::string& text)
{
    return StringUtils::trimLeft(text);
}

// Builds the tail of an invalid-spare entry: the failures " A" and "B" become ", A, B". Without
// failure texts it is a single blank, which happens when the selection came back empty or with the
// wrong number of drives but gave no reason.
std::string spareSelectionDetail(const std::vector<std::string>& failures)
{
    if (failures.empty())
        return " ";
    std::vector<std::string> texts;
    for (const std::string& failure : failures)
        texts.push_back(selectionText(failure));
    return ", " + joinTexts(texts, ", ");
}

// Adds one unique-id argument for each drive, in list order, until limit arguments are set. A
// drive without a unique id is skipped and does not count towards the limit.
void addDriveArguments(const Common::shared_ptr<Core::DeviceOperation>& operation,
                       const Common::list<DevicePtr>& drives, unsigned long long limit)
{
    for (const DevicePtr& drive : drives) {
        if (limit == 0)
            break;
        if (!drive->hasAttribute(QorlDevice::ATTR_NAME_UNIQUE_ID))
            continue;
        setOperationArgument(operation, QorlDevice::ATTR_NAME_UNIQUE_ID,
                             Core::attributeText(drive, QorlDevice::ATTR_NAME_UNIQUE_ID));
        --limit;
    }
}

}  // namespace

// Chooses the data drives, sends the creation, finds the new array in the tree and then gives it
// its spares. A null result means that no array can be handed on; the drives are chosen before
// anything is sent, so a refused drive list leaves the tree as it was.
ActioneerDevice CActioneer::createArray(ActioneerDevice controller, bool caching, const std::string& driveList,
                                        const std::string& interfaceType, const std::string& spareList,
                                        const std::string& rebuildMode)
{
    const char* operationName = caching ? Interface::ConfigMod::ArrayController::OPERATION_WRITE_CREATE_CACHING_ARRAY
                                        : Interface::ConfigMod::ArrayController::OPERATION_WRITE_CREATE_ARRAY;
    if (!controller->hasOperation(operationName))
        return ActioneerDevice();
    Common::shared_ptr<Core::DeviceOperation> operation = controller->getOperation(operationName);

    Common::list<DevicePtr> drives;
    if (!chooseArrayDrives(controller, driveList, interfaceType, spareList, drives))
        return ActioneerDevice();

    // The largest unsigned value serves as no limit: the number of data drives was already settled
    // by chooseArrayDrives.
    addDriveArguments(operation, drives, ~0ULL);
    if (!rebuildMode.empty())
        setOperationArgument(operation, Interface::StorageMod::Array::ATTR_NAME_SPARE_REBUILD_MODE, rebuildMode);
    // The array is made in the tree alone until its first logical drive is
    // written, dry too.
    const Core::OperationReturn result = send(controller, operation, StageEffect::inTreeAlone());
    if (!result.isSuccess()) {
        // Named by its drives, as the script wrote them, and with the
        // controller's reason: a bare entry leaves the user to guess which array.
        m_error->addError(ERROR_CANNOT_CREATE_ARRAY, formatRefusal(", Drive = " + driveList, result));
        return ActioneerDevice();
    }

    // The creation's result carries only the new array's number, so the device is looked up below
    // the controller. Type and number must both match, which keeps another kind of device with the
    // same attribute value from being taken for the array.
    Core::DeviceFinder finder(controller);
    finder.addCriterion(Core::AttributePair(QorlDevice::ATTR_NAME_TYPE,
                                            Core::AttributeValue(Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY)));
    finder.addCriterion(Core::AttributePair(
        Interface::StorageMod::Array::ATTR_NAME_ARRAY_NUMBER,
        Core::AttributeValue(result.getValueString(Interface::StorageMod::Array::ATTR_NAME_ARRAY_NUMBER))));
    const DevicePtr array = finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
    // A creation that reports success but leaves no array behind cannot take
    // the script's logical drives; going on silently would end the run clean.
    if (!array) {
        m_error->addError(ERROR_CANNOT_CREATE_ARRAY, ", the new array was not found after its creation.");
        return ActioneerDevice();
    }
    // Dry, the stage's listing reads an array that holds no logical drive.
    readAgain(array, Reading::ALONE);
    // Recorded before the spares are set, so that an array whose spares are refused still counts
    // as made by this run, which is the condition for deleteArrayIfEmpty to remove it.
    m_createdArrays.push_back(Core::attributeText(array, QorlDevice::ATTR_NAME_UNIQUE_ID));
    // The array is returned whether or not its spares are accepted; a refusal shows in the entry
    // that setArraySpares adds to the collector.
    setArraySpares(array, driveList, spareList, rebuildMode);
    return array;
}

// Works in a fixed order: select among the unassigned drives, refuse an empty list, check the
// status of drives named one by one, report what was refused, and last make room for spares when
// the list is a wildcard. The selection's errors are texts until this method turns them into
// entries.
bool CActioneer::chooseArrayDrives(ActioneerDevice controller, const std::string& driveList,
                                   const std::string& interfaceType, const std::string& spareList,
                                   Common::list<ActioneerDevice>& drives)
{
    std::vector<std::string> errors;
    drives = selectDrives(controller, driveList, interfaceType, true, errors);
    const std::string trimmedList = StringUtils::trim(driveList);
    // Tested before the selection's texts are reported, so an empty list gives this one entry and
    // whatever texts the selection gathered for it are dropped.
    if (trimmedList.empty()) {
        m_error->addError(ERROR_NO_DRIVES_SPECIFIED, "");
        return false;
    }
    // A failed drive (or one being erased) named in the list is no material
    // for a new array: the creation would refuse it as an invalid argument,
    // which does not tell the user which drive, or why.
    const DevicePtr owner = Operations::findOwningController(controller);
    // Only drives the script names are checked here. With a count or "*" the user picked no
    // particular drive, so there is no name to report back.
    if (owner && !StringUtils::isNumber(trimmedList) && trimmedList != "*")
        for (const DevicePtr& drive : drives)
            if (!Schema::PhysicalDrive::isNewArrayMaterial(*owner, *drive))
                errors.push_back(" Drive \"" + ScriptModel::getDriveId(drive) +
                                 "\" cannot go into a new array, its status is " +
                                 ScriptModel::formatAttributeValueText(
                                     Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS,
                                     Core::attributeText(drive, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS)));
    if (!errors.empty()) {
        // One entry for each refused drive or selection error, so the user can correct the whole
        // list at once.
        for (const std::string& text : errors)
            m_error->addError(ERROR_CANNOT_CREATE_ARRAY, ", Disk Selection Error: " + selectionText(text));
        RefusedArrayDrives refused;
        refused.drives = StringUtils::split(trimmedList, ",");
        // The index of the entry just added: with seven entries in the collector it is 6. The loop
        // above has added at least one, so the subtraction cannot wrap around.
        refused.entry = m_error->entries().size() - 1;
        m_refusedArrayDrives = refused;
        return false;
    }
    // A wildcard takes every fitting drive, which would leave none for a spare count, so the two
    // are balanced here. A count or a list of drives is left as selected.
    if (driveList == "*") {
        if (spareList == "*") {
            // Only a warning: the array keeps the full selection and the creation goes on.
            m_error->addWarning(ERROR_INVALID_SPARE, ", cannot specify both drives and spares with wildcards.");
        } else if (StringUtils::isNumber(spareList)) {
            const unsigned long long spares = driveCountValue(spareList);
            const unsigned long long selected = drives.size();
            // At least one data drive must remain. With 4 drives selected, a spare count of 3
            // leaves 1 and passes, while 4 is refused.
            if (selected <= spares) {
                m_error->addError(ERROR_INVALID_SPARE, "");
                return false;
            }
            // The drive type asked for still holds: the array takes the
            // largest drives of that type and leaves the rest for spares.
            drives = selectDrives(controller, std::to_string(selected - spares), interfaceType, true, errors);
        }
    }
    // Reached when the selection found nothing yet gave no error text; without this the creation
    // would be sent with no drives.
    if (drives.empty()) {
        m_error->addError(ERROR_CANNOT_CREATE_ARRAY, ", no applicable physical disks found.");
        return false;
    }
    return true;
}

// Brings the array's spares and rebuild mode to what the script asks. The operation gets the
// complete set of spares wanted, not just the additions, so NO on an array that has spares sends
// it without a drive argument.
bool CActioneer::setArraySpares(ActioneerDevice array, const std::string& /*driveList*/,
                                const std::string& spareList, const std::string& rebuildMode)
{
    const std::vector<std::string> current =
        ScriptModel::getAssociatedDriveIds(array, Interface::StorageMod::Array::ASSOCIATION_SPARE_DRIVE, false);
    std::string label;
    ScriptModel::getAttributeText(array, Interface::PresentationMod::Array::ATTR_NAME_ARRAY_LABEL, label);
    const DevicePtr controller = array->getParent();
    // An empty mode means the script asks for none, and the mode the array already has is no
    // change either.
    const bool modeChange =
        !rebuildMode.empty() &&
        rebuildMode != Core::attributeText(array, Interface::StorageMod::Array::ATTR_NAME_SPARE_REBUILD_MODE);
    // Nothing to remove, add or switch, so the step succeeds before asking whether the operation
    // is offered. An array that cannot manage spares therefore still passes a script that wants
    // none.
    if ((spareList == "NO" || spareList.empty()) && current.empty() && !modeChange)
        return true;

    if (!array->hasOperation(Interface::ConfigMod::Array::OPERATION_WRITE_MANAGE_SPARE_DRIVE)) {
        const std::string reason =
            getUnavailableReason(array, Interface::ConfigMod::Array::OPERATION_WRITE_MANAGE_SPARE_DRIVE);
        m_error->addError(ERROR_CANNOT_CHANGE_SPARE, reason.empty() ? std::string() : CError::getUnavailableReasonText(reason));
        return false;
    }

    Common::list<DevicePtr> spares;
    // The array's own data drives go along so that a spare naming one of them is reported
    // differently from one naming another array's drive.
    if (!chooseSpares(controller, label, getArrayDriveInterface(array), current, spareList, spares,
                      ScriptModel::getAssociatedDriveIds(array, Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE,
                                                         false)))
        return false;

    Common::shared_ptr<Core::DeviceOperation> operation =
        array->getOperation(Interface::ConfigMod::Array::OPERATION_WRITE_MANAGE_SPARE_DRIVE);
    addDriveArguments(operation, spares, spares.size());
    if (!rebuildMode.empty())
        setOperationArgument(operation, Interface::StorageMod::Array::ATTR_NAME_SPARE_REBUILD_MODE, rebuildMode);
    // The spares of an array made in this run are set in the tree alone,
    // dry too; on the stage no other array stands.
    const Core::OperationReturn outcome = send(array, operation, StageEffect::inTreeAlone());
    if (!outcome.isSuccess()) {
        m_error->addError(ERROR_CANNOT_CHANGE_SPARE, partlyWrittenDetail(outcome));
        return false;
    }
    // Later steps read the spares from the tree, so the array is read again with its children once
    // they have changed.
    readAgain(array);
    return true;
}

// Turns the spare list into devices in one of three ways: none, a number of drives, or the drives
// named. A number keeps current spares first and fills up with candidates that fit the array's
// drive interface; named drives are taken as they are, provided none holds data.
bool CActioneer::chooseSpares(ActioneerDevice controller, const std::string& label, const std::string& driveInterface,
                              const std::vector<std::string>& current, const std::string& spareList,
                              Common::list<ActioneerDevice>& spares, const std::vector<std::string>& arrayDrives)
{
    // Unassigned drives stand ahead of the ids from getSpareDriveIds, and the fill below takes
    // candidates in this order.
    std::vector<std::string> candidates = unassignedDriveIds(controller);
    for (const std::string& other : ScriptModel::getSpareDriveIds(controller, label))
        candidates.push_back(other);

    enum class Mode { NONE, COUNT, LIST } mode = Mode::LIST;
    unsigned long long wanted = 0;
    if (spareList == "NO" || spareList.empty()) {
        mode = Mode::NONE;
    } else if (spareList == "YES") {
        // YES is the same as a count of 1, so an array that already has a spare keeps its first
        // one.
        mode = Mode::COUNT;
        wanted = 1;
    } else if (StringUtils::isNumber(spareList)) {
        mode = Mode::COUNT;
        wanted = driveCountValue(spareList);
    } else if (spareList == "*") {
        mode = Mode::COUNT;
        // Everything on hand is wanted, so the total check below cannot refuse a wildcard.
        wanted = current.size() + candidates.size();
    }

    // Cleared for every mode, so that none hands back an empty set whatever the caller passed in.
    spares.clear();
    if (mode == Mode::COUNT) {
        // An early refusal by number alone, before any candidate is tried: 1 current spare and 2
        // candidates cannot give 4. Passing it does not promise success, as candidates may still
        // fail to fit.
        if (current.size() + candidates.size() < wanted) {
            m_error->addError(ERROR_TOO_FEW_SPARES, tooFewSparesDetail(label, spareList, current.size() + candidates.size()));
            return false;
        }
        // Current spares are kept from the front, as many as wanted. With 3 current and 2 wanted
        // the third is dropped and nothing remains to be filled; with 1 current and 3 wanted, 2
        // remain.
        std::vector<std::string> chosen(current.begin(),
                                        current.begin() + static_cast<std::ptrdiff_t>(std::min<unsigned long long>(wanted, current.size())));
        unsigned long long remaining = wanted - chosen.size();
        if (remaining > 0) {
            for (const std::string& candidate : candidates) {
                if (remaining == 0)
                    break;
                // Each candidate on its own: one that does not resolve (a
                // spare of another array is not unassigned) must not keep
                // the fitting candidates after it from being taken.
                std::vector<std::string> candidateErrors;
                const Common::list<DevicePtr> found =
                    selectDrives(controller, candidate, driveInterface, true, candidateErrors);
                // A candidate counts only if its id gives exactly one drive and no error; its
                // texts are thrown away, since passing over a candidate is no failure.
                if (found.size() == 1 && candidateErrors.empty()) {
                    chosen.push_back(candidate);
                    --remaining;
                }
            }
        }
        std::vector<std::string> failures;
        // The chosen ids are resolved together into devices. Drives that are not unassigned must
        // be allowed here, because the current spares among them already have the spare role.
        spares = selectDrives(controller, joinTexts(chosen, ","), "", false, failures);
        // Catches a fill that ran out of fitting candidates: 3 wanted but 2 chosen gives 2 drives
        // and is refused, so the array is not given fewer spares than asked for.
        if (spares.empty() || !failures.empty() || spares.size() != wanted) {
            m_error->addError(ERROR_INVALID_SPARE, spareSelectionDetail(failures));
            return false;
        }
    } else if (mode == Mode::LIST) {
        std::vector<std::string> failures;
        // Assigned drives are let through on purpose, so that the loop below can say which named
        // drive holds data.
        spares = selectDrives(controller, spareList, "", false, failures);
        bool dataDrive = false;
        for (const DevicePtr& drive : spares) {
            const std::string type = driveRole(drive);
            // A drive that is already a spare is accepted, whichever array it serves; any other
            // role is refused.
            if (type != Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED &&
                type != Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_SPARE) {
                const std::string id = ScriptModel::getDriveId(drive);
                m_error->addError(ERROR_INVALID_SPARE,
                                  spareIsDataDriveDetail(spareList, id, std::find(arrayDrives.begin(), arrayDrives.end(),
                                                                                  id) != arrayDrives.end()));
                // Noted instead of returning at once, so that every data drive in the list, and
                // any selection failure after them, gets its entry.
                dataDrive = true;
            }
        }
        if (spares.empty() || !failures.empty()) {
            m_error->addError(ERROR_INVALID_SPARE, spareSelectionDetail(failures));
            return false;
        }
        if (dataDrive)
            return false;
    }
    return true;
}

// The first data drive's interface stands for the whole array. An array without data drives, or
// whose first one is null, gives an empty string.
std::string CActioneer::getArrayDriveInterface(ActioneerDevice array)
{
    if (!array->hasAssociation(Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE))
        return std::string();
    Common::shared_ptr<Core::DeviceAssociation> association =
        array->getAssociation(Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE);
    if (!association || association->devicesBegin() == association->devicesEnd() || !*association->devicesBegin())
        return std::string();
    return Core::attributeText(*association->devicesBegin(), Interface::StorageMod::Array::ATTR_NAME_INTERFACE);
}
