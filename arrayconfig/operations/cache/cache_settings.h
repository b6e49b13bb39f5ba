// Steers the command cache: on the mod root it switches the cache module and
// its virtual state, device-cache default and inheritance; on a storage
// system, an array controller or a controller without the array firmware it
// switches the device cache of the controllers' handles and empties them.
#ifndef ARRAYCONFIG_OPERATIONS_CACHE_SETTINGS_H
#define ARRAYCONFIG_OPERATIONS_CACHE_SETTINGS_H

#include "core/capability.h"
#include "core/device_operation.h"

namespace Operations {

// One body for every device class it serves: it answers the device
// operation's own visit instead of a visitor of each class.
class WriteCacheSettings : public Core::DeviceOperation, public Core::CapabilityPublisher {
public:
    WriteCacheSettings();
    ~WriteCacheSettings() override;

    Core::OperationReturn visit(Core::Device& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

// Switches the cache on from the root, with every device caching by default
// and the virtual state off, when the root offers the operation; the answer
// is not looked at: a cache that stays off changes nothing.
void enableCacheModule(const Common::shared_ptr<Core::Device>& root);

// A single, absolute text argument class of the cache operations, and one
// of its values.
Common::shared_ptr<Core::Capability> cacheStringClass(const char* name, const char* range);
void addCacheInstance(Common::shared_ptr<Core::Capability>& cls, const char* value, bool isDefault, bool isCurrent);

// The driver handle whose device cache the operation steers on this device;
// null for a device without one.
void* cacheHandleOf(Core::Device& device);

}  // namespace Operations

#endif
