// Removes a controller's whole logical configuration: the settings reset
// first, then every logical drive on the controller, then the arrays are
// marked deleted in the tree.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_CLEAR_CONFIGURATION_H
#define ARRAYCONFIG_OPERATIONS_WRITE_CLEAR_CONFIGURATION_H

#include "core/device_operation.h"
#include "schema/array_controller.h"
#include "schema/storage_system.h"

namespace Operations {

class WriteClearConfiguration : public Schema::VisitorStorageSystem,
                                public Schema::VisitorArrayController,
                                public Core::DeviceOperation {
public:
    WriteClearConfiguration();
    ~WriteClearConfiguration() override;

    Core::OperationReturn visit(Schema::StorageSystem& device) override;
    Core::OperationReturn visit(Schema::ArrayController& device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    Core::OperationReturn execute(Core::Device& controller);
};

}  // namespace Operations

#endif
