/*
 * Publishes the adjustable options of a controller (cache split, priorities, prompt timeout,
 * surface analysis) and applies those given as arguments. Both visit overloads lead to execute,
 * which checks a requested cache split against the range that buildCapabilities publishes, then
 * reads the cache and parameter blocks before it writes anything. The writes follow in a fixed
 * order: cache sizes, controller parameters, surface analysis. Blocks that were read are changed
 * in place and sent back whole, so fields without an argument keep their values. A failure ends
 * the run, but writes already made are not undone.
 */
#include "operations/settings/write_manage_controller_parameters.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "common/string_utils.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/config_mod/array_controller.h"
#include "interface/config_mod/storage_system.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "operations/creation_support.h"
#include "operations/settings_support.h"
#include "schema/array_controller.h"
#include "schema/controller_schedule.h"
#include "schema/logical_drive.h"

namespace QorlCapability = Interface::QORLMod::Capability;
namespace StorageArrayController = Interface::StorageMod::ArrayController;

namespace Operations {

namespace {

using Settings::CapabilityPtr;
using Settings::DevicePtr;

// parseCacheRatio skips this many characters without comparing them, so the count must stay equal
// to the length of the quoted prefix.
constexpr std::size_t CACHE_RATIO_PREFIX_LENGTH = 23;  // "ATTR_VALUE_CACHE_RATIO_"
// Tested against dwEvenMoreControllerFlags of the identify data; when the bit is set, execute
// refuses to change the cache ratio.
constexpr std::uint32_t SPLIT_CACHE_FLAG = 1u << 13;
constexpr std::uint16_t SURFACE_DELAY_LIMIT_SECONDS = 30;
// The same ceiling as the 30 seconds above, in the finer unit of the extended delay argument.
constexpr std::uint16_t SURFACE_DELAY_LIMIT_TENTHS = 300;
constexpr std::uint16_t SURFACE_DELAY_DEFAULT = 3;
constexpr std::uint16_t SURFACE_DELAY_DEFAULT_FOR_UPDATE = 15;
constexpr std::uint32_t SURFACE_OPTIONS = 3;
constexpr std::uint8_t POST_PROMPT_TIMEOUT_DEFAULT = 15;
constexpr std::uint8_t POST_PROMPT_TIMEOUT_MAX = 255;
// Marks a start or duration attribute that the device does not have. It lies outside the published
// range of 0 to 24, so it cannot be mistaken for an hour in that range.
constexpr std::uint8_t UNSET_SCHEDULE = 255;
constexpr std::uint8_t HOURS_PER_DAY = 24;
constexpr std::uint32_t SET_SURFACE_STATUS_PARAMETER = 1;

// Ties the text of a priority argument to the byte stored in the controller parameters. The same
// tables feed the published choices and the write, so a new row reaches both.
struct Priority {
    const char* value;
    std::uint8_t byte;
};

const Priority REBUILD_PRIORITIES[] = {
    {StorageArrayController::ATTR_VALUE_REBUILD_PRIORITY_HIGH, 118},
    {StorageArrayController::ATTR_VALUE_REBUILD_PRIORITY_MEDIUM, 64},
    {StorageArrayController::ATTR_VALUE_REBUILD_PRIORITY_LOW, 0},
};
const Priority EXPAND_PRIORITIES[] = {
    {StorageArrayController::ATTR_VALUE_EXPAND_PRIORITY_HIGH, 118},
    {StorageArrayController::ATTR_VALUE_EXPAND_PRIORITY_MEDIUM, 64},
    {StorageArrayController::ATTR_VALUE_EXPAND_PRIORITY_LOW, 0},
};

// Idle and disabled share priority 0 and differ in this table only by their options, so the
// options must be written along with the priority.
struct SurfacePriority {
    const char* value;
    std::uint16_t priority;
    std::uint32_t options;
};

const SurfacePriority SURFACE_PRIORITIES[] = {
    {StorageArrayController::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_HIGH, 118, 3},
    {StorageArrayController::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_MEDIUM, 64, 3},
    {StorageArrayController::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_LOW, 1, 3},
    {StorageArrayController::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_IDLE, 0, 0},
    {StorageArrayController::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_DISABLED, 0, 3},
};

// The argument tree lists the days Monday first and Sunday last.
const std::size_t CAPABILITY_DAY_ORDER[] = {1, 2, 3, 4, 5, 6, 0};

// Text that matches no row gives 0, which is also the byte of the low row.
template <std::size_t Count>
std::uint8_t priorityByte(const Priority (&table)[Count], const Common::string& value)
{
    for (const Priority& row : table)
        if (value == row.value)
            return row.byte;
    return 0;
}

// Copies the names out of the table in row order, so the choices offered are exactly those that
// priorityByte can look up.
template <std::size_t Count>
CapabilityPtr priorityClass(const char* name, const Priority (&table)[Count], const char* defaultValue,
                            const Common::string& current)
{
    const char* values[Count];
    for (std::size_t i = 0; i < Count; ++i)
        values[i] = table[i].value;
    return Settings::enumerationClass(name, values, Count, defaultValue, current);
}

// The surface delay in tenths of a second: the value's low 16 bits, held to
// the controller's limit.
std::uint16_t surfaceDelay(const Common::string& text, std::uint16_t limit, std::uint16_t scale)
{
    // A negative number turns into a large unsigned one and so ends at the limit, not at 0: -1
    // becomes 65535, is held to 30 and, with scale 10, gives 300. Limiting before scaling keeps
    // the product within 16 bits; 12 seconds gives 120.
    const auto value = static_cast<std::uint16_t>(Common::parseNumber<short>(text));
    return static_cast<std::uint16_t>((value < limit ? value : limit) * scale);
}

// A read percentage as a plain decimal number (digits with at most one
// point); false for anything else.
bool readPercentText(const Common::string& text, double& percent)
{
    // The characters are checked first because strtod alone would also take signs, exponents,
    // leading spaces, "inf" and "nan", or stop quietly at trailing text. "37.5" and "5." pass;
    // "-5", "1e2" and "1.2.3" do not.
    const char* begin = text.c_str();
    bool digit = false;
    bool point = false;
    for (const char* p = begin; *p != '\0'; ++p) {
        if (*p >= '0' && *p <= '9')
            digit = true;
        else if (*p == '.' && !point)
            point = true;
        else
            return false;
    }
    // Catches the empty text and a lone point, which get through the loop. On failure percent is
    // left as the caller set it.
    if (!digit)
        return false;
    percent = std::strtod(begin, nullptr);
    return true;
}

// The published range of the read percentage, when the controller offers
// the cache split at all.
bool readPercentRange(Core::Capability& root, double& minimum, double& maximum)
{
    // Looks only at the direct children of the root, where buildCapabilities puts this class. If
    // it is not there, minimum and maximum stay untouched, so the caller's own starting values
    // remain in force.
    for (auto child = root.childrenBegin(); child != root.childrenEnd(); ++child) {
        if ((*child)->getValueString(QorlCapability::ATTR_NAME_ATTRIBUTE_NAME) !=
            StorageArrayController::ATTR_NAME_CACHE_RATIO_READ_PERCENT)
            continue;
        minimum = std::strtod((*child)->getValueString(QorlCapability::ATTR_NAME_MINIMUM_VALUE).c_str(),
                              nullptr);
        maximum = std::strtod((*child)->getValueString(QorlCapability::ATTR_NAME_MAXIMUM_VALUE).c_str(),
                              nullptr);
        return true;
    }
    return false;
}

// Builds the delay argument in either unit. The default is 3 seconds, or 15 when the device is
// marked as needing a firmware update; the extended form publishes the same times in tenths, as 30
// or 150.
CapabilityPtr delayClass(const char* name, const Core::Device& device, std::uint16_t maximum, bool extended)
{
    const bool update = device.hasPrivateAttributeWithValue(
        StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_REQUIRES_FW_UPDATE,
        StorageArrayController::ATTR_VALUE_SURFACE_ANALYSIS_REQUIRES_FW_UPDATE_TRUE);
    const std::uint16_t seconds = update ? SURFACE_DELAY_DEFAULT_FOR_UPDATE : SURFACE_DELAY_DEFAULT;
    CapabilityPtr result =
        Settings::argumentClass(name, QorlCapability::ATTR_VALUE_INSTANCE_TYPE_TIME, false);
    Settings::publishLimits(*result, 0, maximum);
    const Common::string defaultText = Creation::unsignedText(extended ? seconds * 10u : seconds);
    // In the plain form, a device without the attribute has no current value to show, so only the
    // default is published. The extended form publishes both in either case.
    if (!device.hasAttribute(name) && !extended)
        Settings::addInstance(*result, defaultText, true, false);
    else
        Settings::addCurrentAndDefault(*result, device.getValueString(name), defaultText);
    return result;
}

class WriteManageControllerParametersFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        return Settings::controllerSettingsFilter(device, true);
    }
};

}  // namespace

WriteManageControllerParameters::WriteManageControllerParameters() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteManageControllerParameters::~WriteManageControllerParameters() = default;

Common::string WriteManageControllerParameters::getName() const
{
    return Common::string(Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS);
}

int WriteManageControllerParameters::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteManageControllerParameters::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteManageControllerParametersFilter());
}

// The device is passed twice because execute uses it in two roles: as the source of attributes and
// as the channel for the controller commands.
Core::OperationReturn WriteManageControllerParameters::visit(Schema::StorageSystem& device)
{
    return execute(device, device);
}

Core::OperationReturn WriteManageControllerParameters::visit(Schema::ArrayController& device)
{
    return execute(device, device);
}

// Reads the numbers that follow the prefix: a rest of "25_75" gives read 25 and write 75, since
// strtod stops at the underscore. With no underscore the one number serves for both, so "50" gives
// 50 and 50. Text shorter than the prefix leaves both at 0.
void WriteManageControllerParameters::parseCacheRatio(const Common::string& ratio, double& readPercent,
                                                      double& writePercent)
{
    readPercent = 0;
    writePercent = 0;
    if (ratio.length() < CACHE_RATIO_PREFIX_LENGTH)
        return;
    const char* rest = ratio.c_str() + CACHE_RATIO_PREFIX_LENGTH;
    readPercent = std::strtod(rest, nullptr);
    const char* separator = std::strchr(rest, '_');
    writePercent = separator != nullptr ? std::strtod(separator + 1, nullptr) : readPercent;
}

// The share of the cache that may hold writes, in percent. With the no-battery write cache enabled
// the whole cache counts; otherwise it is the total less the unbacked part, so a total of 1024
// with 256 unbacked gives 75.
double WriteManageControllerParameters::getBatteryBackedCachePercent(const Core::Device& controller)
{
    if (controller.hasAttributeWithValue(
            Interface::StorageMod::LogicalDrive::ATTR_NAME_NO_BATTERY_WRITE_CACHE,
            Interface::StorageMod::LogicalDrive::ATTR_VALUE_NO_BATTERY_WRITE_CACHE_ENABLED))
        return 100.0;
    // Both sizes are unsigned, so an unbacked size above the total would wrap to a huge share in
    // the subtraction; the test below returns 0 for that case too.
    const auto total = Common::toNumber<unsigned int>(
        controller.getValueString(StorageArrayController::ATTR_NAME_CACHE_SIZE_TOTAL));
    const auto unbacked = Common::toNumber<unsigned int>(
        controller.getValueString(StorageArrayController::ATTR_NAME_CACHE_SIZE_TOTAL_NON_BBBWC));
    // A controller that reports no cache size has no share to offer: without
    // this the share would be a division by zero.
    if (total == 0 || unbacked > total)
        return 0.0;
    return static_cast<double>(total - unbacked) / static_cast<double>(total) * 100.0;
}

// Searches downwards from the controller and stops at the first logical drive whose caching
// association is either the cache or the primary side. One such drive is enough for
// buildCapabilities to withhold the read percentage.
bool WriteManageControllerParameters::hasCachingLogicalDrive(const DevicePtr& controller)
{
    Core::DeviceFinder finder(controller);
    finder.addCriterion(
        Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                            Core::AttributeValue(Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)));
    Common::list<DevicePtr> drives;
    finder.findAll(drives, Core::DeviceFinder::SEARCH_DOWN);
    for (const DevicePtr& drive : drives)
        if (drive->hasAttributeWithValue(
                Interface::StorageMod::LogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
                Interface::StorageMod::LogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_CACHE_LUN) ||
            drive->hasAttributeWithValue(
                Interface::StorageMod::LogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
                Interface::StorageMod::LogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_PRIMARY_LUN))
            return true;
    return false;
}

// Publishes the start hour and duration of one day below parent. Each class gets a single
// instance, the current value, which is also marked as the default only when it equals it: 0 for
// the start, 24 for the duration. A start of 22 is thus published as current with no default
// beside it.
void WriteManageControllerParameters::addScheduleCapabilities(Core::Capability& parent, const Core::Device& device,
                                                              const char* startName, const char* durationName)
{
    const std::uint8_t start = device.hasAttribute(startName)
                                   ? Common::toNumber<unsigned char>(device.getValueString(startName))
                                   : UNSET_SCHEDULE;
    CapabilityPtr startClass =
        Settings::argumentClass(startName, QorlCapability::ATTR_VALUE_INSTANCE_TYPE_NUMERIC, false);
    Settings::publishLimits(*startClass, 0, HOURS_PER_DAY);
    if (start == UNSET_SCHEDULE)
        Settings::addInstance(*startClass, "0", true, true);
    else
        Settings::addInstance(*startClass, Creation::unsignedText(start), start == 0, true);
    parent.publishCapability(startClass);

    const std::uint8_t duration = device.hasAttribute(durationName)
                                      ? Common::toNumber<unsigned char>(device.getValueString(durationName))
                                      : UNSET_SCHEDULE;
    CapabilityPtr durationClass =
        Settings::argumentClass(durationName, QorlCapability::ATTR_VALUE_INSTANCE_TYPE_TIME, false);
    Settings::publishLimits(*durationClass, 0, HOURS_PER_DAY);
    // A missing duration is shown as a current 0, which is not the default, whereas a missing
    // start is shown as 0 and is the default.
    if (duration == UNSET_SCHEDULE)
        Settings::addInstance(*durationClass, "0", false, true);
    else
        Settings::addInstance(*durationClass, Creation::unsignedText(duration), duration == HOURS_PER_DAY, true);
    parent.publishCapability(durationClass);
}

// Builds the argument tree from the device's present attributes. execute calls this again to get
// the permitted read percentage, so a change to the conditions or limits here also changes what a
// write accepts. A null device gives an empty root.
Common::shared_ptr<Core::Capability> WriteManageControllerParameters::buildCapabilities(DevicePtr device)
{
    CapabilityPtr root(new Core::Capability());
    if (!device)
        return root;
    // The device may be the storage system or the controller itself. The conditions for the cache
    // classes are tested on the controller found here, while the current values are read from the
    // device that was passed in.
    const DevicePtr controller = Settings::arrayControllerAtOrBelow(device);
    // The cache and expansion classes describe the controller's cache: a
    // storage system without an array controller below it offers neither.
    if (controller) {
        // A cache counts as protected if a battery pack is reported or if the no-battery write
        // cache is enabled. The count is compared as text, so only exactly "0" means none.
        const bool batteries =
            (controller->hasAttribute(StorageArrayController::ATTR_NAME_BATTERY_PACK_COUNT) &&
             controller->getValueString(StorageArrayController::ATTR_NAME_BATTERY_PACK_COUNT) != "0") ||
            controller->hasAttributeWithValue(
                Interface::StorageMod::LogicalDrive::ATTR_NAME_NO_BATTERY_WRITE_CACHE,
                Interface::StorageMod::LogicalDrive::ATTR_VALUE_NO_BATTERY_WRITE_CACHE_ENABLED);
        const double backed = getBatteryBackedCachePercent(*controller);
        // The split is offered only when all of these hold: the split-cache attribute says false,
        // no logical drive takes part in caching, a cache board is present, and some of the cache
        // may hold writes.
        if (controller->hasPrivateAttributeWithValue(
                StorageArrayController::ATTR_NAME_HAS_SPLITCACHE,
                StorageArrayController::ATTR_VALUE_HAS_SPLITCACHE_FALSE) &&
            !hasCachingLogicalDrive(controller) &&
            controller->hasAttributeWithValue(
                StorageArrayController::ATTR_NAME_CACHE_BOARD_PRESENT,
                StorageArrayController::ATTR_VALUE_CACHE_BOARD_PRESENT_TRUE) &&
            batteries && backed > 0.0) {
            CapabilityPtr percent =
                Settings::argumentClass(StorageArrayController::ATTR_NAME_CACHE_RATIO_READ_PERCENT,
                                        QorlCapability::ATTR_VALUE_INSTANCE_TYPE_BLOCK, false);
            // Writes get whatever reads leave, so the lower limit follows from the backed share.
            // With 75 percent backed the range is 25 to 75, and reading at 25 gives writes their
            // full 75; with 100 backed it is 0 to 100. Fractions are cut off.
            Settings::publishLimits(*percent, static_cast<std::uint16_t>(static_cast<int>(100.0 - backed)),
                                    static_cast<std::uint16_t>(static_cast<int>(backed)));
            // The alternate cache algorithm is tested first, so its step of 50 wins over the step
            // of 10 for a remote controller; the rest use 5.
            std::uint16_t increment = 5;
            if (controller->hasPrivateAttributeWithValue(
                    StorageArrayController::ATTR_NAME_ALTERNATE_QMA_CACHE_ALGORITHM,
                    StorageArrayController::ATTR_VALUE_ALTERNATE_QMA_CACHE_ALGORITHM_TRUE))
                increment = 50;
            else if (controller->hasAttributeWithValue(
                         StorageArrayController::ATTR_NAME_LOCATION,
                         StorageArrayController::ATTR_VALUE_LOCATION_REMOTE))
                increment = 10;
            percent->publishAttribute(
                Core::AttributePair(StorageArrayController::ATTR_NAME_CACHE_RATIO_INCREMENT,
                                    Core::AttributeValue(Creation::unsignedText(increment))));
            // Both variables are used twice: first for the current ratio, then for the default
            // one. Only the read half is published, because the write half follows from it.
            double read = 0;
            double write = 0;
            parseCacheRatio(device->getValueString(StorageArrayController::ATTR_NAME_CACHE_RATIO), read, write);
            Settings::addInstance(*percent, Creation::unsignedText(static_cast<std::uint16_t>(static_cast<int>(read))),
                                  false, true);
            parseCacheRatio(
                Creation::privateText(*device, StorageArrayController::ATTR_NAME_DEFAULT_CACHE_RATIO),
                read, write);
            Settings::addInstance(*percent, Creation::unsignedText(static_cast<std::uint16_t>(static_cast<int>(read))),
                                  true, false);
            root->publishCapability(percent);
        }
        // Expansion priority is offered only if the controller reports a transformation cache or a
        // battery-backed cache whose size is not "0"; an attribute that is absent counts as zero.
        const auto nonZero = [&controller](const char* name) {
            return controller->hasAttribute(name) && controller->getValueString(name) != "0";
        };
        if (nonZero(StorageArrayController::ATTR_NAME_TRANSFORMATION_CACHE_SIZE) ||
            nonZero(StorageArrayController::ATTR_NAME_CACHE_SIZE_TOTAL_BBBWC))
            root->publishCapability(priorityClass(
                StorageArrayController::ATTR_NAME_EXPAND_PRIORITY, EXPAND_PRIORITIES,
                StorageArrayController::ATTR_VALUE_EXPAND_PRIORITY_MEDIUM,
                device->getValueString(StorageArrayController::ATTR_NAME_EXPAND_PRIORITY)));
    }
    root->publishCapability(
        priorityClass(StorageArrayController::ATTR_NAME_REBUILD_PRIORITY, REBUILD_PRIORITIES,
                      StorageArrayController::ATTR_VALUE_REBUILD_PRIORITY_MEDIUM,
                      device->getValueString(StorageArrayController::ATTR_NAME_REBUILD_PRIORITY)));

    CapabilityPtr timeout =
        Settings::argumentClass(StorageArrayController::ATTR_NAME_POST_PROMPT_TIMEOUT,
                                QorlCapability::ATTR_VALUE_INSTANCE_TYPE_TIME, false);
    Settings::addInstance(*timeout,
                          device->getValueString(StorageArrayController::ATTR_NAME_POST_PROMPT_TIMEOUT),
                          false, true);
    Settings::addInstance(*timeout, Creation::unsignedText(POST_PROMPT_TIMEOUT_DEFAULT), true, false);
    Settings::publishLimits(*timeout, 0, POST_PROMPT_TIMEOUT_MAX);
    root->publishCapability(timeout);

    // There are two shapes. A device with a surface analysis priority gets the delay and the daily
    // schedule nested below the priority values; one with only a delay gets the plain and extended
    // delay at the top level. execute follows the same division when it chooses which command to
    // send.
    if (device->hasAttribute(StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_PRIORITY)) {
        const Common::string current =
            device->getValueString(StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_PRIORITY);
        CapabilityPtr priority =
            Settings::argumentClass(StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_PRIORITY,
                                    QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING, true);
        // Built once, since its content does not depend on the priority; the loop publishes this
        // one class below each value except disabled.
        const CapabilityPtr delay = delayClass(StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_DELAY,
                                               *device, SURFACE_DELAY_LIMIT_SECONDS, false);
        for (const SurfacePriority& row : SURFACE_PRIORITIES) {
            const bool idle =
                Common::string(row.value) == StorageArrayController::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_IDLE;
            const bool disabled = Common::string(row.value) ==
                                  StorageArrayController::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_DISABLED;
            CapabilityPtr instance = Settings::addInstance(*priority, row.value, idle, current == row.value);
            // Schedules go only below high, medium and low. Idle and disabled have priority 0, for
            // which execute clears the schedule.
            if (!idle && !disabled)
                for (const std::size_t day : CAPABILITY_DAY_ORDER)
                    addScheduleCapabilities(*instance, *device, Schema::SCHEDULE_DAYS[day].start, Schema::SCHEDULE_DAYS[day].duration);
            if (!disabled)
                instance->publishCapability(delay);
        }
        root->publishCapability(priority);
    } else if (device->hasAttribute(StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_DELAY)) {
        root->publishCapability(delayClass(StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_DELAY,
                                           *device, SURFACE_DELAY_LIMIT_SECONDS, false));
        root->publishCapability(
            delayClass(StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_DELAY_EXTENDED, *device,
                       SURFACE_DELAY_LIMIT_TENTHS, true));
    }
    return root;
}

// Divides the cache between writes and reads in the controller's own units. The write share is
// rounded down and reads take all the rest, so nothing is lost to rounding: a total of 10 with
// shift 2 and 25 percent for writes scales to 40, takes 10, shifts back to 2 and leaves 8 for
// reads. A read percentage of 0 sets the read size to 0 whatever is left.
void WriteManageControllerParameters::splitCache(std::uint16_t total, std::uint8_t shift, double readPercent,
                                                 double writePercent, std::uint16_t& writeSize, std::uint16_t& readSize)
{
    // In 64 bits: the shifted total of a large cache no longer turns
    // negative, so no percentage gives a negative or oversized share.
    const unsigned factor = shift % 32u;
    const std::uint64_t scaled = static_cast<std::uint64_t>(total) << factor;
    const auto written = static_cast<std::uint64_t>(std::trunc(static_cast<double>(scaled) * writePercent / 100.0));
    writeSize = static_cast<std::uint16_t>(written >> factor);
    readSize = readPercent > 0.0 ? static_cast<std::uint16_t>(total - writeSize) : 0;
}

// Carries out the write for either kind of device. All checks of the cache ratio come before the
// first set command, so a refused ratio changes nothing, not even the other options given with it.
Core::OperationReturn WriteManageControllerParameters::execute(Core::Device& device, BMICDevice& access)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    const bool percentGiven = hasArgument(StorageArrayController::ATTR_NAME_CACHE_RATIO_READ_PERCENT);
    const bool ratioGiven = hasArgument(StorageArrayController::ATTR_NAME_CACHE_RATIO);
    double readPercent = 0;
    double writePercent = 0;
    if (percentGiven || ratioGiven) {
        // A percentage outside 0 to 100, or outside the share the controller
        // publishes, would make a negative or oversized cache size.
        bool valid = true;
        // When both forms are given, the read percentage wins and the ratio text is ignored.
        if (percentGiven) {
            valid = readPercentText(
                getArgumentString(StorageArrayController::ATTR_NAME_CACHE_RATIO_READ_PERCENT),
                readPercent);
            // Writes get the complement: 37.5 for reads leaves 62.5. After unreadable text
            // readPercent is still 0, but valid is already false, so the resulting 100 is never
            // used.
            writePercent = 100.0 - readPercent;
        } else {
            parseCacheRatio(getArgumentString(StorageArrayController::ATTR_NAME_CACHE_RATIO), readPercent,
                            writePercent);
        }
        // The ratio form carries its own write figure, so it needs a check of its own; the read
        // figure is checked further down for both forms.
        if (writePercent < 0.0 || writePercent > 100.0)
            valid = false;
        // The limits that hold when the tree offers no read percentage, because readPercentRange
        // then leaves them alone.
        double minimum = 0;
        double maximum = 100;
        const Common::shared_ptr<Core::Capability> tree = buildCapabilities(device.getSharedThis());
        if (tree && readPercentRange(*tree, minimum, maximum) && (readPercent < minimum || readPercent > maximum))
            valid = false;
        if (!valid || readPercent < 0.0 || readPercent > 100.0) {
            // Returns before any command is sent, and names the argument that was actually used so
            // that the caller can tell which one to correct.
            setArgumentStatus(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                              percentGiven ? StorageArrayController::ATTR_NAME_CACHE_RATIO_READ_PERCENT
                                           : StorageArrayController::ATTR_NAME_CACHE_RATIO, result);
            return result;
        }
        SenseControllerCommand<IdentifyControllerTrait> identify;
        // A controller that already splits its cache is turned away with its own failure reason.
        // If the identify command itself fails, control goes on to the common success test after
        // the reads.
        if (sendCommandPublishStatus(identify, access, result) &&
            (identify.payload()->dwEvenMoreControllerFlags & SPLIT_CACHE_FLAG) != 0)
            return Settings::failedWithReason(
                Interface::ConfigMod::ArrayController::ATTR_VALUE_OPERATION_FAILURE_REASON_HAS_SPLIT_CACHE);
    }
    // Both blocks are read on each run that gets this far, even when only a surface option was
    // given. The return values are not used; the single success test below decides for the reads
    // together, before the first write.
    SenseControllerCommand<SenseControllerCacheConfigStatusTrait> cacheSense;
    sendCommandPublishStatus(cacheSense, access, result);
    SenseControllerCommand<SenseControllerParametersTrait> parameterSense;
    sendCommandPublishStatus(parameterSense, access, result);
    if (!result.isSuccess())
        return result;

    if (percentGiven || ratioGiven) {
        // Works on a copy of the block just read, so only the two sizes differ from what the
        // controller reported when it is sent back.
        CACHE_CONFIG_STATUS cache;
        std::memcpy(&cache, cacheSense.payload(), sizeof cache);
        splitCache(cache.wTotalMemorySize, cache.bMemorySizeShiftFactor, readPercent, writePercent,
                   cache.wWriteCacheSize, cache.wReadCacheSize);
        SetControllerCommand<SetControllerCacheConfigStatusTrait> cacheSet(cache);
        if (!sendCommandPublishStatus(cacheSet, access, result))
            return result;
    }

    CONTROLLER_PARAMETERS parameters;
    std::memcpy(&parameters, parameterSense.payload(), sizeof parameters);
    // Up to three options share one block, so their changes are gathered and sent in one write.
    // The flag stays false when none of them was given, and the parameters are then not written at
    // all.
    bool changed = false;
    if (hasArgument(StorageArrayController::ATTR_NAME_POST_PROMPT_TIMEOUT)) {
        parameters.bPOSTPromptTimeout = Common::parseNumber<unsigned char>(
            getArgumentString(StorageArrayController::ATTR_NAME_POST_PROMPT_TIMEOUT));
        changed = true;
    }
    if (hasArgument(StorageArrayController::ATTR_NAME_EXPAND_PRIORITY)) {
        parameters.bExpandPriority = priorityByte(
            EXPAND_PRIORITIES, getArgumentString(StorageArrayController::ATTR_NAME_EXPAND_PRIORITY));
        changed = true;
    }
    if (hasArgument(StorageArrayController::ATTR_NAME_REBUILD_PRIORITY)) {
        parameters.bRebuildPriority = priorityByte(
            REBUILD_PRIORITIES, getArgumentString(StorageArrayController::ATTR_NAME_REBUILD_PRIORITY));
        changed = true;
    }
    if (changed) {
        SetControllerCommand<SetControllerParametersTrait> parameterSet(parameters);
        if (!sendCommandPublishStatus(parameterSet, access, result))
            return result;
    }

    // This branch returns at its end, so with a priority given the extended delay argument is not
    // looked at; the plain delay is used as part of the settings here.
    if (hasArgument(StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_PRIORITY)) {
        SenseControllerCommand<SenseSurfaceStatusTrait> surfaceSense;
        // A failed read is reported: a settings block read as zeros would
        // otherwise pass for a controller without surface analysis.
        if (!sendCommandPublishStatus(surfaceSense, access, result))
            return result;
        Common::copy_ptr<SURFACE_STATUS> block = surfaceSense.m_payload;
        // The settings sit at a byte offset that the controller chooses, so the block is also
        // addressed as raw bytes. The size of the received data, not that of the structure, bounds
        // the access.
        auto* bytes = reinterpret_cast<std::uint8_t*>(block.get());
        const std::size_t received = block.size();
        const std::uint32_t offset = block.get()->dwOffsetToControllerSurfaceAnalysis;
        // An offset of 0 means there are no settings to change; the run ends with the result so
        // far and sends no surface command.
        if (offset == 0)
            return result;
        // The settings block must lie wholly inside what the controller sent.
        if (offset < sizeof(SURFACE_STATUS::wSurfaceDelay) || received < sizeof(SURFACE_ANALYSIS_SETTINGS) ||
            offset > received - sizeof(SURFACE_ANALYSIS_SETTINGS))
            return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE);
        SURFACE_ANALYSIS_SETTINGS settings;
        // Copied out and later copied back instead of being used through a pointer, since nothing
        // guarantees that the offset is aligned for the structure.
        std::memcpy(&settings, bytes + offset, sizeof settings);
        const Common::string value = getArgumentString(StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_PRIORITY);
        // These starting values replace what the controller reported. The table then overrides
        // priority and options; text that matches no row keeps priority 0 and options 3.
        block.get()->wSurfaceDelay = 0;
        settings.bNextScanFrequency = 1;
        settings.dwOptions = SURFACE_OPTIONS;
        settings.wSurfaceAnalysisPriority = 0;
        settings.wConcurrentIdleDelay = 0;
        for (const SurfacePriority& row : SURFACE_PRIORITIES)
            if (value == row.value) {
                settings.wSurfaceAnalysisPriority = row.priority;
                settings.dwOptions = row.options;
            }
        if (value != StorageArrayController::ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_DISABLED) {
            // The argument is in seconds and both fields take tenths: 5 seconds is stored as 50 in
            // each, and anything above 30 seconds as 300.
            const std::uint16_t delay = surfaceDelay(
                getArgumentString(StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_DELAY),
                SURFACE_DELAY_LIMIT_SECONDS, 10);
            block.get()->wSurfaceDelay = delay;
            settings.wConcurrentIdleDelay = delay;
        } else {
            block.get()->wSurfaceDelay = SURFACE_DELAY_LIMIT_SECONDS;
        }
        // Holds for high, medium and low only, as idle and disabled have priority 0.
        if (settings.wSurfaceAnalysisPriority != 0) {
            settings.dwOptions = SURFACE_OPTIONS;
            // Day 0 is Sunday here, unlike in the published order. A day whose start or duration
            // was not given keeps the value read from the controller, so a single day can be
            // changed alone.
            for (std::size_t day = 0; day < 7; ++day) {
                if (hasArgument(Schema::SCHEDULE_DAYS[day].start))
                    settings.bExpectedIdleTimeStart[day] =
                        Common::toNumber<unsigned char>(getArgumentString(Schema::SCHEDULE_DAYS[day].start));
                if (hasArgument(Schema::SCHEDULE_DAYS[day].duration))
                    settings.bExpectedIdleTimeDuration[day] =
                        Common::toNumber<unsigned char>(getArgumentString(Schema::SCHEDULE_DAYS[day].duration));
            }
        } else {
            // Without a priority the schedule is wiped, not kept: going back to high later starts
            // from zeros unless the hours are given again.
            std::memset(settings.bExpectedIdleTimeStart, 0, sizeof settings.bExpectedIdleTimeStart);
            std::memset(settings.bExpectedIdleTimeDuration, 0, sizeof settings.bExpectedIdleTimeDuration);
        }
        // The edited settings must be back in the block before the set command is built from it;
        // otherwise only the delay in the block itself would change.
        std::memcpy(bytes + offset, &settings, sizeof settings);
        SetControllerCommand<SetSurfaceStatusTrait> surfaceSet(block);
        surfaceSet.m_parameter = SET_SURFACE_STATUS_PARAMETER;
        sendCommandPublishStatus(surfaceSet, access, result);
        return result;
    }
    // Reached only when no priority was given. The extended delay is preferred if both forms are
    // present.
    const bool extended = hasArgument(StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_DELAY_EXTENDED);
    if (extended || hasArgument(StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_DELAY)) {
        SURFACE_DELAY delay;
        // This block is not read from the controller first, so clearing it makes sure that no
        // field apart from the delay carries leftover memory.
        std::memset(&delay, 0, sizeof delay);
        // Both forms end in tenths of a second, hence the different limits and scales: 5 in the
        // plain argument and 50 in the extended one each give 50, and both stop at 300.
        delay.wDelay =
            extended
                ? surfaceDelay(getArgumentString(
                                   StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_DELAY_EXTENDED),
                               SURFACE_DELAY_LIMIT_TENTHS, 1)
                : surfaceDelay(
                      getArgumentString(StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_DELAY),
                      SURFACE_DELAY_LIMIT_SECONDS, 10);
        SetControllerCommand<SetSurfaceAnalysisDelayTrait> delaySet(delay);
        sendCommandPublishStatus(delaySet, access, result);
    }
    return result;
}

}  // namespace Operations
