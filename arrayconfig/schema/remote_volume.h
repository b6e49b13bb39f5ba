// A logical volume that an array controller reports as owned by another
// controller. It exists to be found, listed and matched: no operation visits
// it.
#ifndef ARRAYCONFIG_SCHEMA_REMOTE_VOLUME_H
#define ARRAYCONFIG_SCHEMA_REMOTE_VOLUME_H

#include "core/attributes.h"
#include "schema/device_class.h"

namespace Schema {

// Its creator publishes the identifying attributes before adding it to the
// tree; its id is built from them alone, without the controller's.
class RemoteVolume : public DeviceBase<RemoteVolume, Core::Device>,
                     public DeviceOperationRegistry<RemoteVolume>,
                     public PoolMarker<RemoteVolume, 3> {
public:
    RemoteVolume();
    RemoteVolume(const RemoteVolume& other);
    ~RemoteVolume() override;

    bool isSameDevice(const Core::Device* other) const override;
    Common::string buildUniqueId() const override;
    Core::OperationReturn accept(Core::VisitorDevice* visitor) override;
};

}  // namespace Schema

#endif
