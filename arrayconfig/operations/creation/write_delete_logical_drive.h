// Deletes one logical drive: the settings reset first when it is the
// controller's last one, then the shared deletion routine, and afterwards the
// release of spares that no remaining drive of the array can use.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_DELETE_LOGICAL_DRIVE_H
#define ARRAYCONFIG_OPERATIONS_WRITE_DELETE_LOGICAL_DRIVE_H

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/logical_drive.h"

namespace Operations {

class WriteDeleteLogicalDrive : public Schema::VisitorLogicalDrive,
                                public Core::DeviceOperation,
                                public Core::CapabilityPublisher {
public:
    WriteDeleteLogicalDrive();
    ~WriteDeleteLogicalDrive() override;

    Core::OperationReturn visit(Schema::LogicalDrive& drive) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
