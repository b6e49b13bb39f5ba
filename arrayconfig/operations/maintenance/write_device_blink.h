// Makes the drives of a controller, storage system, array, logical drive,
// drive, cage or enclosure blink for a given time, through the controller's
// maintenance block (one flag byte per drive).
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_DEVICE_BLINK_H
#define ARRAYCONFIG_OPERATIONS_WRITE_DEVICE_BLINK_H

#include <cstdint>
#include <vector>

#include "commands/drive_maps.h"
#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/drive_cage.h"
#include "schema/logical_drive.h"
#include "schema/physical_drive.h"
#include "schema/storage_enclosure.h"
#include "schema/storage_system.h"

namespace Operations {

class WriteDeviceBlink : public Schema::VisitorArrayController,
                         public Schema::VisitorArray,
                         public Schema::VisitorDriveCage,
                         public Schema::VisitorLogicalDrive,
                         public Schema::VisitorPhysicalDrive,
                         public Schema::VisitorStorageEnclosure,
                         public Schema::VisitorStorageSystem,
                         public Core::DeviceOperation,
                         public Core::CapabilityPublisher {
public:
    WriteDeviceBlink();
    ~WriteDeviceBlink() override;

    Core::OperationReturn visit(Schema::ArrayController& device) override;
    Core::OperationReturn visit(Schema::Array& device) override;
    Core::OperationReturn visit(Schema::DriveCage& device) override;
    Core::OperationReturn visit(Schema::LogicalDrive& device) override;
    Core::OperationReturn visit(Schema::PhysicalDrive& device) override;
    Core::OperationReturn visit(Schema::StorageEnclosure& device) override;
    Core::OperationReturn visit(Schema::StorageSystem& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    // Edits a maintenance block as read (`block`, its whole length) for the
    // drive set: duration and elapsed time, then bit 0 of each drive's flag
    // byte, at byte n of the flag area, or 128 + n on a controller without
    // SAS features. The flag area is the 256 bytes at 8, or, for more than
    // 128 drives, `maxPhysicalDrives` bytes at the offset the word at 264
    // holds. False, the block untouched, when that area does not lie inside
    // the block past its fixed fields, or a drive's byte falls outside it.
    static bool editMaintenanceBlock(std::vector<std::uint8_t>& block, std::uint16_t maxPhysicalDrives, bool sas,
                                     const DriveMap& drives, std::uint32_t duration, bool concatenate);

private:
    Core::OperationReturn blinkDrives(Core::Device& device, BMICDevice& access, const DriveMap& drives);
};

}  // namespace Operations

#endif
