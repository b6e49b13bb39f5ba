// Split-mirror backups: SPLIT turns the mirror halves of an array's logical drives
// into a second array; JOIN makes such a backup a mirror again.
#include "actioneers/controller_settings_support.h"
#include "actioneers/drive_selection.h"
#include "actioneers/reconfigure.h"
#include "actioneers/reconfigure_names.h"
#include "actioneers/run_operation.h"
#include "common/error_catalogue.h"
#include "script/error_collector.h"
#include "script/run_switches.h"

using namespace ActioneerSupport;
using namespace ActioneerNames;

namespace {

using namespace ErrorCatalogue;

}  // namespace

bool splitArray(ActioneerDevice array, const std::string& splitValue, CError& error)
{
    if (!array->hasOperation(OPERATION_WRITE_SPLIT_ARRAY)) {
        error.addError(ERROR_CANNOT_SPLIT, formatUnavailableReason("", "", "", array, OPERATION_WRITE_SPLIT_ARRAY));
        return false;
    }
    const Common::shared_ptr<Core::DeviceOperation> operation = array->getOperation(OPERATION_WRITE_SPLIT_ARRAY);
    // A tree without the drive class proposes no device, like one whose class marks
    // none as default. Each mirror pair or group is a class of its own: the
    // proposals of all of them together keep one half of every mirror, where
    // the first class alone would split off all but one pair's data.
    Core::CapabilityList proposed;
    if (const CapabilityPtr root = operation->buildCapabilities(array))
        for (auto child = root->childrenBegin(); child != root->childrenEnd(); ++child) {
            if (capabilityText(*child, "ATTR_NAME_ATTRIBUTE_NAME") != ATTR_NAME_UNIQUE_ID)
                continue;
            Core::CapabilityFinder finder(*child);
            finder.addCriterion(
                Core::AttributePair(ATTR_NAME_DEFAULT_VALUE, Core::AttributeValue(ATTR_VALUE_DEFAULT_VALUE_TRUE)));
            finder.findChildren(proposed);
        }
    if (proposed.empty()) {
        error.addError(ERROR_CANNOT_SPLIT, "No default devices found");
        return false;
    }
    for (const CapabilityPtr& device : proposed)
        setOperationArgument(operation, ATTR_NAME_UNIQUE_ID, capabilityText(device, ATTR_NAME_UNIQUE_ID));
    if (splitValue == "HIDDEN")
        setOperationArgument(operation, ATTR_NAME_HIDE_BACKUP_VOLUME, ATTR_VALUE_HIDE_BACKUP_VOLUME_TRUE);
    const Core::OperationReturn result = array->performOperation(operation);
    if (!result.isSuccess()) {
        // A split that did not happen ends the run; it must say why.
        error.addError(ERROR_CANNOT_SPLIT, formatFailureReason(" ", "", "", result) + partlyWrittenDetail(result));
        return false;
    }
    return true;
}

bool joinArrays(ActioneerDevice array, ActioneerDevice target, CError& error)
{
    if (!OFFLINE) {
        error.addError(ERROR_OFFLINE_ONLY, " - JOIN must be run offline.");
        return false;
    }
    if (!array->hasOperation(OPERATION_WRITE_JOIN_ARRAY)) {
        // A half that the join itself takes, refused only because no array
        // pairs with it: its logical drives and the other half's no longer
        // match (one was extended, migrated or renumbered after the split).
        // The split's reason would blame the RAID level of the halves, which
        // every split leaves at RAID 0.
        if (getUnavailableReason(array, OPERATION_WRITE_JOIN_ARRAY) ==
            ATTR_VALUE_UNAVAILABLE_REASON_MATCHING_ARRAY_NOT_FOUND) {
            error.addError(ERROR_NO_JOIN, " Array " + attributeText(array, ATTR_NAME_ARRAY_LABEL) + " and Array " +
                                              attributeText(target, ATTR_NAME_ARRAY_LABEL) +
                                              " are not the two halves of one mirror: their logical drives do not "
                                              "match in number, size, strip size or place.");
            return false;
        }
        // Otherwise the split's reason tells why the array has nothing to join.
        const std::string detail = getUnavailableReason(array, OPERATION_WRITE_SPLIT_ARRAY) ==
                                           ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_NOT_RAID_1_OR_RAID_10
                                       ? std::string(" Array has no RAID1 or RAID10 volumes.")
                                       : formatUnavailableReason("", "", "", array, OPERATION_WRITE_SPLIT_ARRAY);
        error.addError(ERROR_NO_JOIN, detail);
        return false;
    }
    const Common::shared_ptr<Core::DeviceOperation> operation = array->getOperation(OPERATION_WRITE_JOIN_ARRAY);
    setOperationArgument(operation, ATTR_NAME_UNIQUE_ID, attributeText(target, ATTR_NAME_UNIQUE_ID));
    setOperationArgument(operation, ATTR_NAME_EXPOSE_JOIN_VOLUME, ATTR_VALUE_EXPOSE_JOIN_VOLUME_TRUE);
    const Core::OperationReturn result = array->performOperation(operation);
    if (result.isSuccess())
        return true;
    // A refusal names the array and says why, never an empty entry.
    const std::string detail =
        formatFailureReason("", "", "", result) == ATTR_VALUE_OPERATION_FAILURE_REASON_NO_SIGNATURE_MATCH
            ? std::string(" The logical volume signatures do not match.")
            : formatRefusal(", Array = " + attributeText(array, ATTR_NAME_ARRAY_LABEL), result);
    error.addError(ERROR_JOIN_FAILED, detail);
    return false;
}
