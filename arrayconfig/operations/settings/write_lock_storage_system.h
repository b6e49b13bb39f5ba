// Take and give back a storage system's configuration lock, which its
// controller grants to one host at a time; the controller's answer becomes
// the storage system's lock state.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_LOCK_STORAGE_SYSTEM_H
#define ARRAYCONFIG_OPERATIONS_WRITE_LOCK_STORAGE_SYSTEM_H

#include <cstdint>

#include "core/device_operation.h"
#include "schema/storage_system.h"

namespace Operations {

class WriteLockStorageSystem : public Schema::VisitorStorageSystem, public Core::DeviceOperation {
public:
    WriteLockStorageSystem();
    ~WriteLockStorageSystem() override;

    Core::OperationReturn visit(Schema::StorageSystem& device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    // The lock state a reply gives, or null for a reply that says nothing.
    static const char* lockStateOf(bool lock, std::uint32_t reply);
};

class WriteUnlockStorageSystem : public Schema::VisitorStorageSystem, public Core::DeviceOperation {
public:
    WriteUnlockStorageSystem();
    ~WriteUnlockStorageSystem() override;

    Core::OperationReturn visit(Schema::StorageSystem& device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
