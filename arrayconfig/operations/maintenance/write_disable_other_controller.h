// Tells the active or primary controller of a redundant pair to disable its
// partner.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_DISABLE_OTHER_CONTROLLER_H
#define ARRAYCONFIG_OPERATIONS_WRITE_DISABLE_OTHER_CONTROLLER_H

#include "core/device_operation.h"
#include "schema/array_controller.h"

namespace Operations {

class WriteDisableOtherController : public Schema::VisitorArrayController, public Core::DeviceOperation {
public:
    WriteDisableOtherController();
    ~WriteDisableOtherController() override;

    Core::OperationReturn visit(Schema::ArrayController& device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
