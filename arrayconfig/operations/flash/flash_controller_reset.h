// Two one-command operations on an array controller: a soft reset, and the
// switch of its active firmware ROM image to the other one. Neither brings
// the device tree up to date afterwards; that is the caller's business.
#ifndef ARRAYCONFIG_OPERATIONS_FLASH_CONTROLLER_RESET_H
#define ARRAYCONFIG_OPERATIONS_FLASH_CONTROLLER_RESET_H

#include "core/device_operation.h"
#include "schema/array_controller.h"

namespace Operations {

class WriteSoftResetArrayController : public Schema::VisitorArrayController, public Core::DeviceOperation {
public:
    WriteSoftResetArrayController();
    ~WriteSoftResetArrayController() override;

    Core::OperationReturn visit(Schema::ArrayController& device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

class WriteToggleActiveRomImage : public Schema::VisitorArrayController, public Core::DeviceOperation {
public:
    WriteToggleActiveRomImage();
    ~WriteToggleActiveRomImage() override;

    Core::OperationReturn visit(Schema::ArrayController& device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
