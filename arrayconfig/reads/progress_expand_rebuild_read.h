// The read that refreshes how far a running expansion or rebuild of one
// logical drive has come. It runs in no re-enumeration pass, only when it is
// performed by name, and returns the progress in its result as well.
#ifndef ARRAYCONFIG_READS_PROGRESS_EXPAND_REBUILD_READ_H
#define ARRAYCONFIG_READS_PROGRESS_EXPAND_REBUILD_READ_H

#include <cstdint>

#include "commands/payloads/logical_drive_payloads.h"
#include "core/device_operation.h"
#include "core/attributes.h"
#include "schema/logical_drive.h"

namespace Operations {

class ReadExpandRebuildInfo : public Schema::VisitorLogicalDrive, public Core::DeviceOperation {
public:
    ReadExpandRebuildInfo();
    ~ReadExpandRebuildInfo() override;

    Core::OperationReturn visit(Schema::LogicalDrive& logicalDrive) override;
    using Core::DeviceOperation::visit;

    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    // Blocks still to recover: the 32-bit count, or its 64-bit twin when the
    // 32-bit one is saturated and the twin holds a count.
    static std::uint64_t blocksLeft(const LOGICAL_DRIVE_STATUS& status);
    // Publishes the progress that belongs to the status text already on the
    // logical drive, on the drive and then into the result.
    static void publishProgress(Core::Device& logicalDrive, std::uint64_t left, Core::OperationReturn& result);
};

}  // namespace Operations

#endif
