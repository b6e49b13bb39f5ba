// Discovery of the storage enclosures of an array controller or storage
// system: every box that answers SENSE BUS PARAMETERS and passes the
// identification test becomes an enclosure, known by its identity text.
#ifndef ARRAYCONFIG_DISCOVERY_DEVICES_DISCOVER_STORAGE_ENCLOSURE_H
#define ARRAYCONFIG_DISCOVERY_DEVICES_DISCOVER_STORAGE_ENCLOSURE_H

#include "core/device_operation.h"
#include "schema/array_controller.h"
#include "schema/controller_devices.h"
#include "schema/storage_system.h"

namespace Operations {

class DiscoverStorageEnclosure : public Schema::VisitorArrayController,
                                 public Schema::VisitorStorageSystem,
                                 public Schema::VisitorHostBusAdapter,
                                 public Core::DeviceOperation,
                                 public Core::PrivateAttributePublisher {
public:
    DiscoverStorageEnclosure();
    ~DiscoverStorageEnclosure() override;

    Core::OperationReturn visit(Schema::ArrayController& device) override;
    Core::OperationReturn visit(Schema::StorageSystem& device) override;
    Core::OperationReturn visit(Schema::HostBusAdapter& device) override;
    using Core::DeviceOperation::visit;

    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

// One drive cage per location pair of a storage enclosure.
class DiscoverDriveCage : public Schema::VisitorStorageEnclosure, public Core::DeviceOperation {
public:
    DiscoverDriveCage();
    ~DiscoverDriveCage() override;

    Core::OperationReturn visit(Schema::StorageEnclosure& device) override;
    using Core::DeviceOperation::visit;

    Common::string getName() const override;
    int getKind() const override;
};

}  // namespace Operations

#endif
