/*
 * Shared helpers for the device classes, and the table describing them. The type attribute links
 * them: publishType writes it, hasType and findAncestorOfType match on it, and findDeviceClass
 * looks up a table row by it. The id helpers build on uniqueIdOf, which turns an empty pointer
 * into empty text, so a detached device yields an id without a prefix instead of an error.
 */
#include "schema/device_class.h"

#include <cstdio>

#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/mod_root.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/disk_extent.h"
#include "interface/storage_mod/drive_cage.h"
#include "interface/storage_mod/expander.h"
#include "interface/storage_mod/external_array_controller.h"
#include "interface/storage_mod/failed_array_controller.h"
#include "interface/storage_mod/host_bus_adapter.h"
#include "interface/storage_mod/initiator.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/mirror_group.h"
#include "interface/storage_mod/non_brivane_controller.h"
#include "interface/storage_mod/non_brivane_physical_drive.h"
#include "interface/storage_mod/paired_controller.h"
#include "interface/storage_mod/parity_group.h"
#include "interface/storage_mod/phy.h"
#include "interface/storage_mod/physical_drive.h"
#include "interface/storage_mod/remote_volume.h"
#include "interface/storage_mod/sep.h"
#include "interface/storage_mod/storage_enclosure.h"
#include "interface/storage_mod/storage_system.h"
#include "interface/storage_mod/tape_drive.h"
#include "schema/owning_controller.h"

namespace Schema {

void publishType(Core::Device& device, const char* typeValue)
{
    // Kept as an attribute and not as a member, so that a DeviceFinder criterion can match it like
    // any other value.
    device.publishAttribute(
        Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE, Core::AttributeValue(typeValue)));
}

bool hasType(const Core::Device* other, const char* typeValue)
{
    // The null test must come first because the right side calls through other. The comparison is
    // by text and does not depend on the C++ class of the object.
    return other != nullptr && other->getValueString(Interface::QORLMod::Device::ATTR_NAME_TYPE) == typeValue;
}

Common::string decimalText(std::uint64_t value)
{
    // The largest 64-bit value, 18446744073709551615, has 20 digits, so with the terminator 21 of
    // the 24 characters are used at most.
    char text[24];
    // The cast makes the argument match %llu on platforms where std::uint64_t is unsigned long.
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
    return Common::string(text);
}

Common::string uniqueIdOf(const Common::shared_ptr<Core::Device>& device)
{
    // Lets callers pass on the result of a lookup without testing it first.
    return device ? device->getUniqueId() : Common::string();
}

Common::string parentUniqueId(const Core::Device& device)
{
    // Takes the direct parent whatever its type; owningControllerIdOfParent is the one that
    // searches for a controller.
    return uniqueIdOf(device.getParent());
}

Common::shared_ptr<Core::Device> findAncestorOfType(const Common::shared_ptr<Core::Device>& start,
                                                    const char* typeValue)
{
    Core::DeviceFinder finder(start);
    // The only criterion, written as the same name and value pair that publishType stores, so the
    // first hit on the way up is the nearest device of that type.
    finder.addCriterion(
        Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE, Core::AttributeValue(typeValue)));
    return finder.findFirst(Core::DeviceFinder::SEARCH_UP);
}

Common::string owningControllerIdOfParent(const Core::Device& device)
{
    // The search begins at the parent, so a device that is itself a controller is not taken for
    // its own owner. This is what lets an external array controller get the id of the controller
    // it sits behind.
    Common::shared_ptr<Core::Device> parent = device.getParent();
    if (!parent)
        return Common::string();
    // If the search finds no controller, uniqueIdOf turns the empty pointer into empty text, the
    // same result as for a detached device.
    return uniqueIdOf(Operations::findOwningController(parent));
}

// clang-format off
const DeviceClassInfo DEVICE_CLASSES[DEVICE_CLASS_COUNT] = {
    {"ModRoot", Interface::QORLMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT, "MR:", 1, true},
    {"ArrayController", Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER, "AC:", 3, true},
    {"Array", Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY, ",A:", 33, true},
    {"LogicalDrive", Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE, ",LD:", 33, true},
    {"PhysicalDrive", Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE, ",PD:", 129, true},
    {"StorageSystem", Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM, "SS:", 4, true},
    {"StorageEnclosure", Interface::StorageMod::StorageEnclosure::ATTR_VALUE_TYPE_STORAGE_ENCLOSURE, ",SE:", 9, true},
    {"SEP", Interface::StorageMod::SEP::ATTR_VALUE_TYPE_SEP, ",S:", 1, true},
    {"DriveCage", Interface::StorageMod::DriveCage::ATTR_VALUE_TYPE_DRIVE_CAGE, ",DC:", 9, true},
    {"Expander", Interface::StorageMod::Expander::ATTR_VALUE_TYPE_EXPANDER, ",E:", 1, true},
    {"HostBusAdapter", Interface::StorageMod::HostBusAdapter::ATTR_VALUE_TYPE_HBA, "HBA:", 1, true},
    {"ExternalArrayController", Interface::StorageMod::ExternalArrayController::ATTR_VALUE_TYPE_EXTERNAL_ARRAY_CONTROLLER, ",EAC:", 3, false},
    {"FailedArrayController", Interface::StorageMod::FailedArrayController::ATTR_VALUE_TYPE_FAILED_ARRAY_CONTROLLER, "FAC:", 3, false},
    {"NonBrivaneController", Interface::StorageMod::NonBrivaneController::ATTR_VALUE_TYPE_NON_BRIVANE_CONTROLLER, "NONBVC:", 3, true},
    {"PairedController", Interface::StorageMod::PairedController::ATTR_VALUE_TYPE_PAIRED_CONTROLLER, ",PC:0", 33, true},
    {"Initiator", Interface::StorageMod::Initiator::ATTR_VALUE_TYPE_INITIATOR, ",I:", 1, false},
    {"MirrorGroup", Interface::StorageMod::MirrorGroup::ATTR_VALUE_TYPE_MIRROR_GROUP, ",MG:", 1, false},
    {"ParityGroup", Interface::StorageMod::ParityGroup::ATTR_VALUE_TYPE_PARITY_GROUP, ",PG:", 1, false},
    {"DiskExtent", Interface::StorageMod::DiskExtent::ATTR_VALUE_TYPE_DISK_EXTENT, ",DE:", 1, false},
    {"RemoteVolume", Interface::StorageMod::RemoteVolume::ATTR_VALUE_TYPE_REMOTE_VOLUME, "RV:", 3, false},
    {"NonBrivanePhysicalDrive", Interface::StorageMod::NonBrivanePhysicalDrive::ATTR_VALUE_TYPE_NON_BRIVANE_PHYSICAL_DRIVE, "NONBVPD:", 129, true},
    {"Phy", Interface::StorageMod::Phy::ATTR_VALUE_TYPE_PHY, ",PY:", 1, false},
    {"TapeDrive", Interface::StorageMod::TapeDrive::ATTR_VALUE_TYPE_TAPE_DRIVE, ",TD:", 129, false},
};
// clang-format on

const DeviceClassInfo* findDeviceClass(const Common::string& typeValue)
{
    // Compares text row by row and returns the first match. The type value of ArrayController, for
    // example, leads to the row with tag "AC:", capacity 3 and composite true. DEVICE_CLASS_COUNT
    // must equal the number of rows written: a larger count would leave zero-filled rows at the
    // end, and their null typeValue would reach this comparison. The pointer returned refers to
    // the static table, so it stays valid and must not be freed.
    for (const DeviceClassInfo& info : DEVICE_CLASSES)
        if (typeValue == info.typeValue)
            return &info;
    // A type value without a row is an ordinary outcome, so callers have to test for null before
    // reading the row.
    return nullptr;
}

}  // namespace Schema
