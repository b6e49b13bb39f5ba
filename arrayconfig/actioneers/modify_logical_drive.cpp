// CReconfigActioneer::modifyLogicalDrive: one logical-drive sub-section of a
// Reconfigure script, applied to the existing drive it names; and
// CActioneer::setArrayAccelerator, the drive's array-accelerator switch.
#include <cstdint>

#include "actioneers/actioneer_support.h"
#include "actioneers/configure.h"
#include "actioneers/controller_settings_support.h"
#include "actioneers/reconfigure.h"
#include "actioneers/refusal_texts.h"
#include "actioneers/run_operation.h"
#include "common/error_catalogue.h"
#include "common/size_utils.h"
#include "core/attributes.h"
#include "core/device_events.h"
#include "core/device_finder.h"
#include "core/operation_registry.h"
#include "interface/config_mod/storage_system.h"
#include "interface/presentation_mod/array.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "schema/logical_drive.h"
#include "script/error_collector.h"
#include "script/script_model_readers.h"

namespace QorlDevice = Interface::QORLMod::Device;

using namespace ActioneerSupport;

namespace {

using namespace ErrorCatalogue;

// The values collected from one sub-section; empty when not given.
struct Changes {
    // The number text as the script gives it. It serves the SIZE=0 messages and is handed to
    // applyLogicalDriveSettings; the drive itself is found by the logicalDrive argument, not by
    // this text.
    std::string number;
    // Set by a CACHING_LOGICAL_DRIVE command. It decides which later commands are accepted and
    // which group of changes is sent.
    bool caching = false;
    std::string raid;
    std::string parityGroups;
    // Digits for megabytes, or one of the words "MAX" and "MAXMBR"; "*" is stored as "MAX". Code
    // that treats it as a number has to test for digits first.
    std::string size;
    // Digits only, counted in blocks. It excludes size and shrinkSize: two of the three together
    // end the section before any size change is sent.
    std::string sizeBlocks;
    std::string shrinkSize;
    std::string sectors;
    // Held in blocks, although the script gives kilobytes; the conversion is made while
    // collecting.
    std::string stripeSize;
    std::string accelerator;
    std::string writePolicy;
};

// Accepts plain decimal digits and nothing else, so "2048" and "000" pass while "", "-1", "+5",
// "10 " and "1.5" do not. The false for empty text matters to callers: a size that was not given
// is never taken for the number 0.
bool allDigits(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// A size in megabytes (0 included: it deletes) whose block count fits.
bool megabytesFit(const std::string& text)
{
    int64_t value = 0;
    // The limit is divided rather than the value multiplied, so the test itself cannot overflow.
    // The largest size accepted is the last whole megabyte count whose product with BLOCKS_PER_MB
    // still fits in 64 signed bits. The parsed value is dropped; callers keep the text.
    return scriptNumberInRange(text, 0, INT64_MAX / static_cast<int64_t>(SizeUtils::BLOCKS_PER_MB), value);
}

// A block count that fits.
bool blocksFit(const std::string& text)
{
    int64_t value = 0;
    return scriptNumberInRange(text, 0, INT64_MAX, value);
}

// The collector's at-line form: " Line = <line>" before the detail.
void addErrorAtLine(CError& error, int code, int line, const std::string& detail)
{
    error.addError(code, " Line = " + std::to_string(line) + detail);
}

// Whether the device's class runs the operation. Read operations are not listed
// among a device's offered operations (only writes are), so the class list says
// whether the drive can be read.
bool classRunsOperation(const ActioneerDevice& device, const char* name)
{
    // The operation list belongs to the registry side of the object, reached by a cross-cast. A
    // device without that side, or an empty pointer, gives null here and counts as not running the
    // operation.
    Core::OperationRegistry* registry = dynamic_cast<Core::OperationRegistry*>(device.get());
    if (registry == nullptr)
        return false;
    for (auto operation = registry->begin(); operation != registry->end(); ++operation)
        if ((*operation)->getName() == name)
            return true;
    return false;
}

// The logical drive of the 0-based number below the controller; empty when
// there is none.
ActioneerDevice logicalDriveNumbered(const ActioneerDevice& controller, const std::string& number)
{
    // Both criteria are needed: the type keeps out other devices below the controller, and the
    // number picks one drive. The number is compared as attribute text, so it must be in the form
    // the device holds, 0-based, and not as a user writes it.
    Core::DeviceFinder finder(controller);
    finder.addCriterion(
        Core::AttributePair(QorlDevice::ATTR_NAME_TYPE,
                            Core::AttributeValue(Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)));
    finder.addCriterion(Core::AttributePair(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER,
                                            Core::AttributeValue(number.c_str())));
    return finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
}

// The caching logical drive of a cached one, by the number the cached drive
// names; empty for a drive no cache serves.
ActioneerDevice cachingDriveOf(const ActioneerDevice& controller, const ActioneerDevice& logicalDrive)
{
    // The controller may be empty, and is tested first so that no search starts from nothing. The
    // logical drive is used without a test and must exist. Only a drive whose association is the
    // primary one goes on to the search.
    if (!controller || !logicalDrive->hasAttributeWithValue(
                           Interface::StorageMod::LogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
                           Interface::StorageMod::LogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_PRIMARY_LUN))
        return ActioneerDevice();
    return logicalDriveNumbered(controller,
                                attributeText(logicalDrive, Interface::StorageMod::LogicalDrive::ATTR_NAME_CACHE_LUN));
}

}  // namespace

// Works in stages: collect the commands into Changes, renumber, refuse conflicting sizes, then
// send size, migration, settings and accelerator in that order. A failed stage stops the ones
// after it, but what was already sent is not undone. False means that a stage failed; some
// refusals are only recorded as errors and leave the result alone.
bool CReconfigActioneer::modifyLogicalDrive(ScriptControllerSection* driveSection, ActioneerDevice logicalDrive,
                                            ActioneerDevice array)
{
    const ActioneerDevice controller = driveSection->device();
    Changes changes;
    bool ok = true;
    // Commands are taken in script order and a repeated one overwrites the earlier value. Once ok
    // is false the remaining commands are not looked at, so the first bad value is the last one
    // reported from this loop.
    for (const ScriptCommand* command : *driveSection->commands) {
        if (!ok)
            break;
        // The section's list also holds commands of other scopes, and a kind alone does not tell
        // whose command it is.
        if (command->scope != SCOPE_LOGICAL_DRIVE)
            continue;
        const std::string& value = command->value;
        const int line = command->lineNumber;
        switch (command->kind) {
            case CommandType::LOGICAL_DRIVE:
                changes.number = value;
                break;
            case CommandType::CACHING_LOGICAL_DRIVE:
                changes.number = value;
                // The flag acts only on commands that come after this one in the list, so the
                // command naming the drive has to precede its settings.
                changes.caching = true;
                break;
            case CommandType::RAID:
                if (changes.caching) {
                    changes.raid.clear();
                    // A setting refused on a caching volume is recorded but leaves ok true. The
                    // loop goes on, so one run reports each such line, and the changes that are
                    // allowed are still made.
                    addErrorAtLine(*m_error, ERROR_NOT_MODIFIABLE, line,
                                   ". The RAID level cannot be changed on a caching volume.");
                } else if (value.empty()) {
                    // An empty level has to be refused here: further down an empty string means
                    // that no RAID change was asked for, and the line would be passed over in
                    // silence.
                    m_error->addError(ERROR_INVALID_RAID, "");
                    ok = false;
                } else {
                    changes.raid = value;
                }
                break;
            case CommandType::NPG:
                if (changes.caching) {
                    changes.parityGroups.clear();
                    addErrorAtLine(*m_error, ERROR_NOT_MODIFIABLE, line,
                                   ". The NPG cannot be changed on a caching volume.");
                } else {
                    // Taken without a check. An empty value is the same as no NPG command at all.
                    changes.parityGroups = value;
                }
                break;
            case CommandType::SIZE:
                if (changes.caching) {
                    changes.size.clear();
                    addErrorAtLine(*m_error, ERROR_NOT_MODIFIABLE, line,
                                   ". The Volume Size cannot be changed on a caching volume.");
                } else if (allDigits(value) && megabytesFit(value)) {
                    // Zero passes and is kept as text; it turns into a deletion only after the
                    // conflict checks. Empty text fails both the digit test and the two words, so
                    // "SIZE=" ends in the error below.
                    changes.size = value;
                } else if (value == "MAXMBR") {
                    changes.size = "MAXMBR";
                } else if (value == "MAX" || value == "*") {
                    changes.size = "MAX";
                } else {
                    // Also a number whose block count would overflow.
                    m_error->addError(ERROR_INVALID_SIZE, ", \"SIZE=" + value + "\"");
                    ok = false;
                }
                break;
            case CommandType::SIZEBLOCKS:
                if (changes.caching) {
                    changes.sizeBlocks.clear();
                    addErrorAtLine(*m_error, ERROR_NOT_MODIFIABLE, line,
                                   ". The SizeBlocks cannot be changed on a caching volume.");
                } else if (allDigits(value) && blocksFit(value)) {
                    // The number is already in blocks, so its only limit is the 64-bit range. Zero
                    // is accepted, but unlike SIZE=0 it does not lead to deleteWholeLogicalDrive.
                    changes.sizeBlocks = value;
                } else {
                    m_error->addError(ERROR_INVALID_SIZE, ", \"SIZEBLOCKS=" + value + "\"");
                    ok = false;
                }
                break;
            case CommandType::SHRINKSIZE:
                // A size in megabytes like SIZE: one that cannot be a block count is refused
                // before anything is sent.
                if (allDigits(value) && megabytesFit(value)) {
                    changes.shrinkSize = value;
                } else {
                    m_error->addError(ERROR_INVALID_SIZE, ", \"SHRINKSIZE=" + value + "\"");
                    ok = false;
                }
                break;
            case CommandType::SECTORS:
                if (changes.caching) {
                    changes.sectors.clear();
                    addErrorAtLine(*m_error, ERROR_NOT_MODIFIABLE, line,
                                   ". The Sector Size cannot be changed on a caching volume.");
                } else {
                    changes.sectors = value;
                }
                break;
            case CommandType::STRIPSIZE:
            case CommandType::STRIPESIZE:
                if (changes.caching) {
                    changes.stripeSize.clear();
                    addErrorAtLine(*m_error, ERROR_NOT_MODIFIABLE, line,
                                   ". The Strip Size cannot be changed on a caching volume.");
                } else {
                    // Both spellings of the command fill the same field. An empty result is the
                    // converter's sign of failure and must be caught at once, since later it would
                    // read as "not given".
                    changes.stripeSize = stripSizeKilobytesToBlocks(value);
                    if (changes.stripeSize.empty()) {
                        m_error->addError(ERROR_INVALID_STRIP_SIZE, "");
                        ok = false;
                    }
                }
                break;
            case CommandType::ARRAY_ACCELERATOR:
            case CommandType::CACHING:
                if (changes.caching) {
                    changes.accelerator.clear();
                    addErrorAtLine(*m_error, ERROR_NOT_MODIFIABLE, line,
                                   ". Caching state cannot be changed on a caching volume.");
                } else {
                    // ARRAY_ACCELERATOR and CACHING share this field, so the later of the two
                    // wins. The value is judged in setArrayAccelerator, after the other changes
                    // have been sent.
                    changes.accelerator = value;
                }
                break;
            case CommandType::CACHE_ALGORITHM:
                // The algorithm is refused on either sort of drive, with a different text for
                // each. Neither refusal clears ok, and the same holds for the line size and the
                // cached volume below.
                if (changes.caching)
                    addErrorAtLine(*m_error, ERROR_NOT_MODIFIABLE, line,
                                   ". The Caching Algorithm cannot be changed on a caching volume.");
                else
                    m_error->addError(ERROR_DATA_VOLUME, "");
                break;
            case CommandType::CACHE_LINE_SIZE:
                if (changes.caching)
                    addErrorAtLine(*m_error, ERROR_NOT_MODIFIABLE, line,
                                   ". The Caching Line Size cannot be changed on a caching volume.");
                else
                    m_error->addError(ERROR_DATA_VOLUME, "");
                break;
            case CommandType::CACHE_WRITE_POLICY:
                // The one caching setting that can be changed on an existing caching volume; a
                // data volume gets an error and nothing is stored.
                if (changes.caching)
                    changes.writePolicy = value;
                else
                    m_error->addError(ERROR_DATA_VOLUME, "");
                break;
            case CommandType::CACHED_DRIVE:
                if (changes.caching)
                    addErrorAtLine(*m_error, ERROR_NOT_MODIFIABLE, line, ". The Cached Volume cannot be changed.");
                else
                    m_error->addError(ERROR_DATA_VOLUME, "");
                break;
            // Kinds not collected here are left in the list for the code that searches it:
            // RENUMBER just below, and applyLogicalDriveSettings, which is given the whole
            // section.
            default:
                break;
        }
    }

    // A successful renumbering does not clear a failure of the collection: the
    // section still fails and no further change is made.
    if (const ScriptCommand* renumber =
            findCommand(*driveSection->commands, SCOPE_LOGICAL_DRIVE, CommandType::RENUMBER)) {
        // The maximum number of logical drives is the array controller's: a
        // storage system's section names the system, which carries none, and
        // every number would be refused there.
        Core::DeviceFinder below(controller);
        below.addCriterion(Core::AttributePair(
            QorlDevice::ATTR_NAME_TYPE,
            Core::AttributeValue(Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)));
        const ActioneerDevice arrayController = below.findFirst(Core::DeviceFinder::SEARCH_DOWN);
        // When the search finds no array controller below, the section's own device is used
        // instead. The call reports its own errors through m_error.
        const bool renumbered =
            renumberLogicalDrive(arrayController ? arrayController : controller, logicalDrive, renumber->value, *m_error,
                                 *this);
        if (renumbered)
            readAgain(controller);
        ok = ok && renumbered;
    }

    // The three pair tests do not stop at the first hit. A section with SIZE, SIZEBLOCKS and
    // SHRINKSIZE gets three errors, one for each pair.
    if (!changes.size.empty() && !changes.sizeBlocks.empty()) {
        m_error->addError(ERROR_SIZE_CONFLICT, ", SIZE and SIZEBLOCKS were both found.");
        ok = false;
    }
    if (!changes.shrinkSize.empty() && !changes.size.empty()) {
        m_error->addError(ERROR_SIZE_CONFLICT, ", SIZE and SHRINKSIZE were both found.");
        ok = false;
    }
    if (!changes.shrinkSize.empty() && !changes.sizeBlocks.empty()) {
        m_error->addError(ERROR_SIZE_CONFLICT, ", SHRINKSIZE and SIZEBLOCKS were both found.");
        ok = false;
    }
    // The last gate before sizes, RAID level or settings are touched. Up to here a renumbering is
    // the only change that can have been sent.
    if (!ok)
        return false;

    if (changes.caching) {
        // Only a policy the script gives is sent: an empty one would clear the
        // volume's policy on every reconfigure of a caching drive.
        if (!changes.writePolicy.empty())
            ok = setCachingWritePolicy(logicalDrive, changes.writePolicy);
    } else {
        bool sizeChanged = false;
        // The digit test must come first, as it keeps an empty size and the words MAX and MAXMBR
        // from being read as zero. "0" and "000" both delete. The result is returned directly
        // because the steps below would work on a drive that no longer exists.
        if (allDigits(changes.size) && leadingSignedNumber(changes.size) == 0)
            return deleteWholeLogicalDrive(driveSection, logicalDrive, array, changes.number);
        // At most one of the three sizes is filled at this point. The matching command is looked
        // up again so that extendLogicalDrive receives the script line the size came from.
        if (!changes.size.empty() || !changes.sizeBlocks.empty()) {
            const ScriptCommand* sizeCommand =
                findCommand(*driveSection->commands, SCOPE_LOGICAL_DRIVE,
                            changes.size.empty() ? CommandType::SIZEBLOCKS : CommandType::SIZE);
            ok = extendLogicalDrive(logicalDrive, array, changes.size, changes.sizeBlocks, false, sizeCommand);
            sizeChanged = true;
        } else if (!changes.shrinkSize.empty()) {
            // The same method serves both directions; the true argument asks for a shrink, where
            // the call above passes false.
            ok = extendLogicalDrive(logicalDrive, array, changes.shrinkSize, std::string(), true,
                                    findCommand(*driveSection->commands, SCOPE_LOGICAL_DRIVE, CommandType::SHRINKSIZE));
            sizeChanged = true;
        }
        if (!ok)
            return false;
        // Any one of the three starts a migration, so the other two may still be empty. They go
        // through fillMigrationDefaults before migrateLogicalDrive gets all three.
        if (!changes.raid.empty() || !changes.stripeSize.empty() || !changes.parityGroups.empty()) {
            // After a size change the known state of the controller is out of date, and the
            // migration would be prepared from the old one. Without a size change the extra
            // reading is spared.
            if (sizeChanged)
                readAgain(controller);
            fillMigrationDefaults(logicalDrive, changes.raid, changes.stripeSize, changes.parityGroups);
            ok = migrateLogicalDrive(logicalDrive, array, changes.raid, changes.stripeSize, changes.parityGroups);
        }
    }
    if (ok)
        ok = applyLogicalDriveSettings(driveSection, logicalDrive, changes.number);
    if (ok && !changes.accelerator.empty())
        ok = setArrayAccelerator(controller, logicalDrive, changes.accelerator);
    return ok;
}

// Deletes the drive, then its array if the drive was the only one on it, and records a warning
// naming what went. The result is false when the deletion fails, and also when the section asked
// for other changes that can no longer be made.
bool CReconfigActioneer::deleteWholeLogicalDrive(ScriptControllerSection* driveSection, ActioneerDevice logicalDrive,
                                                 ActioneerDevice array, const std::string& number)
{
    // The count, label, parent and caching details must all be taken before the deletion, because
    // afterwards the devices they come from may be gone.
    const int drivesBefore = countLogicalDrives(array);
    const std::string label = attributeText(array, Interface::PresentationMod::Array::ATTR_NAME_ARRAY_LABEL);
    const ActioneerDevice controller = array->getParent();
    // A cached drive takes its caching drive with it, and the caching array
    // with its last drive; the entry names them, as it names the drive's own
    // array, or a user reads of one volume deleted where two went.
    const ActioneerDevice cachingDrive = cachingDriveOf(controller, logicalDrive);
    std::string cachingNumber;
    std::string cachingArrayLabel;
    bool lastOfCachingArray = false;
    if (cachingDrive) {
        cachingNumber = attributeText(cachingDrive, Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER);
        if (cachingDrive->hasParent()) {
            cachingArrayLabel =
                attributeText(cachingDrive->getParent(), Interface::PresentationMod::Array::ATTR_NAME_ARRAY_LABEL);
            // Exactly one drive before the deletion means that the caching drive is the whole
            // content of its array. With two, the array stays and only the drive is named.
            lastOfCachingArray = countLogicalDrives(cachingDrive->getParent()) == 1;
        }
    }
    if (!deleteLogicalDrive(logicalDrive))
        return false;
    bool arrayDeleted = false;
    // The controller is read again only where the next steps depend on fresh state: removing the
    // emptied array, or finding out whether the caching drive is still there.
    if (drivesBefore == 1 || cachingDrive) {
        if (controller)
            readAgain(controller);
    }
    // With drivesBefore at 3, two drives remain and the array must stay. The result only decides
    // whether the warning names the array.
    if (drivesBefore == 1)
        arrayDeleted = deleteArray(array);
    std::string cachingGone;
    // The caching drive is named only if a search after the new reading no longer finds its
    // number; a drive that survived is not reported as deleted. The device's number is 0-based,
    // hence the increment for the text.
    if (cachingDrive && controller && !logicalDriveNumbered(controller, cachingNumber))
        cachingGone = "; with it went its caching Logical Drive " + ScriptModel::incrementNumberText(cachingNumber) +
                      (lastOfCachingArray ? " and Caching Array " + cachingArrayLabel : std::string());
    // SIZE=0 destroys data; the error file names what went, so that a script that
    // asked for it by mistake is noticed.
    m_error->addWarning(ERROR_INVALID_SIZE, ", SIZE=0 deleted Logical Drive " + number +
                                                (arrayDeleted ? " and Array " + label : std::string()) + cachingGone +
                                                ".");

    // The drive is gone: whatever else the section asked of it cannot be made, and
    // each such request is reported rather than run on a deleted device.
    static const CommandType::Value LATER_CHANGES[] = {
        CommandType::RAID,
        CommandType::NPG,
        CommandType::STRIPSIZE,
        CommandType::STRIPESIZE,
        CommandType::SECTORS,
        CommandType::ARRAY_ACCELERATOR,
        CommandType::CACHING,
        CommandType::LDRIVE_SSP_STATE,
        CommandType::SSP_ADAPT_ACCESS,
        CommandType::PREF_PATH,
    };
    // RENUMBER is not in the table because it has already run, and SIZEBLOCKS or SHRINKSIZE beside
    // SIZE would have stopped the section earlier. The caching-only commands already got their
    // error while the section was collected.
    bool nothingLeft = true;
    for (const ScriptCommand* command : *driveSection->commands) {
        if (command->scope != SCOPE_LOGICAL_DRIVE)
            continue;
        for (CommandType::Value kind : LATER_CHANGES) {
            if (command->kind != kind)
                continue;
            addErrorAtLine(*m_error, ERROR_NOT_MODIFIABLE, command->lineNumber,
                           ". " + command->toString() + " was not applied: SIZE=0 deleted the Logical Drive.");
            // One such request is enough to fail the section, though the deletion itself
            // succeeded. The loop goes on so that each of them gets its own line in the error
            // file.
            nothingLeft = false;
        }
    }
    return nothingLeft;
}

// Switches the accelerator for one drive through an operation of the controller, not of the drive.
// True also covers the case where nothing could be switched: that yields at most a warning, and
// the run continues. False is kept for an unknown value or a failed command.
bool CActioneer::setArrayAccelerator(ActioneerDevice controller, ActioneerDevice logicalDrive, const std::string& value)
{
    const bool offered =
        controller->hasOperation(Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR);
    const bool readable =
        classRunsOperation(logicalDrive, Interface::StorageMod::LogicalDrive::OPERATION_READ_LOGICAL_DRIVE_INFO);
    const bool numbered = logicalDrive->hasAttribute(Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER);
    // "Unknown" can appear only in the warning at the end, as a drive without a number never
    // reaches the operation.
    const std::string number =
        numbered ? attributeText(logicalDrive, Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER)
                 : std::string("Unknown");
    // All three are required: the controller offers the write, the drive's class can be read, and
    // the drive has a number. The value is checked only inside this branch, so without them a
    // misspelt value is not called invalid.
    if (offered && readable && numbered) {
        // The zero is never sent: both accepted values replace it, and the remaining branch
        // returns.
        int action = 0;
        if (value == Interface::StorageMod::LogicalDrive::ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED) {
            action = ACTION_GRANT;
        } else if (value == Interface::StorageMod::LogicalDrive::ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED) {
            action = ACTION_WITHDRAW;
        } else {
            m_error->addError(ERROR_INVALID_OPTION, ", Invalid array accelerator argument.");
            return false;
        }
        const Common::shared_ptr<Core::DeviceOperation> operation =
            controller->getOperation(Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR);
        // The argument is named by the unique ID attribute and carries the drive's ID together
        // with the action, which tells the controller's operation which drive is meant.
        setOperationArgument(operation, QorlDevice::ATTR_NAME_UNIQUE_ID,
                             attributeText(logicalDrive, QorlDevice::ATTR_NAME_UNIQUE_ID), action);
        // No dry form: on the stage the clear leaves no logical drive.
        const Core::OperationReturn result = send(controller, operation, nullptr);
        if (!result.isSuccess()) {
            // The run ends on this failure; it must say why.
            m_error->addError(ERROR_COMMAND_FAILED, ", Set Array Accelerator, Logical Drive = " + number +
                                                        formatFailureReason(", ", "", "", result));
            return false;
        }
        // Reached only after success, so that later steps see the new accelerator state.
        readAgain(controller, Reading::ALONE);
        return true;
    }
    // Asking for "disabled" where the controller does not offer the operation passes silently, as
    // there is nothing to switch off. "Enabled" there gives the warning, and so does either value
    // when the operation is offered but the drive is unreadable or has no number.
    if (offered || value != Interface::StorageMod::LogicalDrive::ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED)
        m_error->addWarning(WARNING_NO_CACHE_MODULE, ", Logical Drive = " + number);
    return true;
}
