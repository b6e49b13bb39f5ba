// A storage enclosure processor: the management device of an enclosure or
// backplane. It is addressed either by a device number alone or through the
// controller's addressed pass-through, and decides from its product id and
// firmware revision whether the configuration-mode and zoning operations
// apply to it.
#ifndef ARRAYCONFIG_SCHEMA_SEP_H
#define ARRAYCONFIG_SCHEMA_SEP_H

#include <cstdint>

#include "commands/device_access.h"
#include "commands/forward_devices.h"
#include "core/attributes.h"
#include "schema/device_class.h"

namespace Schema {

class SEP : public DeviceBase<SEP, Core::DeviceComposite>,
            public BMICForwardDevice,
            public ConcretePassThruDevice,
            public DeviceOperationRegistry<SEP>,
            public PoolMarker<SEP, 1> {
public:
    // The stored number of a processor made from a pass-through target.
    static constexpr std::uint16_t NUMBER_FROM_TARGET = 0xFFFF;

    // Addressed by its device number only: null handle, address 0.
    explicit SEP(unsigned short deviceNumber);
    // Addressed through the pass-through target.
    explicit SEP(const ConcretePassThruDevice::Target& target);
    SEP(const SEP& other);
    ~SEP() override;

    // The stored number, or for a processor made from a target with a handle
    // the number its address gives.
    unsigned short getDeviceNumber() const;

    bool isConfigurationModeSupported() const;
    bool isZoningSupported() const;

    // strtod of the text narrowed to single precision; 0 when nothing
    // converts.
    static float revisionToNumber(const Common::string& revision);
    static Common::string typeText(std::uint8_t code);

    bool isSameDevice(const Core::Device* other) const override;
    Common::string buildUniqueId() const override;
    Core::OperationReturn accept(Core::VisitorDevice* visitor) override;

private:
    unsigned short m_deviceNumber;
};

}  // namespace Schema

#endif
