// Switches the write cache of the physical drives behind an array controller
// or storage system.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_SET_DRIVE_WRITE_CACHE_H
#define ARRAYCONFIG_OPERATIONS_WRITE_SET_DRIVE_WRITE_CACHE_H

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array_controller.h"
#include "schema/storage_system.h"

namespace Operations {

class WriteSetDriveWriteCache : public Schema::VisitorStorageSystem,
                                public Schema::VisitorArrayController,
                                public Core::DeviceOperation,
                                public Core::CapabilityPublisher {
public:
    WriteSetDriveWriteCache();
    ~WriteSetDriveWriteCache() override;

    Core::OperationReturn visit(Schema::StorageSystem& device) override;
    Core::OperationReturn visit(Schema::ArrayController& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

private:
    Core::OperationReturn execute(BMICDevice& access);
};

}  // namespace Operations

#endif
