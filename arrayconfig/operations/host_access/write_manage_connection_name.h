// Sets or clears the connection name of one host connection in the
// controller's server-name table; every other host's entry stays as the
// controller holds it.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_MANAGE_CONNECTION_NAME_H
#define ARRAYCONFIG_OPERATIONS_WRITE_MANAGE_CONNECTION_NAME_H

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/initiator.h"

namespace Operations {

class WriteManageConnectionName : public Schema::VisitorInitiator,
                                  public Core::DeviceOperation,
                                  public Core::CapabilityPublisher {
public:
    WriteManageConnectionName();
    ~WriteManageConnectionName() override;

    Core::OperationReturn visit(Schema::Initiator& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
