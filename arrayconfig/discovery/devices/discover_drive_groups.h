// Discovery of the mirror groups of a RAID 1, 1+0 or ADM logical drive and
// the parity groups of a RAID 50 or 60 logical drive, from the controller's
// drive-pair table of the logical drive.
#ifndef ARRAYCONFIG_DISCOVERY_DEVICES_DISCOVER_DRIVE_GROUPS_H
#define ARRAYCONFIG_DISCOVERY_DEVICES_DISCOVER_DRIVE_GROUPS_H

#include "core/device_operation.h"
#include "schema/logical_drive.h"

namespace Operations {

class DiscoverMirrorGroup : public Schema::VisitorLogicalDrive, public Core::DeviceOperation {
public:
    DiscoverMirrorGroup();
    ~DiscoverMirrorGroup() override;
    Core::OperationReturn visit(Schema::LogicalDrive& device) override;
    using Core::DeviceOperation::visit;
    Common::string getName() const override;
    int getKind() const override;
};

class DiscoverParityGroup : public Schema::VisitorLogicalDrive, public Core::DeviceOperation {
public:
    DiscoverParityGroup();
    ~DiscoverParityGroup() override;
    Core::OperationReturn visit(Schema::LogicalDrive& device) override;
    using Core::DeviceOperation::visit;
    Common::string getName() const override;
    int getKind() const override;
};

}  // namespace Operations

#endif
