#include "schema/drive_cage.h"

#include "interface/storage_mod/drive_cage.h"
#include "interface/storage_mod/expander.h"

namespace Schema {

DriveCage::DriveCage(unsigned char boxIndex, unsigned char portIndex, const Common::string& portName,
                     const DriveMap& driveMap)
    : m_boxIndex(boxIndex), m_portIndex(portIndex), m_portName(portName), m_driveMap(driveMap)
{
    publishType(*this, Interface::StorageMod::DriveCage::ATTR_VALUE_TYPE_DRIVE_CAGE);
    publishAttribute(Core::AttributePair(Interface::StorageMod::Expander::ATTR_NAME_PORT, portName));
}

DriveCage::DriveCage(const DriveCage& other)
    : DeviceBase<DriveCage, Core::DeviceComposite>(other),
      BMICForwardDevice(other),
      DeviceOperationRegistry<DriveCage>(other),
      PoolMarker<DriveCage, 9>(other),
      m_boxIndex(other.m_boxIndex),
      m_portIndex(other.m_portIndex),
      m_portName(other.m_portName),
      m_driveMap(other.m_driveMap)
{
}

DriveCage::~DriveCage() = default;

bool DriveCage::isSameDevice(const Core::Device* other) const
{
    const DriveCage* cage = dynamic_cast<const DriveCage*>(other);
    return cage != nullptr && cage->m_boxIndex == m_boxIndex && cage->m_portIndex == m_portIndex &&
           cage->m_portName == m_portName;
}

void DriveCage::updateFrom(Common::shared_ptr<Core::Device> twin)
{
    const DriveCage* cage = dynamic_cast<const DriveCage*>(twin.get());
    if (cage == nullptr || cage == this)
        return;
    m_boxIndex = cage->m_boxIndex;
    m_portIndex = cage->m_portIndex;
    m_portName = cage->m_portName;
    m_driveMap = cage->m_driveMap;
}

Common::string DriveCage::buildUniqueId() const
{
    // No separators: box 1 port 12 and box 11 port 2 give the same digits,
    // which is why the same-device test compares the fields themselves.
    return owningControllerIdOfParent(*this) + ",DC:" + decimalText(m_boxIndex) + decimalText(m_portIndex) +
           m_portName;
}

Core::OperationReturn DriveCage::accept(Core::VisitorDevice* visitor)
{
    return acceptVisitor<VisitorDriveCage>(*this, visitor);
}

}  // namespace Schema
