/*
 * Deletes one logical drive and brings the rest of its array back into order. The capability tree
 * offers a choice of how to destroy the cache, and the visit reads that choice back as an
 * argument. The visit checks its argument and finds the owning controller and array before it
 * changes anything, then resets the settings if needed, deletes the drive, closes the gap and
 * releases spares. The array's logical drive map links these steps: the drive leaves it early, and
 * the later steps look at what remains.
 */
#include "operations/creation/write_delete_logical_drive.h"

#include "core/attributes.h"
#include "core/device_association.h"
#include "core/device_finder.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "operations/creation/reset_controller_settings.h"
#include "operations/creation_support.h"
#include "operations/staged/virtual_array.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/filters/deleteable_logical_drive_filters.h"
#include "schema/logical_drive.h"
#include "schema/owning_controller.h"
#include "schema/physical_drive.h"

namespace QorlCapability = Interface::QORLMod::Capability;
namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace Operations {

namespace {

using Creation::DevicePtr;

// Spares stay while another drive of the array can rebuild onto them: a
// redundant one, or any one when the controller rebuilds predictively.
bool hasSpareUser(Core::Device& array, const Common::string& deletedNumber, bool predictive)
{
    // Answers true at the first drive that qualifies. With predictive off, an array left with RAID
    // 0 drives alone gives false, and one RAID 1 drive among them gives true. With predictive on,
    // any remaining logical drive is enough.
    for (auto child = array.childrenBegin(); child != array.childrenEnd(); ++child) {
        const Core::Device& drive = **child;
        // The deleted drive is skipped by its number, since it may still be a child of the array
        // when this runs. Without that it could count as a user of the spares itself.
        if (!drive.hasAttributeWithValue(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                         StorageLogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE) ||
            drive.getValueString(StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER) == deletedNumber)
            continue;
        if (predictive || drive.getValueString(StorageLogicalDrive::ATTR_NAME_RAID) !=
                              StorageLogicalDrive::ATTR_VALUE_RAID_0)
            return true;
    }
    return false;
}

}  // namespace

WriteDeleteLogicalDrive::WriteDeleteLogicalDrive() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteDeleteLogicalDrive::~WriteDeleteLogicalDrive() = default;

Common::string WriteDeleteLogicalDrive::getName() const
{
    return Common::string(Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_DELETE_LOGICAL_DRIVE);
}

int WriteDeleteLogicalDrive::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteDeleteLogicalDrive::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new FilterDeleteableLogicalDrive());
}

// The choice of destroy type is offered only for a drive that takes part in caching with a
// write-back policy. In all other cases, a null device included, the tree is an empty root.
Common::shared_ptr<Core::Capability> WriteDeleteLogicalDrive::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    if (!device)
        return root;
    // Either side of the pair counts: the drive being cached or the drive that holds its cache.
    const bool caching =
        device->hasAttributeWithValue(
            StorageLogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
            StorageLogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_PRIMARY_LUN) ||
        device->hasAttributeWithValue(StorageLogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
                                      StorageLogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_CACHE_LUN);
    const bool writeBack = device->hasAttributeWithValue(
                               StorageLogicalDrive::ATTR_NAME_CACHE_WRITE_POLICY,
                               StorageLogicalDrive::ATTR_VALUE_CACHE_WRITE_POLICY_WRITEBACKSAFE) ||
                           device->hasAttributeWithValue(
                               StorageLogicalDrive::ATTR_NAME_CACHE_WRITE_POLICY,
                               StorageLogicalDrive::ATTR_VALUE_CACHE_WRITE_POLICY_WRITEBACKUNSAFE);
    // A write-back cache can hold data that has not reached the primary drive yet, which is what
    // makes the kind of destroy matter. Without it there is nothing to choose.
    if (!caching || !writeBack)
        return root;
    Common::shared_ptr<Core::Capability> cls(
        new CapabilityClass(Core::AttributeValue(StorageLogicalDrive::ATTR_NAME_CACHE_DESTROY_TYPE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_ACTION_ABSOLUTE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED)));
    // Both values are published with their flags off, so the tree marks neither of them; a visit
    // without the argument takes the forced way.
    for (const char* value : {StorageLogicalDrive::ATTR_VALUE_CACHE_DESTROY_TYPE_FORCED,
                              StorageLogicalDrive::ATTR_VALUE_CACHE_DESTROY_TYPE_SAFE})
        cls->publishCapability(
            Common::shared_ptr<Core::Capability>(new CapabilityInstance(Core::AttributeValue(value), false, false)));
    root->publishCapability(cls);
    return root;
}

// Fails without touching the controller when the drive has no owning controller, no array above
// it, or an unknown destroy type. A failed re-layout near the end does not stop the spares from
// being handled, and it is still what the caller gets back.
Core::OperationReturn WriteDeleteLogicalDrive::visit(Schema::LogicalDrive& drive)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    const DevicePtr self = drive.getSharedThis();
    const DevicePtr owner = self ? findOwningController(self) : self;
    if (!owner)
        return Creation::failureResult();
    const bool predictive = owner->hasPrivateAttributeWithValue(
        Interface::StorageMod::ArrayController::ATTR_NAME_PREDICTIVE_SPARE_REBUILD,
        Interface::StorageMod::ArrayController::ATTR_VALUE_PREDICTIVE_SPARE_REBUILD_ENABLED);
    // Taken before the deletion, so the list still contains this drive and a size of one means it
    // is the controller's last.
    const Creation::DeviceList drives =
        Creation::findAllOfType(owner, StorageLogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
    Core::DeviceFinder up(self);
    up.addCriterion(Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                        Core::AttributeValue(Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY)));
    const DevicePtr arrayDevice = up.findFirst(Core::DeviceFinder::SEARCH_UP);
    auto* array = dynamic_cast<Schema::Array*>(arrayDevice.get());
    if (array == nullptr)
        return Creation::failureResult();

    // Forced is the default when no argument is given. Text that is neither of the two known
    // values is refused here, ahead of the first change.
    bool forced = true;
    if (hasArgument(StorageLogicalDrive::ATTR_NAME_CACHE_DESTROY_TYPE)) {
        const Common::string type = getArgumentString(StorageLogicalDrive::ATTR_NAME_CACHE_DESTROY_TYPE);
        if (type == StorageLogicalDrive::ATTR_VALUE_CACHE_DESTROY_TYPE_SAFE)
            forced = false;
        else if (type != StorageLogicalDrive::ATTR_VALUE_CACHE_DESTROY_TYPE_FORCED)
            return Creation::argumentInvalid(StorageLogicalDrive::ATTR_NAME_CACHE_DESTROY_TYPE);
    }
    // The reset has to succeed first; if it fails, the drive stays as it was.
    if (drives.size() == 1) {
        result = resetControllerSettings(owner);
        if (!result.isSuccess())
            return result;
    }
    const std::uint16_t number = Schema::LogicalDrive::getDriveNumber(drive);
    // The map must lose this number before the test for an empty map further down, which would
    // otherwise never see the array's last drive as gone.
    array->removeLogicalDrive(number);
    result = Schema::LogicalDrive::deleteLogicalDrive(self, &static_cast<BMICDevice&>(drive), forced, false);
    if (!result.isSuccess())
        return result;

    // The drives after the deleted one move down to close the gap it left;
    // the array's last drive leaves none. A refused re-layout is the result,
    // and the spares are looked at all the same.
    const Common::string deletedNumber = drive.getValueString(StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER);
    // With drives 0, 1 and 2 laid out in that order and 2 as the last deleteable one, deleting 1
    // leaves a gap and enters this branch, while deleting 2 skips it.
    if (deletedNumber != array->getValueString(Interface::StorageMod::Array::ATTR_NAME_LAST_DELETEABLE_LOGICAL_DRIVE)) {
        const Common::shared_ptr<VirtualArray> staged = VirtualArrayFactory::getVirtualArray(arrayDevice);
        staged->deleteLogicalDrive(static_cast<std::int16_t>(number));
        // The outcome is stored rather than returned at once, so that the staged array is released
        // after a failed commit as well.
        result = staged->commit(false);
        VirtualArrayFactory::releaseVirtualArray(staged);
    }

    // Spares that no remaining drive can use go back to unassigned in the
    // tree; the controller dropped them with the drive's record.
    if (array->getLogicalDriveMap().empty())
        return result;
    // The association is tested for first because the loop below walks it without a check of its
    // own.
    if (!hasSpareUser(*array, deletedNumber, predictive) &&
        array->hasAssociation(Interface::StorageMod::Array::ASSOCIATION_SPARE_DRIVE)) {
        const Common::shared_ptr<Core::DeviceAssociation> spares =
            array->getAssociation(Interface::StorageMod::Array::ASSOCIATION_SPARE_DRIVE);
        // The association is the list of drives to change, so it has to be walked before it is
        // removed below.
        for (auto spare = spares->devicesBegin(); spare != spares->devicesEnd(); ++spare)
            (*spare)->publishAttribute(Core::AttributePair(
                Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE,
                Core::AttributeValue(Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED)));
        // Tree attributes, spare map and association all describe the same spares and are cleared
        // together. The empty map is made from a copy of the current one.
        PhysicalDriveMap cleared = array->getSpareDriveMap();
        cleared.clear();
        array->setSpareDriveMap(cleared);
        array->removeAssociation(Interface::StorageMod::Array::ASSOCIATION_SPARE_DRIVE);
    }
    return result;
}

}  // namespace Operations
