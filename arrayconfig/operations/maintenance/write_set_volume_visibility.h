// Hides a logical drive, or every logical drive of an array, from the
// operating system, or shows it again: bit 1 of the configuration record's
// BIOS-disable byte.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_SET_VOLUME_VISIBILITY_H
#define ARRAYCONFIG_OPERATIONS_WRITE_SET_VOLUME_VISIBILITY_H

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array.h"
#include "schema/logical_drive.h"

namespace Operations {

class WriteSetVolumeVisibility : public Schema::VisitorLogicalDrive,
                                 public Schema::VisitorArray,
                                 public Core::DeviceOperation,
                                 public Core::CapabilityPublisher {
public:
    WriteSetVolumeVisibility();
    ~WriteSetVolumeVisibility() override;

    Core::OperationReturn visit(Schema::LogicalDrive& device) override;
    Core::OperationReturn visit(Schema::Array& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

private:
    // The argument checked once; ARGUMENT_MISSING or _INVALID on the result
    // otherwise.
    bool checkArgument(Core::OperationReturn& result) const;
    void setVisibility(Schema::LogicalDrive& device, Core::OperationReturn& result);
};

}  // namespace Operations

#endif
