// Moves the logical drives of an array of solid-state drives onto the
// controller's accelerated I/O path (bypassing its cache) or back to the
// independent mode, in each drive's configuration block and in the
// controller's accelerator map.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_MANAGE_LOGICAL_DRIVE_ACCELERATION_H
#define ARRAYCONFIG_OPERATIONS_WRITE_MANAGE_LOGICAL_DRIVE_ACCELERATION_H

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array.h"

namespace Operations {

class WriteManageLogicalDriveAcceleration : public Schema::VisitorArray,
                                            public Core::DeviceOperation,
                                            public Core::CapabilityPublisher {
public:
    WriteManageLogicalDriveAcceleration();
    ~WriteManageLogicalDriveAcceleration() override;

    Core::OperationReturn visit(Schema::Array& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

// The controller whose commands serve the device: the device itself when it
// is an array controller, else the nearest storage system, array controller
// or host bus adapter above it, and below one that is no array controller
// the first array controller. Empty when there is none.
Common::shared_ptr<Core::Device> findAccessController(const Common::shared_ptr<Core::Device>& device);

}  // namespace Operations

#endif
