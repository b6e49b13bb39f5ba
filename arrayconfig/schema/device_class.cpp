#include "schema/device_class.h"

#include <cstdio>

#include "commands/command_names.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "schema/device_types.h"
#include "schema/owning_controller.h"

namespace Schema {

void publishType(Core::Device& device, const char* typeValue)
{
    device.publishAttribute(Core::AttributePair(Core::ATTR_NAME_TYPE, Core::AttributeValue(typeValue)));
}

bool hasType(const Core::Device* other, const char* typeValue)
{
    return other != nullptr && other->getValueString(Core::ATTR_NAME_TYPE) == typeValue;
}

Common::string decimalText(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
    return Common::string(text);
}

Common::string uniqueIdOf(const Common::shared_ptr<Core::Device>& device)
{
    return device ? device->getUniqueId() : Common::string();
}

Common::string parentUniqueId(const Core::Device& device)
{
    return uniqueIdOf(device.getParent());
}

Common::shared_ptr<Core::Device> findAncestorOfType(const Common::shared_ptr<Core::Device>& start,
                                                    const char* typeValue)
{
    Core::DeviceFinder finder(start);
    finder.addCriterion(Core::AttributePair(Core::ATTR_NAME_TYPE, Core::AttributeValue(typeValue)));
    return finder.findFirst(Core::DeviceFinder::SEARCH_UP);
}

Common::string owningControllerIdOfParent(const Core::Device& device)
{
    Common::shared_ptr<Core::Device> parent = device.getParent();
    if (!parent)
        return Common::string();
    return uniqueIdOf(Operations::findOwningController(parent));
}

// clang-format off
const DeviceClassInfo DEVICE_CLASSES[DEVICE_CLASS_COUNT] = {
    {"ModRoot", Core::ATTR_VALUE_TYPE_MOD_ROOT, "MR:", 1, true},
    {"ArrayController", Core::ATTR_VALUE_TYPE_ARRAY_CONTROLLER, "AC:", 3, true},
    {"Array", Core::ATTR_VALUE_TYPE_ARRAY, ",A:", 33, true},
    {"LogicalDrive", Core::ATTR_VALUE_TYPE_LOGICAL_DRIVE, ",LD:", 33, true},
    {"PhysicalDrive", Core::ATTR_VALUE_TYPE_PHYSICAL_DRIVE, ",PD:", 129, true},
    {"StorageSystem", Core::ATTR_VALUE_TYPE_STORAGE_SYSTEM, "SS:", 4, true},
    {"StorageEnclosure", Core::ATTR_VALUE_TYPE_STORAGE_ENCLOSURE, ",SE:", 9, true},
    {"SEP", Core::ATTR_VALUE_TYPE_SEP, ",S:", 1, true},
    {"DriveCage", Core::ATTR_VALUE_TYPE_DRIVE_CAGE, ",DC:", 9, true},
    {"Expander", Core::ATTR_VALUE_TYPE_EXPANDER, ",E:", 1, true},
    {"HostBusAdapter", Core::ATTR_VALUE_TYPE_HBA, "HBA:", 1, true},
    {"ExternalArrayController", Core::ATTR_VALUE_TYPE_EXTERNAL_ARRAY_CONTROLLER, ",EAC:", 3, false},
    {"FailedArrayController", Core::ATTR_VALUE_TYPE_FAILED_ARRAY_CONTROLLER, "FAC:", 3, false},
    {"NonBrivaneController", Core::ATTR_VALUE_TYPE_NON_BRIVANE_CONTROLLER, "NONBVC:", 3, true},
    {"PairedController", Core::ATTR_VALUE_TYPE_PAIRED_CONTROLLER, ",PC:0", 33, true},
    {"Initiator", Core::ATTR_VALUE_TYPE_INITIATOR, ",I:", 1, false},
    {"MirrorGroup", Core::ATTR_VALUE_TYPE_MIRROR_GROUP, ",MG:", 1, false},
    {"ParityGroup", Core::ATTR_VALUE_TYPE_PARITY_GROUP, ",PG:", 1, false},
    {"DiskExtent", Core::ATTR_VALUE_TYPE_DISK_EXTENT, ",DE:", 1, false},
    {"RemoteVolume", Core::ATTR_VALUE_TYPE_REMOTE_VOLUME, "RV:", 3, false},
    {"NonBrivanePhysicalDrive", Core::ATTR_VALUE_TYPE_NON_BRIVANE_PHYSICAL_DRIVE, "NONBVPD:", 129, true},
    {"Phy", Core::ATTR_VALUE_TYPE_PHY, ",PY:", 1, false},
    {"TapeDrive", Core::ATTR_VALUE_TYPE_TAPE_DRIVE, ",TD:", 129, false},
};
// clang-format on

const DeviceClassInfo* findDeviceClass(const Common::string& typeValue)
{
    for (const DeviceClassInfo& info : DEVICE_CLASSES)
        if (typeValue == info.typeValue)
            return &info;
    return nullptr;
}

}  // namespace Schema
