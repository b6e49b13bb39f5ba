// Gives a logical drive of a storage system with redundant controllers its
// controller slot in the current and the preferred ownership maps.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_SET_PREFERRED_PATH_H
#define ARRAYCONFIG_OPERATIONS_WRITE_SET_PREFERRED_PATH_H

#include <cstddef>
#include <cstdint>

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/logical_drive.h"

namespace Operations {

class WriteSetPreferredPath : public Schema::VisitorLogicalDrive,
                              public Core::DeviceOperation,
                              public Core::CapabilityPublisher {
public:
    WriteSetPreferredPath();
    ~WriteSetPreferredPath() override;

    Core::OperationReturn visit(Schema::LogicalDrive& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    // Sets (slot 1) or clears (slot 0) the drive's bit in both ownership maps
    // of a redundant-controller block of `length` bytes. Controllers of at
    // most 32 logical drives keep the maps in the dwords at 124 and 128; larger
    // ones at the offsets the words at 136 and 138 hold, which must leave the
    // whole map inside the block. False, the block untouched, when they do not.
    static bool setOwnership(std::uint8_t* block, std::size_t length, std::uint16_t maxLogicalDrives,
                             std::uint16_t drive, bool slotOne);
};

}  // namespace Operations

#endif
