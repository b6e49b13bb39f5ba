// Where the logical drives of a controller lie, read from the device tree,
// and the entry for a logical drive the stage lays out from another block.
#include "actioneers/held_layout.h"

#include <algorithm>
#include <cstdlib>

#include "core/attribute_text.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/presentation_mod/array.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/logical_drive.h"
#include "script/script_model_readers.h"

namespace HeldLayout {

namespace {

typedef Common::shared_ptr<Core::Device> DevicePtr;

Common::list<DevicePtr> logicalDrivesBelow(const DevicePtr& root)
{
    Core::DeviceFinder finder(root);
    finder.addCriterion(Core::AttributePair(
        Interface::QORLMod::Device::ATTR_NAME_TYPE,
        Core::AttributeValue(Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)));
    Common::list<DevicePtr> found;
    finder.findAll(found, Core::DeviceFinder::SEARCH_DOWN);
    return found;
}

unsigned long long numberAttribute(const DevicePtr& device, const char* name)
{
    return std::strtoull(Core::attributeText(device, name).c_str(), nullptr, 10);
}

std::vector<std::string> sortedDrives(const DrivePlace& place)
{
    std::vector<std::string> drives = place.drives;
    std::sort(drives.begin(), drives.end());
    return drives;
}

// Whether the stage made the logical drive numbered so as the controller
// holds it: on the same drives, at the same level and size.
bool madeAsHeld(const std::map<std::string, DrivePlace>& held, const std::string& number, const DrivePlace& place)
{
    const auto was = held.find(number);
    return was != held.end() && sortedDrives(was->second) == sortedDrives(place) &&
           was->second.level == place.level && was->second.blocks == place.blocks;
}

}  // namespace

std::map<std::string, DrivePlace> drivePlaces(const DevicePtr& root)
{
    namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;
    std::map<std::string, DrivePlace> places;
    for (const DevicePtr& drive : logicalDrivesBelow(root)) {
        const DevicePtr array = drive->getParent();
        if (!array || !drive->hasAttribute(StorageLogicalDrive::ATTR_NAME_DATA_OFFSET))
            continue;
        DrivePlace place;
        place.array = Core::attributeText(array, Interface::PresentationMod::Array::ATTR_NAME_ARRAY_LABEL);
        place.drives =
            ScriptModel::getAssociatedDriveIds(array, Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE, false);
        place.level = Core::attributeText(drive, StorageLogicalDrive::ATTR_NAME_RAID);
        place.blocks = numberAttribute(drive, StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS);
        place.offset = numberAttribute(drive, StorageLogicalDrive::ATTR_NAME_DATA_OFFSET);
        places[Core::attributeText(drive, StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER)] = place;
    }
    return places;
}

std::string movedDriveText(const std::map<std::string, DrivePlace>& held,
                           const std::map<std::string, DrivePlace>& staged)
{
    for (const auto& [number, place] : staged) {
        if (!madeAsHeld(held, number, place) || held.at(number).offset == place.offset)
            continue;
        const bool arrayAsHeld = std::all_of(staged.begin(), staged.end(), [&](const auto& other) {
            return sortedDrives(other.second) != sortedDrives(place) || madeAsHeld(held, other.first, other.second);
        });
        if (!arrayAsHeld)
            continue;
        const DrivePlace& was = held.at(number);
        std::string drives;
        for (const std::string& id : was.drives)
            drives += (drives.empty() ? "" : ", ") + id;
        return " Logical Drive " + std::to_string(std::strtoull(number.c_str(), nullptr, 10) + 1) + " on Array " +
               was.array + " (" + drives + ") would move from block " + std::to_string(was.offset) + " to block " +
               std::to_string(place.offset) +
               " of each drive, and its data with it: a new logical drive takes the space after the last one of its "
               "array, and the script cannot make it where it lies.";
    }
    return std::string();
}

}  // namespace HeldLayout
