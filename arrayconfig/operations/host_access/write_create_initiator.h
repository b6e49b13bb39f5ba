// Registers a host connection on a storage system: an entry of the
// controller's server-name table pairing an initiator id with a connection
// name.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_CREATE_INITIATOR_H
#define ARRAYCONFIG_OPERATIONS_WRITE_CREATE_INITIATOR_H

#include <cstdint>
#include <utility>

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/storage_system.h"

namespace Operations {

class WriteCreateInitiator : public Schema::VisitorStorageSystem,
                             public Core::DeviceOperation,
                             public Core::CapabilityPublisher {
public:
    WriteCreateInitiator();
    ~WriteCreateInitiator() override;

    Core::OperationReturn visit(Schema::StorageSystem& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    // The id length in characters a bus type allows: (minimum, maximum).
    static std::pair<std::uint64_t, std::uint64_t> initiatorIdLengthLimits(const Common::string& busType);
};

}  // namespace Operations

#endif
