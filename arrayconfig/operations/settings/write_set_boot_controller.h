// Makes an array controller the first one in the system ROM's controller
// boot order.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_SET_BOOT_CONTROLLER_H
#define ARRAYCONFIG_OPERATIONS_WRITE_SET_BOOT_CONTROLLER_H

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array_controller.h"

namespace Operations {

class WriteSetBootController : public Schema::VisitorArrayController,
                               public Core::DeviceOperation,
                               public Core::CapabilityPublisher {
public:
    WriteSetBootController();
    ~WriteSetBootController() override;

    Core::OperationReturn visit(Schema::ArrayController& device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
