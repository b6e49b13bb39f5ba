// The command cache's operations on its virtual state: saving a controller's
// queued configuration writes, beginning and rolling back transactions of
// its caches, and handing the cache to serialization. One body per
// operation serves every device class it is registered for.
#ifndef ARRAYCONFIG_OPERATIONS_CACHE_STATE_OPERATIONS_H
#define ARRAYCONFIG_OPERATIONS_CACHE_STATE_OPERATIONS_H

#include "core/capability.h"
#include "core/device_operation.h"

namespace Operations {

class WriteCacheSerialization : public Core::DeviceOperation, public Core::CapabilityPublisher {
public:
    WriteCacheSerialization();
    ~WriteCacheSerialization() override;

    Core::OperationReturn visit(Core::Device& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

class WriteSaveVirtualState : public Core::DeviceOperation {
public:
    WriteSaveVirtualState();
    ~WriteSaveVirtualState() override;

    Core::OperationReturn visit(Core::Device& device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

class WriteTransactionOptions : public Core::DeviceOperation, public Core::CapabilityPublisher {
public:
    WriteTransactionOptions();
    ~WriteTransactionOptions() override;

    Core::OperationReturn visit(Core::Device& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
