// Makes an existing logical drive larger from the free space of its array.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_EXTEND_LOGICAL_DRIVE_H
#define ARRAYCONFIG_OPERATIONS_WRITE_EXTEND_LOGICAL_DRIVE_H

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array.h"
#include "schema/logical_drive.h"

namespace Operations {

class WriteExtendLogicalDrive : public Schema::VisitorLogicalDrive, public Core::DeviceOperation, public Core::CapabilityPublisher {
public:
    WriteExtendLogicalDrive();
    ~WriteExtendLogicalDrive() override;

    Core::OperationReturn visit(Schema::LogicalDrive& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
