// A tape drive seen by an array controller, a drive cage or a storage
// system. Its id carries its controller's, not the cage's it may hang below.
#ifndef ARRAYCONFIG_SCHEMA_TAPE_DRIVE_H
#define ARRAYCONFIG_SCHEMA_TAPE_DRIVE_H

#include <cstdint>

#include "commands/device_access.h"
#include "commands/forward_devices.h"
#include "schema/device_class.h"

namespace Schema {

class TapeDrive : public DeviceBase<TapeDrive, Core::Device>,
                  public BMICForwardDevice,
                  public ConcreteSCSIDevice,
                  public DeviceOperationRegistry<TapeDrive>,
                  public PoolMarker<TapeDrive, 129> {
public:
    TapeDrive(void* handle, std::uint16_t number);
    TapeDrive(const TapeDrive& other);
    ~TapeDrive() override;

    std::uint16_t getDeviceNumber() const { return m_number; }

    bool isSameDevice(const Core::Device* other) const override;
    Common::string buildUniqueId() const override;
    Core::OperationReturn accept(Core::VisitorDevice* visitor) override;

private:
    std::uint16_t m_number;
};

}  // namespace Schema

#endif
