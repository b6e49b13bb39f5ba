// Configures a whole controller: arrays of its unassigned drives first, then
// logical drives in the unused space of every array.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_AUTO_CONFIGURE_STORAGE_H
#define ARRAYCONFIG_OPERATIONS_WRITE_AUTO_CONFIGURE_STORAGE_H

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array_controller.h"
#include "schema/storage_system.h"

namespace Operations {

class WriteAutoConfigureStorage : public Schema::VisitorStorageSystem,
                                  public Schema::VisitorArrayController,
                                  public Core::DeviceOperation,
                                  public Core::CapabilityPublisher {
public:
    WriteAutoConfigureStorage();
    ~WriteAutoConfigureStorage() override;

    Core::OperationReturn visit(Schema::StorageSystem& device) override;
    Core::OperationReturn visit(Schema::ArrayController& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

private:
    Core::OperationReturn execute(Core::Device& device);
};

}  // namespace Operations

#endif
