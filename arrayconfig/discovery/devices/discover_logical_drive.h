// Discovery of the logical drives of an array, and of the operating-system
// disk extents of a logical drive.
#ifndef ARRAYCONFIG_DISCOVERY_DEVICES_DISCOVER_LOGICAL_DRIVE_H
#define ARRAYCONFIG_DISCOVERY_DEVICES_DISCOVER_LOGICAL_DRIVE_H

#include "core/device_operation.h"
#include "schema/array.h"
#include "schema/logical_drive.h"

namespace Operations {

// From the driver's logical-drive objects when the running re-enumeration
// started elsewhere (every capture), else from the records that array
// discovery stored in the array. Always succeeds.
class DiscoverLogicalDrive : public Schema::VisitorArray, public Core::DeviceOperation {
public:
    DiscoverLogicalDrive();
    ~DiscoverLogicalDrive() override;

    Core::OperationReturn visit(Schema::Array& device) override;
    using Core::DeviceOperation::visit;

    Common::string getName() const override;
    int getKind() const override;
};

// One child per disk extent (object type 0x8008) the library lists below the
// logical drive's handle. Always succeeds.
class DiscoverDiskExtent : public Schema::VisitorLogicalDrive, public Core::DeviceOperation {
public:
    DiscoverDiskExtent();
    ~DiscoverDiskExtent() override;

    Core::OperationReturn visit(Schema::LogicalDrive& device) override;
    using Core::DeviceOperation::visit;

    Common::string getName() const override;
    int getKind() const override;
};

}  // namespace Operations

#endif
