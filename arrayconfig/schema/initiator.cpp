/*
 * An initiator is represented by two published attributes, its type and its identifier, and both
 * comparison and unique id are worked out from those attributes rather than from the member.
 * Whatever changes the published identifier therefore changes what the device equals and how it is
 * addressed.
 */
#include "schema/initiator.h"

#include "interface/storage_mod/initiator.h"

namespace Schema {

Initiator::Initiator(const Common::string& initiatorId) : m_initiatorId(initiatorId)
{
    publishType(*this, Interface::StorageMod::Initiator::ATTR_VALUE_TYPE_INITIATOR);
    publishAttribute(Core::AttributePair(Interface::StorageMod::Initiator::ATTR_NAME_INITIATOR_ID, initiatorId));
}

// Each base is handed the source explicitly, because a base left out of a hand-written copy
// constructor's list would be default-constructed and lose its part of the copy.
Initiator::Initiator(const Initiator& other)
    : DeviceBase<Initiator, Core::Device>(other),
      BMICForwardDevice(other),
      SCSIForwardDevice(other),
      DeviceOperationRegistry<Initiator>(other),
      PoolMarker<Initiator, 1>(other),
      m_initiatorId(other.m_initiatorId)
{
}

Initiator::~Initiator() = default;

bool Initiator::isSameDevice(const Core::Device* other) const
{
    // The type is tested first, then the presence of the identifier on both sides, so two
    // initiators that both lack one do not count as the same device. The identifiers are compared
    // as text.
    return hasType(other, Interface::StorageMod::Initiator::ATTR_VALUE_TYPE_INITIATOR) &&
           hasAttribute(Interface::StorageMod::Initiator::ATTR_NAME_INITIATOR_ID) &&
           other->hasAttribute(Interface::StorageMod::Initiator::ATTR_NAME_INITIATOR_ID) &&
           other->getValueString(Interface::StorageMod::Initiator::ATTR_NAME_INITIATOR_ID) ==
               getValueString(Interface::StorageMod::Initiator::ATTR_NAME_INITIATOR_ID);
}

Common::string Initiator::buildUniqueId() const
{
    // The identifier is read from the attribute at each call; one of "abc" gives the owning
    // controller's id followed by ",I:abc".
    return owningControllerIdOfParent(*this) +
           ",I:" + getValueString(Interface::StorageMod::Initiator::ATTR_NAME_INITIATOR_ID);
}

Core::OperationReturn Initiator::accept(Core::VisitorDevice* visitor)
{
    return acceptVisitor<VisitorInitiator>(*this, visitor);
}

}  // namespace Schema
