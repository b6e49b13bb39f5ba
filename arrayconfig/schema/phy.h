// One phy (link) of an expander, physical drive or enclosure processor. No
// operation visits a phy: it exists to be listed with its link state.
#ifndef ARRAYCONFIG_SCHEMA_PHY_H
#define ARRAYCONFIG_SCHEMA_PHY_H

#include <cstdint>

#include "commands/forward_devices.h"
#include "core/attributes.h"
#include "schema/device_class.h"

namespace Schema {

class Phy : public DeviceBase<Phy, Core::Device>,
            public BMICForwardDevice,
            public DeviceOperationRegistry<Phy>,
            public PoolMarker<Phy, 1> {
public:
    explicit Phy(std::uint16_t number);
    Phy(const Phy& other);
    ~Phy() override;

    std::uint16_t getPhyNumber() const { return m_number; }

    // The negotiated physical link rate code of the serial-attached-SCSI
    // protocol as its attribute value.
    static Common::string negotiatedLinkRateText(std::uint8_t code);

    // The number alone: phys of one number below different devices match.
    bool isSameDevice(const Core::Device* other) const override;
    Common::string buildUniqueId() const override;
    Core::OperationReturn accept(Core::VisitorDevice* visitor) override;

private:
    std::uint16_t m_number;
};

}  // namespace Schema

#endif
