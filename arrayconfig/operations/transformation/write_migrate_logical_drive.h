// Changes the RAID level, stripe size and parity groups of an existing logical drive in place.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_MIGRATE_LOGICAL_DRIVE_H
#define ARRAYCONFIG_OPERATIONS_WRITE_MIGRATE_LOGICAL_DRIVE_H

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array.h"
#include "schema/logical_drive.h"

namespace Operations {

class WriteMigrateLogicalDrive : public Schema::VisitorLogicalDrive, public Core::DeviceOperation, public Core::CapabilityPublisher {
public:
    WriteMigrateLogicalDrive();
    ~WriteMigrateLogicalDrive() override;

    Core::OperationReturn visit(Schema::LogicalDrive& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
