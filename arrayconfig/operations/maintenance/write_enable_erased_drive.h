// Gives a drive whose erase has completed back for use: the stop request of
// the erase, offered only once the erase has completed.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_ENABLE_ERASED_DRIVE_H
#define ARRAYCONFIG_OPERATIONS_WRITE_ENABLE_ERASED_DRIVE_H

#include "core/device_operation.h"
#include "schema/logical_drive.h"
#include "schema/physical_drive.h"

namespace Operations {

class WriteEnableErasedDrive : public Schema::VisitorLogicalDrive,
                               public Schema::VisitorPhysicalDrive,
                               public Core::DeviceOperation {
public:
    WriteEnableErasedDrive();
    ~WriteEnableErasedDrive() override;

    Core::OperationReturn visit(Schema::LogicalDrive& device) override;
    Core::OperationReturn visit(Schema::PhysicalDrive& device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
