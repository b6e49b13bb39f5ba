// The three transformations of an existing array's data drives: move onto other
// drives, shrink by leaving some out, expand by adding more; and the drive-count
// step the shrink and expand operations publish.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "actioneers/controller_settings_support.h"
#include "actioneers/drive_selection.h"
#include "actioneers/reconfigure.h"
#include "actioneers/refusal_texts.h"
#include "actioneers/run_operation.h"
#include "common/error_catalogue.h"
#include "common/string_utils.h"
#include "core/attributes.h"
#include "core/device_events.h"
#include "interface/config_mod/array.h"
#include "interface/presentation_mod/array.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "script/error_collector.h"
#include "script/script_model_readers.h"

namespace QorlDevice = Interface::QORLMod::Device;

using namespace ActioneerSupport;

namespace {

using namespace ErrorCatalogue;

std::vector<std::string> arrayTransformDataDriveIds(const ActioneerDevice& array)
{
    return ScriptModel::getAssociatedDriveIds(array, Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE, false);
}

// " Error = " and the raw reason when the result names one, then the logical
// drives an expansion wrote and those it did not: an expansion refused after
// its first command leaves the array part expanded, which the entry must say.
std::string expandFailureDetail(const Core::OperationReturn& result)
{
    const std::string reason = getFailureReasonText(result);
    std::string detail = reason.empty() ? std::string() : " Error = " + reason;
    detail += partlyWrittenDetail(result);
    return detail;
}

// ", Drive 1I:1:3 is a data drive of Array B" for each listed drive that
// another array of the controller holds: the operations offer only free
// drives (and the array's own), and a refusal must name the drive it took
// and why rather than leave the user to find it.
std::string drivesOfOtherArrays(const ActioneerDevice& array, const std::vector<std::string>& listed)
{
    const std::string own = attributeText(array, Interface::PresentationMod::Array::ATTR_NAME_ARRAY_LABEL);
    std::string detail;
    const ActioneerDevice controller = array->getParent();
    for (auto child = controller->childrenBegin(); child != controller->childrenEnd(); ++child) {
        const ActioneerDevice& other = *child;
        if (!other->hasAttributeWithValue(QorlDevice::ATTR_NAME_TYPE,
                                          Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY))
            continue;
        const std::string label = attributeText(other, Interface::PresentationMod::Array::ATTR_NAME_ARRAY_LABEL);
        if (label == own)
            continue;
        for (const auto& [association, role] :
             {std::pair<const char*, const char*>{Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE, "data"},
              std::pair<const char*, const char*>{Interface::StorageMod::Array::ASSOCIATION_SPARE_DRIVE, "spare"}})
            for (const std::string& id : ScriptModel::getAssociatedDriveIds(other, association, false))
                if (std::find(listed.begin(), listed.end(), id) != listed.end())
                    detail += ", Drive " + id + " is a " + role + " drive of Array " + label;
    }
    return detail;
}

}  // namespace

unsigned CActioneer::getDriveCountIncrement(ActioneerDevice array, const std::string& operationName,
                                            const std::string& typeAttributeName, const std::string& typeValue)
{
    std::string increment = "1";
    if (array->hasOperation(toCommon(operationName))) {
        const Common::shared_ptr<Core::DeviceOperation> operation = array->getOperation(toCommon(operationName));
        const CapabilityPtr types = findArgumentClass(operation->buildCapabilities(array), typeAttributeName);
        CapabilityPtr type;
        if (types) {
            // The last instance of the type counts, as the operation lists them.
            for (auto child = types->childrenBegin(); child != types->childrenEnd(); ++child)
                if ((*child)->hasAttributeWithValue(toCommon(typeAttributeName), toCommon(typeValue)))
                    type = *child;
        }
        const CapabilityPtr drives = findArgumentClass(type, QorlDevice::ATTR_NAME_UNIQUE_ID);
        if (drives)
            increment =
                capabilityText(drives, Interface::QORLMod::Capability::ATTR_NAME_CARDINALITY_MULTIPLE_INCREMENT);
    }
    // A step that reads as 0 or less (absent, malformed, negative) would stop every
    // count test from dividing; one drive at a time is the operation's own rule then.
    const long step = std::strtol(increment.c_str(), nullptr, 10);
    return step > 0 ? static_cast<unsigned>(step) : 1U;
}

bool CReconfigActioneer::resolveTransformDrives(const ActioneerDevice& array, const std::string& driveList,
                                                Common::list<ActioneerDevice>& drives,
                                                std::vector<std::string>& problems)
{
    drives = selectDrives(array->getParent(), driveList, std::string(), false, problems);
    return !drives.empty() && problems.empty();
}

void CReconfigActioneer::reportUnresolvedDrives(const std::vector<std::string>& problems)
{
    // Appended rather than concatenated: the optimiser misreads a literal joined to a
    // returned text as an overlapping copy.
    std::string detail(" ");
    detail += StringUtils::join(problems, "");
    m_error->addError(ERROR_INVALID_PHYSICAL_DRIVE, detail);
}

Core::OperationReturn CReconfigActioneer::runTransform(const ActioneerDevice& array,
                                                       const Common::shared_ptr<Core::DeviceOperation>& operation,
                                                       const Common::list<ActioneerDevice>& drives,
                                                       const char* typeAttribute, const char* typeValue)
{
    for (const ActioneerDevice& drive : drives)
        if (drive->hasAttribute(QorlDevice::ATTR_NAME_UNIQUE_ID))
            setOperationArgument(operation, QorlDevice::ATTR_NAME_UNIQUE_ID,
                                 attributeText(drive, QorlDevice::ATTR_NAME_UNIQUE_ID));
    if (typeAttribute != nullptr)
        setOperationArgument(operation, typeAttribute, typeValue);
    // No dry form: on the stage the clear leaves no array to transform.
    const Core::OperationReturn result = send(array, operation, nullptr);
    // Only the array changed: later steps see its new drives.
    if (result.isSuccess())
        readAgain(array);
    return result;
}

bool CReconfigActioneer::moveArray(ActioneerDevice array, const std::string& driveList)
{
    if (!array->hasOperation(Interface::ConfigMod::Array::OPERATION_WRITE_MOVE_ARRAY)) {
        const std::string reason = getUnavailableReason(array, Interface::ConfigMod::Array::OPERATION_WRITE_MOVE_ARRAY);
        m_error->addError(ERROR_CANNOT_MOVE, reason.empty() ? std::string() : deviceReasonText(array, reason));
        return false;
    }
    const Common::shared_ptr<Core::DeviceOperation> operation =
        array->getOperation(Interface::ConfigMod::Array::OPERATION_WRITE_MOVE_ARRAY);
    Common::list<ActioneerDevice> drives;
    std::vector<std::string> problems;
    if (!resolveTransformDrives(array, driveList, drives, problems)) {
        reportUnresolvedDrives(problems);
        return false;
    }
    // The operation itself checks the number and size of the target drives.
    const Core::OperationReturn result = runTransform(array, operation, drives, nullptr, nullptr);
    if (!result.isSuccess()) {
        m_error->addError(ERROR_CANNOT_MOVE, formatFailureReasonWords(", ", "", "", result) +
                                                 drivesOfOtherArrays(array, StringUtils::split(driveList, ",")));
        return false;
    }
    return true;
}

bool CReconfigActioneer::shrinkArray(ActioneerDevice array, const std::string& driveList)
{
    if (!array->hasOperation(Interface::ConfigMod::Array::OPERATION_WRITE_SHRINK_ARRAY)) {
        m_error->addError(ERROR_CANNOT_SHRINK, "");
        return false;
    }
    const Common::shared_ptr<Core::DeviceOperation> operation =
        array->getOperation(Interface::ConfigMod::Array::OPERATION_WRITE_SHRINK_ARRAY);
    const unsigned increment =
        getDriveCountIncrement(array, Interface::ConfigMod::Array::OPERATION_WRITE_SHRINK_ARRAY,
                               Interface::StorageMod::ArrayController::ATTR_NAME_SHRINK_TYPE,
                               Interface::StorageMod::ArrayController::ATTR_VALUE_SHRINK_TYPE_ORIGINAL);
    const std::vector<std::string> current = arrayTransformDataDriveIds(array);
    const std::vector<std::string> requested = StringUtils::split(driveList, ",");
    const std::vector<std::string> removed = StringUtils::subtract(requested, current);

    Common::list<ActioneerDevice> drives;
    std::vector<std::string> problems;
    const bool resolved = resolveTransformDrives(array, StringUtils::join(removed, ","), drives, problems);
    // The step counts ID texts, before the resolution is judged.
    const long removedCount = static_cast<long>(current.size()) - static_cast<long>(requested.size());
    if (removedCount % static_cast<long>(increment) != 0) {
        m_error->addError(ERROR_DRIVE_STEP,
                          ", to shrink this array disks must be removed in increments of " + std::to_string(increment));
        return false;
    }
    if (!resolved) {
        reportUnresolvedDrives(problems);
        return false;
    }
    if (!runTransform(array, operation, drives, Interface::StorageMod::ArrayController::ATTR_NAME_SHRINK_TYPE,
                      Interface::StorageMod::ArrayController::ATTR_VALUE_SHRINK_TYPE_ORIGINAL)
             .isSuccess()) {
        m_error->addError(ERROR_CANNOT_SHRINK, "");
        return false;
    }
    return true;
}

bool CReconfigActioneer::expandArray(ActioneerDevice array, const std::string& driveList)
{
    if (!array->hasOperation(Interface::ConfigMod::Array::OPERATION_WRITE_EXPAND_ARRAY)) {
        const std::string reason =
            getUnavailableReason(array, Interface::ConfigMod::Array::OPERATION_WRITE_EXPAND_ARRAY);
        m_error->addError(ERROR_CANNOT_EXPAND,
                          reason.empty() ? std::string() : deviceReasonText(array, reason));
        return false;
    }
    const Common::shared_ptr<Core::DeviceOperation> operation =
        array->getOperation(Interface::ConfigMod::Array::OPERATION_WRITE_EXPAND_ARRAY);
    const unsigned increment =
        getDriveCountIncrement(array, Interface::ConfigMod::Array::OPERATION_WRITE_EXPAND_ARRAY,
                               Interface::ConfigMod::Array::ATTR_NAME_EXPAND_TYPE,
                               Interface::StorageMod::ArrayController::ATTR_VALUE_EXPAND_TYPE_ORIGINAL);
    const std::vector<std::string> current = arrayTransformDataDriveIds(array);
    const std::vector<std::string> requested = StringUtils::split(driveList, ",");
    const std::vector<std::string> added = StringUtils::subtract(current, requested);

    Common::list<ActioneerDevice> drives;
    std::vector<std::string> problems;
    const bool resolved = resolveTransformDrives(array, StringUtils::join(added, ","), drives, problems);
    // Fewer drives than the step are refused here; a count that is no multiple of it
    // is the operation's own to judge. The step counts the listed IDs, as the shrink
    // does: a listed drive that does not exist is reported as such (2832), not as a
    // count too small for the step.
    if (added.size() < increment) {
        m_error->addError(ERROR_DRIVE_STEP,
                          ", to expand this array disks must be added in increments of " + std::to_string(increment));
        return false;
    }
    if (!resolved) {
        reportUnresolvedDrives(problems);
        return false;
    }
    const Core::OperationReturn result =
        runTransform(array, operation, drives, Interface::ConfigMod::Array::ATTR_NAME_EXPAND_TYPE,
                     Interface::StorageMod::ArrayController::ATTR_VALUE_EXPAND_TYPE_ORIGINAL);
    if (!result.isSuccess()) {
        m_error->addError(ERROR_CANNOT_EXPAND, expandFailureDetail(result) + drivesOfOtherArrays(array, added));
        return false;
    }
    return true;
}

std::vector<std::string> CReconfigActioneer::logicalDrivesBehindArrayDrives(ActioneerDevice array)
{
    // A logical drive spans total blocks / blocks per drive drives; the array
    // spans the union of its logical drives' drives. Fewer on one of them is
    // an expansion whose later commands the controller refused.
    const std::uint64_t arrayDrives = arrayTransformDataDriveIds(array).size();
    std::vector<std::string> behind;
    for (auto child = array->childrenBegin(); child != array->childrenEnd(); ++child) {
        const ActioneerDevice& drive = *child;
        if (!drive->hasAttributeWithValue(QorlDevice::ATTR_NAME_TYPE,
                                          Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE))
            continue;
        const std::uint64_t perDrive = std::strtoull(
            attributeText(drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_BLOCKS_PER_DRIVE).c_str(), nullptr, 10);
        const std::uint64_t total = std::strtoull(
            attributeText(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS).c_str(), nullptr, 10);
        if (perDrive != 0 && total / perDrive < arrayDrives)
            behind.push_back("Logical Drive " +
                             incrementNumericText(
                                 attributeText(drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER)));
    }
    return behind;
}

bool CReconfigActioneer::finishExpansion(ActioneerDevice array, const std::string& driveList,
                                         const std::vector<std::string>& behindDrives)
{
    const std::vector<std::string> current = arrayTransformDataDriveIds(array);
    if (!isSameDriveSet(array, driveList)) {
        // No other change may start from a layout that is neither the old nor
        // the new one; the list that finishes the expansion is named.
        m_error->addError(ERROR_CANNOT_EXPAND, ", the expansion of the array stopped part way: " +
                                                   StringUtils::join(behindDrives, ", ") +
                                                   " not yet on every drive of the array. Drive= " +
                                                   StringUtils::join(current, ", ") + " finishes it");
        return false;
    }
    if (!array->hasOperation(Interface::ConfigMod::Array::OPERATION_WRITE_EXPAND_ARRAY)) {
        const std::string reason =
            getUnavailableReason(array, Interface::ConfigMod::Array::OPERATION_WRITE_EXPAND_ARRAY);
        m_error->addError(ERROR_CANNOT_EXPAND,
                          reason.empty() ? std::string() : CError::getUnavailableReasonText(reason));
        return false;
    }
    // No new drive: the operation moves the logical drives left behind onto
    // the drives the others already hold.
    const Core::OperationReturn result =
        runTransform(array, array->getOperation(Interface::ConfigMod::Array::OPERATION_WRITE_EXPAND_ARRAY),
                     Common::list<ActioneerDevice>(), Interface::ConfigMod::Array::ATTR_NAME_EXPAND_TYPE,
                     Interface::StorageMod::ArrayController::ATTR_VALUE_EXPAND_TYPE_ORIGINAL);
    if (!result.isSuccess()) {
        m_error->addError(ERROR_CANNOT_EXPAND, expandFailureDetail(result));
        return false;
    }
    return true;
}
