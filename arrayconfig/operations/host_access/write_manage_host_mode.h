// Sets the host mode of one host connection in the controller's host table,
// among the modes the controller reports.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_MANAGE_HOST_MODE_H
#define ARRAYCONFIG_OPERATIONS_WRITE_MANAGE_HOST_MODE_H

#include "commands/access_control_commands.h"
#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/initiator.h"

namespace Operations {

class WriteManageHostMode : public Schema::VisitorInitiator,
                            public Core::DeviceOperation,
                            public Core::CapabilityPublisher {
public:
    WriteManageHostMode();
    ~WriteManageHostMode() override;

    Core::OperationReturn visit(Schema::Initiator& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    // Puts the requested mode into the initiator's record of the host table;
    // false when the controller offers no such mode or holds no record of
    // the initiator.
    bool setHostModeInAttributes(Schema::Initiator& initiator, Common::list<HostAttributeEntry>& entries);
};

}  // namespace Operations

#endif
