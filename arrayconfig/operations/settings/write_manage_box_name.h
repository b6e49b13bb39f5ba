// Gives a storage system its box name, held in the controller's parameter
// block.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_MANAGE_BOX_NAME_H
#define ARRAYCONFIG_OPERATIONS_WRITE_MANAGE_BOX_NAME_H

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/storage_system.h"

namespace Operations {

class WriteManageBoxName : public Schema::VisitorStorageSystem,
                           public Core::DeviceOperation,
                           public Core::CapabilityPublisher {
public:
    WriteManageBoxName();
    ~WriteManageBoxName() override;

    Core::OperationReturn visit(Schema::StorageSystem& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    // Printable characters only, none that separates the fields of a
    // script or capture (INI or XML).
    static bool isAcceptableName(const Common::string& name);
};

}  // namespace Operations

#endif
