// Grants and revokes host connections' access to a logical drive (its LUN)
// or to every LUN of a storage system, in the controller's access list.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_MANAGE_SSP_ACL_H
#define ARRAYCONFIG_OPERATIONS_WRITE_MANAGE_SSP_ACL_H

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/logical_drive.h"
#include "schema/storage_system.h"

namespace Operations {

class WriteManageSSPACL : public Schema::VisitorStorageSystem,
                          public Schema::VisitorLogicalDrive,
                          public Core::DeviceOperation,
                          public Core::CapabilityPublisher {
public:
    WriteManageSSPACL();
    ~WriteManageSSPACL() override;

    Core::OperationReturn visit(Schema::StorageSystem& device) override;
    Core::OperationReturn visit(Schema::LogicalDrive& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

private:
    Core::OperationReturn manageAccessList(const Common::shared_ptr<Core::Device>& system, unsigned short lun);
};

}  // namespace Operations

#endif
