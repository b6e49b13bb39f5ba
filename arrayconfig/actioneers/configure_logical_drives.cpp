// The logical drives of a Configure script: one logical-drive sub-section's
// parameters, the numbering and repeat rules, the checks against the creation
// operation's capabilities, and the one creation request for all repeated
// drives.
#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <vector>

#include "actioneers/capability_queries.h"
#include "actioneers/configure.h"
#include "actioneers/drive_selection.h"
#include "actioneers/refusal_texts.h"
#include "actioneers/remote_logical_drive.h"
#include "actioneers/run_operation.h"
#include "common/error_catalogue.h"
#include "common/size_utils.h"
#include "common/string_utils.h"
#include "core/attribute_text.h"
#include "core/attributes.h"
#include "core/device_events.h"
#include "core/device_finder.h"
#include "interface/config_mod/array.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/config_mod/storage_system.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/presentation_mod/array.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/storage_system.h"
#include "schema/array.h"
#include "schema/logical_drive.h"
#include "script/error_collector.h"
#include "script/script_commands.h"
#include "script/script_grammar.h"
#include "script/script_model_readers.h"

namespace QorlDevice = Interface::QORLMod::Device;
namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace {

using namespace ErrorCatalogue;

// A controller that publishes no maximum takes this many logical drives.
constexpr long long DEFAULT_MAX_LOGICAL_DRIVES = 32;
// MAXMBR: the largest drive a master boot record addresses, 2^32 blocks.
constexpr unsigned long long MAX_MBR_BLOCKS = 4294967296ULL;
// Strip sizes in kilobytes: multiples of 8 from 8 to 4096.
constexpr long long STRIP_SIZE_STEP_KILOBYTES = 8;
constexpr long long MAX_STRIP_SIZE_KILOBYTES = 4096;
const char AUTO_REENUMERATE_YES[] = "YES";

typedef Common::shared_ptr<Core::Device> DevicePtr;

bool isNext(const std::string& text)
{
    return StringUtils::toUpper(text) == NEXT_WORD;
}

// A decimal text of digits only, at most limit; false when it is anything
// else or larger.
bool boundedNumber(const std::string& text, unsigned long long limit, unsigned long long& value)
{
    if (!StringUtils::isNumber(text))
        return false;
    value = 0;
    for (char c : text) {
        const unsigned digit = static_cast<unsigned>(c - '0');
        if (value > (limit - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

// The unique ids of the logical drives below the array now.
std::set<std::string> logicalDriveIds(const DevicePtr& array)
{
    std::set<std::string> ids;
    for (auto child = array->childrenBegin(); child != array->childrenEnd(); ++child)
        if (Core::attributeText(*child, QorlDevice::ATTR_NAME_TYPE) ==
            StorageLogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)
            ids.insert(Core::attributeText(*child, QorlDevice::ATTR_NAME_UNIQUE_ID));
    return ids;
}

// Whether the last entry is the controller's refusal of a presentation
// command: a Reconfigure sends it again. Other refusals (presentation off
// where the script does not switch it on, a controller without it) a
// Reconfigure with the same lines meets again.
bool controllerRefused(const CError& errors)
{
    return !errors.entries().empty() && errors.entries().back().code == ERROR_SSP_CHANGE_FAILED;
}

// A logical-drive sub-section's LogicalDrive= or CachingLogicalDrive= line,
// which opens it.
const ScriptCommand* openingLine(const ScriptCommandList& commands)
{
    const auto opening = std::find_if(commands.begin(), commands.end(), [](const ScriptCommand* command) {
        return command->kind == CommandType::LOGICAL_DRIVE || command->kind == CommandType::CACHING_LOGICAL_DRIVE;
    });
    return opening == commands.end() ? nullptr : *opening;
}

}  // namespace

bool isWholeSize(const std::string& size)
{
    return size.empty() || size == "MAX" || size == "MAXMBR" || size == "*";
}

std::string stripSizeKilobytesToBlocks(const std::string& text)
{
    const long long kilobytes = std::strtoll(text.c_str(), nullptr, 10);
    if (kilobytes < STRIP_SIZE_STEP_KILOBYTES || kilobytes > MAX_STRIP_SIZE_KILOBYTES ||
        kilobytes % STRIP_SIZE_STEP_KILOBYTES != 0)
        return std::string();
    return std::to_string(kilobytes * 2);
}

unsigned long long computeRequestedBlocks(const std::string& size, const std::string& sizeBlocks,
                                          const std::string& maxBlocks)
{
    if (!sizeBlocks.empty())
        return SizeUtils::parseBlocks(sizeBlocks.c_str());
    if (isWholeSize(size)) {
        const unsigned long long maximum = SizeUtils::parseBlocks(maxBlocks.c_str());
        return size == "MAXMBR" && maximum > MAX_MBR_BLOCKS ? MAX_MBR_BLOCKS : maximum;
    }
    return std::strtoull(size.c_str(), nullptr, 10) * SizeUtils::BLOCKS_PER_MB;
}

std::string restoredSizeBlocks(const std::string& size, const std::string& capturedBlocks)
{
    // A capture writes each size rounded down to megabytes, and the drive's
    // own block count in the comment after it: the drive was that count, and
    // a restore that asked for the megabytes would make it up to a megabyte
    // short, and every drive after it would start elsewhere. A count that no
    // longer reads as SIZE is stale (the user changed SIZE): SIZE holds.
    unsigned long long blocks = 0;
    unsigned long long megabytes = 0;
    if (isWholeSize(size) || !boundedNumber(capturedBlocks, ~0ULL, blocks) || !boundedNumber(size, ~0ULL, megabytes) ||
        blocks / SizeUtils::BLOCKS_PER_MB != megabytes)
        return std::string();
    return capturedBlocks;
}

// Why an array has no room for another logical drive: the ones it holds take
// all of it. The reason alone names neither, and the logical drive that took
// the rest was often given Size= MAX, which takes all its array has left.
std::string noRoomDetail(const ActioneerDevice& array)
{
    std::vector<std::string> numbers;
    for (auto child = array->childrenBegin(); child != array->childrenEnd(); ++child)
        if ((*child)->hasAttributeWithValue(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                            Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE))
            numbers.push_back(incrementNumericText(
                Core::attributeText(*child, Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER)));
    if (numbers.empty())
        return std::string();
    return std::string(numbers.size() == 1 ? " Logical Drive " : " Logical Drives ") +
           StringUtils::join(numbers, ", ") + (numbers.size() == 1 ? " takes" : " take") + " all of array " +
           Core::attributeText(array, Interface::PresentationMod::Array::ATTR_NAME_ARRAY_LABEL) +
           "; a logical drive given Size= MAX takes all its array has left, so one after it on the same array needs "
           "a size of its own.";
}

std::string sizeOutOfRangeDetail(const std::string& number, unsigned long long requested, unsigned long long minimum,
                                 unsigned long long maximum, bool whole, unsigned long long repeat, bool inBlocks)
{
    const unsigned long long total = whole ? requested : requested * repeat;
    if (maximum >= total && minimum <= requested)
        return std::string();
    // A count of blocks is answered in blocks: in megabytes a request a few
    // blocks too large reads as the maximum itself.
    const unsigned long long unit = inBlocks ? 1 : SizeUtils::BLOCKS_PER_MB;
    const char* const unitName = inBlocks ? " blocks" : " MB";
    char detail[160];
    std::snprintf(detail, sizeof detail, ", Volume: %s, Requested: %llu%s", number.c_str(), requested / unit, unitName);
    // The bound the request broke, in the request's unit: without it the
    // user can only guess what size would be taken.
    const bool tooLarge = maximum < total;
    // A repeated request is held to its share of the maximum, as it is checked.
    const unsigned long long bound = tooLarge ? maximum / (whole || repeat == 0 ? 1 : repeat) : minimum;
    // The maximum rounds down and the minimum up, each to the nearest size
    // that is taken: a minimum of 32640 blocks is 15.9 MB, and "Minimum:
    // 15 MB" beside a refused 15 MB would not say why it was refused.
    const unsigned long long shown = tooLarge ? bound / unit : bound / unit + (bound % unit != 0 ? 1 : 0);
    return std::string(detail) + (tooLarge ? ", Maximum: " : ", Minimum: ") + std::to_string(shown) + unitName;
}

bool isValidSizeValue(const std::string& size, unsigned long long repeat)
{
    if (isWholeSize(size))
        return true;
    unsigned long long megabytes = 0;
    const unsigned long long perVolumeLimit = ~0ULL / SizeUtils::BLOCKS_PER_MB / (repeat == 0 ? 1 : repeat);
    return boundedNumber(size, perVolumeLimit, megabytes) && megabytes > 0;
}

long long maxLogicalDrives(ActioneerDevice controller)
{
    std::string text;
    if (controller &&
        ScriptModel::getPrivateAttributeText(
            controller, Interface::StorageMod::ArrayController::ATTR_NAME_MAX_LOGICAL_VOLUMES, text) &&
        !text.empty())
        return std::strtoll(text.c_str(), nullptr, 10);
    return DEFAULT_MAX_LOGICAL_DRIVES;
}

NamedLogicalDrives namedLogicalDriveNumbers(const ScriptCommandList& commands)
{
    NamedLogicalDrives numbers;
    std::string array;
    for (const ScriptCommand* command : commands) {
        if (command->scope == SCOPE_ARRAY &&
            (command->kind == CommandType::ARRAY || command->kind == CommandType::CACHING_ARRAY))
            // Every NEXT is an array of its own.
            array = isNext(command->value) ? command->value + " " + std::to_string(command->lineNumber) : command->value;
        if (command->scope == SCOPE_LOGICAL_DRIVE &&
            (command->kind == CommandType::LOGICAL_DRIVE || command->kind == CommandType::CACHING_LOGICAL_DRIVE) &&
            !isNext(command->value))
            numbers.emplace(std::strtoll(command->value.c_str(), nullptr, 10), array);
    }
    return numbers;
}

bool readLogicalDriveRequest(const ScriptCommandList& commands, long long count, long long maximum,
                             const std::function<bool(const std::string&)>& numberTaken,
                             const NamedLogicalDrives& namedNumbers, LogicalDriveRequest& request, CError& errors,
                             bool warn)
{
    bool ok = true;
    request = LogicalDriveRequest();
    unsigned short& repeat = request.repeat;

    if (const ScriptCommand* repeatCommand = CActioneer::findCommand(commands, SCOPE_LOGICAL_DRIVE, CommandType::REPEAT)) {
        // Only REPEAT MAX counts the drives the controller holds.
        long long held = 0;
        long long wanted = 0;
        if (repeatCommand->value == "MAX") {
            held = count;
            wanted = maximum - held;
        } else {
            unsigned long long value = 0;
            if (!boundedNumber(repeatCommand->value, USHRT_MAX, value)) {
                errors.addError(repeatCommand->errorCode,
                                ", Repeat = \"" + repeatCommand->rawValue + "\" is not a count of logical drives.");
                return false;
            }
            wanted = static_cast<long long>(value);
        }
        // A full controller has no drive to repeat: the count would wrap
        // around or ask for no drive at all.
        if (maximum - held <= 0) {
            errors.addError(ERROR_CANNOT_CREATE_LOGICAL_DRIVE,
                            ", Repeat: the controller holds its maximum number of logical drives.");
            return false;
        }
        if (wanted == 0) {
            if (warn)
                errors.addWarning(WARNING_REPEAT, ", Repeat is set to 1");
            wanted = 1;
        }
        if (wanted > maximum - held) {
            if (warn)
                errors.addWarning(WARNING_REPEAT, ", Repeat is set to the controller maximum number of supported volumes");
            wanted = maximum - held;
        }
        repeat = static_cast<unsigned short>(std::min<long long>(wanted, USHRT_MAX));
        const ScriptCommand* numbered = CActioneer::findCommand(commands, SCOPE_LOGICAL_DRIVE, CommandType::LOGICAL_DRIVE);
        if (warn && numbered != nullptr && !isNext(numbered->value))
            errors.addWarning(WARNING_REPEAT, ", When using \"Repeat=\", the LogicalDrive settings are ignored.");
    }

    for (const ScriptCommand* command : commands) {
        if (command->scope != SCOPE_LOGICAL_DRIVE || !ok)
            continue;
        switch (command->kind) {
        case CommandType::LOGICAL_DRIVE:
        case CommandType::CACHING_LOGICAL_DRIVE:
            request.number = command->value;
            request.caching = command->kind == CommandType::CACHING_LOGICAL_DRIVE;
            break;
        case CommandType::RAID:
            request.raid = command->value;
            if (request.raid.empty()) {
                errors.addError(ERROR_INVALID_RAID, ", Requested: RAID" + ScriptModel::stripRaidValuePrefix(request.raid));
                ok = false;
            }
            break;
        case CommandType::NPG:
            request.parityGroups = command->value;
            break;
        case CommandType::SIZE:
            request.size = command->value;
            request.capturedBlocks = command->capturedBlocks;
            break;
        case CommandType::SIZEBLOCKS:
            request.sizeBlocks = command->value;
            break;
        case CommandType::SECTORS:
            request.sectors = command->value;
            break;
        case CommandType::RPI:
            request.rpi = command->value;
            break;
        case CommandType::ARRAY_ACCELERATOR:
        case CommandType::CACHING:
            request.accelerator = command->value;
            break;
        case CommandType::STRIPSIZE:
        case CommandType::STRIPESIZE:
            request.stripBlocks = stripSizeKilobytesToBlocks(command->value);
            if (request.stripBlocks.empty()) {
                errors.addError(ERROR_INVALID_STRIP_SIZE, "");
                ok = false;
            }
            break;
        case CommandType::CACHED_DRIVE:
            request.cachedDrive = command->value;
            break;
        default:
            break;
        }
    }

    const std::string& number = request.number;
    const std::string& raid = request.raid;
    const std::string& size = request.size;
    const std::string& sizeBlocks = request.sizeBlocks;
    if (request.caching && size.empty() && sizeBlocks.empty()) {
        errors.addError(ERROR_INVALID_SIZE, " - Caching volume size must be specified.");
        ok = false;
    }
    if (request.caching && raid.empty()) {
        errors.addError(ERROR_INVALID_RAID, " - RAID level must be specified for a Caching Volume.");
        ok = false;
    }
    if (request.parityGroups.empty()) {
        if (Schema::LogicalDrive::isMultiGroupLevel(Common::string(raid.c_str()))) {
            errors.addError(ERROR_INVALID_PARITY_GROUPS, " - NPG not specified.");
            ok = false;
        } else {
            request.parityGroups.assign(1, '1');
        }
    } else {
        unsigned long long groups = 0;
        if (!boundedNumber(request.parityGroups, USHRT_MAX, groups) || groups == 0) {
            errors.addError(ERROR_INVALID_PARITY_GROUPS, ", Requested: " + request.parityGroups);
            ok = false;
        }
    }
    if (!size.empty() && !sizeBlocks.empty()) {
        errors.addError(ERROR_SIZE_CONFLICT, ", SIZE and SIZEBLOCKS were both found.");
        ok = false;
    }
    // A size that is not a whole number of megabytes, or whose block count
    // (times the repeat) does not fit, would wrap into some other size.
    unsigned long long blocks = 0;
    if ((!size.empty() && !isValidSizeValue(size, repeat)) ||
        (!sizeBlocks.empty() && !boundedNumber(sizeBlocks, ~0ULL / (isWholeSize(size) ? 1 : repeat), blocks))) {
        errors.addError(ERROR_INVALID_SIZE,
                        ", Volume: " + number + ", Requested: \"" + (size.empty() ? sizeBlocks : size) + "\"");
        ok = false;
    }

    if (number.empty()) {
        errors.addError(ERROR_INVALID_LOGICAL_DRIVE, "");
        return false;
    }
    if (numberTaken(number)) {
        errors.addError(ERROR_LOGICAL_DRIVE_EXISTS, ", requested Logical Drive = " + number);
        return false;
    }
    if (!isNext(number) && std::strtoll(number.c_str(), nullptr, 10) != count + 1LL) {
        // The number the controller would take is named, and what the
        // script asks instead: the entry is worded from these, here from
        // the script alone and before a clear with what the controller
        // holds.
        LogicalDriveNumberRefusal refusal;
        const long long requested = std::strtoll(number.c_str(), nullptr, 10);
        refusal.requested = requested > 0 ? static_cast<unsigned long long>(requested) : 0;
        refusal.requestedText = number;
        refusal.next = static_cast<unsigned long long>(count + 1LL);
        const auto own = namedNumbers.find(requested);
        if (own != namedNumbers.end())
            refusal.requestedArray = own->second;
        const auto previous = namedNumbers.find(count);
        if (previous != namedNumbers.end())
            refusal.previousArray = previous->second;
        const auto turn = namedNumbers.find(count + 1LL);
        // The controller's drives are numbered from 1 to its count: one of
        // those the script does not name is a drive it adds to, not one of
        // its own.
        bool othersHeld = false;
        for (long long held = 1; held <= count && !othersHeld; ++held)
            othersHeld = namedNumbers.count(held) == 0;
        // A number no controller of this maximum gives is no backup's, and
        // neither is one a script adding to other drives passes over.
        if (requested < count + 1LL || requested > maximum)
            refusal.kind = LogicalDriveNumberRefusal::Kind::NOT_NEXT;
        else if (turn == namedNumbers.end())
            refusal.kind = othersHeld ? LogicalDriveNumberRefusal::Kind::NOT_NEXT
                                      : LogicalDriveNumberRefusal::Kind::SKIPPED;
        else if (own != namedNumbers.end() && own->second == turn->second)
            refusal.kind = LogicalDriveNumberRefusal::Kind::AHEAD_ON_ONE_ARRAY;
        else
            refusal.kind = LogicalDriveNumberRefusal::Kind::AHEAD_ON_TWO_ARRAYS;
        addNumberRefusal(refusal, errors);
        request.numberRefusal = refusal;
        return false;
    }
    return ok;
}

bool CConfigActioneer::configureLogicalDrive(ScriptControllerSection* driveSection, ActioneerDevice array,
                                             bool sspEnabled, bool automaticPath)
{
    const DevicePtr sectionController = driveSection->device();
    const DevicePtr arrayController = array->getParent();
    const std::set<std::string> before = logicalDriveIds(array);
    std::string number;
    const std::size_t madeBefore = m_sectionState.madeDrives.size();
    const bool made = makeLogicalDrives(driveSection, array, number);
    // Also where the creation failed after its record was written: the drive
    // is on the controller.
    if (const ScriptCommand* opening = openingLine(*driveSection->commands))
        m_sectionState.madeByLine[opening].insert(m_sectionState.madeByLine[opening].end(),
                                                  m_sectionState.madeDrives.begin() + madeBefore,
                                                  m_sectionState.madeDrives.end());
    if (!made)
        return false;
    // The creation reads its controller again; dry, the stage lists its tree
    // again, so that the later steps meet the controller configured.
    if (dry()) {
        readAgain(arrayController);
        noteStagedLine(*driveSection->commands, array, before);
    }

    // A refusal from here on comes after the drives were made: the entry
    // must say so, and ahead of the run it is one the run would meet with
    // them made.
    if (!presentNewLogicalDrives(sectionController, arrayController, sspEnabled, automaticPath)) {
        m_sectionState.refusedAfterCreation = true;
        // The drives stay, presentation off: where the controller refused
        // to switch it on, a Reconfigure of the first of them with the
        // script's state line switches it on. A controller without it
        // refuses that too.
        for (auto child = array->childrenBegin(); controllerRefused(*m_error) && child != array->childrenEnd(); ++child)
            if (Core::attributeText(*child, QorlDevice::ATTR_NAME_TYPE) ==
                    StorageLogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE &&
                !before.count(Core::attributeText(*child, QorlDevice::ATTR_NAME_UNIQUE_ID))) {
                notePresentationRefused(*driveSection, *child, array, false);
                m_sectionState.presentationOff = true;
                break;
            }
        return false;
    }

    warnOfOtherNumber(array, before, number);

    // Every drive this request made gets the section's presentation and path
    // settings: those of a REPEAT, and one numbered NEXT, as well as the
    // numbered one.
    bool result = true;
    for (auto child = array->childrenBegin(); child != array->childrenEnd() && result; ++child)
        if (Core::attributeText(*child, QorlDevice::ATTR_NAME_TYPE) ==
                StorageLogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE &&
            !before.count(Core::attributeText(*child, QorlDevice::ATTR_NAME_UNIQUE_ID))) {
            m_accessNamedNoHost = false;
            result = applyLogicalDriveSettings(driveSection, *child, number);
            // The drive stays, without its presentation: a Reconfigure of it
            // gives it the section's lines again, the access list mended
            // where it named no host, and as it was where the controller
            // refused it.
            if (!result && (m_accessNamedNoHost || controllerRefused(*m_error)))
                notePresentationRefused(*driveSection, *child, array, m_accessNamedNoHost);
        }
    m_sectionState.refusedAfterCreation = !result;
    return result;
}

void CConfigActioneer::noteStagedLine(const ScriptCommandList& commands, ActioneerDevice array,
                                      const std::set<std::string>& before)
{
    const ScriptCommand* opening = openingLine(commands);
    if (opening == nullptr)
        return;
    std::optional<unsigned long long> first;
    for (auto child = array->childrenBegin(); child != array->childrenEnd(); ++child)
        if (Core::attributeText(*child, QorlDevice::ATTR_NAME_TYPE) ==
                StorageLogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE &&
            !before.count(Core::attributeText(*child, QorlDevice::ATTR_NAME_UNIQUE_ID))) {
            const unsigned long long made = std::strtoull(
                Core::attributeText(*child, StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER).c_str(), nullptr, 10);
            first = first ? std::min(*first, made) : made;
        }
    if (first)
        m_stagedLines[std::to_string(*first)] = opening->lineNumber;
}

const ScriptCommand* CConfigActioneer::lineThatMade(const std::string& number) const
{
    if (!dry()) {
        for (const auto& [line, numbers] : m_sectionState.madeByLine)
            if (std::find(numbers.begin(), numbers.end(), number) != numbers.end())
                return line;
        return nullptr;
    }
    // The stage numbers its drives as it lists them again, which the later
    // lines meet.
    const auto staged = m_stagedLines.find(ScriptModel::decrementNumberText(number));
    if (staged == m_stagedLines.end())
        return nullptr;
    for (const auto& section : m_controllerSections)
        for (const ScriptCommand* command : *section->commands)
            if (command->lineNumber == staged->second && (command->kind == CommandType::LOGICAL_DRIVE ||
                                                          command->kind == CommandType::CACHING_LOGICAL_DRIVE))
                return command;
    return nullptr;
}

void CConfigActioneer::notePresentationRefused(const ScriptControllerSection& driveSection, ActioneerDevice drive,
                                               ActioneerDevice array, bool accessToMend)
{
    m_sectionState.accessRefusedDrive =
        ScriptModel::incrementNumberText(Core::attributeText(drive, StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER));
    m_sectionState.accessRefusedArray =
        Core::attributeText(array, Interface::PresentationMod::Array::ATTR_NAME_ARRAY_LABEL);
    m_sectionState.accessToMend = accessToMend;
    m_sectionState.presentationLines.clear();
    for (const CommandType::Value kind :
         {CommandType::LDRIVE_SSP_STATE, CommandType::SSP_ADAPT_ACCESS, CommandType::PREF_PATH})
        if (const ScriptCommand* line = findCommand(*driveSection.commands, SCOPE_LOGICAL_DRIVE, kind))
            m_sectionState.presentationLines.push_back(line);
}

void CConfigActioneer::warnOfOtherNumber(ActioneerDevice array, const std::set<std::string>& before,
                                         const std::string& number)
{
    // A stage numbers as it likes; the controller's own numbers are told.
    if (dry() || isNext(number))
        return;
    std::vector<unsigned long long> made;
    for (auto child = array->childrenBegin(); child != array->childrenEnd(); ++child)
        if (Core::attributeText(*child, QorlDevice::ATTR_NAME_TYPE) ==
                StorageLogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE &&
            !before.count(Core::attributeText(*child, QorlDevice::ATTR_NAME_UNIQUE_ID)))
            made.push_back(
                std::strtoull(Core::attributeText(*child, StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER).c_str(),
                              nullptr, 10) +
                1);
    const unsigned long long asked = std::strtoull(number.c_str(), nullptr, 10);
    if (made.empty() || std::find(made.begin(), made.end(), asked) != made.end())
        return;
    std::sort(made.begin(), made.end());
    // The rule asks for the controller's count plus one, and the controller
    // gives the lowest number it holds none of: after a deletion freed a
    // number they differ, and the hosts will know the drive by the one made.
    m_error->addWarning(WARNING_OTHER_LOGICAL_DRIVE_NUMBER,
                        ", LogicalDrive= " + number + " made Logical Drive " + std::to_string(made.front()) +
                            ": the controller gives a new logical drive the lowest number it holds none of, and "
                            "held no Logical Drive " + std::to_string(made.front()) + ".");
}

bool CConfigActioneer::makeLogicalDrives(ScriptControllerSection* driveSection, ActioneerDevice array,
                                         std::string& number)
{
    const ScriptCommandList& commands = *driveSection->commands;
    const DevicePtr sectionController = driveSection->device();
    const DevicePtr arrayController = array->getParent();

    // The array is a child of the section's controller: its count is the one
    // REPEAT MAX and the numbering go by.
    LogicalDriveRequest request;
    const bool ok = readLogicalDriveRequest(
        commands, getParentLogicalDriveCount(array), maxLogicalDrives(arrayController),
        [this, &array](const std::string& number) {
            return static_cast<bool>(findLogicalDriveByNumber(array, ScriptModel::decrementNumberText(number)));
        },
        m_sectionState.namedDrives, request, *m_error, true);
    if (request.numberRefusal)
        m_numberRefusal = request.numberRefusal;
    if (!ok) {
        // The number is the script's own: where its earlier line made the
        // drive, in the run or on the stage, the controller may hold none.
        const ScriptCommand* maker = lineThatMade(request.number);
        if (maker != nullptr && !m_error->entries().empty() && m_error->entries().back().isError &&
            m_error->lastErrorCode() == ERROR_LOGICAL_DRIVE_EXISTS) {
            const CError::Entry refusal = m_error->entries().back();
            m_error->rewordLastError(refusal.text,
                                     refusal.detail + ": the script's earlier line " +
                                         quotedScriptLine(*maker, m_commandTable != nullptr && m_commandTable->xml) +
                                         " makes it");
        }
        return false;
    }
    number = request.number;

    std::string cachedDriveId;
    if (!request.cachedDrive.empty()) {
        cachedDriveId = ScriptModel::decrementNumberText(request.cachedDrive);
        Core::DeviceFinder finder(sectionController);
        finder.addCriterion(Core::AttributePair(
            QorlDevice::ATTR_NAME_TYPE,
            Core::AttributeValue(StorageLogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)));
        Common::list<DevicePtr> drives;
        finder.findAll(drives, Core::DeviceFinder::SEARCH_DOWN);
        bool found = false;
        for (const DevicePtr& drive : drives)
            if (drive->hasAttributeWithValue(StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER, cachedDriveId.c_str())) {
                cachedDriveId = Core::attributeText(drive, QorlDevice::ATTR_NAME_UNIQUE_ID);
                found = true;
                break;
            }
        // Named as the drive the line asks for, not by the bare refusal of
        // a creation with nothing to cache.
        if (!found) {
            const std::string remote = remoteLogicalDriveText(sectionController, request.cachedDrive);
            m_error->addError(ERROR_CANNOT_CREATE_CACHING_LOGICAL_DRIVE,
                              ", Volume: " + number + ", CachedLogicalDrive= " + request.cachedDrive + ": " +
                                  (remote.empty() ? "the controller holds no Logical Drive " + request.cachedDrive
                                                  : remote));
            deleteArrayIfEmpty(array);
            return false;
        }
    }

    return createLogicalDrive(array, request.repeat, number, request.raid, request.parityGroups, request.stripBlocks,
                              request.sectors, request.size, request.sizeBlocks, request.accelerator, request.rpi,
                              request.caching, cachedDriveId, request.capturedBlocks);
}

bool CConfigActioneer::presentNewLogicalDrives(ActioneerDevice sectionController, ActioneerDevice arrayController,
                                               bool sspEnabled, bool automaticPath)
{
    if (sspEnabled) {
        readAgain(arrayController);
        const bool alreadyOn =
            sectionController->hasOperation(Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_SSP_STATE) &&
            Core::attributeText(sectionController, Interface::StorageMod::StorageSystem::ATTR_NAME_SSP_STATE) ==
                Interface::StorageMod::StorageSystem::ATTR_VALUE_SSP_STATE_ENABLED;
        if (!alreadyOn) {
            bool result =
                setSSPState(sectionController, Interface::StorageMod::StorageSystem::ATTR_VALUE_SSP_STATE_ENABLED);
            // The path submode exists only in asymmetric active-active mode: a
            // box in any other redundancy mode does not offer it and has no
            // path to choose, which is no failure of the drive's creation.
            if (result &&
                sectionController->hasOperation(
                    Interface::ConfigMod::StorageSystem::OPERATION_WRITE_SET_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE)) {
                std::string text;
                // Named as the script line that asks for this path mode would
                // be, not by the attribute names the user never wrote.
                ScriptCommand pathMode;
                pathMode.rawKey = "PreferredPathMode";
                pathMode.rawValue = automaticPath ? "Auto" : "Manual";
                result = runOperationByName(
                    sectionController,
                    Interface::ConfigMod::StorageSystem::OPERATION_WRITE_SET_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE,
                    Interface::StorageMod::StorageSystem::ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE,
                    automaticPath
                        ? Interface::StorageMod::StorageSystem::ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_IMPLICIT
                        : Interface::StorageMod::StorageSystem::ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_EXPLICIT,
                    &pathMode, text);
                // The run stops here: the refusal is its entry.
                if (!result)
                    m_error->addError(ERROR_NO_REDUNDANCY_SETTINGS, text);
            }
            if (!result)
                return false;
        }
    }
    return true;
}

FollowingDrives CConfigActioneer::followingDrives(const std::string& number, const std::string& raid,
                                                 const std::string& parityGroups, const std::string& stripBlocks,
                                                 unsigned long long driveCount) const
{
    FollowingDrives following;
    const auto own = m_sectionState.namedDrives.find(std::strtoll(number.c_str(), nullptr, 10));
    if (isNext(number) || own == m_sectionState.namedDrives.end())
        return following;
    // Every NEXT array is named by its line: no drive of another array
    // shares its name.
    following.array = own->second;
    for (auto later = std::next(own); later != m_sectionState.namedDrives.end(); ++later)
        if (later->second == own->second)
            following.numbers.push_back(std::to_string(later->first));
    std::uint16_t dataDrives = 0;
    if (Schema::LogicalDrive::computeDataDrives(
            Common::string(raid.c_str()), static_cast<std::uint16_t>(driveCount),
            static_cast<std::uint8_t>(std::strtoul(parityGroups.c_str(), nullptr, 10)), dataDrives))
        following.dataDrives = dataDrives;
    following.stripBlocks = std::strtoull(stripBlocks.c_str(), nullptr, 10);
    return following;
}

bool CConfigActioneer::createLogicalDrive(ActioneerDevice array, unsigned short repeat, std::string number,
                                          std::string raid, std::string parityGroups, std::string stripBlocks,
                                          std::string sectors, std::string size, std::string sizeBlocks,
                                          std::string accelerator, std::string rpi, bool caching,
                                          std::string cachedDriveId, const std::string& capturedBlocks)
{
    const char* operationName = caching ? Interface::ConfigMod::Array::OPERATION_WRITE_CREATE_CACHING_LOGICAL_DRIVE
                                        : Interface::ConfigMod::Array::OPERATION_WRITE_CREATE_LOGICAL_DRIVE;
    const int code = caching ? ERROR_CANNOT_CREATE_CACHING_LOGICAL_DRIVE : ERROR_CANNOT_CREATE_LOGICAL_DRIVE;
    const std::string volume = ", Volume: " + number;
    if (!array->hasOperation(operationName)) {
        // A controller that holds all the logical drives it takes is named
        // with the drive and that most, rather than by the bare reason.
        const long long maximum = maxLogicalDrives(array->getParent());
        if (getParentLogicalDriveCount(array) >= maximum)
            m_error->addError(code, volume + ", the controller takes at most " + std::to_string(maximum) +
                                        " logical drives");
        else
            // The drive refused is named, as every other refusal of a
            // creation names it.
            m_error->addError(code, formatUnavailableReason(volume, "", volume, array, operationName) +
                                        (getUnavailableReason(array, operationName) ==
                                                 Interface::ConfigMod::UnavailableOperationReason::
                                                     ATTR_VALUE_UNAVAILABLE_REASON_SPACE_FOR_CREATION_NOT_AVAILABLE
                                             ? noRoomDetail(array)
                                             : std::string()));
        return false;
    }

    OperationPointer op;
    DevicePtr primary;
    if (caching) {
        Core::DeviceFinder up(array);
        up.addCriterion(Core::AttributePair(
            QorlDevice::ATTR_NAME_TYPE,
            Core::AttributeValue(Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)));
        const DevicePtr controller = up.findFirst(Core::DeviceFinder::SEARCH_UP);
        if (controller) {
            readAgain(controller);
            Core::DeviceFinder down(controller);
            down.addCriterion(
                Core::AttributePair(QorlDevice::ATTR_NAME_UNIQUE_ID,
                                    Core::AttributeValue(Common::string(cachedDriveId.c_str(), cachedDriveId.size()))));
            primary = down.findFirst(Core::DeviceFinder::SEARCH_DOWN);
            if (primary && primary->hasOperation(operationName))
                op = primary->getOperation(operationName);
        }
    } else {
        op = array->getOperation(operationName);
    }
    if (!op) {
        m_error->addError(code, formatUnavailableReason(", ", "", volume, array, operationName));
        return false;
    }

    // Every check comes before the first argument is set: the operation object
    // is shared by every array, and a refused request must leave nothing
    // behind for the next one.
    bool failed = false;
    const CreationLevelOffer levels(
        array, op,
        ScriptModel::getAssociatedDriveIds(array, Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE, false).size());
    substituteRaid10ForRaid1(array, op, raid);
    if (raid.empty())
        raid = getDefaultRaid(array, op);
    if (caching) {
        sectors = CACHING_LOGICAL_DRIVE_SECTORS;
        // A level the caching drive is not offered has no sizes: its
        // maximum would read as 0 MB, which says nothing of the level.
        if (!isRaidSupported(primary, op, raid)) {
            std::string detail = invalidRaidDetail(number, raid, levels.driveCount(), parityGroups);
            const std::string notOffered = ", which the controller does not offer";
            if (detail.size() >= notOffered.size() &&
                detail.compare(detail.size() - notOffered.size(), notOffered.size(), notOffered) == 0)
                detail += " for a caching logical drive";
            m_error->addError(ERROR_INVALID_RAID, detail);
            failed = true;
        }
    } else {
        if (!checkOfferedLevel(levels, number, raid, parityGroups, *m_error) ||
            !checkOfferedParityGroups(levels, number, raid, parityGroups, *m_error)) {
            failed = true;
        } else {
            if (stripBlocks.empty())
                stripBlocks = getDefaultStripeSize(array, op, raid, parityGroups);
            else if (!checkOfferedStripSize(levels, number, raid, parityGroups, stripBlocks, *m_error))
                failed = true;
            if (!failed && sectors.empty()) {
                sectors = getDefaultSectors(array, op, raid, parityGroups, stripBlocks);
            } else if (!failed && !isSectorsSupported(array, op, raid, parityGroups, stripBlocks, sectors)) {
                m_error->addError(ERROR_INVALID_SECTORS, ", Volume: " + number + ", Requested: " + sectors);
                failed = true;
            }
        }
    }

    bool whole = isWholeSize(size);
    unsigned long long requested = 0;
    if (!failed) {
        std::string minimum;
        std::string maximum;
        if (caching)
            getRaidSizeRange(primary, op, raid, minimum, maximum);
        else
            getSizeRange(array, op, raid, parityGroups, stripBlocks, sectors, minimum, maximum);
        const std::string restored = sizeBlocks.empty() ? restoredSizeBlocks(size, capturedBlocks) : std::string();
        requested = computeRequestedBlocks(size, restored.empty() ? sizeBlocks : restored, maximum);
        UnkeptSizeRefusal unkept;
        if (!restored.empty()) {
            unkept.number = number;
            unkept.blocks = requested;
            unkept.sectors = sectors;
            unkept.room = SizeUtils::parseBlocks(maximum.c_str());
            unkept.following = followingDrives(number, raid, parityGroups, stripBlocks, levels.driveCount());
        }
        const std::string outOfRange =
            sizeOutOfRangeDetail(number, requested, SizeUtils::parseBlocks(minimum.c_str()),
                                 SizeUtils::parseBlocks(maximum.c_str()), whole, repeat,
                                 !sizeBlocks.empty() || !restored.empty());
        if (!restored.empty() && isUnkeptSize(unkept)) {
            addUnkeptSizeRefusal(unkept, *m_error);
            m_sizeRefusal = unkept;
            failed = true;
        } else if (!outOfRange.empty()) {
            m_error->addError(ERROR_INVALID_SIZE, outOfRange);
            failed = true;
        }
    }
    if (failed) {
        deleteArrayIfEmpty(array);
        return false;
    }

    const CapabilityNode caps = op->buildCapabilities(array->getSharedThis());
    const bool arrayAccelerator = static_cast<bool>(
        findCapabilityValue(caps, StorageLogicalDrive::ATTR_NAME_ARRAY_ACCELERATOR,
                            StorageLogicalDrive::ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED));
    const bool driveAccelerator = static_cast<bool>(findCapabilityValue(
        caps, StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_ACCELERATOR,
        StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_CONTROLLER_CACHE));
    if (!arrayAccelerator && driveAccelerator && !accelerator.empty()) {
        if (accelerator == StorageLogicalDrive::ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED)
            accelerator = StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_CONTROLLER_CACHE;
        else if (accelerator == StorageLogicalDrive::ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED)
            accelerator = StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_ALL_DISABLED;
    }
    if (accelerator == Interface::StorageMod::ArrayController::ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_IO_BYPASS &&
        !driveAccelerator)
        m_error->addWarning(WARNING_NO_CACHE_MODULE, ", IOBypass not supported on Logical Drive = " + number);
    else if (!accelerator.empty() && !arrayAccelerator && !driveAccelerator)
        m_error->addWarning(WARNING_NO_CACHE_MODULE, ", Logical Drive = " + number);
    if (accelerator.empty())
        accelerator = arrayAccelerator ? StorageLogicalDrive::ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED
                      : driveAccelerator
                          ? StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_CONTROLLER_CACHE
                          : "";

    bool sendRpi = false;
    if (!rpi.empty()) {
        const CapabilityNode raidNode = findCapabilityValue(caps, StorageLogicalDrive::ATTR_NAME_RAID, raid);
        if (findCapabilityValue(raidNode,
                                Interface::StorageMod::ArrayController::ATTR_NAME_PARITY_INITIALIZATION_METHOD,
                                Interface::StorageMod::ArrayController::ATTR_VALUE_PARITY_INITIALIZATION_METHOD_RAPID))
            sendRpi = true;
        else
            m_error->addWarning(WARNING_NO_RAPID_PARITY_INITIALIZATION, ", Logical Drive = " + number);
    }

    setOperationArgument(op, StorageLogicalDrive::ATTR_NAME_RAID, raid);
    setOperationArgument(op, StorageLogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT, parityGroups);
    setOperationArgument(op, StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE, stripBlocks);
    setOperationArgument(op, StorageLogicalDrive::ATTR_NAME_SECTORS, sectors);
    char requestedText[32];
    std::snprintf(requestedText, sizeof requestedText, "%llu", requested);
    setOperationArgument(op, StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS, requestedText);
    op->setArgument(Core::DeviceOperation::Argument(
        static_cast<Core::DeviceOperation::EnAction>(ACTION_VALUE),
        Core::AttributePair(Interface::ConfigMod::LogicalDrive::ATTR_NAME_VOLUMES_TO_CREATE,
                            Core::AttributeValue(repeat))));
    setOperationArgument(op, StorageLogicalDrive::ATTR_NAME_AUTO_REENUMERATE, AUTO_REENUMERATE_YES);
    if (arrayAccelerator)
        setOperationArgument(op, StorageLogicalDrive::ATTR_NAME_ARRAY_ACCELERATOR, accelerator);
    else if (driveAccelerator)
        setOperationArgument(op, StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_ACCELERATOR, accelerator);
    if (sendRpi)
        setOperationArgument(op, Interface::StorageMod::ArrayController::ATTR_NAME_PARITY_INITIALIZATION_METHOD, rpi);
    setOperationArgument(op, Interface::ConfigMod::LogicalDrive::ATTR_NAME_USEABLE_BLOCKS_MODIFIER,
                         whole ? Interface::StorageMod::ArrayController::ATTR_VALUE_USEABLE_BLOCKS_MODIFIER_TOTAL
                               : Interface::StorageMod::ArrayController::ATTR_VALUE_USEABLE_BLOCKS_MODIFIER_PER_VOLUME);
    if (caching)
        setOperationArgument(op, StorageLogicalDrive::ATTR_NAME_PRIMARY_LUN_TO_CACHE, cachedDriveId);

    const std::set<std::string> before = logicalDriveIds(array);
    const bool firstOnController = getParentLogicalDriveCount(array) == 0;
    // Dry, the array is one made on the stage, whose logical drives are made
    // in the tree alone.
    const Core::OperationReturn result = send(array, op, StageEffect::inTreeAlone());
    const auto noteMadeDrives = [&]() {
        for (auto child = array->childrenBegin(); child != array->childrenEnd(); ++child)
            if (Core::attributeText(*child, QorlDevice::ATTR_NAME_TYPE) ==
                    StorageLogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE &&
                !before.count(Core::attributeText(*child, QorlDevice::ATTR_NAME_UNIQUE_ID)))
                m_sectionState.madeDrives.push_back(ScriptModel::incrementNumberText(
                    Core::attributeText(*child, StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER)));
    };
    if (result.isSuccess()) {
        noteMadeDrives();
        // The controller's first drive resets its settings; a refusal there
        // leaves the drive made and those settings as they were.
        const std::string notMade =
            result.getValueString(Interface::ConfigMod::LogicalDrive::ATTR_NAME_SETTINGS_RESET_NOT_MADE).c_str();
        if (!notMade.empty())
            m_sectionState.settingsResetNotMade = StringUtils::split(notMade, ",");
        return true;
    }
    // A failure that names a drive came after its record was written: the
    // drive is on the controller without the cache setting that the
    // controller refused. The tree is read again so that the drive counts as
    // made, and its array, no longer empty, stays.
    const bool written = !dry() && result.hasAttribute(StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER);
    if (written) {
        readAgain(array->getParent());
        noteMadeDrives();
        m_sectionState.firstDriveUnsettled = firstOnController;
    }
    // Named by the drive and the controller's answer, whatever the reason
    // text: "unknown error" alone tells the user neither. The creation calls
    // every refused record an unknown error; where the controller's answer
    // says what it was, those words only stand in its way.
    const std::string answer = controllerAnswer(result);
    const std::string sense = answer.empty() ? std::string() : ", " + answer;
    const bool reasonGiven =
        result.hasAttribute(Interface::QORLMod::OperationReturn::ATTR_NAME_OPERATION_FAILURE_REASON);
    const bool unknownError =
        result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_OPERATION_FAILURE_REASON) ==
        Interface::ConfigMod::Array::ATTR_VALUE_OPERATION_FAILURE_REASON_UNKNOWN_ERROR;
    std::string reason = volume;
    if (written)
        reason = volume + ", the logical drive is on the controller but its array accelerator is not set";
    else if (const std::string noFreeNumber = noFreeNumberText(result, array); !noFreeNumber.empty())
        reason = volume + ", " + noFreeNumber;
    else if (reasonGiven)
        reason = unknownError && !answer.empty() ? volume : formatRefusal(volume, result);
    m_error->addError(code, reason + sense);
    deleteArrayIfEmpty(array);
    return false;
}
