// Changes the advanced parameters of an array controller or storage system:
// queue depth, elevator sort, the degraded-mode, repair, buffering,
// coalescing and SMART settings, and the monitor and performance analysis
// delay.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS_H
#define ARRAYCONFIG_OPERATIONS_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS_H

#include "commands/device_access.h"
#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array_controller.h"
#include "schema/storage_system.h"

namespace Operations {

class WriteManageAdvancedControllerParameters : public Schema::VisitorStorageSystem,
                                                public Schema::VisitorArrayController,
                                                public Core::DeviceOperation,
                                                public Core::CapabilityPublisher {
public:
    WriteManageAdvancedControllerParameters();
    ~WriteManageAdvancedControllerParameters() override;

    Core::OperationReturn visit(Schema::StorageSystem& device) override;
    Core::OperationReturn visit(Schema::ArrayController& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

private:
    Core::OperationReturn execute(BMICDevice& access);
};

}  // namespace Operations

#endif
