// Switches an array controller into or out of HBA mode.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_SET_HBA_MODE_H
#define ARRAYCONFIG_OPERATIONS_WRITE_SET_HBA_MODE_H

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array_controller.h"

namespace Operations {

class WriteSetHBAMode : public Schema::VisitorArrayController,
                        public Core::DeviceOperation,
                        public Core::CapabilityPublisher {
public:
    WriteSetHBAMode();
    ~WriteSetHBAMode() override;

    Core::OperationReturn visit(Schema::ArrayController& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
