// Writes the split read cache size of a controller with a split cache into
// the system ROM's variable.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_SET_SPLIT_READ_CACHE_H
#define ARRAYCONFIG_OPERATIONS_WRITE_SET_SPLIT_READ_CACHE_H

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array_controller.h"

namespace Operations {

class WriteSetSplitReadCache : public Schema::VisitorArrayController,
                               public Core::DeviceOperation,
                               public Core::CapabilityPublisher {
public:
    WriteSetSplitReadCache();
    ~WriteSetSplitReadCache() override;

    Core::OperationReturn visit(Schema::ArrayController& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
