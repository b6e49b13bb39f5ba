#include "interface/storage_mod/tape_drive.h"
#include "schema/physical_drive.h"
#include "schema/tape_drive.h"

namespace Schema {

TapeDrive::TapeDrive(void* handle, std::uint16_t number) : ConcreteSCSIDevice(handle), m_number(number)
{
    publishType(*this, Interface::StorageMod::TapeDrive::ATTR_VALUE_TYPE_TAPE_DRIVE);
    publishAttribute(
        Core::AttributePair(Interface::StorageMod::TapeDrive::ATTR_NAME_DEVICE_NUMBER, decimalText(number)));
}

TapeDrive::TapeDrive(const TapeDrive& other)
    : DeviceBase<TapeDrive, Core::Device>(other),
      BMICForwardDevice(other),
      ConcreteSCSIDevice(other),
      DeviceOperationRegistry<TapeDrive>(other),
      PoolMarker<TapeDrive, 129>(other),
      m_number(other.m_number)
{
}

TapeDrive::~TapeDrive() = default;

bool TapeDrive::isSameDevice(const Core::Device* other) const
{
    const TapeDrive* drive = dynamic_cast<const TapeDrive*>(other);
    return drive != nullptr && drive->m_number == m_number;
}

Common::string TapeDrive::buildUniqueId() const
{
    return owningControllerIdOfParent(*this) + ",TD:" + decimalText(m_number);
}

Core::OperationReturn TapeDrive::accept(Core::VisitorDevice* visitor)
{
    return acceptVisitor<VisitorTapeDrive>(*this, visitor);
}

}  // namespace Schema
