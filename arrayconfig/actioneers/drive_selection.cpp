#include "actioneers/drive_selection.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "actioneers/actioneer.h"
#include "common/string_utils.h"
#include "core/attribute_text.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/expander.h"
#include "interface/storage_mod/physical_drive.h"
#include "interface/storage_mod/storage_system.h"
#include "schema/physical_drive.h"
#include "script/script_model_readers.h"

namespace QorlDevice = Interface::QORLMod::Device;
namespace StoragePhysicalDrive = Interface::StorageMod::PhysicalDrive;

namespace {

typedef Common::shared_ptr<Core::Device> DevicePtr;

Core::AttributePair criterion(const char* name, const std::string& value)
{
    return Core::AttributePair(name, Core::AttributeValue(Common::string(value.c_str(), value.size())));
}

DevicePtr firstPhysicalDrive(const DevicePtr& device)
{
    if (!device)
        return DevicePtr();
    Core::DeviceFinder finder(device);
    finder.addCriterion(criterion(QorlDevice::ATTR_NAME_TYPE,
                                  StoragePhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE));
    return finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
}

unsigned long long totalBlocks(const DevicePtr& drive)
{
    return std::strtoull(Core::attributeText(drive, StoragePhysicalDrive::ATTR_NAME_TOTAL_BLOCKS).c_str(), nullptr, 10);
}

// Cut at every ":"; an item without one is one part.
std::vector<std::string> driveIdParts(const std::string& item)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t colon = item.find(':', start);
        parts.push_back(item.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos)
            return parts;
        start = colon + 1;
    }
}

// Cut at every ","; items are trimmed by the caller.
std::vector<std::string> listItems(const std::string& driveList)
{
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        const size_t comma = driveList.find(',', start);
        items.push_back(driveList.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return items;
        start = comma + 1;
    }
}

}  // namespace

bool hasPortAddressing(Common::shared_ptr<Core::Device> device)
{
    const DevicePtr drive = firstPhysicalDrive(device);
    return drive && drive->hasAttribute(Interface::StorageMod::Expander::ATTR_NAME_PORT);
}

bool hasBoxBayAddressing(Common::shared_ptr<Core::Device> device)
{
    const DevicePtr drive = firstPhysicalDrive(device);
    return drive && drive->hasAttribute(StoragePhysicalDrive::ATTR_NAME_BOX) &&
           drive->hasAttribute(StoragePhysicalDrive::ATTR_NAME_BAY);
}

bool interfaceMatches(const std::string& driveInterface, const std::string& wanted)
{
    return driveInterface == wanted ||
           (driveInterface == StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SAS_LOGICAL &&
            wanted == StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SAS) ||
           (driveInterface == StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SATA_LOGICAL &&
            wanted == StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SATA);
}

unsigned long long driveCountValue(const std::string& digits)
{
    const size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return 0;
    // 18 digits always fit; more are far beyond any drive count.
    if (digits.size() - first > 18)
        return ~0ULL;
    return std::strtoull(digits.c_str(), nullptr, 10);
}

std::string joinDriveIdParts(const std::vector<std::string>& parts)
{
    std::string text;
    for (size_t i = 0; i < parts.size() && i < 3; ++i)
    {
        if (i != 0)
            text += ':';
        text += parts[i];
    }
    return text;
}

std::string getUnavailableReason(Common::shared_ptr<Core::Device> device, const std::string& operationName)
{
    if (!device || !device->hasUnavailableOperation(operationName.c_str()))
        return std::string();
    Common::shared_ptr<Core::AttributeSource> record = device->getUnavailableOperation(operationName.c_str());
    if (!record)
        return std::string();
    const Common::string text =
        record->getValueString(Interface::QORLMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON);
    return std::string(text.c_str(), text.length());
}

namespace {

// The text read as a floating-point number, moved by step and truncated toward
// zero. Truncation of a value outside the 32-bit range is undefined; such a
// value saturates instead, as does a text read as no number at all (nan),
// toward the limit the step moves to.
std::string stepNumericText(const std::string& text, double step)
{
    const double value = std::strtod(text.c_str(), nullptr) + step;
    if (std::isnan(value))
        return std::to_string(step > 0 ? INT32_MAX : INT32_MIN);
    if (!(value < static_cast<double>(INT32_MAX)))
        return std::to_string(INT32_MAX);
    if (!(value > static_cast<double>(INT32_MIN)))
        return std::to_string(INT32_MIN);
    return std::to_string(static_cast<int32_t>(std::trunc(value)));
}

}  // namespace

std::string decrementNumericText(const std::string& text)
{
    return stepNumericText(text, -1.0);
}

std::string incrementNumericText(const std::string& text)
{
    return stepNumericText(text, 1.0);
}

std::string CActioneer::driveRole(const ActioneerDevice& drive) const
{
    return Core::attributeText(drive, StoragePhysicalDrive::ATTR_NAME_DRIVE_TYPE);
}

std::vector<std::string> CActioneer::unassignedDriveIds(ActioneerDevice controller) const
{
    std::vector<std::string> ids;
    if (!controller)
        return ids;
    Core::DeviceFinder finder(controller);
    finder.addCriterion(criterion(QorlDevice::ATTR_NAME_TYPE,
                                  StoragePhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE));
    Common::list<DevicePtr> drives;
    finder.findAll(drives, Core::DeviceFinder::SEARCH_DOWN);
    for (const DevicePtr& drive : drives)
        if (driveRole(drive) == StoragePhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED)
            ids.push_back(ScriptModel::getDriveId(drive));
    return ids;
}

ActioneerDevice CActioneer::findDriveById(ActioneerDevice start, const std::vector<std::string>& parts,
                                          bool unassignedOnly, std::string& errorText)
{
    if (!start)
        return ActioneerDevice();
    if (Core::attributeText(start, QorlDevice::ATTR_NAME_TYPE) ==
        Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER) {
        const DevicePtr parent = start->getParent();
        if (parent && Core::attributeText(parent, QorlDevice::ATTR_NAME_TYPE) ==
                          Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM)
            start = parent;
    }
    Core::DeviceFinder finder(start);
    finder.addCriterion(criterion(QorlDevice::ATTR_NAME_TYPE,
                                  StoragePhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE));
    if (unassignedOnly)
        finder.addCriterion(criterion(StoragePhysicalDrive::ATTR_NAME_DRIVE_TYPE,
                                      StoragePhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED));

    const size_t n = parts.size();
    const bool portStyle = hasPortAddressing(start);
    const bool boxBayStyle = hasBoxBayAddressing(start);
    if (n < 2 || (portStyle && n != 3) || (!portStyle && n != 2)) {
        // The ID as written, every part of it, and the form a drive of this
        // controller takes: cut to three parts, a range such as
        // 1I:1:1-1I:1:4 read as "1I:1:1-1I", which the user never wrote.
        errorText = " Drive ID: \"" + StringUtils::join(parts, ":") + "\" is invalid: this controller names a drive " +
                    (portStyle ? "port:box:bay" : boxBayStyle ? "box:bay" : "bus:id") +
                    ", and a list separates drives with \",\"";
        return ActioneerDevice();
    }
    if (boxBayStyle) {
        if (n == 3) {
            finder.addCriterion(criterion(Interface::StorageMod::Expander::ATTR_NAME_PORT, parts[0]));
            finder.addCriterion(criterion(StoragePhysicalDrive::ATTR_NAME_BOX, parts[1]));
            finder.addCriterion(criterion(StoragePhysicalDrive::ATTR_NAME_BAY, parts[2]));
        } else {
            finder.addCriterion(criterion(StoragePhysicalDrive::ATTR_NAME_BOX, parts[0]));
            finder.addCriterion(criterion(StoragePhysicalDrive::ATTR_NAME_BAY, parts[1]));
        }
    } else {
        finder.addCriterion(criterion(StoragePhysicalDrive::ATTR_NAME_SCSI_BUS, decrementNumericText(parts[0])));
        finder.addCriterion(criterion(StoragePhysicalDrive::ATTR_NAME_SCSI_ID, parts[1]));
    }
    DevicePtr drive = finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
    if (!drive)
        errorText = " Drive \"" + joinDriveIdParts(parts) + "\" is not valid";
    return drive;
}

Common::list<ActioneerDevice> CActioneer::selectDrives(ActioneerDevice start, const std::string& driveList,
                                                       const std::string& interfaceType, bool unassignedOnly,
                                                       std::vector<std::string>& errors)
{
    Common::list<ActioneerDevice> selected;
    if (!start)
        return selected;
    const bool count = StringUtils::isNumber(driveList);
    if (count || driveList == "*") {
        Core::DeviceFinder finder(start);
        finder.addCriterion(criterion(QorlDevice::ATTR_NAME_TYPE,
                                      StoragePhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE));
        Common::list<DevicePtr> found;
        finder.findAll(found, Core::DeviceFinder::SEARCH_DOWN);
        std::vector<DevicePtr> drives;
        for (const DevicePtr& drive : found)
            if (driveRole(drive) == StoragePhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED)
                drives.push_back(drive);

        // A count of more drives than exist is refused before it is parsed
        // further, so a count of any length reads without overflow.
        unsigned long long wanted = 0;
        if (count) {
            wanted = driveCountValue(driveList);
            if (drives.size() < wanted) {
                errors.push_back(drives.empty() ? " No matching disks found" : " Too many disks requested");
                return selected;
            }
        }
        // The largest first; equal drives change places too, as the selection
        // always ordered them.
        if (drives.size() >= 2)
            for (size_t pass = drives.size() - 1; pass > 0; --pass)
                for (size_t i = 0; i < pass; ++i)
                    if (!(totalBlocks(drives[i]) > totalBlocks(drives[i + 1])))
                        std::swap(drives[i], drives[i + 1]);

        std::string recorded;
        for (const DevicePtr& drive : drives) {
            if (count && wanted == 0)
                break;
            const std::string driveInterface = Core::attributeText(drive, StoragePhysicalDrive::ATTR_NAME_INTERFACE);
            bool take = false;
            if (interfaceType.empty()) {
                if (recorded.empty())
                    recorded = driveInterface;
                take = driveInterface == recorded;
            } else {
                take = interfaceMatches(driveInterface, interfaceType);
            }
            if (take) {
                selected.push_back(drive);
                if (wanted > 0)
                    --wanted;
            }
        }
        if (count && wanted > 0)
            errors.push_back(" Too many disks requested");
        return selected;
    }

    std::string recorded;
    std::vector<std::string> taken;
    for (const std::string& rawItem : listItems(driveList)) {
        const std::string item = StringUtils::trim(rawItem);
        std::string error;
        const DevicePtr drive = findDriveById(start, driveIdParts(item), unassignedOnly, error);
        if (!error.empty() || !drive) {
            errors.push_back(error);
            continue;
        }
        const std::string driveInterface = Core::attributeText(drive, StoragePhysicalDrive::ATTR_NAME_INTERFACE);
        if (!recorded.empty() && driveInterface != recorded) {
            errors.push_back("Can not mix drive types, drive: " + item);
            return selected;
        }
        if (recorded.empty())
            recorded = driveInterface;
        if (!interfaceType.empty() && driveInterface != interfaceType)
            continue;
        const std::string number = Core::attributeText(drive, Interface::StorageMod::Expander::ATTR_NAME_DEVICE_NUMBER);
        for (const std::string& previous : taken)
            if (previous == number) {
                errors.push_back("Duplicate drive: " + item + " is listed twice");
                return selected;
            }
        selected.push_back(drive);
        taken.push_back(number);
    }
    return selected;
}

std::string CActioneer::getDriveInterfaceById(ActioneerDevice controller, const std::string& driveId)
{
    std::string error;
    const DevicePtr drive = findDriveById(controller, driveIdParts(driveId), false, error);
    return drive ? Core::attributeText(drive, StoragePhysicalDrive::ATTR_NAME_INTERFACE)
                 : std::string();
}
