// A host initiator known to a storage system: a host connection that has
// logged in to it or that it keeps a name for. Its identity rests on the
// published identifier, so an operation that renames it renames its id too.
#ifndef ARRAYCONFIG_SCHEMA_INITIATOR_H
#define ARRAYCONFIG_SCHEMA_INITIATOR_H

#include "commands/forward_devices.h"
#include "core/attributes.h"
#include "schema/device_class.h"

namespace Schema {

class Initiator : public DeviceBase<Initiator, Core::Device>,
                  public BMICForwardDevice,
                  public SCSIForwardDevice,
                  public DeviceOperationRegistry<Initiator>,
                  public PoolMarker<Initiator, 1> {
public:
    explicit Initiator(const Common::string& initiatorId);
    Initiator(const Initiator& other);
    ~Initiator() override;

    // By attributes only: any device with the initiator type and an equal
    // published identifier.
    bool isSameDevice(const Core::Device* other) const override;
    Common::string buildUniqueId() const override;
    Core::OperationReturn accept(Core::VisitorDevice* visitor) override;

private:
    // The constructor's text; later renames change only the attribute.
    Common::string m_initiatorId;
};

}  // namespace Schema

#endif
