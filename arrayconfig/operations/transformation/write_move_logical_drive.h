// Moves one logical drive into another array of the controller: an existing
// data array of as many data drives with room for it, or a new array of
// unassigned drives.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_MOVE_LOGICAL_DRIVE_H
#define ARRAYCONFIG_OPERATIONS_WRITE_MOVE_LOGICAL_DRIVE_H

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/logical_drive.h"

namespace Operations {

class WriteMoveLogicalDrive : public Schema::VisitorLogicalDrive,
                              public Core::DeviceOperation,
                              public Core::CapabilityPublisher {
public:
    WriteMoveLogicalDrive();
    ~WriteMoveLogicalDrive() override;

    Core::OperationReturn visit(Schema::LogicalDrive& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
