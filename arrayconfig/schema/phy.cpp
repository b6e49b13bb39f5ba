#include "schema/phy.h"

#include "interface/storage_mod/phy.h"

namespace Schema {

Phy::Phy(std::uint16_t number) : m_number(number)
{
    publishType(*this, Interface::StorageMod::Phy::ATTR_VALUE_TYPE_PHY);
    // A number value, not a text: readers get its decimal form.
    publishAttribute(
        Core::AttributePair(Interface::StorageMod::Phy::ATTR_NAME_PHY_NUMBER, Core::AttributeValue(m_number)));
}

Phy::Phy(const Phy& other)
    : DeviceBase<Phy, Core::Device>(other),
      BMICForwardDevice(other),
      DeviceOperationRegistry<Phy>(other),
      PoolMarker<Phy, 1>(other),
      m_number(other.m_number)
{
}

Phy::~Phy() = default;

Common::string Phy::negotiatedLinkRateText(std::uint8_t code)
{
    switch (code) {
    case 1:
        return Interface::StorageMod::Phy::ATTR_VALUE_NEGOTIATED_LINK_RATE_PHY_DISABLED;
    case 2:
        return Interface::StorageMod::Phy::ATTR_VALUE_NEGOTIATED_LINK_RATE_NEGOTIATION_FAILED;
    case 3:
        return Interface::StorageMod::Phy::ATTR_VALUE_NEGOTIATED_LINK_RATE_SATA_SPIN_UP_HOLD;
    case 8:
        return Interface::StorageMod::Phy::ATTR_VALUE_NEGOTIATED_LINK_RATE_1_5_GBPS;
    case 9:
        return Interface::StorageMod::Phy::ATTR_VALUE_NEGOTIATED_LINK_RATE_3_0_GBPS;
    case 10:
        return Interface::StorageMod::Phy::ATTR_VALUE_NEGOTIATED_LINK_RATE_6_0_GBPS;
    default:
        return Interface::StorageMod::Phy::ATTR_VALUE_NEGOTIATED_LINK_RATE_UNKNOWN;
    }
}

bool Phy::isSameDevice(const Core::Device* other) const
{
    const Phy* phy = dynamic_cast<const Phy*>(other);
    return phy != nullptr && phy->m_number == m_number;
}

Common::string Phy::buildUniqueId() const
{
    return parentUniqueId(*this) + ",PY:" + decimalText(m_number);
}

Core::OperationReturn Phy::accept(Core::VisitorDevice* visitor)
{
    return acceptVisitor<VisitorPhy>(*this, visitor);
}

}  // namespace Schema
