#include "schema/non_brivane_physical_drive.h"

#include "interface/storage_mod/non_brivane_physical_drive.h"

namespace Schema {

NonBrivanePhysicalDrive::NonBrivanePhysicalDrive(void* handle) : ConcreteSCSIDevice(handle), ConcreteVQDevice(handle)
{
    publishType(*this, Interface::StorageMod::NonBrivanePhysicalDrive::ATTR_VALUE_TYPE_NON_BRIVANE_PHYSICAL_DRIVE);
}

NonBrivanePhysicalDrive::NonBrivanePhysicalDrive(const NonBrivanePhysicalDrive& other)
    : DeviceBase<NonBrivanePhysicalDrive, Core::DeviceComposite>(other),
      ConcreteSCSIDevice(other),
      ConcreteVQDevice(other),
      DeviceOperationRegistry<NonBrivanePhysicalDrive>(other),
      PoolMarker<NonBrivanePhysicalDrive, 129>(other),
      m_identifier(other.m_identifier)
{
}

NonBrivanePhysicalDrive::~NonBrivanePhysicalDrive() = default;

bool NonBrivanePhysicalDrive::isSameDevice(const Core::Device* other) const
{
    const NonBrivanePhysicalDrive* drive = dynamic_cast<const NonBrivanePhysicalDrive*>(other);
    return drive != nullptr && drive->m_identifier == m_identifier;
}

void NonBrivanePhysicalDrive::updateFrom(Common::shared_ptr<Core::Device> twin)
{
    (void)twin;
    clearAttributes();
    clearPrivateAttributes();
}

Common::string NonBrivanePhysicalDrive::buildUniqueId() const
{
    return Common::string("NONBVPD:") + m_identifier;
}

Core::OperationReturn NonBrivanePhysicalDrive::accept(Core::VisitorDevice* visitor)
{
    return acceptVisitor<VisitorNonBrivanePhysicalDrive>(*this, visitor);
}

}  // namespace Schema
