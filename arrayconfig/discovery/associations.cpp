/*
 * Links devices of the tree to each other: controllers to adapters, logical drives and unassigned
 * drives, arrays and drive groups to their drives, spares to the drives they stand in for,
 * initiators to what they may access. An operation names the device type it looks for, supplies a
 * filter that can give a reason why it is unavailable, and in visit builds predicates that judge
 * one pair of devices at a time. The associate helpers receive the visited device, the predicates
 * and a further device, usually the owning controller. The predicates read attributes, maps and
 * lists on the devices, so these must be filled in beforehand. Predicates are built anew for each
 * visit and share no state.
 */
#include "discovery/associations.h"

#include "common/string_utils.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/mod_root.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/expander.h"
#include "interface/storage_mod/host_bus_adapter.h"
#include "interface/storage_mod/initiator.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/mirror_group.h"
#include "interface/storage_mod/parity_group.h"
#include "interface/storage_mod/physical_drive.h"
#include "interface/storage_mod/storage_system.h"
#include "interface/storage_mod/unavailable_operation_reason.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/controller_devices.h"
#include "schema/controller_status_filters.h"
#include "schema/drive_groups.h"
#include "schema/filters/controller_feature_filters.h"
#include "schema/initiator.h"
#include "schema/logical_drive.h"
#include "schema/owning_controller.h"
#include "schema/physical_drive.h"
#include "schema/storage_system.h"

namespace StorageArrayController = Interface::StorageMod::ArrayController;
namespace StorageReason = Interface::StorageMod::UnavailableOperationReason;

namespace Operations {

namespace {

using Predicate = Core::DeviceAssociationOperation::AssociationPredicate;
using Ptr = Common::shared_ptr<Core::Device>;

// These names are references to the interface constants, so nothing is copied. The types serve
// both as search criteria and as the target type passed to the operations' base class.
const auto& TYPE_ATTRIBUTE = Interface::QORLMod::Device::ATTR_NAME_TYPE;
const auto& TYPE_MOD_ROOT = Interface::QORLMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT;
const auto& TYPE_HBA = Interface::StorageMod::HostBusAdapter::ATTR_VALUE_TYPE_HBA;
const auto& TYPE_LOGICAL_DRIVE = Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE;
const auto& TYPE_PHYSICAL_DRIVE = Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE;
const auto& TYPE_INITIATOR = Interface::StorageMod::Initiator::ATTR_VALUE_TYPE_INITIATOR;
const auto& TYPE_ARRAY_CONTROLLER = StorageArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER;
const auto& ASSOCIATIONS_TYPE_STORAGE_SYSTEM = Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM;

// The number with which an access-list entry grants a whole storage system.
constexpr unsigned short WHOLE_STORAGE_SYSTEM = 0xFFFF;

// Climbs from the device to the root. The adapter association needs this because it works from the
// root, while the other visits work from the owning controller or the visited device itself.
Ptr modRootAbove(const Ptr& device)
{
    Core::DeviceFinder finder(device);
    finder.addCriterion(Core::AttributePair(TYPE_ATTRIBUTE, Core::AttributeValue(TYPE_MOD_ROOT)));
    return finder.findFirst(Core::DeviceFinder::SEARCH_UP);
}

// The visits here end with this status whether or not a predicate matched, so a caller cannot tell
// from it that a link was made.
Core::OperationReturn success()
{
    return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
}

// Pairs a controller of a storage system with the host adapter that reaches it, using the system's
// list of controller paths. A controller whose owner is not a storage system matches nothing,
// since only that type carries the list.
class InterconnectPathPredicate : public Predicate {
public:
    InterconnectPathPredicate() : Predicate(StorageArrayController::ASSOCIATION_INTERCONNECT_PATH, 3) {}
    bool test(Ptr controller, Ptr candidate) override
    {
        auto* system = dynamic_cast<Schema::StorageSystem*>(findOwningController(controller).get());
        auto* adapter = dynamic_cast<Schema::HostBusAdapter*>(candidate.get());
        if (system == nullptr || adapter == nullptr ||
            !controller->hasAttribute(StorageArrayController::ATTR_NAME_CONTROLLER_SERIAL_NUMBER))
            return false;
        const Common::string serial =
            controller->getValueString(StorageArrayController::ATTR_NAME_CONTROLLER_SERIAL_NUMBER);
        // Serial number and host handle must match in the same entry. With paths (A, h1) and (B,
        // h2), controller A pairs with the adapter of handle h1 but not with that of h2.
        for (const Schema::StorageSystem::ControllerPath& path : system->getControllerPaths())
            if (path.controllerSerialNumber == serial && path.hostHandle == adapter->handle())
                return true;
        return false;
    }
};

// Looks only at the drive; the first device of the pair is ignored. Which controller the drive
// belongs to must therefore be settled by the owner that visit passes along. Shared by the array
// controller and the storage system operations, which thus publish under the same association
// name.
class UnassignedDrivePredicate : public Predicate {
public:
    UnassignedDrivePredicate() : Predicate(StorageArrayController::ASSOCIATION_UNASSIGNED_PHYSICAL_DRIVE, 2) {}
    bool test(Ptr, Ptr drive) override
    {
        // The presence check comes first, so a drive that has no type yet counts as not
        // unassigned.
        return drive->hasAttribute(Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE) &&
               drive->getValueString(Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE) ==
                   Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED;
    }
};

// One of the array's three drive maps.
class ArrayMapPredicate : public Predicate {
public:
    // A pointer to one of the const map getters of the array. It lets one class serve the data,
    // spare and transient maps, with only the getter and the association name differing.
    typedef const PhysicalDriveMap& (Schema::Array::*MapOf)() const;
    ArrayMapPredicate(const char* name, MapOf map) : Predicate(name, 3), m_map(map) {}
    bool test(Ptr array, Ptr candidate) override
    {
        const auto* owner = dynamic_cast<const Schema::Array*>(array.get());
        const auto* drive = dynamic_cast<const Schema::PhysicalDrive*>(candidate.get());
        // The drive's index is its bit number in the map. An index past the end of the map gives
        // false through driveMapBit, and so does a pair of the wrong types through the null checks
        // before it.
        return owner != nullptr && drive != nullptr && driveMapBit((owner->*m_map)(), drive->getDriveIndex());
    }

private:
    MapOf m_map;
};

// Scans the access list for an entry with exactly this number and this initiator. The whole-system
// number gets no special treatment here: an entry (0xFFFF, X) does not match a question about
// drive 3 and X, so callers must ask for the whole system explicitly.
bool grantsAccess(Schema::StorageSystem& system, unsigned short number, const Common::string& initiatorId)
{
    for (const auto& entry : system.getInitiatorList())
        if (entry.first == number && entry.second == initiatorId)
            return true;
    return false;
}

// Access to a single logical drive: the drive's own number is looked up in the access list of the
// storage system that owns it. Logical drives of any other kind of owner match no initiator.
class LunInitiatorWithAccessPredicate : public Predicate {
public:
    LunInitiatorWithAccessPredicate() : Predicate(Interface::StorageMod::LogicalDrive::ASSOCIATION_INITIATOR_WITH_ACCESS, 2)
    {
    }
    bool test(Ptr logicalDrive, Ptr initiator) override
    {
        auto* system = dynamic_cast<Schema::StorageSystem*>(findOwningController(logicalDrive).get());
        if (system == nullptr)
            return false;
        return grantsAccess(*system, Schema::LogicalDrive::getDriveNumber(*logicalDrive),
                            initiator->getValueString(Interface::StorageMod::Initiator::ATTR_NAME_INITIATOR_ID));
    }
};

// Access to the storage system as a whole. The visited device is itself the system, so no owner is
// looked up. The association name is the one used for logical drives; the two uses differ in the
// device that carries the link.
class InitiatorWithAccessPredicate : public Predicate {
public:
    InitiatorWithAccessPredicate() : Predicate(Interface::StorageMod::LogicalDrive::ASSOCIATION_INITIATOR_WITH_ACCESS, 2) {}
    bool test(Ptr storageSystem, Ptr initiator) override
    {
        auto* system = dynamic_cast<Schema::StorageSystem*>(storageSystem.get());
        return system != nullptr &&
               grantsAccess(*system, WHOLE_STORAGE_SYSTEM,
                            initiator->getValueString(Interface::StorageMod::Initiator::ATTR_NAME_INITIATOR_ID));
    }
};

// Membership in a mirror or parity group. Unlike an array's bit maps, the group's drive map is
// walked as a list of drive indexes, so a repeated index changes nothing and an empty list matches
// no drive. Group needs a getDriveMap whose elements convert to unsigned short.
template <class Group>
class GroupDrivePredicate : public Predicate {
public:
    // Group members are published under the array's data drive association name, so readers use
    // one name for arrays and groups.
    GroupDrivePredicate() : Predicate(Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE, 2) {}
    bool test(Ptr group, Ptr candidate) override
    {
        auto* owner = dynamic_cast<Group*>(group.get());
        const auto* drive = dynamic_cast<const Schema::PhysicalDrive*>(candidate.get());
        if (owner == nullptr || drive == nullptr)
            return false;
        for (unsigned short index : owner->getDriveMap())
            if (index == drive->getDriveIndex())
                return true;
        return false;
    }
};

// Rules the adapter association out for local controllers, as interconnect paths belong to storage
// systems. A controller without a location attribute is let through; the predicate then decides.
class HostBusAdapterAssociationFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Ptr controller) override
    {
        Core::FilterReturn result;
        if (controller->hasAttribute(StorageArrayController::ATTR_NAME_LOCATION) &&
            controller->getValueString(StorageArrayController::ATTR_NAME_LOCATION) ==
                StorageArrayController::ATTR_VALUE_LOCATION_LOCAL)
            result.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        return result;
    }
};

// Requires at least one logical drive on the owning controller. A missing owner or a missing count
// attribute leaves the count at 0 and so gives the same reason as a count of zero.
class PreferredPathFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Ptr controller) override
    {
        Core::FilterReturn result;
        const Ptr owner = findOwningController(controller);
        std::int32_t count = 0;
        if (!owner.isNull() && owner->hasAttribute(Interface::StorageMod::StorageSystem::ATTR_NAME_LOGICAL_DRIVE_COUNT))
            StringUtils::toInt32(
                count, owner->getValueString(Interface::StorageMod::StorageSystem::ATTR_NAME_LOGICAL_DRIVE_COUNT));
        if (count == 0)
            result.setUnavailableReason(StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_CONFIGURED);
        return result;
    }
};

// Decides by the array controller above the logical drive, not by the drive itself.
class LogicalDriveInitiatorFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Ptr logicalDrive) override
    {
        Core::FilterReturn result;
        // The result is handed to the lookup and returned as the lookup left it when no controller
        // is found, so do not replace it with a fresh one on that path.
        const Ptr controller = firstOwningArrayController(logicalDrive, result);
        if (controller.isNull())
            return result;
        FilterIsSSP2Controller ssp;
        return ssp.apply(controller);
    }
};

bool hasDriveType(const Ptr& drive, const char* driveType)
{
    return drive->hasAttribute(Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE) &&
           drive->getValueString(Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE) == driveType;
}

// Reads the count from whatever findOwningController returns for the device; no owner or no count
// attribute means no logical drives.
bool ownerHasLogicalDrives(const Ptr& device)
{
    const Ptr owner = findOwningController(device);
    std::int32_t count = 0;
    if (!owner.isNull() && owner->hasAttribute(Interface::StorageMod::StorageSystem::ATTR_NAME_LOGICAL_DRIVE_COUNT))
        StringUtils::toInt32(
            count, owner->getValueString(Interface::StorageMod::StorageSystem::ATTR_NAME_LOGICAL_DRIVE_COUNT));
    return count != 0;
}

// Pairs a spare with the data drive it currently replaces. The pairing is not stored on the
// drives: it lies in private maps on the logical drives, keyed by the spare's device number with
// the data drive's number as value.
class ActiveSparePredicate : public Predicate {
public:
    ActiveSparePredicate() : Predicate(Interface::StorageMod::PhysicalDrive::ASSOCIATION_ACTIVE_SPARE, 3) {}
    bool test(Ptr spare, Ptr candidate) override
    {
        // These cheap tests come before the tree search, which would otherwise run for every pair
        // of drives. The order of the pair matters: the spare comes first, the data drive second.
        if (spare.get() == candidate.get() ||
            !hasDriveType(spare, Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_SPARE) ||
            !hasDriveType(candidate, Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_DATA))
            return false;
        const Ptr owner = findOwningController(spare);
        if (owner.isNull() || !spare->hasAttribute(Interface::StorageMod::Expander::ATTR_NAME_DEVICE_NUMBER) ||
            !candidate->hasAttribute(Interface::StorageMod::Expander::ATTR_NAME_DEVICE_NUMBER))
            return false;
        // Both numbers are cut to 8 bits by deviceNumber8 and then widened to the key type of the
        // map, so the lookup compares values from 0 to 255.
        const unsigned short spareNumber =
            deviceNumber8(spare->getValueString(Interface::StorageMod::Expander::ATTR_NAME_DEVICE_NUMBER));
        const unsigned short dataNumber =
            deviceNumber8(candidate->getValueString(Interface::StorageMod::Expander::ATTR_NAME_DEVICE_NUMBER));
        Core::DeviceFinder finder(owner);
        finder.addCriterion(Core::AttributePair(TYPE_ATTRIBUTE, Core::AttributeValue(TYPE_LOGICAL_DRIVE)));
        Common::list<Ptr> logicalDrives;
        finder.findAll(logicalDrives, Core::DeviceFinder::SEARCH_DOWN);
        // Each logical drive may carry its own map. One without the attribute, or whose value
        // yields no map of this type, is skipped, and the search goes on with the next.
        for (const Ptr& logicalDrive : logicalDrives) {
            if (!logicalDrive->hasPrivateAttribute(
                    Interface::StorageMod::LogicalDrive::ATTR_NAME_ACTIVE_SPARE_FOR_LIST))
                continue;
            const Common::Any value = logicalDrive->getPrivateAttribute(
                Interface::StorageMod::LogicalDrive::ATTR_NAME_ACTIVE_SPARE_FOR_LIST);
            const auto* pairs = value.get<Common::map<unsigned short, unsigned short>>();
            if (pairs == nullptr)
                continue;
            // The spare must be listed and must point to this very drive. With an entry 5 to 2,
            // spare 5 matches data drive 2 but not data drive 3.
            auto found = pairs->find(spareNumber);
            if (found != pairs->end() && found->second == dataNumber)
                return true;
        }
        return false;
    }
};

// The test for logical drives comes first, so on an unconfigured controller a drive that is no
// spare also gets the "not configured" reason rather than "not applicable".
class ActiveSpareFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Ptr drive) override
    {
        Core::FilterReturn result;
        if (!ownerHasLogicalDrives(drive))
            result.setUnavailableReason(StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_CONFIGURED);
        else if (drive->getValueString(TYPE_ATTRIBUTE) != TYPE_PHYSICAL_DRIVE ||
                 !hasDriveType(drive, Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_SPARE))
            result.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        return result;
    }
};

// Makes a new filter on each call, owned by the returned pointer, so operations share no filter
// object. F must derive from Core::Filter and be default constructible.
template <class F>
Common::shared_ptr<Core::Filter> newFilter()
{
    return Common::shared_ptr<Core::Filter>(new F());
}

} // namespace

// Reads a decimal number the way atoi does, skipping leading white space and taking one optional
// sign, but keeps only the low 8 bits. Reading stops at the first character that is no digit, so
// "12x" gives 12, and text without leading digits gives 0.
std::uint8_t deviceNumber8(const Common::string& text)
{
    std::size_t i = 0;
    while (i < text.length() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.length() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::uint8_t value = 0;
    // The cast at each step wraps modulo 256, which gives the same result as wrapping once at the
    // end and cannot overflow on long input. For "260" the value goes 2, 26, then 260 wrapped to
    // 4.
    for (; i < text.length() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = static_cast<std::uint8_t>(value * 10 + (text[i] - '0'));
    // Negation wraps as well: "-1" gives 255.
    return negative ? static_cast<std::uint8_t>(-value) : value;
}

// Tests bit n of the map, with the lowest bit of each byte first. Bit 10 lies in byte 1 under mask
// 4, since 10 / 8 is 1 and 10 % 8 is 2.
bool driveMapBit(const DriveMap& map, std::uint64_t n)
{
    // Keeps the byte access inside the map. A number past the end reads as an unset bit, and an
    // empty map has no bit set.
    if (n >= 8 * map.byteSize())
        return false;
    return (map.bytes()[n / 8] & (1u << (n % 8))) != 0;
}

// The caller looks up the owner once and passes it in, so test need not search for it again for
// each logical drive.
PreferredPathPredicate::PreferredPathPredicate(const Common::string& name, int linkMask, const Ptr& owner)
    : Predicate(name, linkMask), m_owner(owner)
{
}

// Tells whether the controller is the preferred path to the logical drive. The answer depends
// first on the type of the owner and then, for a storage system, on its redundancy mode; an owner
// that is null or of another type gives no preferred path.
bool PreferredPathPredicate::test(Ptr controller, Ptr logicalDrive)
{
    if (m_owner.isNull())
        return false;
    const Common::string ownerType = m_owner->getValueString(TYPE_ATTRIBUTE);
    // An array controller that is its own owner is the path to all its logical drives.
    if (ownerType == TYPE_ARRAY_CONTROLLER)
        return true;
    if (ownerType != ASSOCIATIONS_TYPE_STORAGE_SYSTEM)
        return false;
    // Without a redundancy mode there is nothing to choose by, so each controller of the system
    // counts as preferred.
    if (!m_owner->hasAttribute(Interface::StorageMod::StorageSystem::ATTR_NAME_REDUNDANCY_MODE))
        return true;
    const Common::string mode =
        m_owner->getValueString(Interface::StorageMod::StorageSystem::ATTR_NAME_REDUNDANCY_MODE);
    // In this mode the choice is made per logical drive. It needs the controller's slot and a
    // nonzero preferred path mode; without them no controller is preferred.
    if (mode == StorageArrayController::ATTR_VALUE_REDUNDANCY_MODE_ASYMMETRICAL_ACTIVE_ACTIVE) {
        auto* system = dynamic_cast<Schema::StorageSystem*>(m_owner.get());
        if (system == nullptr || !controller->hasAttribute(StorageArrayController::ATTR_NAME_IO_SLOT) ||
            system->getPreferredPathMode() == 0)
            return false;
        // A set bit selects the controller in slot "1", a clear bit the one in slot "0". If bit 10
        // is set, drive 10 belongs to slot "1"; a drive number beyond the map reads as clear and
        // so falls to slot "0".
        const bool slotOne =
            driveMapBit(system->getPreferredPathMap(), Schema::LogicalDrive::getDriveNumber(*logicalDrive));
        return controller->getValueString(StorageArrayController::ATTR_NAME_IO_SLOT) ==
               (slotOne ? "1" : "0");
    }
    // Here the drive plays no part: the controller whose state is active is preferred for all
    // logical drives. Any mode other than these two falls through to false.
    if (mode == StorageArrayController::ATTR_VALUE_REDUNDANCY_MODE_ACTIVE_STANDBY)
        return controller->hasAttribute(StorageArrayController::ATTR_NAME_REDUNDANT_STATE) &&
               controller->getValueString(StorageArrayController::ATTR_NAME_REDUNDANT_STATE) ==
                   StorageArrayController::ATTR_VALUE_REDUNDANT_STATE_ACTIVE;
    return false;
}

// --- The operations. ---

AssociationArrayControllerHostBusAdapter::AssociationArrayControllerHostBusAdapter()
    : Core::DeviceAssociationOperation(TYPE_HBA)
{
}
Common::string AssociationArrayControllerHostBusAdapter::getName() const
{
    return StorageArrayController::OPERATION_ASSOCIATION_ARRAY_CONTROLLER_HOST_BUS_ADAPTER;
}
Common::shared_ptr<Core::Filter> AssociationArrayControllerHostBusAdapter::pFilterImpl() const
{
    return newFilter<HostBusAdapterAssociationFilter>();
}
// Passes the root rather than the owning controller, because the host adapters being sought are
// not part of the storage system that owns the controller.
Core::OperationReturn AssociationArrayControllerHostBusAdapter::visit(Core::Device& device)
{
    const Ptr self = device.getSharedThis();
    Ptr root = modRootAbove(self);
    InterconnectPathPredicate predicate;
    associateByPredicate(self, predicate, root);
    return success();
}

AssociationArrayControllerLogicalDrive::AssociationArrayControllerLogicalDrive()
    : Core::DeviceAssociationOperation(TYPE_LOGICAL_DRIVE)
{
}
Common::string AssociationArrayControllerLogicalDrive::getName() const
{
    return StorageArrayController::OPERATION_ASSOCIATION_ARRAY_CONTROLLER_LOGICAL_DRIVE;
}
Common::shared_ptr<Core::Filter> AssociationArrayControllerLogicalDrive::pFilterImpl() const
{
    return newFilter<PreferredPathFilter>();
}
Core::OperationReturn AssociationArrayControllerLogicalDrive::visit(Core::Device& device)
{
    const Ptr self = device.getSharedThis();
    Ptr owner = findOwningController(self);
    // The same owner goes to the predicate and to the helper, so the rules for the preferred path
    // and the drives being judged come from one device.
    PreferredPathPredicate predicate(StorageArrayController::ASSOCIATION_PREFERRED_PATH, 3, owner);
    associateByPredicate(self, predicate, owner);
    return success();
}

AssociationArrayControllerPhysicalDrive::AssociationArrayControllerPhysicalDrive()
    : Core::DeviceAssociationOperation(TYPE_PHYSICAL_DRIVE)
{
}
Common::string AssociationArrayControllerPhysicalDrive::getName() const
{
    return StorageArrayController::OPERATION_ASSOCIATION_ARRAY_CONTROLLER_PHYSICAL_DRIVE;
}
Common::shared_ptr<Core::Filter> AssociationArrayControllerPhysicalDrive::pFilterImpl() const
{
    return newFilter<FilterControllerStatus>();
}
Core::OperationReturn AssociationArrayControllerPhysicalDrive::visit(Core::Device& device)
{
    const Ptr self = device.getSharedThis();
    Ptr owner = findOwningController(self);
    UnassignedDrivePredicate predicate;
    associateByPredicate(self, predicate, owner);
    return success();
}

AssociationArrayPhysicalDrive::AssociationArrayPhysicalDrive() : Core::DeviceAssociationOperation(TYPE_PHYSICAL_DRIVE)
{
}
Common::string AssociationArrayPhysicalDrive::getName() const
{
    return Interface::StorageMod::Array::OPERATION_ASSOCIATION_ARRAY_PHYSICAL_DRIVE;
}
Common::shared_ptr<Core::Filter> AssociationArrayPhysicalDrive::pFilterImpl() const
{
    return newFilter<Core::NullFilter>();
}
// Judges each drive against three maps, each under its own association name. A drive whose bit is
// set in more than one map satisfies more than one predicate.
Core::OperationReturn AssociationArrayPhysicalDrive::visit(Core::Device& device)
{
    const Ptr self = device.getSharedThis();
    Ptr owner = findOwningController(self);
    ArrayMapPredicate data(Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE, &Schema::Array::getDataDriveMap);
    ArrayMapPredicate spare(Interface::StorageMod::Array::ASSOCIATION_SPARE_DRIVE, &Schema::Array::getSpareDriveMap);
    ArrayMapPredicate transient(Interface::StorageMod::Array::ASSOCIATION_TRANSIENT_DATA_DRIVE,
                                &Schema::Array::getTransientDataDriveMap);
    // The list holds plain pointers to the local predicates, so these must stay alive until
    // associateByPredicates has returned.
    PredicateList predicates;
    predicates.push_back(&data);
    predicates.push_back(&spare);
    predicates.push_back(&transient);
    associateByPredicates(self, predicates, owner);
    return success();
}

AssociationLogicalDriveInitiator::AssociationLogicalDriveInitiator() : Core::DeviceAssociationOperation(TYPE_INITIATOR)
{
}
Common::string AssociationLogicalDriveInitiator::getName() const
{
    return Interface::StorageMod::LogicalDrive::OPERATION_ASSOCIATION_LOGICAL_DRIVE_INITIATOR;
}
Common::shared_ptr<Core::Filter> AssociationLogicalDriveInitiator::pFilterImpl() const
{
    return newFilter<LogicalDriveInitiatorFilter>();
}
Core::OperationReturn AssociationLogicalDriveInitiator::visit(Core::Device& device)
{
    const Ptr self = device.getSharedThis();
    Ptr owner = findOwningController(self);
    LunInitiatorWithAccessPredicate predicate;
    associateByPredicate(self, predicate, owner);
    return success();
}

AssociationMirrorGroupPhysicalDrive::AssociationMirrorGroupPhysicalDrive()
    : Core::DeviceAssociationOperation(TYPE_PHYSICAL_DRIVE)
{
}
Common::string AssociationMirrorGroupPhysicalDrive::getName() const
{
    return Interface::StorageMod::MirrorGroup::OPERATION_ASSOCIATION_MIRROR_GROUP_PHYSICAL_DRIVE;
}
Common::shared_ptr<Core::Filter> AssociationMirrorGroupPhysicalDrive::pFilterImpl() const
{
    return newFilter<Core::NullFilter>();
}
// The owning controller is passed rather than the group, as the member drives are identified by
// index among the controller's drives.
Core::OperationReturn AssociationMirrorGroupPhysicalDrive::visit(Core::Device& device)
{
    const Ptr self = device.getSharedThis();
    Ptr owner = findOwningController(self);
    GroupDrivePredicate<Schema::MirrorGroup> predicate;
    PredicateList predicates;
    predicates.push_back(&predicate);
    associateByPredicates(self, predicates, owner);
    return success();
}

AssociationParityGroupPhysicalDrive::AssociationParityGroupPhysicalDrive()
    : Core::DeviceAssociationOperation(TYPE_PHYSICAL_DRIVE)
{
}
Common::string AssociationParityGroupPhysicalDrive::getName() const
{
    return Interface::StorageMod::ParityGroup::OPERATION_ASSOCIATION_PARITY_GROUP_PHYSICAL_DRIVE;
}
Common::shared_ptr<Core::Filter> AssociationParityGroupPhysicalDrive::pFilterImpl() const
{
    return newFilter<Core::NullFilter>();
}
Core::OperationReturn AssociationParityGroupPhysicalDrive::visit(Core::Device& device)
{
    const Ptr self = device.getSharedThis();
    Ptr owner = findOwningController(self);
    GroupDrivePredicate<Schema::ParityGroup> predicate;
    PredicateList predicates;
    predicates.push_back(&predicate);
    associateByPredicates(self, predicates, owner);
    return success();
}

AssociationPhysicalDrivePhysicalDrive::AssociationPhysicalDrivePhysicalDrive()
    : Core::DeviceAssociationOperation(TYPE_PHYSICAL_DRIVE)
{
}
Common::string AssociationPhysicalDrivePhysicalDrive::getName() const
{
    return Interface::StorageMod::PhysicalDrive::OPERATION_ASSOCIATION_PHYSICAL_DRIVE_PHYSICAL_DRIVE;
}
Common::shared_ptr<Core::Filter> AssociationPhysicalDrivePhysicalDrive::pFilterImpl() const
{
    return newFilter<ActiveSpareFilter>();
}
// The filter admits only spares, and the predicate checks the type of both drives again, so the
// link runs from the spare to the data drive.
Core::OperationReturn AssociationPhysicalDrivePhysicalDrive::visit(Core::Device& device)
{
    const Ptr self = device.getSharedThis();
    Ptr owner = findOwningController(self);
    ActiveSparePredicate predicate;
    PredicateList predicates;
    predicates.push_back(&predicate);
    associateByPredicates(self, predicates, owner);
    return success();
}

AssociationStorageSystemInitiator::AssociationStorageSystemInitiator()
    : Core::DeviceAssociationOperation(TYPE_INITIATOR)
{
}
Common::string AssociationStorageSystemInitiator::getName() const
{
    return Interface::StorageMod::StorageSystem::OPERATION_ASSOCIATION_STORAGE_SYSTEM_INITIATOR;
}
Common::shared_ptr<Core::Filter> AssociationStorageSystemInitiator::pFilterImpl() const
{
    return newFilter<Core::NullFilter>();
}
// The storage system is both the visited device and the one passed as owner, so no lookup with
// findOwningController is needed.
Core::OperationReturn AssociationStorageSystemInitiator::visit(Core::Device& device)
{
    Ptr self = device.getSharedThis();
    InitiatorWithAccessPredicate predicate;
    associateByPredicate(self, predicate, self);
    return success();
}

AssociationStorageSystemPhysicalDrive::AssociationStorageSystemPhysicalDrive()
    : Core::DeviceAssociationOperation(TYPE_PHYSICAL_DRIVE)
{
}
Common::string AssociationStorageSystemPhysicalDrive::getName() const
{
    return Interface::StorageMod::StorageSystem::OPERATION_ASSOCIATION_STORAGE_SYSTEM_PHYSICAL_DRIVE;
}
Common::shared_ptr<Core::Filter> AssociationStorageSystemPhysicalDrive::pFilterImpl() const
{
    return newFilter<FilterControllerStatus>();
}
// Works like the array controller's version with the same filter and predicate; only the operation
// name and the kind of device visited differ.
Core::OperationReturn AssociationStorageSystemPhysicalDrive::visit(Core::Device& device)
{
    const Ptr self = device.getSharedThis();
    Ptr owner = findOwningController(self);
    UnassignedDrivePredicate predicate;
    associateByPredicate(self, predicate, owner);
    return success();
}

} // namespace Operations
