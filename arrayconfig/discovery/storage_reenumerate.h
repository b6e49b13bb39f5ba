// Refreshes an array controller's or a storage system's own part of the tree
// on request: all of it (DEFAULT), only the logical configuration (LOGICAL),
// or the device itself with its controllers and enclosures (PHYSICAL).
#ifndef ARRAYCONFIG_DISCOVERY_STORAGE_REENUMERATE_H
#define ARRAYCONFIG_DISCOVERY_STORAGE_REENUMERATE_H

#include "common/containers.h"
#include "core/attributes.h"
#include "core/capability.h"
#include "core/device.h"
#include "core/device_operation.h"

// Rediscovers only the logical configuration below a controller or storage
// system: arrays and initiators below the device, everything below arrays
// and logical drives. Children of the device itself are never dropped for not
// being found again.
class LogicalReenumeratePredicate : public Core::Device::ReenumeratePredicate {
public:
    bool includeDiscoverOperation(Common::shared_ptr<Core::Device> device,
                                  const Common::string& operationName) override;
    bool descendInto(Common::shared_ptr<Core::Device> device) override;
    bool includeWriteOperation(Common::shared_ptr<Core::Device> device, const Common::string& operationName) override;
    bool rediscoverChildren(Common::shared_ptr<Core::Device> device) override;
};

namespace Operations {

class WriteStorageReenumerate : public Core::DeviceOperation, public Core::CapabilityPublisher {
public:
    WriteStorageReenumerate();
    ~WriteStorageReenumerate() override;

    Core::OperationReturn visit(Core::Device& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    // Runs the named discover operation on the device, when it offers it,
    // then reenumerates every device of the type below it; false when any
    // step failed (a failed discovery ends the step at once).
    static bool rediscoverChildrenOfType(const Common::shared_ptr<Core::Device>& device, const Common::string& type,
                                         const Common::string& discoverOperation);
    static bool allSucceeded(const Common::list<Core::OperationReturn>& results);
};

} // namespace Operations

#endif
