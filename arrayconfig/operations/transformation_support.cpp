/*
 * Shared groundwork for operations that reshape arrays and logical drives. One group of functions
 * walks the device tree and reads its text attributes as numbers. A second narrows a FilterReturn:
 * its require functions do nothing once the result is unavailable, so an earlier reason is kept. A
 * third builds and searches capability trees, where a lookup on an empty node gives an empty node,
 * so calls can be nested. The rest reads arguments, shapes operation results and runs a change on
 * a virtual array through commitChange.
 */
#include "operations/transformation_support.h"

#include <cinttypes>
#include <cstdio>

#include "common/compound_values.h"
#include "core/attributes.h"
#include "core/device_association.h"
#include "core/device_events.h"
#include "core/device_finder.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "schema/array.h"
#include "schema/controller_status_filters.h"
#include "schema/filters/creation_filters.h"
#include "schema/filters/transformation_filters.h"
#include "schema/global_capability_mask.h"
#include "schema/logical_drive.h"
#include "schema/number_parsing.h"
#include "schema/owning_controller.h"
#include "schema/physical_drive.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace QorlCapability = Interface::QORLMod::Capability;
namespace QorlDevice = Interface::QORLMod::Device;
namespace QorlReason = Interface::QORLMod::UnavailableOperationReason;
namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace Operations::Transformation {

template <typename T>
T numberOf(const Core::Device& device, const char* name)
{
    return Schema::parseLeadingNumber<T>(device.getValueString(name));
}
// The template body lives in this source file, so other files can link only against the types
// instantiated here; a new type needs its own line.
template std::uint8_t numberOf<std::uint8_t>(const Core::Device&, const char*);
template std::uint16_t numberOf<std::uint16_t>(const Core::Device&, const char*);
template std::uint32_t numberOf<std::uint32_t>(const Core::Device&, const char*);
template std::uint64_t numberOf<std::uint64_t>(const Core::Device&, const char*);
template std::int16_t numberOf<std::int16_t>(const Core::Device&, const char*);

DevicePtr arrayAbove(const DevicePtr& device)
{
    if (!device)
        return DevicePtr();
    Core::DeviceFinder finder(device);
    finder.addCriterion(Core::AttributePair(QorlDevice::ATTR_NAME_TYPE,
                                            Core::AttributeValue(Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY)));
    return finder.findFirst(Core::DeviceFinder::SEARCH_UP);
}

// Goes up to the owning controller and from there down to a device of the array controller type,
// so the start may be an array or a device below it.
DevicePtr arrayControllerOf(const DevicePtr& device)
{
    const DevicePtr owner = findOwningController(device);
    if (!owner)
        return DevicePtr();
    Core::DeviceFinder finder(owner);
    finder.addCriterion(Core::AttributePair(
        QorlDevice::ATTR_NAME_TYPE,
        Core::AttributeValue(Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)));
    return finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
}

// A null start gives an empty list, so callers can loop without a test.
// requireNoFailedLogicalDrive relies on this for a logical drive with no array above it.
DeviceList findAll(const DevicePtr& start, const char* name, const char* value)
{
    DeviceList found;
    if (!start)
        return found;
    Core::DeviceFinder finder(start);
    finder.addCriterion(Core::AttributePair(name, Core::AttributeValue(value)));
    finder.findAll(found, Core::DeviceFinder::SEARCH_DOWN);
    return found;
}

DeviceList associated(const Core::Device& device, const char* association)
{
    DeviceList devices;
    if (!device.hasAssociation(association))
        return devices;
    const auto link = device.getAssociation(association);
    if (link)
        for (auto it = link->devicesBegin(); it != link->devicesEnd(); ++it)
            devices.push_back(*it);
    return devices;
}

// presenceAfterCaching adds the test for logical drives and suits arrays alone:
// requireLogicalDrives refuses a device that is no array, so the logical drive tests pass false.
void applyTransformationFilters(Core::FilterReturn& result, const DevicePtr& device, bool presenceAfterCaching)
{
    applyShared<FilterIsDataLogicalDevice>(result, device, false);
    applyShared<FilterIsNotCaching>(result, device);
    if (presenceAfterCaching && result.isAvailable())
        requireLogicalDrives(result, *device);
    applyShared<FilterControllerStatus>(result, device);
    applyShared<FilterTransformationCapable>(result, device);
    applyShared<FilterCacheStatus>(result, device);
}

void requireLogicalDrives(Core::FilterReturn& result, Core::Device& array)
{
    if (!result.isAvailable())
        return;
    auto* device = dynamic_cast<Schema::Array*>(&array);
    if (device == nullptr || device->getLogicalDriveMap().empty())
        result.setUnavailableReason(
            QorlReason::ATTR_VALUE_UNAVAILABLE_REASON_UNKNOWN);
}

// missingIsOk does two jobs: it lets an array without a status pass, and it gives an initializing
// logical drive a reason of its own. When it is false, both cases end in the general not-OK
// reason.
void requireArrayStatusOk(Core::FilterReturn& result, const Core::Device& array, bool missingIsOk)
{
    if (!result.isAvailable())
        return;
    if (!array.hasAttribute(QorlReturn::ATTR_NAME_STATUS)) {
        if (!missingIsOk)
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK);
        return;
    }
    if (array.hasAttributeWithValue(QorlReturn::ATTR_NAME_STATUS,
                                    Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK))
        return;
    if (missingIsOk &&
        array.hasAttributeWithValue(QorlReturn::ATTR_NAME_STATUS,
                                    Interface::StorageMod::Array::ATTR_VALUE_STATUS_HAS_INITIALIZING_LOGICAL_DRIVE))
        result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_INITIALIZING_LOGICAL_DRIVE);
    else
        result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK);
}

// The search starts at the array, so one failed logical drive blocks changes to its siblings as
// well.
void requireNoFailedLogicalDrive(Core::FilterReturn& result, const DevicePtr& array)
{
    if (!result.isAvailable())
        return;
    for (const DevicePtr& drive : findAll(array, QorlDevice::ATTR_NAME_TYPE,
                                          Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE))
        if (drive->hasAttributeWithValue(QorlReturn::ATTR_NAME_STATUS,
                                         Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_FAILED)) {
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_FAILED_LOGICAL_DRIVE);
            return;
        }
}

// Unaligned logical drives are refused here too, ahead of the erase tests, while alignment support
// is on. With no array the result is left as it came.
void requireNothingErasing(Core::FilterReturn& result, const DevicePtr& array, const Core::Device& logicalDrive)
{
    if (!result.isAvailable() || !array)
        return;
    if (Interface::StorageMod::GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport &&
        array->hasAttributeWithValue(
            Interface::StorageMod::Array::ATTR_NAME_ARRAY_HAS_UNALIGNED_LOGICAL_DRIVES,
            Interface::StorageMod::Array::ATTR_VALUE_ARRAY_HAS_UNALIGNED_LOGICAL_DRIVES_TRUE)) {
        result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_UNALIGNED_LOGICAL_DRIVES);
        return;
    }
    for (const char* association :
         {Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE, Interface::StorageMod::Array::ASSOCIATION_SPARE_DRIVE})
        for (const DevicePtr& drive : associated(*array, association))
            if (drive->hasAttributeWithValue(
                    QorlReturn::ATTR_NAME_STATUS,
                    Interface::StorageMod::PhysicalDrive::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS)) {
                result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_ERASING);
                return;
            }
    if (logicalDrive.hasAttributeWithValue(Interface::StorageMod::LogicalDrive::ATTR_NAME_STATUS,
                                           Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS))
        result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_ERASING);
}

// The reason attribute on the root is the one signal read here: a tree without it, or a null one,
// leaves the result as it is.
void requireCapabilities(Core::FilterReturn& result, const Capability& root)
{
    if (!result.isAvailable() || !root)
        return;
    if (root->hasAttribute(QorlReason::ATTR_NAME_UNAVAILABLE_REASON))
        result.setUnavailableReason(
            root->getValueString(QorlReason::ATTR_NAME_UNAVAILABLE_REASON).c_str());
}

// The tree comes from a callback so that it is built only if the earlier tests have passed. A
// false status leaves the array's status unchecked.
void arrayTransformationTests(Core::FilterReturn& result, const DevicePtr& array, bool status,
                              const std::function<Capability()>& capabilities)
{
    applyTransformationFilters(result, array, true);
    if (status)
        requireArrayStatusOk(result, *array, false);
    requireNoFailedLogicalDrive(result, array);
    if (result.isAvailable())
        requireCapabilities(result, capabilities());
}

// The shared filters test the logical drive itself, while the status and failure tests look at the
// array above it. A missing array status is accepted here, unlike in arrayTransformationTests.
void logicalDriveTransformationTests(Core::FilterReturn& result, const DevicePtr& logicalDrive)
{
    const DevicePtr array = arrayAbove(logicalDrive);
    applyTransformationFilters(result, logicalDrive, false);
    requireNothingErasing(result, array, *logicalDrive);
    if (array)
        requireArrayStatusOk(result, *array, true);
    requireNoFailedLogicalDrive(result, array);
}

// A name may occur several times, such as one unique id for each chosen drive; the values keep the
// order of the arguments. Entries whose action is not apply are skipped.
Common::list<Common::string> argumentValues(const Core::DeviceOperation& operation, const char* name)
{
    Common::list<Common::string> values;
    for (auto argument = operation.argumentsBegin(); argument != operation.argumentsEnd(); ++argument)
        if (argument->first == Core::DeviceOperation::eActionApply && argument->second.first == name)
            values.push_back(argument->second.second.getValue().toString());
    return values;
}

// Names the argument beside the status, so a caller can start from a success result and mark it
// down when a check fails.
void setArgumentStatus(Core::OperationReturn& result, const char* status, const char* argumentName)
{
    result.publishAttribute(Core::AttributePair(QorlReturn::ATTR_NAME_STATUS, Core::AttributeValue(status)));
    result.publishAttribute(Core::AttributePair(QorlReturn::ATTR_NAME_ARGUMENT_NAME,
                                                Core::AttributeValue(argumentName)));
}

Core::OperationReturn failure(const char* reason)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
    result.publishAttribute(Core::AttributePair(QorlReturn::ATTR_NAME_OPERATION_FAILURE_REASON,
                                                Core::AttributeValue(reason)));
    return result;
}

Common::string unsignedText(std::uint64_t value)
{
    // The largest 64-bit value, 18446744073709551615, has 20 digits, so 24 bytes hold it with its
    // terminator.
    char text[24];
    std::snprintf(text, sizeof text, "%" PRIu64, value);
    return Common::string(text);
}

// Accepts digits alone: empty text, signs, spaces and trailing characters fail, while leading
// zeros pass. value is written on success only, so a failed call leaves the caller's number as it
// was.
bool parseDecimal(const Common::string& text, std::uint64_t maximum, std::uint64_t& value)
{
    const char* p = text.c_str();
    if (*p == '\0')
        return false;
    std::uint64_t parsed = 0;
    for (; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        const std::uint64_t digit = static_cast<std::uint64_t>(*p - '0');
        // Tested before the multiplication, since a later check could see a wrapped value. With a
        // maximum of 255 and the text 256, parsed is 25 at the last digit and (255 - 6) / 10 is
        // 24, so it is refused; for the text 255 the bound is 25 and it passes.
        if (parsed > (maximum - digit) / 10)
            return false;
        parsed = parsed * 10 + digit;
    }
    value = parsed;
    return true;
}

// The search matches the id alone, whatever the type of device, so a caller that needs a drive has
// to cast and test the result.
DevicePtr findById(const DevicePtr& owner, const Common::string& id)
{
    if (!owner)
        return DevicePtr();
    Core::DeviceFinder finder(owner);
    finder.addCriterion(Core::AttributePair(QorlDevice::ATTR_NAME_UNIQUE_ID, Core::AttributeValue(id)));
    return finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
}

// A drive with a predicted failure stays usable unless predictiveRebuild is set; the other
// statuses rule it out either way.
bool isUnusableDrive(const Core::Device& drive, bool predictiveRebuild)
{
    // Besides the erase statuses, which the drive class names.
    static const char* const UNUSABLE[] = {
        QorlReturn::ATTR_VALUE_STATUS_NOT_SUPPORTED,
        Interface::StorageMod::LogicalDrive::ATTR_VALUE_STATUS_FAILED,
    };
    if (Schema::PhysicalDrive::isEraseStatus(
            drive.getValueString(QorlReturn::ATTR_NAME_STATUS)))
        return true;
    for (const char* status : UNUSABLE)
        if (drive.hasAttributeWithValue(QorlReturn::ATTR_NAME_STATUS, status))
            return true;
    return predictiveRebuild &&
           drive.hasAttributeWithValue(QorlReturn::ATTR_NAME_STATUS,
                                       Interface::StorageMod::PhysicalDrive::ATTR_VALUE_STATUS_PREDICTIVE_FAILURE);
}

// A drive that lacks either figure counts as having no room, and so does one whose reservation
// reaches its total. With 1000 blocks in total and 100 reserved, 900 are usable.
std::uint64_t usableDriveBlocks(const Core::Device& drive)
{
    if (!drive.hasAttribute(Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS) ||
        !drive.hasAttribute(Interface::StorageMod::PhysicalDrive::ATTR_NAME_RIS_BLOCKS))
        return 0;
    const std::uint64_t total =
        numberOf<std::uint64_t>(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS);
    const std::uint64_t reserved =
        numberOf<std::uint64_t>(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_RIS_BLOCKS);
    return total > reserved ? total - reserved : 0;
}

// A class names the attribute to choose, and the instances published under it are the values on
// offer.
Capability newClass(const char* name, const char* instanceType, const char* cardinality, const char* range)
{
    return Capability(new CapabilityClass(
        Core::AttributeValue(name), Core::AttributeValue(instanceType), Core::AttributeValue(cardinality),
        Core::AttributeValue(QorlCapability::ATTR_VALUE_ACTION_ABSOLUTE), Core::AttributeValue(range)));
}

Capability newInstance(const Common::string& value, bool isDefault, bool isCurrent)
{
    return Capability(new CapabilityInstance(Core::AttributeValue(value), isDefault, isCurrent));
}

Capability childClass(const Capability& node, const char* attributeName)
{
    if (!node)
        return Capability();
    Core::CapabilityFinder finder(node);
    finder.addCriterion(Core::AttributePair(QorlCapability::ATTR_NAME_ATTRIBUTE_NAME,
                                            Core::AttributeValue(attributeName)));
    return finder.findFirst();
}

Capability childInstance(const Capability& cls, const char* attributeName, const Common::string& value)
{
    if (!cls)
        return Capability();
    Core::CapabilityFinder finder(cls);
    finder.addCriterion(Core::AttributePair(attributeName, Core::AttributeValue(value)));
    return finder.findFirst();
}

bool hasChildren(const Capability& node)
{
    return node && node->childrenBegin() != node->childrenEnd();
}

// This is the mark requireCapabilities looks for, so a caller that goes on to offer something must
// take it off the root again.
void setReason(Core::Capability& root, const char* reason)
{
    root.publishAttribute(Core::AttributePair(
        QorlReason::ATTR_NAME_UNAVAILABLE_REASON, Core::AttributeValue(reason)));
}

// Steps down three levels: the class for typeName, its instance for the chosen type, and the
// unique id class with that type's drives. A miss on the way gives an empty result, which
// drivesOffered refuses.
Capability driveClassOf(const Capability& root, const char* typeName, const Common::string& type)
{
    return childClass(childInstance(childClass(root, typeName), typeName, type), QorlDevice::ATTR_NAME_UNIQUE_ID);
}

// Holds a request against the offer: the ids must be listed and their number must fit the limits.
// With minimum 2, maximum 4 and increment 2, lists of 2 or 4 ids pass, while 3 or 6 fail.
bool drivesOffered(const Capability& driveClass, const Common::list<Common::string>& ids)
{
    if (!driveClass)
        return false;
    for (const Common::string& id : ids)
        if (!childInstance(driveClass, QorlDevice::ATTR_NAME_UNIQUE_ID, id))
            return false;
    const auto limit = [&](const char* name) {
        return Schema::parseLeadingNumber<std::uint64_t>(driveClass->getValueString(name));
    };
    const std::uint64_t count = ids.size();
    // An increment of 0 sets no step, and the test for it below keeps the modulo from dividing by
    // zero.
    const std::uint64_t increment = limit(QorlCapability::ATTR_NAME_CARDINALITY_MULTIPLE_INCREMENT);
    return count >= limit(QorlCapability::ATTR_NAME_CARDINALITY_MULTIPLE_MINIMUM) &&
           count <= limit(QorlCapability::ATTR_NAME_CARDINALITY_MULTIPLE_MAXIMUM) &&
           (increment == 0 || count % increment == 0);
}

// The callback should only edit the virtual array it is given, as commit and release both happen
// here.
Core::OperationReturn commitChange(const DevicePtr& array, const std::function<void(VirtualArray&)>& change, bool heal)
{
    Common::shared_ptr<VirtualArray> staged = VirtualArrayFactory::getVirtualArray(array);
    change(*staged);
    // The result is kept before the release, which follows a failed commit too, so the virtual
    // array is given back either way.
    const Core::OperationReturn result = staged->commit(heal);
    VirtualArrayFactory::releaseVirtualArray(staged);
    return result;
}

}  // namespace Operations::Transformation
