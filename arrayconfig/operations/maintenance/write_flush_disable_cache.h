// Tells an array controller to flush its write cache or to switch the cache
// off.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_FLUSH_DISABLE_CACHE_H
#define ARRAYCONFIG_OPERATIONS_WRITE_FLUSH_DISABLE_CACHE_H

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array_controller.h"

namespace Operations {

class WriteFlushDisableCache : public Schema::VisitorArrayController,
                               public Core::DeviceOperation,
                               public Core::CapabilityPublisher {
public:
    WriteFlushDisableCache();
    ~WriteFlushDisableCache() override;

    Core::OperationReturn visit(Schema::ArrayController& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
