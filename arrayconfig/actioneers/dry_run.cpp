#include "actioneers/dry_run.h"

#include <string>
#include <utility>

#include "core/attribute_text.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "interface/storage_mod/storage_system.h"
#include "schema/array.h"

namespace {

typedef Common::shared_ptr<Core::Device> DevicePtr;

Common::list<DevicePtr> devicesOfType(const DevicePtr& root, const char* type)
{
    Core::DeviceFinder finder(root);
    finder.addCriterion(Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE, Core::AttributeValue(type)));
    Common::list<DevicePtr> found;
    finder.findAll(found, Core::DeviceFinder::SEARCH_DOWN);
    return found;
}

}  // namespace

ActioneerDevice stageRoot(const ActioneerDevice& section)
{
    const DevicePtr parent = section->getParent();
    if (parent && Core::attributeText(parent, Interface::QORLMod::Device::ATTR_NAME_TYPE) ==
                      Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM)
        return parent;
    return section;
}

ClearedStage::ClearedStage(ActioneerDevice section) : m_section(std::move(section))
{
    const DevicePtr root = stageRoot(m_section);
    for (const char* type : {Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE,
                             Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY})
        for (const DevicePtr& device : devicesOfType(root, type))
            if (const DevicePtr holder = device->getParent())
                holder->unpublishDevice(device);
    for (const DevicePtr& drive :
         devicesOfType(root, Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE)) {
        const std::string role =
            Core::attributeText(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE);
        if (role != Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_DATA &&
            role != Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_SPARE)
            continue;
        drive->publishAttribute(Core::AttributePair(
            Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE,
            Core::AttributeValue(Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED)));
        drive->removeAssociation(Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE);
        drive->removeAssociation(Interface::StorageMod::Array::ASSOCIATION_SPARE_DRIVE);
    }
    m_root = root;
    refresh();
}

ClearedStage::~ClearedStage()
{
    Core::Device::ReenumeratePredicate everything;
    m_section->reenumerate(everything);
}

void ClearedStage::refresh() const
{
    m_section->Refresh();
    if (m_root.get() != m_section.get())
        m_root->Refresh();
    Schema::Array::StagedListing listing;
    m_root->reenumerate(listing);
    const Common::string count = Common::string(
        std::to_string(devicesOfType(m_root, Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE).size())
            .c_str());
    for (const DevicePtr& holder : {m_section, m_root})
        if (holder->hasAttribute(Interface::StorageMod::StorageSystem::ATTR_NAME_LOGICAL_DRIVE_COUNT))
            holder->publishAttribute(Core::AttributePair(
                Interface::StorageMod::StorageSystem::ATTR_NAME_LOGICAL_DRIVE_COUNT, Core::AttributeValue(count)));
}
