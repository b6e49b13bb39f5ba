// Switches the array accelerator (the controller cache as one logical drive
// uses it) per logical drive, and the no-battery write cache and
// wait-for-cache-room options of the controller.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_MANAGE_ARRAY_ACCELERATOR_H
#define ARRAYCONFIG_OPERATIONS_WRITE_MANAGE_ARRAY_ACCELERATOR_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "commands/device_access.h"
#include "commands/drive_maps.h"
#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array_controller.h"
#include "schema/storage_system.h"

namespace Operations {

class WriteManageArrayAccelerator : public Schema::VisitorStorageSystem,
                                    public Schema::VisitorArrayController,
                                    public Core::DeviceOperation,
                                    public Core::CapabilityPublisher {
public:
    WriteManageArrayAccelerator();
    ~WriteManageArrayAccelerator() override;

    Core::OperationReturn visit(Schema::StorageSystem& device) override;
    Core::OperationReturn visit(Schema::ArrayController& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    // Stores the accelerator map (bit set = on) into a cache configuration
    // block of `length` bytes as the controller keeps it: inverted, in the
    // dword at 0 for controllers of up to 32 logical drives, else at the
    // offset the word at 9 holds, which must leave the map inside the block.
    // False, the block untouched, when it does not.
    static bool storeAcceleratorMap(std::uint8_t* block, std::size_t length, std::uint16_t maxLogicalDrives,
                                    const std::uint8_t* map, std::size_t mapBytes);

private:
    Core::OperationReturn execute(Core::Device& device, BMICDevice& access);
};

// Turns the array accelerator on or off for the listed logical drives of the
// controller, keeping every other drive's present state, by one read and one
// write of the cache configuration block. The result starts as a success and
// carries the failure of either command.
void setArrayAcceleratorForDrives(Core::OperationReturn& result, Schema::ArrayController& controller, bool enable,
                                  const std::vector<std::uint16_t>& drives);

}  // namespace Operations

#endif
