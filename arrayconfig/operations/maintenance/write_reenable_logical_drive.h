// Brings a logical drive back into service after the controller disabled it:
// after a failed transformation, or once its media exchange is ready.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_REENABLE_LOGICAL_DRIVE_H
#define ARRAYCONFIG_OPERATIONS_WRITE_REENABLE_LOGICAL_DRIVE_H

#include "core/device_operation.h"
#include "schema/logical_drive.h"

namespace Operations {

class WriteReenableLogicalDrive : public Schema::VisitorLogicalDrive, public Core::DeviceOperation {
public:
    WriteReenableLogicalDrive();
    ~WriteReenableLogicalDrive() override;

    Core::OperationReturn visit(Schema::LogicalDrive& device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
