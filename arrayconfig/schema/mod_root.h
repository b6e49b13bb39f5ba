// The root of the device tree: one per process, made by the device factory
// through the maker installed with installRootMaker, never rediscovered.
#ifndef ARRAYCONFIG_SCHEMA_MOD_ROOT_H
#define ARRAYCONFIG_SCHEMA_MOD_ROOT_H

#include "core/module.h"
#include "schema/device_class.h"

namespace Schema {

class ModRoot : public DeviceBase<ModRoot, Core::DeviceComposite>,
                public DeviceOperationRegistry<ModRoot>,
                public PoolMarker<ModRoot, 1> {
public:
    // "MR:" and the number of roots made before this one.
    ModRoot();
    // Keeps the unique id; the copy refers to itself, the counter stays.
    ModRoot(const ModRoot& other);
    ~ModRoot() override;

    bool isSameDevice(const Core::Device* other) const override;
    Common::string buildUniqueId() const override;
    // Shares the count of the root's own reference: the root has no parent
    // list entry to share.
    Common::shared_ptr<Core::Device> getSharedThis() const override;
    Common::shared_ptr<Core::Device> clone() const override;
    Core::OperationReturn accept(Core::VisitorDevice* visitor) override;

private:
    Common::string m_uniqueId;
    // Never owns a count: every getSharedThis shares the owners' one count,
    // made by the first call, and the last release deletes the root.
    mutable Common::weak_ref<Core::Device> m_self;
};

// Makes the device factory build a ModRoot on its first getRoot.
void installRootMaker();

}  // namespace Schema

#endif
