// Split-mirror backups: SPLIT turns the mirror halves of an array's logical drives
// into a second array; JOIN makes such a backup a mirror again.
#include <string>
#include <vector>

#include "actioneers/controller_settings_support.h"
#include "actioneers/drive_selection.h"
#include "actioneers/reconfigure.h"
#include "actioneers/refusal_texts.h"
#include "actioneers/run_operation.h"
#include "common/error_catalogue.h"
#include "common/string_utils.h"
#include "core/attributes.h"
#include "interface/config_mod/array.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/presentation_mod/array.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "schema/array_controller.h"
#include "script/error_collector.h"
#include "script/run_switches.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace QorlDevice = Interface::QORLMod::Device;

using namespace ActioneerSupport;

namespace {

using namespace ErrorCatalogue;

using DriveList = std::vector<ActioneerDevice>;

DriveList logicalDrivesOf(const ActioneerDevice& array)
{
    DriveList drives;
    for (auto child = array->childrenBegin(); child != array->childrenEnd(); ++child)
        if ((*child)->hasAttributeWithValue(QorlDevice::ATTR_NAME_TYPE,
                                            Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE))
            drives.push_back(*child);
    return drives;
}

// a names b as its other half, and b names a.
bool arePartners(const ActioneerDevice& a, const ActioneerDevice& b)
{
    const std::string other = attributeText(a, Interface::StorageMod::LogicalDrive::ATTR_NAME_SIGNATURE_OTHER);
    return a.get() != b.get() && !other.empty() && other != "0" &&
           other == attributeText(b, Interface::StorageMod::LogicalDrive::ATTR_NAME_SIGNATURE) &&
           attributeText(b, Interface::StorageMod::LogicalDrive::ATTR_NAME_SIGNATURE_OTHER) ==
               attributeText(a, Interface::StorageMod::LogicalDrive::ATTR_NAME_SIGNATURE);
}

std::string logicalDriveName(const ActioneerDevice& drive)
{
    return "Logical Drive " +
           incrementNumericText(attributeText(drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER));
}

// A split that the controller cut short leaves both halves of the logical
// drives it split inside the array, beside those still mirrored: the
// still-mirrored ones, named; empty for an array that is whole or split.
std::string unsplitPartOfHalfSplit(const ActioneerDevice& array)
{
    const DriveList drives = logicalDrivesOf(array);
    bool halves = false;
    std::vector<std::string> mirrored;
    for (const ActioneerDevice& drive : drives) {
        bool half = false;
        for (const ActioneerDevice& other : drives)
            half = half || arePartners(drive, other);
        halves = halves || half;
        if (!half)
            mirrored.push_back(logicalDriveName(drive));
    }
    return halves ? StringUtils::join(mirrored, ", ") : std::string();
}

// " Logical Drive 7 of Array E is not OK (expanding)." for the first logical
// drive of `array` whose status is not OK and, when `partnerOf` is given,
// that is the other half of one of its logical drives.
std::string notReadyHalf(const ActioneerDevice& array, const ActioneerDevice& partnerOf)
{
    const DriveList partners = partnerOf ? logicalDrivesOf(partnerOf) : DriveList();
    for (const ActioneerDevice& drive : logicalDrivesOf(array)) {
        const std::string status = attributeText(drive, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS);
        if (status == Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK)
            continue;
        bool half = !partnerOf;
        for (const ActioneerDevice& other : partners)
            half = half || arePartners(drive, other);
        if (half) {
            // Built by appending: g++ 12 at -O3 takes a literal before a
            // temporary string for an overlapping copy (-Wrestrict) in some
            // unity batches.
            std::string words = " ";
            words += logicalDriveName(drive);
            words += " of Array ";
            words += attributeText(array, Interface::PresentationMod::Array::ATTR_NAME_ARRAY_LABEL);
            words += " is not OK (";
            words += statusWords(status);
            words += ").";
            return words;
        }
    }
    return std::string();
}

// Why the join of array with target is refused, in the join's own terms:
// the same refusal reads the same whichever of the two arrays the section
// names.
std::string joinRefusalDetail(const ActioneerDevice& array, const ActioneerDevice& target)
{
    for (const ActioneerDevice& half : {array, target}) {
        const std::string mirrored = unsplitPartOfHalfSplit(half);
        if (!mirrored.empty())
            return " The split of Array " +
                   attributeText(half, Interface::PresentationMod::Array::ATTR_NAME_ARRAY_LABEL) +
                   " stopped part way, with " + mirrored + " still mirrored. The same split again finishes it.";
    }
    const std::string reason = getUnavailableReason(array, Interface::ConfigMod::Array::OPERATION_WRITE_JOIN_ARRAY);
    if (reason == ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_STATUS_NOT_OK) {
        const std::string busy = notReadyHalf(array, ActioneerDevice());
        if (!busy.empty())
            return busy;
    }
    // A half that the join itself takes, refused only because no array
    // pairs with it: a half of the other array that is not OK, or logical
    // drives that no longer match (one was extended, migrated or renumbered
    // after the split). The split's reason would blame the RAID level of the
    // halves, which every split leaves at RAID 0.
    if (reason == ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_MATCHING_ARRAY_NOT_FOUND) {
        const std::string busy = notReadyHalf(target, array);
        if (!busy.empty())
            return busy;
        return " Array " + attributeText(array, Interface::PresentationMod::Array::ATTR_NAME_ARRAY_LABEL) +
               " and Array " + attributeText(target, Interface::PresentationMod::Array::ATTR_NAME_ARRAY_LABEL) +
               " are not the two halves of one mirror: their logical drives do not match in number, size, strip "
               "size or place.";
    }
    // Logical drives of levels that cannot be joined: the split's reason
    // tells why the array has nothing to join.
    if (reason.empty() || reason == ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_NOT_RAID_0)
        return getUnavailableReason(array, Interface::ConfigMod::Array::OPERATION_WRITE_SPLIT_ARRAY) ==
                       ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_NOT_RAID_1_OR_RAID_10
                   ? std::string(" Array has no RAID1 or RAID10 volumes.")
                   : formatUnavailableReason("", "", "", array,
                                             Interface::ConfigMod::Array::OPERATION_WRITE_SPLIT_ARRAY);
    return formatUnavailableReason("", "", "", array, Interface::ConfigMod::Array::OPERATION_WRITE_JOIN_ARRAY);
}

}  // namespace

bool splitArray(ActioneerDevice array, const std::string& splitValue, CError& error, CActioneer& run)
{
    if (!array->hasOperation(Interface::ConfigMod::Array::OPERATION_WRITE_SPLIT_ARRAY)) {
        error.addError(
            ERROR_CANNOT_SPLIT,
            formatUnavailableReason("", "", "", array, Interface::ConfigMod::Array::OPERATION_WRITE_SPLIT_ARRAY));
        return false;
    }
    const Common::shared_ptr<Core::DeviceOperation> operation =
        array->getOperation(Interface::ConfigMod::Array::OPERATION_WRITE_SPLIT_ARRAY);
    // A tree without the drive class proposes no device, like one whose class marks
    // none as default. Each mirror pair or group is a class of its own: the
    // proposals of all of them together keep one half of every mirror, where
    // the first class alone would split off all but one pair's data.
    Core::CapabilityList proposed;
    if (const CapabilityPtr root = operation->buildCapabilities(array))
        for (auto child = root->childrenBegin(); child != root->childrenEnd(); ++child) {
            if (capabilityText(*child, Interface::QORLMod::Capability::ATTR_NAME_ATTRIBUTE_NAME) !=
                QorlDevice::ATTR_NAME_UNIQUE_ID)
                continue;
            Core::CapabilityFinder finder(*child);
            finder.addCriterion(Core::AttributePair(
                Interface::QORLMod::Capability::ATTR_NAME_DEFAULT_VALUE,
                Core::AttributeValue(Interface::QORLMod::Capability::ATTR_VALUE_DEFAULT_VALUE_TRUE)));
            finder.findChildren(proposed);
        }
    if (proposed.empty()) {
        error.addError(ERROR_CANNOT_SPLIT, "No default devices found");
        return false;
    }
    for (const CapabilityPtr& device : proposed)
        setOperationArgument(operation, QorlDevice::ATTR_NAME_UNIQUE_ID,
                             capabilityText(device, QorlDevice::ATTR_NAME_UNIQUE_ID));
    if (splitValue == "HIDDEN")
        setOperationArgument(operation, Interface::ConfigMod::Array::ATTR_NAME_HIDE_BACKUP_VOLUME,
                             Interface::StorageMod::ArrayController::ATTR_VALUE_HIDE_BACKUP_VOLUME_TRUE);
    // No dry form: on the stage the clear leaves no array to split.
    const Core::OperationReturn result = run.send(array, operation, nullptr);
    if (!result.isSuccess()) {
        // A split that did not happen ends the run; it must say why. One cut
        // short after some logical drives says what finishes it.
        const std::string written = partlyWrittenDetail(result);
        error.addError(ERROR_CANNOT_SPLIT,
                       formatFailureReason(" ", "", "", result) + written +
                           (written.find(", changed: ") == 0 ? ". The same split again finishes it." : ""));
        return false;
    }
    return true;
}

bool joinArrays(ActioneerDevice array, ActioneerDevice target, CError& error, CActioneer& run)
{
    if (!OFFLINE) {
        error.addError(ERROR_OFFLINE_ONLY, " - JOIN must be run offline.");
        return false;
    }
    if (!array->hasOperation(Interface::ConfigMod::Array::OPERATION_WRITE_JOIN_ARRAY)) {
        error.addError(ERROR_NO_JOIN, joinRefusalDetail(array, target));
        return false;
    }
    const Common::shared_ptr<Core::DeviceOperation> operation =
        array->getOperation(Interface::ConfigMod::Array::OPERATION_WRITE_JOIN_ARRAY);
    setOperationArgument(operation, QorlDevice::ATTR_NAME_UNIQUE_ID,
                         attributeText(target, QorlDevice::ATTR_NAME_UNIQUE_ID));
    setOperationArgument(operation, Interface::StorageMod::ArrayController::ATTR_NAME_EXPOSE_JOIN_VOLUME,
                         Interface::StorageMod::ArrayController::ATTR_VALUE_EXPOSE_JOIN_VOLUME_TRUE);
    // No dry form: on the stage the clear leaves no array to join.
    const Core::OperationReturn result = run.send(array, operation, nullptr);
    if (result.isSuccess())
        return true;
    // A refusal names the array and says why, never an empty entry.
    const std::string detail =
        formatFailureReason("", "", "", result) ==
                Interface::ConfigMod::Array::ATTR_VALUE_OPERATION_FAILURE_REASON_NO_SIGNATURE_MATCH
            ? std::string(" The logical volume signatures do not match.")
            : formatRefusal(
                  ", Array = " + attributeText(array, Interface::PresentationMod::Array::ATTR_NAME_ARRAY_LABEL),
                  result);
    error.addError(ERROR_JOIN_FAILED, detail);
    return false;
}
