// Pauses or resumes an array controller's background activity (rebuilds,
// surface scans, parity checks) with one command.
#ifndef ARRAYCONFIG_OPERATIONS_FLASH_BACKGROUND_ACTIVITY_H
#define ARRAYCONFIG_OPERATIONS_FLASH_BACKGROUND_ACTIVITY_H

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array_controller.h"

namespace Operations {

class WriteBackgroundActivity : public Schema::VisitorArrayController,
                                public Core::DeviceOperation,
                                public Core::CapabilityPublisher {
public:
    WriteBackgroundActivity();
    ~WriteBackgroundActivity() override;

    Core::OperationReturn visit(Schema::ArrayController& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
