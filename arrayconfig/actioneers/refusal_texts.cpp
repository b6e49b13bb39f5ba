/*
 * Turns what a controller or a device reports about a refused or unavailable operation into the
 * wording of error entries. Attribute values are read as plain strings, and where words are wanted
 * their constant prefix is cut and the rest put in lower case. For some reasons the code also
 * looks at the device tree, upwards for a battery status or downwards to count drives and arrays,
 * because the bare reason would mislead. Several functions return an empty string for "nothing to
 * add", which their callers use to fall back to a more general text. Nothing here adds an error
 * entry itself.
 */
#include "actioneers/refusal_texts.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "actioneers/drive_selection.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/config_mod/array.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/storage_system.h"
#include "schema/filters/creation_filters.h"
#include "script/error_collector.h"
#include "script/script_commands.h"
#include "texts/reason_words.h"

namespace QorlReturn = Interface::QORLMod::OperationReturn;
namespace StorageArrayController = Interface::StorageMod::ArrayController;

namespace {

// Bridges the library's string type and std::string, so that the rest can compare and join values
// directly. The explicit length keeps a text whole even if it holds a NUL.
std::string runValueText(const Core::AttributeSource& source, const char* name)
{
    const Common::string text = source.getValueString(name);
    return std::string(text.c_str(), text.length());
}

// What every failure-reason and status value begins with; the rest names it.
const std::string FAILURE_REASON_PREFIX = Interface::ConfigMod::Array::ATTR_VALUE_OPERATION_FAILURE_REASON_;
const std::string STATUS_PREFIX = QorlReturn::ATTR_VALUE_STATUS_;

// "ATTR_VALUE_OPERATION_FAILURE_REASON_UNKNOWN_ERROR" as "unknown error"; a
// value of another form is shown as it is.
std::string valueWords(const std::string& value, const std::string& valuePrefix)
{
    const std::size_t prefixLength = valuePrefix.size();
    // A value that is no longer than the prefix is returned whole, so a bare prefix does not turn
    // into an empty text.
    if (value.size() <= prefixLength || value.compare(0, prefixLength, valuePrefix) != 0)
        return value;
    std::string words = value.substr(prefixLength);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold.
    for (char& c : words)
        c = c == '_' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return words;
}

// The controller gives no room for transformations both when it has no
// battery-backed cache and when its battery is there but not charged (or has
// failed); the collector's text for the reason says the former, which would
// send the user to buy a cache the controller already has.
const char* const BATTERY_NOT_CHARGED_TEXT =
    ". You cannot extend or migrate logical drives on this controller until the battery of its battery backed "
    "cache is charged. Without a charged battery, a loss of power or other interruption during extension or "
    "migration would cause data loss. ";
const char* const BATTERY_FAILED_TEXT =
    ". You cannot extend or migrate logical drives on this controller because the battery of its battery backed "
    "cache has failed. Without a working battery, a loss of power or other interruption during extension or "
    "migration would cause data loss. ";

// The battery status of the array controller that holds device, or of the
// storage system's controllers; empty when none reports one.
std::string batteryStatusAbove(Common::shared_ptr<Core::Device> device)
{
    // The walk starts at the device itself, so a controller passed in is its own answer. It ends
    // at the first array controller or storage system, or with a null pointer when the top is
    // reached without one.
    Common::shared_ptr<Core::Device> current = device;
    while (current) {
        const std::string type = runValueText(*current, Interface::QORLMod::Device::ATTR_NAME_TYPE);
        if (type == StorageArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER ||
            type == Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM)
            break;
        current = current->hasParent() ? current->getParent() : Common::shared_ptr<Core::Device>();
    }
    if (!current)
        return std::string();
    // Failed is looked for before not charged. Below a storage system with several controllers,
    // one failed battery thus decides the answer even when another is merely charging. Any other
    // status leads to the empty result.
    for (const char* status : {StorageArrayController::ATTR_VALUE_BATTERY_STATUS_FAILED,
                               StorageArrayController::ATTR_VALUE_BATTERY_STATUS_NOT_FULLY_CHARGED}) {
        if (runValueText(*current, StorageArrayController::ATTR_NAME_BATTERY_STATUS) == status)
            return status;
        // The node reached may not carry the status itself, as with a storage system whose
        // controllers report it, so the devices below are searched too.
        Core::DeviceFinder finder(current);
        finder.addCriterion(Core::AttributePair(StorageArrayController::ATTR_NAME_BATTERY_STATUS,
                                                Core::AttributeValue(status)));
        if (finder.findFirst(Core::DeviceFinder::SEARCH_DOWN))
            return status;
    }
    return std::string();
}

// The devices of the type at or below the controller.
std::size_t countBelow(const Common::shared_ptr<Core::Device>& controller, const char* type)
{
    Common::list<Common::shared_ptr<Core::Device>> found;
    Core::DeviceFinder finder(controller);
    finder.addCriterion(Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE, Core::AttributeValue(type)));
    finder.findAll(found, Core::DeviceFinder::SEARCH_DOWN);
    return found.size();
}

// The controller gives one reason for two limits, its logical drives and its
// arrays, both bounded by the logical-drive count it takes; the collector's
// "maximum array count" text would send a user with one array to look for
// arrays. Every array carries a logical drive, so the logical drives reach the
// bound first unless an array stands empty.
std::string creationLimitText(const Common::shared_ptr<Core::Device>& controller)
{
    // Only a controller with BMIC access has a limit to name.
    const std::uint64_t most = maxLogicalDrivesOf(controller);
    if (most == 0)
        return std::string();
    const std::size_t logicalDrives =
        countBelow(controller, Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
    const std::size_t arrays = countBelow(controller, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY);
    const std::string maximum = std::to_string(most);
    // With a maximum of 64, 64 logical drives in 3 arrays give the text about logical drives; with
    // 63 logical drives the text about arrays is used instead.
    if (logicalDrives >= most)
        return ". The controller holds " + std::to_string(logicalDrives) + " logical drives, the most it takes (" +
               maximum + "); a new array needs a logical drive of its own.";
    return ". The controller holds " + std::to_string(arrays) + " arrays, the most it takes (" + maximum + ").";
}

}  // namespace

// Yields the opening sentence with its full stop: "Not done. Try again." gives "Not done.". The
// code has to be in the table, since at() throws for one that is not.
std::string firstSentenceOf(int code)
{
    const std::string& standard = standardErrorTexts().at(code);
    return standard.substr(0, standard.find(". ") + 1);
}

// Replaces the collector's text where the device can tell more than the reason does. The special
// cases fall through when the device gives nothing to go by: no known limit, or no battery status
// of the two handled here. The replacement texts start with a full stop and a space because they
// continue a sentence begun elsewhere.
std::string deviceReasonText(Common::shared_ptr<Core::Device> device, const std::string& reason)
{
    if (reason ==
        Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_MAX_ARRAY_COUNT_REACHED) {
        const std::string limit = creationLimitText(device);
        if (!limit.empty())
            return limit;
    }
    if (reason ==
        Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_TRANSFORMATION_SIZE_ZERO) {
        const std::string battery = batteryStatusAbove(device);
        // The status returned by batteryStatusAbove is one of these two or empty. Empty leaves the
        // collector's own text about the missing cache in place.
        if (battery == StorageArrayController::ATTR_VALUE_BATTERY_STATUS_NOT_FULLY_CHARGED)
            return BATTERY_NOT_CHARGED_TEXT;
        if (battery == StorageArrayController::ATTR_VALUE_BATTERY_STATUS_FAILED)
            return BATTERY_FAILED_TEXT;
    }
    // The bare words name a feature the script never mentions: the settings
    // that need it are the controller's advanced parameters, and none of them
    // can be set here.
    if (reason == Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_VOD_NOT_SUPPORTED)
        return ". VOD not supported: this controller has no video-on-demand (VOD) support, which its advanced "
               "parameters need, so none of IRPEnable, DPOEnable, ElevatorSortEnable, QueueDepth and MNPDelay can be "
               "set on it.";
    return CError::getUnavailableReasonText(reason);
}

// The zero transformation size that blocks an extension also blocks a deletion that has to move
// other logical drives, but the texts of deviceReasonText speak of extending and migrating. This
// reason therefore gets its own wording here, and other reasons are passed on.
std::string deletionReasonText(Common::shared_ptr<Core::Device> logicalDrive, const std::string& reason)
{
    if (reason !=
        Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_TRANSFORMATION_SIZE_ZERO)
        return deviceReasonText(logicalDrive, reason);
    const std::string battery = batteryStatusAbove(logicalDrive);
    // The shared opening ends in "does " so that the branches can continue it with "only when",
    // "not do while" or "only with". The shared ending starts with a comma and follows "Without
    // ...", so a change to one part has to fit all three sentences.
    const std::string moves =
        ". Deleting a logical drive that is not the last of its array moves the logical drives after it, which "
        "this controller does ";
    const std::string loss = ", a loss of power or other interruption during the move would cause data loss.";
    if (battery == StorageArrayController::ATTR_VALUE_BATTERY_STATUS_NOT_FULLY_CHARGED)
        return moves + "only when the battery of its battery backed cache is charged. Without a charged battery" +
               loss;
    if (battery == StorageArrayController::ATTR_VALUE_BATTERY_STATUS_FAILED)
        return moves + "not do while the battery of its battery backed cache has failed. Without a working battery" +
               loss;
    // Reached when neither battery status was found, which is taken to mean that there is no
    // battery backed cache.
    return moves + "only with a battery backed cache, and it has none. Without a battery backed cache" + loss;
}

// Takes zero-based numbers separated by spaces and names them as the user counts them, from one:
// "0 2" becomes "Logical Drive 1, Logical Drive 3". An empty input gives an empty text.
std::string logicalDriveNumberList(const std::string& numbers)
{
    std::string text;
    std::size_t start = 0;
    while (start < numbers.size()) {
        std::size_t end = numbers.find(' ', start);
        if (end == std::string::npos)
            end = numbers.size();
        // Leading or doubled spaces produce an empty piece, which is skipped; otherwise strtol
        // would read it as 0 and name Logical Drive 1.
        if (end > start) {
            text += text.empty() ? "Logical Drive " : ", Logical Drive ";
            text += std::to_string(std::strtol(numbers.substr(start, end - start).c_str(), nullptr, 10) + 1);
        }
        start = end + 1;
    }
    return text;
}

// A change of several logical drives leaves the drives before a refused
// command changed: the entry names those that hold the change and those that
// do not, so that nobody takes a half-done change for none at all.
std::string partlyWrittenDetail(const Core::OperationReturn& outcome, const std::vector<std::string>& alsoChanged,
                                const std::vector<std::string>& alsoNotChanged)
{
    // The attribute for the unwritten drives marks a change that stopped part way. Without it the
    // result is empty, even when the caller passed items of its own.
    if (!outcome.hasAttribute(StorageArrayController::ATTR_NAME_LOGICAL_DRIVES_NOT_WRITTEN))
        return std::string();
    std::string written = logicalDriveNumberList(
        outcome.getValueString(StorageArrayController::ATTR_NAME_LOGICAL_DRIVES_WRITTEN).c_str());
    std::string notWritten = logicalDriveNumberList(
        outcome.getValueString(StorageArrayController::ATTR_NAME_LOGICAL_DRIVES_NOT_WRITTEN).c_str());
    // The caller's items join the controller's in the same two lists, after them. Their text is
    // used as given, so they are not renumbered.
    for (const std::string& item : alsoChanged)
        written += (written.empty() ? "" : ", ") + item;
    for (const std::string& item : alsoNotChanged)
        notWritten += (notWritten.empty() ? "" : ", ") + item;
    std::string detail;
    if (!written.empty()) {
        detail += ", changed: ";
        detail += written;
    }
    if (!notWritten.empty()) {
        // The separator depends on whether the first half is there. Written "0 1" and not written
        // "2" give ", changed: Logical Drive 1, Logical Drive 2; not changed: Logical Drive 3";
        // with nothing written the text starts with ", not changed: ".
        detail += written.empty() ? ", not changed: " : "; not changed: ";
        detail += notWritten;
    }
    return detail;
}

// The fallback is returned bare, without prefix and suffix, when there is no device or when the
// device does not list the operation as unavailable. It must therefore read as a complete text by
// itself.
std::string formatUnavailableReason(const std::string& prefix, const std::string& suffix,
                                    const std::string& fallback, Common::shared_ptr<Core::Device> device,
                                    const std::string& operationName)
{
    if (!device || !device->hasUnavailableOperation(operationName.c_str()))
        return fallback;
    const std::string reason = getUnavailableReason(device, operationName);
    const std::string text = deviceReasonText(device, reason);
    // A reason for which no text is found is shown as its raw value, so the entry still says
    // something.
    return prefix + (text.empty() ? reason : text) + suffix;
}

// Inserts the failure reason exactly as the result carries it, constant prefix included.
// formatFailureReasonWords is the variant that makes it readable; both return the bare fallback
// when the result has no reason.
std::string formatFailureReason(const std::string& prefix, const std::string& suffix, const std::string& fallback,
                                const Core::OperationReturn& result)
{
    if (!result.hasAttribute(QorlReturn::ATTR_NAME_OPERATION_FAILURE_REASON))
        return fallback;
    return prefix + runValueText(result, QorlReturn::ATTR_NAME_OPERATION_FAILURE_REASON) + suffix;
}

std::string formatFailureReasonWords(const std::string& prefix, const std::string& suffix,
                                     const std::string& fallback, const Core::OperationReturn& result)
{
    if (!result.hasAttribute(QorlReturn::ATTR_NAME_OPERATION_FAILURE_REASON))
        return fallback;
    return prefix +
           valueWords(runValueText(result, QorlReturn::ATTR_NAME_OPERATION_FAILURE_REASON),
                      FAILURE_REASON_PREFIX) +
           suffix;
}

// Appends the most specific thing the result says: the failure reason if there is one, else the
// status, else nothing. A reason ending in UNKNOWN_ERROR turns the subject "Array A" into "Array
// A, unknown error"; a status is introduced with ", status: ".
std::string formatRefusal(const std::string& subject, const Core::OperationReturn& result)
{
    if (result.hasAttribute(QorlReturn::ATTR_NAME_OPERATION_FAILURE_REASON))
        return formatFailureReasonWords(subject + ", ", "", subject, result);
    const std::string status = runValueText(result, QorlReturn::ATTR_NAME_STATUS);
    return status.empty() ? subject : subject + ", status: " + valueWords(status, STATUS_PREFIX);
}

// Answers for one failure reason only, the exhausted logical drive count. Any other gives an empty
// string, which tells the caller to describe the failure in another way.
std::string noFreeNumberText(const Core::OperationReturn& result, const Common::shared_ptr<Core::Device>& device)
{
    if (runValueText(result, QorlReturn::ATTR_NAME_OPERATION_FAILURE_REASON) !=
        Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_MAX_LOGICAL_DRIVE_COUNT_REACHED)
        return std::string();
    // A maximum of 0 means that no limit is known, so the sentence then leaves the number out:
    // "each it takes" instead of, say, "each of the 64 it takes".
    const std::uint64_t most = maxLogicalDrivesOf(device);
    return "the controller has no free logical drive number: " +
           (most != 0 ? "each of the " + std::to_string(most) + " it takes" : std::string("each it takes")) +
           " holds a logical drive, its own or another controller's";
}

// Makes the status wording available to other source files, since valueWords and the prefix are
// local to this one.
std::string statusWords(const std::string& status)
{
    return valueWords(status, STATUS_PREFIX);
}

// Reports the first of three kinds of evidence that is present: SCSI sense data, then the driver's
// status for a request that was not delivered, then the bare command status. The order goes from
// the most to the least telling, and an empty result means that none was there.
std::string controllerAnswer(const Core::OperationReturn& result)
{
    // The attributes hold decimal text. Text without a number reads as 0, so an unusable
    // additional code is printed as 0x00 and does not spoil the sentence.
    const auto number = [&result](const char* name) {
        return std::strtoul(runValueText(result, name).c_str(), nullptr, 10);
    };
    // Both formatted sentences share this buffer. snprintf is given its size, so a longer text
    // would be cut, not written past the end.
    char text[128];
    // In SCSI, sense key 0 stands for no sense, so it explains nothing and the later tests get
    // their turn.
    if (result.hasAttribute(QorlReturn::ATTR_NAME_SCSI_SENSE_KEY) &&
        number(QorlReturn::ATTR_NAME_SCSI_SENSE_KEY) != 0) {
        const unsigned long senseKey = number(QorlReturn::ATTR_NAME_SCSI_SENSE_KEY);
        // The sense key is shown in decimal, the two additional codes in hexadecimal as SCSI
        // tables list them: a stored "41" is printed as 0x29, and "4" as 0x04.
        std::snprintf(text, sizeof text, "the controller answered sense key %lu (%s), ASC 0x%02lX, ASCQ 0x%02lX",
                      senseKey, senseKeyWords(static_cast<unsigned>(senseKey)),
                      number(QorlReturn::ATTR_NAME_SCSI_ASC),
                      number(QorlReturn::ATTR_NAME_SCSI_ASCQ));
        return text;
    }
    if (result.hasAttribute(QorlReturn::ATTR_NAME_LOW_LEVEL_STATUS)) {
        // Published as a signed number; the driver's statuses read in hexadecimal.
        const auto status = static_cast<std::uint32_t>(
            std::strtol(runValueText(result, QorlReturn::ATTR_NAME_LOW_LEVEL_STATUS).c_str(),
                        nullptr, 10));
        // The conversion to 32 unsigned bits keeps the bit pattern of a negative status: "-2" is
        // printed as 0xFFFFFFFE.
        std::snprintf(text, sizeof text, "the request did not reach the controller (driver status 0x%08X)",
                      static_cast<unsigned>(status));
        return text;
    }
    // A completion that failed without sense data: its command status is all
    // the controller said.
    if (result.hasAttribute(QorlReturn::ATTR_NAME_SCSI_COMMAND_STATUS) &&
        runValueText(result, QorlReturn::ATTR_NAME_SCSI_COMMAND_STATUS) != "0")
        return "the controller answered command status " +
               runValueText(result, QorlReturn::ATTR_NAME_SCSI_COMMAND_STATUS);
    return std::string();
}

// Gives the reason alone, without a subject, for callers that build their own sentence. Unlike
// formatRefusal it also consults controllerAnswer, and does so before the status, because sense
// data or a driver status says more than a general outcome.
std::string refusalReason(const Core::OperationReturn& result)
{
    if (result.hasAttribute(QorlReturn::ATTR_NAME_OPERATION_FAILURE_REASON))
        return valueWords(runValueText(result, QorlReturn::ATTR_NAME_OPERATION_FAILURE_REASON), FAILURE_REASON_PREFIX);
    const std::string answer = controllerAnswer(result);
    if (!answer.empty())
        return answer;
    const std::string status = runValueText(result, QorlReturn::ATTR_NAME_STATUS);
    // A plain failure status would only repeat that the request failed, so it is treated like a
    // missing one and replaced by a general sentence.
    if (status.empty() || status == QorlReturn::ATTR_VALUE_STATUS_FAILURE)
        return "the controller refused it";
    return valueWords(status, STATUS_PREFIX);
}

// The caller works out the number of drives; here it only selects the grammar, so 1 gives "drive
// can be a spare" while 0 and 2 give "drives can be spares".
std::string tooFewSparesDetail(const std::string& label, const std::string& spareList, unsigned long long available)
{
    return "Array: " + label + ", OnlineSpare= " + spareList + ": only " + std::to_string(available) +
           (available == 1 ? " drive can be a spare" : " drives can be spares");
}

// Quotes the whole spare list as well as the offending drive, so that the script line can be
// found: list A,B with B in use gives "A,B", Drive "B" is a data drive of this array. The leading
// space lets the text follow another directly.
std::string spareIsDataDriveDetail(const std::string& spareList, const std::string& driveId, bool ofThisArray)
{
    return " \"" + spareList + "\", Drive \"" + driveId + "\" is a data drive of " +
           (ofThisArray ? "this array" : "another array");
}
