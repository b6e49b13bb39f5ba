// Stops a drive erase that is queued or running. The same request, on an
// erase that has completed, gives the drive back for use: see
// WriteEnableErasedDrive. For a logical drive a successful request is
// followed by the tidy-up of its configuration record.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_STOP_DRIVE_ERASE_H
#define ARRAYCONFIG_OPERATIONS_WRITE_STOP_DRIVE_ERASE_H

#include "commands/device_access.h"
#include "core/device_operation.h"
#include "schema/logical_drive.h"
#include "schema/physical_drive.h"

namespace Operations {

// Sends the stop request for the drive (a logical drive when its type says
// so, else a physical drive) and, for a logical drive, shows it to the
// operating system again, with its spares given up when it shares its
// array. A failed tidy-up fails the result: the drive would otherwise stay
// hidden while the caller hears of success.
Core::OperationReturn stopDriveErase(Core::Device& device, BMICDevice& access);

class WriteStopDriveErase : public Schema::VisitorLogicalDrive,
                            public Schema::VisitorPhysicalDrive,
                            public Core::DeviceOperation {
public:
    WriteStopDriveErase();
    ~WriteStopDriveErase() override;

    Core::OperationReturn visit(Schema::LogicalDrive& device) override;
    Core::OperationReturn visit(Schema::PhysicalDrive& device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
