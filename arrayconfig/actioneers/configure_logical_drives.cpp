// The logical drives of a Configure script: one logical-drive sub-section's
// parameters, the numbering and repeat rules, the checks against the creation
// operation's capabilities, and the one creation request for all repeated
// drives.
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "actioneers/actioneer_names.h"
#include "actioneers/capability_queries.h"
#include "actioneers/configure.h"
#include "actioneers/drive_selection.h"
#include "actioneers/run_operation.h"
#include "common/error_catalogue.h"
#include "common/size_utils.h"
#include "common/string_utils.h"
#include "core/attribute_text.h"
#include "core/device_finder.h"
#include "script/error_collector.h"
#include "script/script_commands.h"
#include "script/script_model_readers.h"

namespace {

using namespace ErrorCatalogue;

namespace N = ActioneerNames;

// A controller that publishes no maximum takes this many logical drives.
constexpr long long DEFAULT_MAX_LOGICAL_DRIVES = 32;
// MAXMBR: the largest drive a master boot record addresses, 2^32 blocks.
constexpr unsigned long long MAX_MBR_BLOCKS = 4294967296ULL;
// Strip sizes in kilobytes: multiples of 8 from 8 to 4096.
constexpr long long STRIP_SIZE_STEP_KILOBYTES = 8;
constexpr long long MAX_STRIP_SIZE_KILOBYTES = 4096;
const char CACHING_SECTORS[] = "32";
const char AUTO_REENUMERATE_YES[] = "YES";

typedef Common::shared_ptr<Core::Device> DevicePtr;

bool isNext(const std::string& text)
{
    return StringUtils::toUpper(text) == "NEXT";
}

bool isWholeSize(const std::string& size)
{
    return size.empty() || size == "MAX" || size == "MAXMBR" || size == "*";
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
        if (Core::attributeText(*child, N::ATTR_NAME_TYPE) == N::ATTR_VALUE_TYPE_LOGICAL_DRIVE)
            ids.insert(Core::attributeText(*child, N::ATTR_NAME_UNIQUE_ID));
    return ids;
}

}  // namespace

std::string stripSizeKilobytesToBlocks(const std::string& text)
{
    const long long kilobytes = std::strtoll(text.c_str(), nullptr, 10);
    if (kilobytes < STRIP_SIZE_STEP_KILOBYTES || kilobytes > MAX_STRIP_SIZE_KILOBYTES ||
        kilobytes % STRIP_SIZE_STEP_KILOBYTES != 0)
        return std::string();
    return std::to_string(kilobytes * 2);
}

std::string blocksToStripSizeKilobytes(const std::string& text)
{
    const long long blocks = std::strtoll(text.c_str(), nullptr, 10);
    return blocks > 0 ? std::to_string(blocks / 2) : std::string();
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

bool isValidSizeValue(const std::string& size, unsigned long long repeat)
{
    if (isWholeSize(size))
        return true;
    unsigned long long megabytes = 0;
    const unsigned long long perVolumeLimit = ~0ULL / SizeUtils::BLOCKS_PER_MB / (repeat == 0 ? 1 : repeat);
    return boundedNumber(size, perVolumeLimit, megabytes) && megabytes > 0;
}

bool CConfigActioneer::configureLogicalDrive(ScriptControllerSection* driveSection, ActioneerDevice array,
                                             bool sspEnabled, bool automaticPath)
{
    const ScriptCommandList& commands = *driveSection->commands;
    const DevicePtr sectionController = driveSection->device();
    const DevicePtr arrayController = array->getParent();
    unsigned short repeat = 1;
    bool ok = true;

    if (const ScriptCommand* repeatCommand = findCommand(commands, SCOPE_LOGICAL_DRIVE, CommandType::REPEAT)) {
        long long maximum = DEFAULT_MAX_LOGICAL_DRIVES;
        std::string text;
        if (ScriptModel::getPrivateAttributeText(arrayController, N::ATTR_NAME_MAX_LOGICAL_VOLUMES, text) && !text.empty())
            maximum = std::strtoll(text.c_str(), nullptr, 10);
        long long count = 0;
        long long wanted = 0;
        if (repeatCommand->value == "MAX") {
            const std::string current = Core::attributeText(sectionController, N::ATTR_NAME_LOGICAL_DRIVE_COUNT);
            count = current.empty() ? 0 : std::strtoll(current.c_str(), nullptr, 10);
            wanted = maximum - count;
        } else {
            unsigned long long value = 0;
            if (!boundedNumber(repeatCommand->value, USHRT_MAX, value)) {
                m_error->addError(repeatCommand->errorCode,
                                  ", Repeat = \"" + repeatCommand->rawValue + "\" is not a count of logical drives.");
                return false;
            }
            wanted = static_cast<long long>(value);
        }
        // A full controller has no drive to repeat: the count would wrap
        // around or ask for no drive at all.
        if (maximum - count <= 0) {
            m_error->addError(ERROR_CANNOT_CREATE_LOGICAL_DRIVE,
                              ", Repeat: the controller holds its maximum number of logical drives.");
            return false;
        }
        if (wanted == 0) {
            m_error->addWarning(WARNING_REPEAT, ", Repeat is set to 1");
            wanted = 1;
        }
        if (wanted > maximum - count) {
            m_error->addWarning(WARNING_REPEAT, ", Repeat is set to the controller maximum number of supported volumes");
            wanted = maximum - count;
        }
        repeat = static_cast<unsigned short>(std::min<long long>(wanted, USHRT_MAX));
        const ScriptCommand* numbered = findCommand(commands, SCOPE_LOGICAL_DRIVE, CommandType::LOGICAL_DRIVE);
        if (numbered != nullptr && !isNext(numbered->value))
            m_error->addWarning(WARNING_REPEAT,
                                ", When using \"Repeat=\", the LogicalDrive settings are ignored.");
    }

    std::string number, raid, parityGroups, size, sizeBlocks, sectors, stripBlocks, accelerator, rpi, cachedDriveId;
    bool caching = false;
    for (const ScriptCommand* command : commands) {
        if (command->scope != SCOPE_LOGICAL_DRIVE || !ok)
            continue;
        switch (command->kind) {
        case CommandType::LOGICAL_DRIVE:
        case CommandType::CACHING_LOGICAL_DRIVE:
            number = command->value;
            caching = command->kind == CommandType::CACHING_LOGICAL_DRIVE;
            break;
        case CommandType::RAID:
            raid = command->value;
            if (raid.empty()) {
                m_error->addError(ERROR_INVALID_RAID, ", Requested: RAID" + ScriptModel::stripRaidValuePrefix(raid));
                ok = false;
            }
            break;
        case CommandType::NPG:
            parityGroups = command->value;
            break;
        case CommandType::SIZE:
            size = command->value;
            break;
        case CommandType::SIZEBLOCKS:
            sizeBlocks = command->value;
            break;
        case CommandType::SECTORS:
            sectors = command->value;
            break;
        case CommandType::RPI:
            rpi = command->value;
            break;
        case CommandType::ARRAY_ACCELERATOR:
        case CommandType::CACHING:
            accelerator = command->value;
            break;
        case CommandType::STRIPSIZE:
        case CommandType::STRIPESIZE:
            stripBlocks = stripSizeKilobytesToBlocks(command->value);
            if (stripBlocks.empty()) {
                m_error->addError(ERROR_INVALID_STRIP_SIZE, "");
                ok = false;
            }
            break;
        case CommandType::CACHED_DRIVE: {
            cachedDriveId = decrementNumberText(command->value);
            Core::DeviceFinder finder(sectionController);
            finder.addCriterion(
                Core::AttributePair(N::ATTR_NAME_TYPE, Core::AttributeValue(N::ATTR_VALUE_TYPE_LOGICAL_DRIVE)));
            Common::list<DevicePtr> drives;
            finder.findAll(drives, Core::DeviceFinder::SEARCH_DOWN);
            for (const DevicePtr& drive : drives)
                if (drive->hasAttributeWithValue(N::ATTR_NAME_DRIVE_NUMBER, cachedDriveId.c_str())) {
                    cachedDriveId = Core::attributeText(drive, N::ATTR_NAME_UNIQUE_ID);
                    break;
                }
            break;
        }
        default:
            break;
        }
    }

    if (caching && size.empty() && sizeBlocks.empty()) {
        m_error->addError(ERROR_INVALID_SIZE, " - Caching volume size must be specified.");
        ok = false;
    }
    if (caching && raid.empty()) {
        m_error->addError(ERROR_INVALID_RAID, " - RAID level must be specified for a Caching Volume.");
        ok = false;
    }
    if (parityGroups.empty()) {
        if (raid == N::ATTR_VALUE_RAID_50 || raid == N::ATTR_VALUE_RAID_60) {
            m_error->addError(ERROR_INVALID_PARITY_GROUPS, " - NPG not specified.");
            ok = false;
        } else {
            parityGroups.assign(1, '1');
        }
    } else {
        unsigned long long groups = 0;
        if (!boundedNumber(parityGroups, USHRT_MAX, groups) || groups == 0) {
            m_error->addError(ERROR_INVALID_PARITY_GROUPS, ", Requested: " + parityGroups);
            ok = false;
        }
    }
    if (!size.empty() && !sizeBlocks.empty()) {
        m_error->addError(ERROR_SIZE_CONFLICT, ", SIZE and SIZEBLOCKS were both found.");
        ok = false;
    }
    // A size that is not a whole number of megabytes, or whose block count
    // (times the repeat) does not fit, would wrap into some other size.
    unsigned long long blocks = 0;
    if ((!size.empty() && !isValidSizeValue(size, repeat)) ||
        (!sizeBlocks.empty() && !boundedNumber(sizeBlocks, ~0ULL / (isWholeSize(size) ? 1 : repeat), blocks))) {
        m_error->addError(ERROR_INVALID_SIZE, ", Volume: " + number + ", Requested: \"" +
                                                  (size.empty() ? sizeBlocks : size) + "\"");
        ok = false;
    }

    if (number.empty()) {
        m_error->addError(ERROR_INVALID_LOGICAL_DRIVE, "");
        return false;
    }
    if (findLogicalDriveByNumber(array, decrementNumberText(number))) {
        m_error->addError(ERROR_LOGICAL_DRIVE_EXISTS, ", requested Logical Drive = " + number);
        return false;
    }
    if (!isNext(number) && std::strtoll(number.c_str(), nullptr, 10) != getParentLogicalDriveCount(array) + 1LL) {
        m_error->addError(ERROR_NOT_NEXT_LOGICAL_DRIVE, "");
        return false;
    }
    if (!ok)
        return false;

    const std::set<std::string> before = logicalDriveIds(array);
    if (!createLogicalDrive(array, repeat, number, raid, parityGroups, stripBlocks, sectors, size, sizeBlocks,
                            accelerator, rpi, caching, cachedDriveId))
        return false;

    if (sspEnabled) {
        Core::Device::ReenumeratePredicate everything;
        arrayController->reenumerate(everything);
        const bool alreadyOn = sectionController->hasOperation(N::OPERATION_WRITE_MANAGE_SSP_STATE) &&
                               Core::attributeText(sectionController, N::ATTR_NAME_SSP_STATE) == N::ATTR_VALUE_SSP_STATE_ENABLED;
        if (!alreadyOn) {
            bool result = setSSPState(sectionController, N::ATTR_VALUE_SSP_STATE_ENABLED);
            // The path submode exists only in asymmetric active-active mode: a
            // box in any other redundancy mode does not offer it and has no
            // path to choose, which is no failure of the drive's creation.
            if (result && sectionController->hasOperation(N::OPERATION_WRITE_SET_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE)) {
                std::string text;
                // Named as the script line that asks for this path mode would
                // be, not by the attribute names the user never wrote.
                ScriptCommand pathMode;
                pathMode.rawKey = "PreferredPathMode";
                pathMode.rawValue = automaticPath ? "Auto" : "Manual";
                result = performOperationByName(
                    sectionController, N::OPERATION_WRITE_SET_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE,
                    N::ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE,
                    automaticPath ? N::ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_IMPLICIT
                                  : N::ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_EXPLICIT,
                    &pathMode, text);
                // The run stops here: the refusal is its entry.
                if (!result)
                    m_error->addError(ERROR_NO_REDUNDANCY_SETTINGS, text);
            }
            if (!result)
                return false;
        }
    }

    // Every drive this request made gets the section's presentation and path
    // settings: those of a REPEAT, and one numbered NEXT, as well as the
    // numbered one.
    bool result = true;
    for (auto child = array->childrenBegin(); child != array->childrenEnd() && result; ++child)
        if (Core::attributeText(*child, N::ATTR_NAME_TYPE) == N::ATTR_VALUE_TYPE_LOGICAL_DRIVE &&
            !before.count(Core::attributeText(*child, N::ATTR_NAME_UNIQUE_ID)))
            result = applyLogicalDriveSettings(driveSection, *child, number);
    return result;
}

bool CConfigActioneer::createLogicalDrive(ActioneerDevice array, unsigned short repeat, std::string number,
                                          std::string raid, std::string parityGroups, std::string stripBlocks,
                                          std::string sectors, std::string size, std::string sizeBlocks,
                                          std::string accelerator, std::string rpi, bool caching,
                                          std::string cachedDriveId)
{
    const char* operationName =
        caching ? N::OPERATION_WRITE_CREATE_CACHING_LOGICAL_DRIVE : N::OPERATION_WRITE_CREATE_LOGICAL_DRIVE;
    const int code = caching ? ERROR_CANNOT_CREATE_CACHING_LOGICAL_DRIVE : ERROR_CANNOT_CREATE_LOGICAL_DRIVE;
    const std::string volume = " Volume: " + number;
    if (!array->hasOperation(operationName)) {
        m_error->addError(code, formatUnavailableReason("", "", volume, array, operationName));
        return false;
    }

    OperationPointer op;
    DevicePtr primary;
    if (caching) {
        Core::DeviceFinder up(array);
        up.addCriterion(Core::AttributePair(N::ATTR_NAME_TYPE, Core::AttributeValue(N::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)));
        const DevicePtr controller = up.findFirst(Core::DeviceFinder::SEARCH_UP);
        if (controller) {
            Core::Device::ReenumeratePredicate everything;
            controller->reenumerate(everything);
            Core::DeviceFinder down(controller);
            down.addCriterion(Core::AttributePair(
                N::ATTR_NAME_UNIQUE_ID, Core::AttributeValue(Common::string(cachedDriveId.c_str(), cachedDriveId.size()))));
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
    substituteRaid10ForRaid1(array, op, raid);
    if (raid.empty())
        raid = getDefaultRaid(array, op);
    if (caching) {
        sectors = CACHING_SECTORS;
    } else {
        if (!isRaidSupported(array, op, raid)) {
            m_error->addError(ERROR_INVALID_RAID,
                              ", Volume: " + number + ", Requested: RAID" + ScriptModel::stripRaidValuePrefix(raid));
            failed = true;
        } else if (!isParityGroupCountSupported(array, op, raid, parityGroups)) {
            m_error->addError(ERROR_INVALID_PARITY_GROUPS, ", Volume: " + number + ", Requested: " + parityGroups);
            failed = true;
        } else {
            if (stripBlocks.empty()) {
                stripBlocks = getDefaultStripeSize(array, op, raid, parityGroups);
            } else if (!isStripeSizeSupported(array, op, raid, parityGroups, stripBlocks)) {
                m_error->addError(ERROR_INVALID_STRIP_SIZE,
                                  ", Volume: " + number + ", Requested: " + blocksToStripSizeKilobytes(stripBlocks) +
                                      allowedStripSizesDetail(getStripeSizes(array, op, raid, parityGroups)));
                failed = true;
            }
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
        requested = computeRequestedBlocks(size, sizeBlocks, maximum);
        const unsigned long long total = whole ? requested : requested * repeat;
        if (SizeUtils::parseBlocks(maximum.c_str()) < total || SizeUtils::parseBlocks(minimum.c_str()) > requested) {
            char detail[160];
            std::snprintf(detail, sizeof detail, " Volume: %s, Requested: %llu MB", number.c_str(),
                          requested / SizeUtils::BLOCKS_PER_MB);
            // The bound the request broke, in the script's megabytes: without it
            // the user can only guess what size would be taken.
            const bool tooLarge = SizeUtils::parseBlocks(maximum.c_str()) < total;
            // A repeated request is held to its share of the maximum, as it is checked.
            const unsigned long long bound = tooLarge ? SizeUtils::parseBlocks(maximum.c_str()) / (whole ? 1 : repeat)
                                                      : SizeUtils::parseBlocks(minimum.c_str());
            m_error->addError(ERROR_INVALID_SIZE, std::string(detail) + (tooLarge ? ", Maximum: " : ", Minimum: ") +
                                                      std::to_string(bound / SizeUtils::BLOCKS_PER_MB) + " MB");
            failed = true;
        }
    }
    if (failed) {
        deleteArrayIfEmpty(array);
        return false;
    }

    const CapabilityNode caps = op->buildCapabilities(array->getSharedThis());
    const bool arrayAccelerator =
        static_cast<bool>(findCapabilityValue(caps, N::ATTR_NAME_ARRAY_ACCELERATOR, N::ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED));
    const bool driveAccelerator = static_cast<bool>(findCapabilityValue(
        caps, N::ATTR_NAME_LOGICAL_DRIVE_ACCELERATOR, N::ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_CONTROLLER_CACHE));
    if (!arrayAccelerator && driveAccelerator && !accelerator.empty()) {
        if (accelerator == N::ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED)
            accelerator = N::ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_CONTROLLER_CACHE;
        else if (accelerator == N::ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED)
            accelerator = N::ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_ALL_DISABLED;
    }
    if (accelerator == N::ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_IO_BYPASS && !driveAccelerator)
        m_error->addWarning(WARNING_NO_CACHE_MODULE, ", IOBypass not supported on Logical Drive = " + number);
    else if (!accelerator.empty() && !arrayAccelerator && !driveAccelerator)
        m_error->addWarning(WARNING_NO_CACHE_MODULE, ", Logical Drive = " + number);
    if (accelerator.empty())
        accelerator = arrayAccelerator   ? N::ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED
                      : driveAccelerator ? N::ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_CONTROLLER_CACHE
                                         : "";

    bool sendRpi = false;
    if (!rpi.empty()) {
        const CapabilityNode raidNode = findCapabilityValue(caps, N::ATTR_NAME_RAID, raid);
        if (findCapabilityValue(raidNode, N::ATTR_NAME_PARITY_INITIALIZATION_METHOD,
                                N::ATTR_VALUE_PARITY_INITIALIZATION_METHOD_RAPID))
            sendRpi = true;
        else
            m_error->addWarning(WARNING_NO_RAPID_PARITY_INITIALIZATION, ", Logical Drive = " + number);
    }

    setOperationArgument(op, N::ATTR_NAME_RAID, raid);
    setOperationArgument(op, N::ATTR_NAME_PARITY_GROUP_COUNT, parityGroups);
    setOperationArgument(op, N::ATTR_NAME_STRIPE_SIZE, stripBlocks);
    setOperationArgument(op, N::ATTR_NAME_SECTORS, sectors);
    char requestedText[32];
    std::snprintf(requestedText, sizeof requestedText, "%llu", requested);
    setOperationArgument(op, N::ATTR_NAME_USEABLE_BLOCKS, requestedText);
    op->setArgument(Core::DeviceOperation::Argument(
        static_cast<Core::DeviceOperation::EnAction>(ACTION_VALUE),
        Core::AttributePair(N::ATTR_NAME_VOLUMES_TO_CREATE, Core::AttributeValue(repeat))));
    setOperationArgument(op, N::ATTR_NAME_AUTO_REENUMERATE, AUTO_REENUMERATE_YES);
    if (arrayAccelerator)
        setOperationArgument(op, N::ATTR_NAME_ARRAY_ACCELERATOR, accelerator);
    else if (driveAccelerator)
        setOperationArgument(op, N::ATTR_NAME_LOGICAL_DRIVE_ACCELERATOR, accelerator);
    if (sendRpi)
        setOperationArgument(op, N::ATTR_NAME_PARITY_INITIALIZATION_METHOD, rpi);
    setOperationArgument(op, N::ATTR_NAME_USEABLE_BLOCKS_MODIFIER,
                         whole ? N::ATTR_VALUE_USEABLE_BLOCKS_MODIFIER_TOTAL : N::ATTR_VALUE_USEABLE_BLOCKS_MODIFIER_PER_VOLUME);
    if (caching)
        setOperationArgument(op, N::ATTR_NAME_PRIMARY_LUN_TO_CACHE, cachedDriveId);

    const Core::OperationReturn result = array->performOperation(op);
    if (result.isSuccess())
        return true;
    m_error->addError(code, formatFailureReasonWords(", ", "", volume, result));
    deleteArrayIfEmpty(array);
    return false;
}
