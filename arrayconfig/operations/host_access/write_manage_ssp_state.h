// Switches selective storage presentation of a storage system on (an access
// list holding the first online host without LUNs) or off.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_MANAGE_SSP_STATE_H
#define ARRAYCONFIG_OPERATIONS_WRITE_MANAGE_SSP_STATE_H

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/storage_system.h"

namespace Operations {

class WriteManageSSPState : public Schema::VisitorStorageSystem,
                            public Core::DeviceOperation,
                            public Core::CapabilityPublisher {
public:
    WriteManageSSPState();
    ~WriteManageSSPState() override;

    Core::OperationReturn visit(Schema::StorageSystem& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

private:
    // False with the reason in refusal when presentation stays off.
    static bool enableAccessControl(Schema::StorageSystem& system, Core::OperationReturn& refusal);
};

}  // namespace Operations

#endif
