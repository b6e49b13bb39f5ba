// Moves one kind of boot device to the front of the system ROM's boot-device
// order.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_SET_BOOT_DEVICE_H
#define ARRAYCONFIG_OPERATIONS_WRITE_SET_BOOT_DEVICE_H

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/mod_root.h"

namespace Operations {

class WriteSetBootDevice : public Schema::VisitorModRoot, public Core::DeviceOperation, public Core::CapabilityPublisher {
public:
    WriteSetBootDevice();
    ~WriteSetBootDevice() override;

    Core::OperationReturn visit(Schema::ModRoot& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
