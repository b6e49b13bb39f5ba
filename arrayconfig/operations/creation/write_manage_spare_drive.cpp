/*
 * Replaces the set of spare drives of an array and, where the controller supports roaming spares,
 * its spare rebuild mode. One capability tree serves three users: it tells callers which drives
 * they may pick, the filter refuses the array when the tree is empty, and the visit rebuilds it to
 * check the ids it was given. The visit gathers and checks all arguments first. It then either
 * stores the choice in an array that has no logical drives yet, or reads, edits and writes back
 * the configuration record of its logical drives one by one. Drives are marked as spares in the
 * tree only after that has succeeded.
 */
#include "operations/creation/write_manage_spare_drive.h"

#include <cstring>
#include <string>

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "common/string_utils.h"
#include "core/attributes.h"
#include "core/device_association.h"
#include "core/device_finder.h"
#include "interface/config_mod/array.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/expander.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "operations/creation_support.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/controller_status_filters.h"
#include "schema/filters/controller_feature_filters.h"
#include "schema/filters/creation_filters.h"
#include "schema/global_capability_mask.h"
#include "schema/logical_drive.h"
#include "schema/number_parsing.h"
#include "schema/owning_controller.h"
#include "schema/physical_drive.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace QorlCapability = Interface::QORLMod::Capability;
namespace QorlDevice = Interface::QORLMod::Device;
namespace QorlReturn = Interface::QORLMod::OperationReturn;
namespace StorageArray = Interface::StorageMod::Array;
namespace StoragePhysicalDrive = Interface::StorageMod::PhysicalDrive;

namespace Operations {

namespace {

using Creation::DeviceList;
using Creation::DevicePtr;

// Besides the erase statuses, which the drive class names.
const char* const MANAGE_SPARE_DRIVE_EXCLUDED_STATUSES[] = {
    QorlReturn::ATTR_VALUE_STATUS_NOT_SUPPORTED,
    StoragePhysicalDrive::ATTR_VALUE_STATUS_REBUILDING,
};

// The limit follows from the fixed map below: 16 bytes of 8 bits give one bit for each of 128
// drives.
constexpr std::uint16_t MANAGE_SPARE_DRIVE_FIXED_MAP_DRIVES = 128;
constexpr std::size_t FIXED_MAP_BYTES = 16;
// Upper bound for the extended maps, whose offsets count from the start of the record.
constexpr std::size_t MANAGE_SPARE_DRIVE_RECORD_SIZE = sizeof(LOGICAL_DRIVE_CONFIG);
// The one bit of the record's unit flags that carries the rebuild mode; the other bits belong to
// other settings and must survive.
constexpr std::uint8_t ROAMING_BIT = 0x01;

// Yields a signed number from an attribute held as text. Callers that compare block counts cast it
// to unsigned.
std::int64_t decimalOf(const Core::Device& device, const char* name)
{
    std::int64_t value = 0;
    StringUtils::toInt64(value, device.getValueString(name));
    return value;
}

bool isPredictive(const Core::Device& controller)
{
    return controller.hasPrivateAttributeWithValue(
        Interface::StorageMod::ArrayController::ATTR_NAME_PREDICTIVE_SPARE_REBUILD,
        Interface::StorageMod::ArrayController::ATTR_VALUE_PREDICTIVE_SPARE_REBUILD_ENABLED);
}

bool isRoamingSupported(const Core::Device& controller)
{
    return controller.hasPrivateAttributeWithValue(
        Interface::StorageMod::ArrayController::ATTR_NAME_ROAMING_SPARES_SUPPORTED,
        Interface::StorageMod::ArrayController::ATTR_VALUE_ROAMING_SPARES_SUPPORTED_TRUE);
}

// The result is a bit position in the drive maps. A device that is not of the physical drive class
// has its number read from the leading digits of its device number text.
std::uint64_t driveIndexOf(const Core::Device& drive)
{
    if (const auto* physical = dynamic_cast<const Schema::PhysicalDrive*>(&drive))
        return physical->getDriveIndex();
    return Schema::parseLeadingNumber<std::uint16_t>(
        drive.getValueString(Interface::StorageMod::Expander::ATTR_NAME_DEVICE_NUMBER));
}

// Counts the arrays this drive stands by for. A drive without the association counts as zero.
std::size_t spareArrayCount(Core::Device& drive)
{
    const Common::shared_ptr<Core::DeviceAssociation> arrays =
        drive.getAssociation(StorageArray::ASSOCIATION_SPARE_DRIVE);
    std::size_t count = 0;
    if (arrays)
        for (auto it = arrays->devicesBegin(); it != arrays->devicesEnd(); ++it)
            ++count;
    return count;
}

// Builds a new class on each call, because the dedicated and the roaming list each need one of
// their own to hang their instances under. Several ids may be chosen at once.
Common::shared_ptr<Core::Capability> uniqueIdClass()
{
    return Common::shared_ptr<Core::Capability>(
        new CapabilityClass(Core::AttributeValue(QorlDevice::ATTR_NAME_UNIQUE_ID),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_TYPE_DEVICE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_CARDINALITY_MULTIPLE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_ACTION_ABSOLUTE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED)));
}

// A map read out of, or written into, one of the record's three ranges: the
// 4-byte word (always cleared), the 16-byte map, or above 128 drives the
// extended map at the offset the record holds. An offset that would leave
// the map outside the record answers false and nothing is touched.
bool locateExtended(std::uint16_t offset, std::size_t length)
{
    // The lower bound also rejects an offset of zero. The sum is formed in size_t, so a large
    // 16-bit offset cannot wrap round and pass. For 256 drives a map takes 32 bytes, so the last
    // offset accepted is the record size less 32.
    return offset >= FIXED_MAP_BYTES && offset + length <= MANAGE_SPARE_DRIVE_RECORD_SIZE;
}

// The unique ids the argument tree offers for the mode: under the mode's
// instance where the controller roams spares, else in the root's id class.
void collectOfferedIds(const Core::Capability& node, const Common::string& mode, bool underMode,
                       Common::list<Common::string>& ids)
{
    // Two kinds of node alternate in the tree: classes, which name an argument, and instances,
    // which carry a value. On a roaming controller the walk goes from the root to the mode class,
    // to the instance whose value equals the mode, and then to the id class below it. On others
    // the caller passes underMode as true, and the id class directly below the root is read.
    for (auto child = node.childrenBegin(); child != node.childrenEnd(); ++child) {
        const Core::Capability& capability = **child;
        if (capability.hasAttribute(QorlCapability::ATTR_NAME_ATTRIBUTE_NAME)) {
            const Common::string name =
                capability.getValueString(QorlCapability::ATTR_NAME_ATTRIBUTE_NAME);
            if (name == QorlDevice::ATTR_NAME_UNIQUE_ID && underMode) {
                // A class's instances carry their value under the argument's name.
                for (auto id = capability.childrenBegin(); id != capability.childrenEnd(); ++id)
                    ids.push_back((*id)->getValueString(QorlDevice::ATTR_NAME_UNIQUE_ID));
            } else if (name == StorageArray::ATTR_NAME_SPARE_REBUILD_MODE) {
                // Going into the mode class switches underMode off, so ids count again only below
                // the instance that matches. Ids offered for the other mode are left out this way.
                collectOfferedIds(capability, mode, false, ids);
            }
            // A class is finished here and must not reach the instance test below.
            continue;
        }
        if (capability.getValueString(StorageArray::ATTR_NAME_SPARE_REBUILD_MODE) == mode)
            collectOfferedIds(capability, mode, true, ids);
    }
}

// An exact text match. An empty list offers nothing, so every id is refused.
bool isOffered(const Common::list<Common::string>& ids, const Common::string& id)
{
    for (const Common::string& offered : ids)
        if (offered == id)
            return true;
    return false;
}

// Runs the checks from cheap attribute tests to the building of a whole capability tree, and the
// first one that objects supplies the reason.
class WriteManageSpareDriveFilter : public Core::Filter {
public:
    explicit WriteManageSpareDriveFilter(WriteManageSpareDrive* operation) : m_operation(operation) {}

    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result = FilterIsDataLogicalDevice(false).apply(device);
        auto* array = dynamic_cast<Schema::Array*>(device.get());
        // A device that is not an array leaves with the verdict of the first filter, since the
        // remaining checks need the array's maps.
        if (!result.isAvailable() || array == nullptr)
            return result;
        // This block count is the smallest size a spare may have. Without it the candidates cannot
        // be measured.
        if (!device->hasAttribute(StorageArray::ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE))
            return result.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_UNKNOWN);
        result.unpublishAttribute(Interface::QORLMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON);
        result = FilterControllerStatus().apply(device);
        if (!result.isAvailable())
            return result;
        if (device->hasAttributeWithValue(StorageArray::ATTR_NAME_IS_ARRAY_TRANSFORMING,
                                          StorageArray::ATTR_VALUE_IS_ARRAY_TRANSFORMING_TRUE))
            return result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_TRANSFORMING);
        // Without an owner, predictive stays false and the stricter rules below apply.
        const DevicePtr owner = findOwningController(device);
        const bool predictive = owner && isPredictive(*owner);
        // An array of one drive has no redundancy to rebuild from. It passes only if the
        // controller rebuilds predictively, copying from a drive that still works, and the
        // configured-controller filter agrees too.
        if (array->getDataDriveMap().count() <= 1 &&
            !(predictive && FilterConfiguredController().apply(device).isAvailable()))
            return result.setUnavailableReason(
                ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_ONE_PHYSICAL_DRIVE);
        // An array without logical drives passes, because its fault tolerance is not settled yet.
        if (!array->getLogicalDriveMap().empty() &&
            !device->hasAttributeWithValue(StorageArray::ATTR_NAME_HAS_FAULT_TOLERANT_DRIVE,
                                           StorageArray::ATTR_VALUE_HAS_FAULT_TOLERANT_DRIVE_TRUE) &&
            !predictive)
            return result.setUnavailableReason(
                ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NEEDS_FAULT_TOLERANT_LOGICAL_DRIVE);
        // Works on a copy, so the array's own map is not altered. Only failed data drives count:
        // data drives 0, 1, 2 with failed drives 2 and 5 leave 2 and are refused, while a failed
        // drive 5 alone leaves an empty map and passes.
        DriveMap failed = array->getDataDriveMap();
        failed &= array->getFailedDriveMap();
        if (!failed.empty())
            return result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_HAS_FAILED_DATA_DRIVE);
        const Common::string status = device->getValueString(StoragePhysicalDrive::ATTR_NAME_STATUS);
        if (status == StorageArray::ATTR_VALUE_STATUS_HAS_INITIALIZING_LOGICAL_DRIVE)
            return result.setUnavailableReason(
                ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_INITIALIZING_LOGICAL_DRIVE);
        if (status == StorageArray::ATTR_VALUE_STATUS_HAS_ERASING_DRIVE)
            return result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK);
        // The operation's own tree is asked, so the filter and the list offered to the caller
        // cannot disagree. An empty root means no drive qualifies in any mode.
        const Common::shared_ptr<Core::Capability> tree = m_operation->buildCapabilities(device);
        if (!tree || tree->childrenBegin() == tree->childrenEnd())
            return result.setUnavailableReason(
                ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ASSIGNABLE_SPARES_NOT_AVAILABLE);
        // A spare that is already standing in for a data drive must not be reassigned, and the set
        // can only be replaced as a whole.
        if (!array->getActiveSpareDriveMap().empty())
            return result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_ACTIVE_SPARE);
        return result;
    }

private:
    // Borrowed, not owned: the operation has to outlive the filter it hands out.
    WriteManageSpareDrive* m_operation;
};

}  // namespace

WriteManageSpareDrive::WriteManageSpareDrive() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteManageSpareDrive::~WriteManageSpareDrive() = default;

Common::string WriteManageSpareDrive::getName() const
{
    return Common::string(Interface::ConfigMod::Array::OPERATION_WRITE_MANAGE_SPARE_DRIVE);
}

int WriteManageSpareDrive::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteManageSpareDrive::pFilterImpl() const
{
    // The cast is needed because this method is const while buildCapabilities is not.
    return Common::shared_ptr<Core::Filter>(
        new WriteManageSpareDriveFilter(const_cast<WriteManageSpareDrive*>(this)));
}

// Publishes an id instance under idClass for each candidate that may serve, and returns how many
// there were. The array's present spares are judged by looser rules than drives that would be new
// to it. With dedicatedList false the rules are those for roaming spares, which must not be shared
// with another array.
std::uint16_t WriteManageSpareDrive::listSpareCandidates(const DeviceList& candidates, Core::Capability& idClass,
                                                         const DriveMap& spareMap, bool predictive,
                                                         bool roamingSupported, std::uint64_t minimumBlocks,
                                                         const Common::string& interface, bool dedicatedList)
{
    std::uint16_t count = 0;
    for (const DevicePtr& drive : candidates) {
        const Common::string status = drive->getValueString(StoragePhysicalDrive::ATTR_NAME_STATUS);
        // A drive that predicts its own failure is ruled out only where the controller rebuilds
        // predictively, since there it would itself call for a spare. The visit applies the same
        // rule when it accepts a drive.
        bool excluded = (predictive && status == StoragePhysicalDrive::ATTR_VALUE_STATUS_PREDICTIVE_FAILURE) ||
                        Schema::PhysicalDrive::isEraseStatus(status);
        for (const char* text : MANAGE_SPARE_DRIVE_EXCLUDED_STATUSES)
            excluded = excluded || status == text;
        if (excluded)
            continue;
        // Zero stands for a size that is not known, and the two branches below treat it
        // differently.
        const std::uint64_t size = drive->hasAttribute(StoragePhysicalDrive::ATTR_NAME_TOTAL_BLOCKS)
                                       ? static_cast<std::uint64_t>(decimalOf(
                                             *drive, StoragePhysicalDrive::ATTR_NAME_TOTAL_BLOCKS))
                                       : 0;
        const Common::string id = drive->getValueString(QorlDevice::ATTR_NAME_UNIQUE_ID);
        // A present spare with an unknown size stays on the list; a known size below the minimum
        // takes it off. For a minimum of 1000 blocks, sizes 0 and 1000 stay and 999 goes.
        if (spareMap.isSet(driveIndexOf(*drive))) {
            if (size != 0 && size < minimumBlocks)
                continue;
            // A drive that is spare to two or more arrays can be kept as a dedicated spare but not
            // turned into a roaming one.
            if (!dedicatedList && spareArrayCount(*drive) > 1)
                continue;
            // Both flags are set for a drive that is a spare of this array now; a newly offered
            // drive further down gets neither.
            idClass.publishCapability(
                Common::shared_ptr<Core::Capability>(new CapabilityInstance(Core::AttributeValue(id), true, true)));
            ++count;
            continue;
        }
        // For a drive new to this array an unknown size counts as zero and fails any minimum above
        // zero. The interface has to match the array's as well.
        if (size < minimumBlocks || drive->getValueString(StoragePhysicalDrive::ATTR_NAME_INTERFACE) != interface)
            continue;
        const bool spare =
            drive->hasAttributeWithValue(StoragePhysicalDrive::ATTR_NAME_DRIVE_TYPE,
                                         StoragePhysicalDrive::ATTR_VALUE_DRIVE_TYPE_SPARE);
        // A drive reaching this point is not in this array's spare map, so the spare type means
        // that another array uses it.
        if (!dedicatedList && spare)
            continue;
        // A dedicated spare may be shared between arrays, but not with an array whose spares roam.
        // The first associated array is the one whose mode is consulted.
        if (dedicatedList && roamingSupported && spare) {
            const Common::shared_ptr<Core::DeviceAssociation> arrays =
                drive->getAssociation(StorageArray::ASSOCIATION_SPARE_DRIVE);
            if (arrays && arrays->devicesBegin() != arrays->devicesEnd() &&
                (*arrays->devicesBegin())
                    ->hasAttributeWithValue(StorageArray::ATTR_NAME_SPARE_REBUILD_MODE,
                                            StorageArray::ATTR_VALUE_SPARE_REBUILD_MODE_ROAMING))
                continue;
        }
        idClass.publishCapability(
            Common::shared_ptr<Core::Capability>(new CapabilityInstance(Core::AttributeValue(id), false, false)));
        ++count;
    }
    if (count != 0) {
        // The maximum equals the number of ids offered, and the minimum of zero lets a caller take
        // all spares away. An empty class gets no limits, as callers do not publish it.
        idClass.publishAttribute(
            Core::AttributePair(QorlCapability::ATTR_NAME_CARDINALITY_MULTIPLE_MAXIMUM,
                                Core::AttributeValue(Creation::unsignedText(count))));
        idClass.publishAttribute(Core::AttributePair(
            QorlCapability::ATTR_NAME_CARDINALITY_MULTIPLE_MINIMUM, Core::AttributeValue("0")));
    }
    return count;
}

// Returns a tree in one of two shapes: an id class right below the root, or a mode class with an
// id class below each mode. An empty root means that nothing can be assigned, and also covers a
// device that is not an array or has no controller.
Common::shared_ptr<Core::Capability> WriteManageSpareDrive::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    auto* array = dynamic_cast<Schema::Array*>(device.get());
    const DevicePtr owner = array ? findOwningController(device) : DevicePtr();
    const DevicePtr controller = Creation::arrayControllerOf(owner);
    if (!array || !owner || !controller)
        return root;
    // Two searches are needed because each finder is given a single drive type. Spares come first
    // and unassigned drives after them, and the ids are published in that order. Data drives match
    // neither search and so never become candidates.
    DeviceList candidates;
    {
        Core::DeviceFinder finder(owner);
        finder.addCriterion(Core::AttributePair(
            QorlDevice::ATTR_NAME_TYPE,
            Core::AttributeValue(StoragePhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE)));
        finder.addCriterion(Core::AttributePair(
            StoragePhysicalDrive::ATTR_NAME_DRIVE_TYPE,
            Core::AttributeValue(StoragePhysicalDrive::ATTR_VALUE_DRIVE_TYPE_SPARE)));
        finder.findAll(candidates, Core::DeviceFinder::SEARCH_DOWN);
    }
    {
        Core::DeviceFinder finder(owner);
        finder.addCriterion(Core::AttributePair(
            QorlDevice::ATTR_NAME_TYPE,
            Core::AttributeValue(StoragePhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE)));
        finder.addCriterion(Core::AttributePair(
            StoragePhysicalDrive::ATTR_NAME_DRIVE_TYPE,
            Core::AttributeValue(StoragePhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED)));
        DeviceList unassigned;
        finder.findAll(unassigned, Core::DeviceFinder::SEARCH_DOWN);
        for (const DevicePtr& drive : unassigned)
            candidates.push_back(drive);
    }
    const std::uint64_t minimum = static_cast<std::uint64_t>(
        decimalOf(*array, StorageArray::ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE));
    const Common::string interface = array->getValueString(StoragePhysicalDrive::ATTR_NAME_INTERFACE);
    const bool predictive = isPredictive(*owner);
    const bool roaming = isRoamingSupported(*controller);
    // The map tells this array's own spares from those of other arrays, which the first search
    // finds as well.
    const DriveMap& spares = array->getSpareDriveMap();
    // No mode can be chosen here, so the ids hang directly below the root. The visit depends on
    // this shape when it collects the offered ids.
    if (!roaming) {
        Common::shared_ptr<Core::Capability> ids = uniqueIdClass();
        if (listSpareCandidates(candidates, *ids, spares, predictive, false, minimum, interface, true) != 0)
            root->publishCapability(ids);
        return root;
    }
    Common::shared_ptr<Core::Capability> modes(
        new CapabilityClass(Core::AttributeValue(StorageArray::ATTR_NAME_SPARE_REBUILD_MODE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_ACTION_ABSOLUTE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED)));
    const bool roamingNow =
        array->hasAttributeWithValue(StorageArray::ATTR_NAME_SPARE_REBUILD_MODE,
                                     StorageArray::ATTR_VALUE_SPARE_REBUILD_MODE_ROAMING);
    // The first flag is fixed on dedicated, whatever the array uses now; the second one follows
    // the array's present mode.
    Common::shared_ptr<Core::Capability> dedicated(new CapabilityInstance(
        Core::AttributeValue(StorageArray::ATTR_VALUE_SPARE_REBUILD_MODE_DEDICATED), true,
        !roamingNow));
    Common::shared_ptr<Core::Capability> roamingInstance(new CapabilityInstance(
        Core::AttributeValue(StorageArray::ATTR_VALUE_SPARE_REBUILD_MODE_ROAMING), false, roamingNow));
    Common::shared_ptr<Core::Capability> dedicatedIds = uniqueIdClass();
    const std::uint16_t dedicatedCount =
        listSpareCandidates(candidates, *dedicatedIds, spares, predictive, true, minimum, interface, true);
    // A mode without any candidate is left out altogether, so a caller is not offered a mode with
    // nothing to pick.
    if (dedicatedCount != 0) {
        dedicated->publishCapability(dedicatedIds);
        modes->publishCapability(dedicated);
    }
    std::uint16_t roamingCount = 0;
    Core::DeviceFinder raid0(device);
    raid0.addCriterion(
        Core::AttributePair(QorlDevice::ATTR_NAME_TYPE,
                            Core::AttributeValue(Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)));
    raid0.addCriterion(
        Core::AttributePair(Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID,
                            Core::AttributeValue(Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_0)));
    // A RAID 0 drive cannot be rebuilt onto a spare after a failure, so one of them rules roaming
    // out unless the controller rebuilds predictively. An array without logical drives keeps the
    // choice.
    const bool skipRoaming = !predictive && !array->getLogicalDriveMap().empty() &&
                             static_cast<bool>(raid0.findFirst(Core::DeviceFinder::SEARCH_DOWN));
    if (!skipRoaming) {
        Common::shared_ptr<Core::Capability> roamingIds = uniqueIdClass();
        // The same candidates as before, but with the last argument false they face the stricter
        // roaming rules, so this list can be shorter than the dedicated one.
        roamingCount = listSpareCandidates(candidates, *roamingIds, spares, predictive, true, minimum, interface, false);
        if (roamingCount != 0) {
            roamingInstance->publishCapability(roamingIds);
            modes->publishCapability(roamingInstance);
        }
    }
    // The root has to stay empty when neither mode has a candidate, because the filter reads that
    // as no spares available.
    if (dedicatedCount != 0 || roamingCount != 0)
        root->publishCapability(modes);
    return root;
}

// The ids passed in are the complete new set. Nothing is written until all arguments have been
// checked; after that a failure can leave some logical drives changed, and the result then lists
// them.
Core::OperationReturn WriteManageSpareDrive::visit(Schema::Array& array)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    const DevicePtr self = array.getSharedThis();
    const DevicePtr owner = self ? findOwningController(self) : self;
    const DevicePtr controller = Creation::arrayControllerOf(owner);
    if (!owner || !controller)
        return Creation::failureResult();
    BMICDevice& access = array;
    // Filled from the arguments alone. The array's present spares are not copied in, so a spare
    // that is not named again is dropped from the map written below.
    PhysicalDriveMap spares(access);
    const std::uint64_t minimum = static_cast<std::uint64_t>(
        decimalOf(array, StorageArray::ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE));
    const Common::string interface = array.getValueString(StoragePhysicalDrive::ATTR_NAME_INTERFACE);
    const bool predictive = isPredictive(*controller);
    const bool roaming = isRoamingSupported(*controller);
    // Stays in force when no mode argument is given, or when its text matches neither known value.
    std::int32_t mode = array.getSpareRebuildMode();

    // The mode is settled in a loop of its own, because the ids that may be used depend on it and
    // the arguments can come in any order.
    for (auto argument = argumentsBegin(); argument != argumentsEnd(); ++argument) {
        if (argument->first != eActionApply || argument->second.first != StorageArray::ATTR_NAME_SPARE_REBUILD_MODE)
            continue;
        const Common::string text = argument->second.second.getValue().toString();
        if (text == StorageArray::ATTR_VALUE_SPARE_REBUILD_MODE_DEDICATED)
            mode = Schema::Array::SPARE_REBUILD_MODE_DEDICATED;
        else if (text == StorageArray::ATTR_VALUE_SPARE_REBUILD_MODE_ROAMING)
            mode = Schema::Array::SPARE_REBUILD_MODE_ROAMING;
    }
    // Only the drives the argument tree offers may become spares: a data
    // drive of this or another array, or a drive of another interface,
    // would otherwise be written into the spare maps.
    Common::list<Common::string> offered;
    {
        const Common::shared_ptr<Core::Capability> tree = buildCapabilities(self);
        const Common::string modeText =
            mode == Schema::Array::SPARE_REBUILD_MODE_ROAMING
                ? Common::string(StorageArray::ATTR_VALUE_SPARE_REBUILD_MODE_ROAMING)
                : Common::string(StorageArray::ATTR_VALUE_SPARE_REBUILD_MODE_DEDICATED);
        // Passing true where the controller does not roam matches the flat tree built for it;
        // otherwise the walk has to find the mode's instance first.
        if (tree)
            collectOfferedIds(*tree, modeText, !roaming, offered);
    }
    DeviceList chosen;
    // Ends at the first recorded failure. The drive that caused it is still added to the local
    // lists, which are given up right after the loop.
    for (auto argument = argumentsBegin(); argument != argumentsEnd() && result.isSuccess(); ++argument) {
        if (argument->first != eActionApply ||
            argument->second.first != QorlDevice::ATTR_NAME_UNIQUE_ID)
            continue;
        Core::DeviceFinder finder(owner);
        finder.addCriterion(argument->second);
        const DevicePtr drive = finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
        // Only a physical drive can stand by for the array; any other device
        // that shares the id is no spare.
        if (!drive ||
            !drive->hasAttributeWithValue(QorlDevice::ATTR_NAME_TYPE,
                                          StoragePhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE) ||
            !isOffered(offered, drive->getValueString(QorlDevice::ATTR_NAME_UNIQUE_ID)))
            return Creation::argumentInvalid(QorlDevice::ATTR_NAME_UNIQUE_ID);
        const Common::string status = drive->getValueString(StoragePhysicalDrive::ATTR_NAME_STATUS);
        // A drive without a status is refused. One that predicts its failure is accepted only
        // while the controller does not rebuild predictively.
        const bool accepted =
            drive->hasAttribute(StoragePhysicalDrive::ATTR_NAME_STATUS) &&
            (status == StorageArray::ATTR_VALUE_STATUS_OK ||
             (status == StoragePhysicalDrive::ATTR_VALUE_STATUS_PREDICTIVE_FAILURE && !predictive));
        if (!accepted)
            return Creation::failureResult(
                QorlReturn::ATTR_VALUE_OPERATION_FAILURE_REASON_DRIVE_STATUS_NOT_OK);
        // The size is checked only where it is known, as for present spares in the candidate list.
        if (drive->hasAttribute(StoragePhysicalDrive::ATTR_NAME_TOTAL_BLOCKS) &&
            static_cast<std::uint64_t>(
                decimalOf(*drive, StoragePhysicalDrive::ATTR_NAME_TOTAL_BLOCKS)) < minimum)
            result = Creation::failureResult(
                QorlReturn::ATTR_VALUE_OPERATION_FAILURE_REASON_SPARE_DRIVE_SIZE_TOO_SMALL);
        // If both size and interface are wrong, this reason replaces the one about size.
        if (drive->getValueString(StoragePhysicalDrive::ATTR_NAME_INTERFACE) != interface)
            result = Creation::failureResult(
                Interface::ConfigMod::Array::ATTR_VALUE_OPERATION_FAILURE_REASON_INVALID_DRIVE_TYPE);
        chosen.push_back(drive);
        spares.set(driveIndexOf(*drive));
    }
    if (!result.isSuccess())
        return result;

    // The chosen drives become spares in the tree only once the controller
    // (or, before the array reaches it, the array) holds them.
    const auto markSpares = [&chosen]() {
        for (const DevicePtr& drive : chosen)
            drive->publishAttribute(Core::AttributePair(
                StoragePhysicalDrive::ATTR_NAME_DRIVE_TYPE,
                Core::AttributeValue(StoragePhysicalDrive::ATTR_VALUE_DRIVE_TYPE_SPARE)));
    };
    // Without spares there is nothing to roam, so clearing the set also returns the array to
    // dedicated mode.
    if (spares.empty())
        mode = Schema::Array::SPARE_REBUILD_MODE_DEDICATED;
    // The controller keeps spares in the records of logical drives, so with none there is nothing
    // to send. The array object holds the map and the mode instead.
    if (array.getLogicalDriveMap().empty()) {
        array.setSpareDriveMap(spares);
        array.setSpareRebuildMode(mode);
        markSpares();
        return result;
    }
    const bool aligned = Interface::StorageMod::GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport &&
                         array.hasAttributeWithValue(
                             StorageArray::ATTR_NAME_ARRAY_HAS_SPACE_BETWEEN_ADJACENT_DRIVES,
                             StorageArray::ATTR_VALUE_ARRAY_HAS_SPACE_BETWEEN_ADJACENT_DRIVES_TRUE);
    // At exactly 128 drives the fixed map still suffices; from 129 on the extended one is used.
    const bool extended = access.maxPhysicalDrives() > MANAGE_SPARE_DRIVE_FIXED_MAP_DRIVES;
    // Rounds up to whole bytes: 130 drives need 17 bytes and 256 need 32.
    const std::size_t extendedLength = (static_cast<std::size_t>(access.maxPhysicalDrives()) + 7) / 8;
    const DeviceList drives =
        Creation::findAllOfType(self, Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
    // The controller keeps a spare map per logical drive, one command each: a
    // command refused part way leaves the maps before it written, and the
    // result says which.
    std::string written;
    std::string notWritten;
    // Puts a blank between numbers but not in front of the first, giving text such as "0 2 3".
    const auto addNumber = [](std::string& list, std::uint16_t number) {
        if (!list.empty())
            list += ' ';
        list += std::to_string(number);
    };
    for (const DevicePtr& drive : drives) {
        // A RAID 0 drive gets no spare map unless the controller rebuilds predictively. It is
        // skipped before the bookkeeping and so appears in neither list.
        if (drive->hasAttributeWithValue(Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID,
                                         Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_0) &&
            !predictive)
            continue;
        const std::uint16_t number = Schema::LogicalDrive::getDriveNumber(*drive);
        // After the first failure no more commands are sent; the remaining drives are only noted
        // as not written.
        if (!result.isSuccess()) {
            addNumber(notWritten, number);
            continue;
        }
        // The record is read from the controller first, so that the fields not edited below go
        // back with the values they had.
        SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> sense(number);
        if (!sendCommandPublishStatus(sense, array, result) || !result.isSuccess()) {
            addNumber(notWritten, number);
            continue;
        }
        LOGICAL_DRIVE_CONFIG record;
        std::memcpy(&record, sense.payload(), sizeof record);
        // The extended map offsets count in bytes from the start of the record, hence the byte
        // pointer.
        auto* bytes = reinterpret_cast<unsigned char*>(&record);
        record.dwDriveAssignmentMap = 0;
        record.dwSpareAssignmentMap = 0;
        if (extended) {
            // Both offsets are checked before either map is cleared, since they come from the
            // controller's answer and one of them is used as a write position below.
            if (!locateExtended(record.wOffsetToExtendedDriveAssignmentMap, extendedLength) ||
                !locateExtended(record.wOffsetToExtendedSpareAssignmentMap, extendedLength))
                return Creation::failureResult();
            // With extended maps in use, both fixed maps are blanked. The extended data drive map
            // is left as it was read; only the spare map is replaced.
            std::memset(record.pbBigDriveAssignmentMap, 0, FIXED_MAP_BYTES);
            std::memset(record.pbBigSpareAssignmentMap, 0, FIXED_MAP_BYTES);
            unsigned char* target = bytes + record.wOffsetToExtendedSpareAssignmentMap;
            std::memset(target, 0, extendedLength);
            // Copies no more than either side holds. The range was zeroed just before, so a
            // shorter source leaves the remaining drives unset.
            std::memcpy(target, spares.bytes(), std::min<std::size_t>(extendedLength, spares.byteSize()));
        } else {
            // Only the spare map is replaced here; the fixed data drive map keeps what the
            // controller reported.
            std::memset(record.pbBigSpareAssignmentMap, 0, FIXED_MAP_BYTES);
            std::memcpy(record.pbBigSpareAssignmentMap, spares.bytes(),
                        std::min<std::size_t>(FIXED_MAP_BYTES, spares.byteSize()));
        }
        // Replaces bit 0 with the low bit of the mode and keeps the rest: flags 0x06 become 0x07
        // when that bit is 1, and 0x07 become 0x06 when it is 0. Without roaming support the flags
        // go back as they were read.
        if (roaming)
            record.bMoreUnitFlags = static_cast<std::uint8_t>((record.bMoreUnitFlags & ~ROAMING_BIT) | (mode & ROAMING_BIT));
        // Comes after all edits, so it works on the record in the form that is about to be sent.
        Schema::LogicalDrive::prepareConfiguration(access, record, aligned);
        SetLogicalDriveCommand<SetLogicalDriveConfigurationTrait> set(record, number);
        (void)sendCommandPublishStatus(set, array, result);
        // The command's outcome is taken from the result it was given, which also decides whether
        // the next drive is attempted.
        addNumber(result.isSuccess() ? written : notWritten, number);
    }
    if (result.isSuccess()) {
        // Reached only when no drive failed, so the tree does not show spares that part of the
        // array lacks.
        markSpares();
    } else {
        // A failure once a logical drive's spare map was written: the 0-based numbers
        // of the logical drives written and of those not, separated by blanks, as the
        // staged commit reports them.
        result.publishAttribute(
            Core::AttributePair(Interface::StorageMod::ArrayController::ATTR_NAME_LOGICAL_DRIVES_WRITTEN,
                                Core::AttributeValue(written.c_str())));
        // With drives 0, 1 and 2 and a refusal at 1, the written list is "0" and this one is "1
        // 2".
        result.publishAttribute(
            Core::AttributePair(Interface::StorageMod::ArrayController::ATTR_NAME_LOGICAL_DRIVES_NOT_WRITTEN,
                                Core::AttributeValue(notWritten.c_str())));
    }
    return result;
}

}  // namespace Operations
