#include "schema/storage_enclosure.h"

#include "interface/storage_mod/storage_enclosure.h"

namespace Schema {

StorageEnclosure::StorageEnclosure(unsigned char box, const Common::string& serialNumber,
                                   const Common::string& identity, const unsigned char& passThroughTarget)
    : m_identity(identity), m_passThroughTarget(passThroughTarget)
{
    publishType(*this, Interface::StorageMod::StorageEnclosure::ATTR_VALUE_TYPE_STORAGE_ENCLOSURE);
    publishAttribute(Core::AttributePair(Interface::StorageMod::StorageEnclosure::ATTR_NAME_BOX, decimalText(box)));
    publishAttribute(
        Core::AttributePair(Interface::StorageMod::StorageEnclosure::ATTR_NAME_SERIAL_NUMBER, serialNumber));
}

StorageEnclosure::StorageEnclosure(const StorageEnclosure& other)
    : DeviceBase<StorageEnclosure, Core::DeviceComposite>(other),
      BMICForwardDevice(other),
      DeviceOperationRegistry<StorageEnclosure>(other),
      PoolMarker<StorageEnclosure, 9>(other),
      m_enclosureProcessor(other.m_enclosureProcessor),
      m_identity(other.m_identity),
      m_boxPorts(other.m_boxPorts),
      m_passThroughTarget(other.m_passThroughTarget)
{
}

StorageEnclosure::~StorageEnclosure() = default;

bool StorageEnclosure::isSameDevice(const Core::Device* other) const
{
    const StorageEnclosure* enclosure = dynamic_cast<const StorageEnclosure*>(other);
    return enclosure != nullptr && enclosure->m_identity == m_identity;
}

void StorageEnclosure::updateFrom(Common::shared_ptr<Core::Device> twin)
{
    const StorageEnclosure* enclosure = dynamic_cast<const StorageEnclosure*>(twin.get());
    if (enclosure == nullptr)
        return;
    m_identity = enclosure->m_identity;
    if (enclosure != this)
        m_boxPorts = enclosure->m_boxPorts;
    m_passThroughTarget = enclosure->m_passThroughTarget;
    m_enclosureProcessor = enclosure->m_enclosureProcessor;
}

Common::string StorageEnclosure::buildUniqueId() const
{
    return owningControllerIdOfParent(*this) + ",SE:" + m_identity;
}

Core::OperationReturn StorageEnclosure::accept(Core::VisitorDevice* visitor)
{
    return acceptVisitor<VisitorStorageEnclosure>(*this, visitor);
}

}  // namespace Schema
