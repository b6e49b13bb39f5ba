// Discovery of the physical drives of a RAID controller, storage system or
// drive cage. A drive is known by its drive index; the operation decides per
// index whether the drive holds data, is a spare or is unassigned. Drives
// that lie in a drive cage hang below the cage, the others below the
// controller.
#ifndef ARRAYCONFIG_DISCOVERY_DEVICES_DISCOVER_PHYSICAL_DRIVE_H
#define ARRAYCONFIG_DISCOVERY_DEVICES_DISCOVER_PHYSICAL_DRIVE_H

#include "core/device_operation.h"
#include "schema/array_controller.h"
#include "schema/drive_cage.h"
#include "schema/storage_system.h"

namespace Operations {

class DiscoverPhysicalDrive : public Schema::VisitorArrayController,
                              public Schema::VisitorDriveCage,
                              public Schema::VisitorStorageSystem,
                              public Core::DeviceOperation,
                              public Core::PrivateAttributePublisher {
public:
    DiscoverPhysicalDrive();
    ~DiscoverPhysicalDrive() override;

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
