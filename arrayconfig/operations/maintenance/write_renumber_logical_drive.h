// Gives a logical drive another number by exchanging its number with a
// target number in the controller's reorder table; a drive holding the
// target number takes the old one.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_RENUMBER_LOGICAL_DRIVE_H
#define ARRAYCONFIG_OPERATIONS_WRITE_RENUMBER_LOGICAL_DRIVE_H

#include <cstdint>

#include "commands/payloads/logical_drive_payloads.h"
#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/logical_drive.h"

namespace Operations {

class WriteRenumberLogicalDrive : public Schema::VisitorLogicalDrive,
                                  public Core::DeviceOperation,
                                  public Core::CapabilityPublisher {
public:
    WriteRenumberLogicalDrive();
    ~WriteRenumberLogicalDrive() override;

    Core::OperationReturn visit(Schema::LogicalDrive& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    // The most logical drives whose extended table (44 + 2 x max bytes)
    // fits the 512-byte transfer.
    static constexpr std::uint16_t MAX_TABLE_ENTRIES = 234;

    // The identity table over the controller's `maxLogicalDrives` numbers
    // with `current` and `target` exchanged: one byte per entry at 0 for up
    // to 32 drives, else the extended header and two bytes per entry at 44.
    // False, the block untouched, when either number has no entry or the
    // table does not fit the block.
    static bool buildReorderTable(std::uint16_t maxLogicalDrives, std::uint16_t current, std::uint16_t target,
                                  REORDER_LOGICAL_DRIVES& block);
};

}  // namespace Operations

#endif
