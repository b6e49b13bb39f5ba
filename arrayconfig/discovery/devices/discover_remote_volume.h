// Discovery of the remote volumes of an array controller: logical drives the
// controller reaches but another controller owns, as the driver library
// lists them.
#ifndef ARRAYCONFIG_DISCOVERY_DEVICES_DISCOVER_REMOTE_VOLUME_H
#define ARRAYCONFIG_DISCOVERY_DEVICES_DISCOVER_REMOTE_VOLUME_H

#include "core/device_operation.h"
#include "schema/array_controller.h"

namespace Operations {

class DiscoverRemoteVolumes : public Schema::VisitorArrayController, public Core::DeviceOperation {
public:
    DiscoverRemoteVolumes();
    ~DiscoverRemoteVolumes() override;
    Core::OperationReturn visit(Schema::ArrayController& device) override;
    using Core::DeviceOperation::visit;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
