// New logical drives hung into the tree at once, without re-enumerating the
// whole controller.
#include "commands/drive_iterators.h"
#include "core/attributes.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/logical_drive.h"
#include "operations/creation/write_create_logical_drive.h"
#include "schema/logical_drive.h"
#include "schema/owning_controller.h"

namespace Operations {

void WriteCreateLogicalDrive::publishNewLogicalDrives(Schema::Array& array, const LogicalDriveMap& created)
{
    std::uint64_t pending = created.count();
    const Common::shared_ptr<Core::Device> parent = array.getParent();
    const Common::shared_ptr<Core::Device> owner = parent ? findOwningController(parent) : parent;
    auto* access = owner ? dynamic_cast<ConcreteBMICDevice*>(owner.get()) : nullptr;
    if (access != nullptr) {
        LocalLogicalDriveIterator volumes(access->handle());
        for (auto handle = volumes.begin(); handle != volumes.end() && pending > 0; ++handle) {
            const LogicalDriveIterator::_LOGICAL_DRIVE_INFO& volume = volumes.info(*handle);
            if (!created.isSet(volume.number))
                continue;
            --pending;
            const Common::shared_ptr<Core::Device> drive(new Schema::LogicalDrive(
                volume.number, volume.busId, volume.targetId, volume.lunId, volume.diskId, *handle, volume.inUse,
                volume.accessName));
            array.publishDevice(drive);
            Core::Device::ReenumeratePredicate everything;
            (void)drive->reenumerate(everything);
            array.addLogicalDrive(volume.number);
            (void)array.Refresh();
        }
    }
    for (auto child = array.childrenBegin(); child != array.childrenEnd(); ++child)
        if ((*child)->hasAttributeWithValue(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                            Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE))
            (void)(*child)->Refresh();
    if (parent)
        (void)parent->Refresh();
}

}  // namespace Operations
