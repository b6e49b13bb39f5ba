// A SAS expander the controller reports as an addressable device, reached
// through the controller's addressed pass-through and numbered from its
// address.
#ifndef ARRAYCONFIG_SCHEMA_EXPANDER_H
#define ARRAYCONFIG_SCHEMA_EXPANDER_H

#include "commands/device_access.h"
#include "commands/forward_devices.h"
#include "schema/device_class.h"

namespace Schema {

class Expander : public DeviceBase<Expander, Core::DeviceComposite>,
                 public BMICForwardDevice,
                 public ConcretePassThruDevice,
                 public DeviceOperationRegistry<Expander>,
                 public PoolMarker<Expander, 1> {
public:
    explicit Expander(const ConcretePassThruDevice::Target& target);
    Expander(const Expander& other);
    ~Expander() override;

    // From the address alone, whether or not the handle is null.
    unsigned short getDeviceNumber() const;

    // The whole address decides: two expanders that differ only in bits the
    // device number ignores are different devices.
    bool isSameDevice(const Core::Device* other) const override;
    Common::string buildUniqueId() const override;
    Core::OperationReturn accept(Core::VisitorDevice* visitor) override;
};

}  // namespace Schema

#endif
