// CReconfigActioneer: the run over the controller sections, and the single
// logical-drive changes the modify step calls one by one.
#include "actioneers/actioneer_support.h"
#include "actioneers/reconfigure.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "actioneers/capability_queries.h"
#include "actioneers/configure.h"
#include "actioneers/controller_settings_support.h"
#include "actioneers/drive_selection.h"
#include "actioneers/refusal_texts.h"
#include "actioneers/remote_logical_drive.h"
#include "actioneers/run_operation.h"
#include "common/error_catalogue.h"
#include "common/size_utils.h"
#include "common/string_utils.h"
#include "core/attribute_text.h"
#include "core/attributes.h"
#include "interface/config_mod/array_controller.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/presentation_mod/array.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "schema/array.h"
#include "schema/logical_drive.h"
#include "script/error_collector.h"
#include "script/script_model_readers.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;

using namespace ActioneerSupport;

namespace {

using namespace ErrorCatalogue;

// Compares the attribute's text with the one value that means true, so any other text counts as
// not transforming. Migration and extension ask this before they send a change for a drive on the
// array.
bool isArrayTransforming(const ActioneerDevice& array)
{
    return attributeText(array, Interface::StorageMod::Array::ATTR_NAME_IS_ARRAY_TRANSFORMING) ==
           Interface::StorageMod::Array::ATTR_VALUE_IS_ARRAY_TRANSFORMING_TRUE;
}

// Used for error texts. The label starts empty, and the result of the read is not checked, so an
// array without a label gives an entry that ends after "Array: ".
std::string arrayLabel(const ActioneerDevice& array)
{
    std::string label;
    ScriptModel::getAttributeText(array, Interface::PresentationMod::Array::ATTR_NAME_ARRAY_LABEL, label);
    return label;
}

}  // namespace

// The two failures leave out in different states: a null device returns before out is touched,
// while a missing attribute empties it. A caller that ignores the result must therefore set out
// beforehand if the device may be null.
bool getAttributeString(const ActioneerDevice& device, const Common::string& name, Common::string& out)
{
    if (!device)
        return false;
    if (!device->hasAttribute(name)) {
        out = Common::string();
        return false;
    }
    out = device->getValueString(name);
    return true;
}

std::string getFailureReasonText(const Core::OperationReturn& result)
{
    return toStd(result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_OPERATION_FAILURE_REASON));
}

// Checks the range, then whether the drive offers the operation, and only then sends. It is a free
// function, so the caller passes in the collector for the entries and the actioneer whose send
// carries the operation. The target counts from 1, as in the script.
bool renumberLogicalDrive(ActioneerDevice controller, ActioneerDevice logicalDrive, const std::string& target,
                          CError& error, CActioneer& run)
{
    // Both read as 64-bit numbers held at their limits: a target too long for the
    // device's numbers cannot wrap into the allowed range.
    const int64_t wanted = leadingSignedNumber(target);
    std::string maximumText;
    ScriptModel::getPrivateAttributeText(
        controller, Interface::StorageMod::ArrayController::ATTR_NAME_MAX_LOGICAL_VOLUMES, maximumText);
    const int64_t maximum = leadingSignedNumber(maximumText);
    // Both ends are allowed: with a maximum of 64, targets 1 and 64 pass, while 0 and 65 are
    // refused before the drive is asked for anything.
    if (wanted < 1 || maximum < wanted) {
        error.addError(ERROR_INVALID_LOGICAL_DRIVE,
                       ". The target volume ID must be in the range 1..Max Number of Supported Volumes");
        return false;
    }
    if (!logicalDrive->hasOperation(Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_REORDER_LOGICAL_DRIVE)) {
        error.addError(
            ERROR_RENUMBER_UNAVAILABLE,
            formatUnavailableReason("", "", "", logicalDrive,
                                    Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_REORDER_LOGICAL_DRIVE));
        return false;
    }
    const Common::shared_ptr<Core::DeviceOperation> operation =
        logicalDrive->getOperation(Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_REORDER_LOGICAL_DRIVE);
    // The device counts drives from 0 and the script from 1, so a target of 3 is sent as "2". The
    // range check above guarantees at least 1, so the result is never negative.
    setOperationArgument(operation, Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER,
                         std::to_string(wanted - 1));
    // No dry form: on the stage the clear leaves no logical drive.
    const Core::OperationReturn result = run.send(logicalDrive, operation, nullptr);
    if (!result.isSuccess()) {
        // Both numbers in the entry count from 1, as the script does: the current one is raised by
        // one from the device's number, and wanted is shown before the subtraction made for the
        // operation.
        error.addError(
            ERROR_RENUMBER_FAILED,
            formatRefusal(", Volume = " +
                              incrementNumericText(Core::attributeText(
                                  logicalDrive, Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER)) +
                              ", Renumber = " + std::to_string(wanted),
                          result));
        return false;
    }
    return true;
}

CReconfigActioneer::CReconfigActioneer(CError* error) : CActioneer(error) {}

CReconfigActioneer::~CReconfigActioneer() = default;

// The first command that names an array or a caching array decides, and later ones are ignored. A
// section without one gives an empty string, which applyArraySection passes on to its lookup as it
// stands.
std::string CReconfigActioneer::getArrayLabelText(ScriptControllerSection* arraySection)
{
    for (const ScriptCommand* command : *arraySection->commands)
        if (command->scope == SCOPE_ARRAY &&
            (command->kind == CommandType::ARRAY || command->kind == CommandType::CACHING_ARRAY))
            return command->value;
    return std::string();
}

// Returns the device's number, counted from 0, not the script's: "3" in the script comes back as
// "2". An empty result means either that no command names a drive or that the number is out of
// range, and applyArraySection treats both as a drive not found.
std::string CReconfigActioneer::getLogicalDriveNumberText(ScriptControllerSection* driveSection)
{
    for (const ScriptCommand* command : *driveSection->commands) {
        if (command->scope != SCOPE_LOGICAL_DRIVE ||
            (command->kind != CommandType::LOGICAL_DRIVE && command->kind != CommandType::CACHING_LOGICAL_DRIVE))
            continue;
        // A number beyond what a drive number holds names no drive; it must not wrap
        // onto one that exists.
        int64_t number = 0;
        // The range is checked on the script's text before the decrement, as a 64-bit value.
        // 2147483647 still passes, while 2147483648 gives the empty string.
        if (!scriptNumberInRange(command->value, 0, INT32_MAX, number))
            return std::string();
        return ScriptModel::decrementNumberText(command->value);
    }
    return std::string();
}

// Works in two passes: every clearing section is judged first, and the real changes start only if
// that judgement succeeds. Both passes go through applySection, so a step added there takes part
// in the dry judgement too.
void CReconfigActioneer::run()
{
    if (m_controllerSections.empty())
        return;
    // A section that clears its controller is judged before any clear, with
    // every later section for the controller, by the run's own steps, dry:
    // refused halfway, the run would leave the controller cleared. A step
    // that changes an array or a logical drive the controller holds has no
    // dry form; on the stage the clear leaves there is none for it to meet,
    // and one that sent all the same would trip the send fuse.
    bool ok = judgeClearsBeforeRun(&CActioneer::scriptClearsConfiguration, EntryContext::CONTROLLER,
                                   [this](ScriptControllerSection* section) { return applySection(section); });
    // The first section that fails ends the loop, and later controllers are left untouched.
    // Changes already made by earlier sections stay, since nothing here takes them back.
    for (size_t i = 0; i < m_controllerSections.size() && ok; ++i) {
        ScriptControllerSection* record = m_controllerSections[i].get();
        // Set before the controller is read, so that an entry added by a failing readController
        // already carries this controller's id and name.
        m_error->setControllerContext(record->controller->m_id, record->controller->m_name);
        ok = readController(record) && applySection(record);
    }
    // A failed section leaves the loop instead of returning, so this also runs after an error and
    // later entries are not attributed to the last controller handled.
    m_error->setControllerContext("", "");
}

// The order is fixed: maintenance, then SSP state and path mode, then the arrays with their
// drives, and the remaining controller settings last. Each step runs only if the ones before it
// succeeded, so a refused array change also keeps the controller settings from being applied.
bool CReconfigActioneer::applySection(ScriptControllerSection* record)
{
    const ActioneerDevice controller = record->device();
    bool ok = applyControllerMaintenance(record);
    if (ok)
        ok = applySspStateAndPathMode(record);
    if (!ok)
        return false;
    // The split receives ok as well, and the loop tests it before its first pass, so a section
    // that cannot be split changes no array.
    ScriptSectionList arrays = splitArraySections(record, ok);
    for (auto arraySection = arrays.rbegin(); ok && arraySection != arrays.rend(); ++arraySection)
        ok = applyArraySection(arraySection->get(), controller);
    return ok && applyControllerSettings(record);
}

// Finds the array by its label, changes the array itself, and then handles its drives one at a
// time. A failure at any point ends the section, with the changes made so far left in place.
bool CReconfigActioneer::applyArraySection(ScriptControllerSection* arraySection, const ActioneerDevice& controller)
{
    const std::string label = getArrayLabelText(arraySection);
    const ActioneerDevice array = findArrayByLabel(controller, label);
    if (!array) {
        m_error->addError(ERROR_MISSING_ARRAY, ": " + label);
        return false;
    }
    // No entry is added here on failure, unlike for the missing array above, so reconfigureArray
    // has to report its own reason.
    if (!reconfigureArray(arraySection))
        return false;
    // The array step may have changed what the controller reports, so it is read again before the
    // drives are looked up and judged.
    readAgain(controller);
    bool ok = true;
    ScriptSectionList drives = splitLogicalDriveSections(arraySection, ok);
    // Goes from the last drive section to the first. If the script lists drives 2 and 3 in that
    // order, 3 is handled before 2, which suits the limit deleteLogicalDrive reports: a controller
    // may let only the last drive of an array be deleted.
    for (auto driveSection = drives.rbegin(); ok && driveSection != drives.rend(); ++driveSection) {
        const std::string number = getLogicalDriveNumberText(driveSection->get());
        // An empty number skips the lookup and gives a null drive, so an unusable number and a
        // number no drive of this array has end in the same error branch.
        const ActioneerDevice logicalDrive =
            number.empty() ? ActioneerDevice() : findLogicalDriveByNumber(array, number);
        if (!logicalDrive) {
            // The script's own number: read back from the device number, or as
            // written when it is no number a drive can carry.
            const ScriptCommand* numbered = nullptr;
            // Keeps the first matching command, the same one getLogicalDriveNumberText judged, so
            // the entry quotes the text that was refused.
            for (const ScriptCommand* command : *(*driveSection)->commands)
                if (!numbered && command->scope == SCOPE_LOGICAL_DRIVE &&
                    (command->kind == CommandType::LOGICAL_DRIVE ||
                     command->kind == CommandType::CACHING_LOGICAL_DRIVE))
                    numbered = command;
            // For a script number of 5 that the array lacks, number is "4" and is shown as "5"
            // again. For 99999999999 number is empty, so the script's own text is shown.
            const std::string shown =
                number.empty() && numbered ? numbered->value : ScriptModel::incrementNumberText(number);
            // A unit of this controller that another controller's drive
            // holds: the entry says whose drive it is, where "Invalid
            // Logical Drive" alone reads as a number nothing holds.
            const std::string remote = remoteLogicalDriveText(controller, shown);
            m_error->addError(ERROR_INVALID_LOGICAL_DRIVE,
                              ", Drive = \"" + shown + "\"." + (remote.empty() ? "" : " " + remote));
            ok = false;
            break;
        }
        ok = modifyLogicalDrive(driveSection->get(), logicalDrive, array);
        // Read again after every successful change, so the next drive is looked up and checked
        // against the state this one left, not the state before it. After a failure the loop ends
        // and no read is needed.
        if (ok)
            readAgain(controller);
    }
    return ok;
}

// If the operation is offered, it is sent and a failure is reported with the controller's refusal.
// If it is not offered, nothing is sent and the entry explains why it is unavailable. The
// controller is not read again here; applyArraySection does that after the modify step.
bool CReconfigActioneer::deleteLogicalDrive(ActioneerDevice logicalDrive)
{
    // Read before anything is sent, because both error paths below name the drive by this number.
    const std::string number = incrementNumericText(
        Core::attributeText(logicalDrive, Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER));
    if (logicalDrive->hasOperation(Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_DELETE_LOGICAL_DRIVE)) {
        const Core::OperationReturn result = send(
            logicalDrive,
            logicalDrive->getOperation(Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_DELETE_LOGICAL_DRIVE),
            nullptr);
        if (result.isSuccess())
            return true;
        m_error->addError(ERROR_CANNOT_DELETE, formatRefusal(", Volume = " + number, result));
        return false;
    }
    std::string detail = ", Volume = " + number;
    const std::string reason =
        getUnavailableReason(logicalDrive, Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_DELETE_LOGICAL_DRIVE);
    // This reason gets fixed wording of its own. Any other reason is worded by deletionReasonText,
    // or shown raw if that has no text for it. If the drive records no unavailable operation at
    // all, the entry holds just the volume number.
    if (reason == ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_LAST_LOGICAL_DRIVE_IN_ARRAY) {
        detail += ", Can only delete the last logical drive in an array.";
    } else if (logicalDrive->hasUnavailableOperation(
                   Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_DELETE_LOGICAL_DRIVE)) {
        const std::string text = deletionReasonText(logicalDrive, reason);
        detail += text.empty() ? reason : text;
    }
    m_error->addError(ERROR_CANNOT_DELETE, detail);
    return false;
}

// The three strings are read and written in place: an empty one means no value was given and takes
// the drive's present value, while a filled one is kept. A request that gives just a stripe size
// thus keeps the drive's RAID level.
void CReconfigActioneer::fillMigrationDefaults(ActioneerDevice logicalDrive, std::string& raid, std::string& stripeSize,
                                               std::string& parityGroups)
{
    if (raid.empty())
        raid = Core::attributeText(logicalDrive, Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID);
    if (stripeSize.empty())
        stripeSize = Core::attributeText(logicalDrive, Interface::StorageMod::LogicalDrive::ATTR_NAME_STRIPE_SIZE);
    // Tests raid after it has been filled in above, so this step must stay behind it. For a level
    // without several parity groups the count stays empty.
    if (parityGroups.empty() && Schema::LogicalDrive::isMultiGroupLevel(Common::string(raid.c_str())))
        parityGroups =
            Core::attributeText(logicalDrive, Interface::StorageMod::LogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT);
}

// Expects raid and stripeSize to be settled already; fillMigrationDefaults is the method that
// replaces empty ones. The checks run from the general to the specific, and nothing is sent until
// level, group count and stripe size have each been accepted, so every refusal up to that point
// leaves the drive as it was.
bool CReconfigActioneer::migrateLogicalDrive(ActioneerDevice logicalDrive, ActioneerDevice array, std::string raid,
                                             std::string stripeSize, std::string parityGroups)
{
    // All three texts must match exactly for the call to succeed without doing anything. One
    // difference, such as a new stripe size at the same level, leads on to the migration.
    if (Core::attributeText(logicalDrive, Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID) == raid &&
        Core::attributeText(logicalDrive, Interface::StorageMod::LogicalDrive::ATTR_NAME_STRIPE_SIZE) == stripeSize &&
        Core::attributeText(logicalDrive, Interface::StorageMod::LogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT) ==
            parityGroups)
        return true;
    // Comes before the availability check, so a transforming array is reported by its label rather
    // than by a general reason for the missing operation.
    if (isArrayTransforming(array)) {
        m_error->addError(ERROR_ARRAY_TRANSFORMING, " Array: " + arrayLabel(array));
        return false;
    }
    if (!logicalDrive->hasOperation(Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_MIGRATE_LOGICAL_DRIVE)) {
        // Extension and expansion say why the controller refuses; so does this.
        m_error->addError(
            ERROR_CANNOT_MIGRATE,
            formatUnavailableReason("", "", "", logicalDrive,
                                    Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_MIGRATE_LOGICAL_DRIVE));
        return false;
    }
    const Common::shared_ptr<Core::DeviceOperation> operation =
        logicalDrive->getOperation(Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_MIGRATE_LOGICAL_DRIVE);
    // The queries may fill in a parity-group count; each works on its own copy.
    std::string raidCopy = raid;
    std::string groupsCopy = parityGroups;
    if (!isMigrateRaidSupported(logicalDrive, operation, raidCopy)) {
        m_error->addError(ERROR_INVALID_RAID, ", Requested: RAID" + ScriptModel::stripRaidValuePrefix(raid));
        return false;
    }
    // Set back to the requested count, since the query before may have written into the copy.
    // Without this the count check would judge a filled-in value instead of the one the caller
    // asked for.
    groupsCopy = parityGroups;
    if (!isMigrateParityGroupCountValid(logicalDrive, operation, raidCopy, groupsCopy)) {
        m_error->addError(ERROR_INVALID_PARITY_GROUPS, ", Requested: " + parityGroups);
        return false;
    }
    groupsCopy = parityGroups;
    // Comes last because the stripe size is judged for one level and group count together. The
    // entry shows the size in kilobytes, while the value passed around here is in blocks, and adds
    // the sizes allowed for this combination.
    if (!isMigrateStripeSizeSupported(logicalDrive, operation, raidCopy, groupsCopy, stripeSize)) {
        m_error->addError(ERROR_INVALID_STRIP_SIZE, ", Requested: " + blocksToStripSizeKilobytes(stripeSize) +
                                                        allowedStripSizesDetail(getMigrateStripeSizes(
                                                            logicalDrive, raidCopy, parityGroups)));
        return false;
    }
    // A multi-group level without a count is sent with 2 groups, while a count that was given goes
    // out unchanged. For other levels an empty count stays empty in the argument.
    const bool defaultGroups =
        parityGroups.empty() && Schema::LogicalDrive::isMultiGroupLevel(Common::string(raid.c_str()));
    const std::string count = defaultGroups ? std::string("2") : parityGroups;
    // The arguments come from the caller's values, not from raidCopy or groupsCopy, so whatever
    // the queries wrote into their copies does not reach the controller.
    setOperationArgument(operation, Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID, raid);
    setOperationArgument(operation, Interface::StorageMod::LogicalDrive::ATTR_NAME_STRIPE_SIZE, stripeSize);
    setOperationArgument(operation, Interface::StorageMod::LogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT, count);
    const Core::OperationReturn outcome = send(logicalDrive, operation, nullptr);
    if (!outcome.isSuccess()) {
        m_error->addError(ERROR_CANNOT_MIGRATE, partlyWrittenDetail(outcome));
        return false;
    }
    return true;
}

// Turns the request into blocks, returns early when the size would not really change, and
// otherwise either sends the extension or reports why it is unavailable. It shrinks the drive only
// when allowShrink is set; the upper limit applies in both cases.
bool CReconfigActioneer::extendLogicalDrive(ActioneerDevice logicalDrive, ActioneerDevice array,
                                            const std::string& size, const std::string& sizeBlocks, bool allowShrink,
                                            const ScriptCommand* sizeCommand)
{
    // The same maximum is used twice: as text for computing the requested blocks, and as a number
    // for the limit check further down.
    const std::string maximumText = getMaxExtendBlocks(logicalDrive);
    int64_t maximum = 0;
    StringUtils::toInt64(maximum, toCommon(maximumText));
    int64_t current = 0;
    StringUtils::toInt64(current, toCommon(Core::attributeText(
                                      logicalDrive, Interface::StorageMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS)));
    // The comparison that follows divides both sizes down to whole megabytes. With 2048 blocks to
    // the megabyte, 4096 and 6143 both give 2 and count as equal, but 4095 gives 1 and differs
    // from 4096 although just one block apart.
    const uint64_t requested = computeRequestedBlocks(size, sizeBlocks, maximumText);

    // Sizes within one megabyte count as equal.
    if (requested / SizeUtils::BLOCKS_PER_MB == static_cast<uint64_t>(current) / SizeUtils::BLOCKS_PER_MB)
        return true;
    if (logicalDrive->hasOperation(Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_EXTEND_LOGICAL_DRIVE)) {
        // Tested only where the operation is offered. If a transforming array makes the drive
        // withdraw it, the entry comes from the unavailable reason at the end instead.
        if (isArrayTransforming(array)) {
            m_error->addError(ERROR_ARRAY_TRANSFORMING, " Array: " + arrayLabel(array));
            return false;
        }
        // Sizes in the same whole megabyte have already returned, so a request that gets here is
        // smaller by a megabyte boundary: 8 MB for a 10 MB drive is refused unless allowShrink is
        // set.
        if (requested <= static_cast<uint64_t>(current) && !allowShrink) {
            m_error->addError(ERROR_SIZE_TOO_SMALL, "");
            return false;
        }
        // A request equal to the maximum still passes; one block more is refused here without
        // asking the controller.
        if (requested > static_cast<uint64_t>(maximum)) {
            m_error->addError(ERROR_NOT_ENOUGH_SPACE, "");
            return false;
        }
        std::string text;
        // Passes the actioneer itself along with the size command, and text comes back holding the
        // detail for the entry should the operation fail.
        const bool extended = performOperationByName(
            logicalDrive, Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_EXTEND_LOGICAL_DRIVE,
            Interface::StorageMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS, std::to_string(requested), sizeCommand,
            text, *this);
        if (!extended)
            m_error->addError(ERROR_CANNOT_EXTEND, text);
        return extended;
    }
    // The space reason has no text in the collector's table; it is told apart by its
    // raw value (the table's fallback fragment would never equal the raw value).
    std::string text = formatUnavailableReason(
        "", "", "", logicalDrive, Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_EXTEND_LOGICAL_DRIVE);
    // Replaces the text built above for this one reason; for all others the formatted text stands.
    if (getUnavailableReason(logicalDrive, Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_EXTEND_LOGICAL_DRIVE) ==
        ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_SPACE_FOR_TRANSFORMATION_NOT_AVAILABLE)
        text = ", no space available.";
    m_error->addError(ERROR_CANNOT_EXTEND, text);
    return false;
}

// The policy text goes to the controller unchanged, with no check of its value here. Both failures
// share one error code and differ in their detail: the first says why the operation is not
// offered, the second why the controller refused it.
bool CReconfigActioneer::setCachingWritePolicy(ActioneerDevice logicalDrive, const std::string& writePolicy)
{
    // The operation's name is declared with the array controller's, but it is looked up on and
    // sent to the logical drive, so it is the drive that must offer it.
    if (!logicalDrive->hasOperation(
            Interface::ConfigMod::ArrayController::OPERATION_WRITE_MODIFY_SSD_CACHING_PARAMETERS)) {
        m_error->addError(ERROR_CACHING_VOLUME,
                          formatUnavailableReason(
                              "", "", "", logicalDrive,
                              Interface::ConfigMod::ArrayController::OPERATION_WRITE_MODIFY_SSD_CACHING_PARAMETERS));
        return false;
    }
    const Common::shared_ptr<Core::DeviceOperation> operation = logicalDrive->getOperation(
        Interface::ConfigMod::ArrayController::OPERATION_WRITE_MODIFY_SSD_CACHING_PARAMETERS);
    setOperationArgument(operation, Interface::StorageMod::LogicalDrive::ATTR_NAME_CACHE_WRITE_POLICY, writePolicy);
    const Core::OperationReturn result = send(logicalDrive, operation, nullptr);
    if (!result.isSuccess()) {
        m_error->addError(ERROR_CACHING_VOLUME, formatFailureReason("", "", "", result));
        return false;
    }
    return true;
}
