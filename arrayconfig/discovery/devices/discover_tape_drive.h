// Discovery of the tape drives of a controller, storage system or drive
// cage: the non-disk devices whose inquiry reports a sequential-access (or,
// in one-button disaster-recovery mode, a CD/DVD) device.
#ifndef ARRAYCONFIG_DISCOVERY_DEVICES_DISCOVER_TAPE_DRIVE_H
#define ARRAYCONFIG_DISCOVERY_DEVICES_DISCOVER_TAPE_DRIVE_H

#include "core/device_operation.h"
#include "schema/array_controller.h"
#include "schema/drive_cage.h"
#include "schema/storage_system.h"

namespace Operations {

class DiscoverTapeDrive : public Schema::VisitorArrayController,
                          public Schema::VisitorDriveCage,
                          public Schema::VisitorStorageSystem,
                          public Core::DeviceOperation {
public:
    DiscoverTapeDrive();
    ~DiscoverTapeDrive() override;
    Core::OperationReturn visit(Schema::ArrayController& device) override;
    Core::OperationReturn visit(Schema::DriveCage& device) override;
    Core::OperationReturn visit(Schema::StorageSystem& device) override;
    using Core::DeviceOperation::visit;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
