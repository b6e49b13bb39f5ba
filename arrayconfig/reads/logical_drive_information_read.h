// The read that fills a logical drive with what its controller knows about
// it: configuration and geometry, the active spares standing in for its
// drives, and the progress of an erase. In the late read pass it only
// decides the drive's type, once every logical drive has been read.
#ifndef ARRAYCONFIG_READS_LOGICAL_DRIVE_INFORMATION_READ_H
#define ARRAYCONFIG_READS_LOGICAL_DRIVE_INFORMATION_READ_H

#include <cstdint>

#include "commands/payloads/logical_drive_payloads.h"
#include "commands/payloads/monitoring_payloads.h"
#include "commands/payloads/physical_drive_payloads.h"
#include "common/containers.h"
#include "common/pointers.h"
#include "core/device_operation.h"
#include "schema/logical_drive.h"

namespace Operations {

class ReadLogicalDriveInfo : public Schema::VisitorLogicalDrive,
                             public Core::DeviceOperation,
                             public Core::PrivateAttributePublisher {
public:
    // Physical-drive indexes in logical-drive payloads count from here on
    // controllers without SAS features.
    static constexpr std::uint16_t NON_SAS_DRIVE_INDEX_BASE = 128;

    ReadLogicalDriveInfo();
    ~ReadLogicalDriveInfo() override;

    Core::OperationReturn visit(Schema::LogicalDrive& logicalDrive) override;
    using Core::DeviceOperation::visit;

    Common::string getName() const override;
    int getKind() const override;

    // The publishers, one per controller answer. The payloads come with the
    // sizes received: per-drive ranges are read only inside them.
    static void publishConfiguration(Schema::LogicalDrive& logicalDrive,
                                     const Common::copy_ptr<LOGICAL_DRIVE_CONFIG>& configuration);
    static void publishGeometry(Schema::LogicalDrive& logicalDrive,
                                const Common::copy_ptr<LOGICAL_DRIVE_CONFIG>& configuration);
    static void publishStatusAndProgress(Schema::LogicalDrive& logicalDrive,
                                         const Common::copy_ptr<LOGICAL_DRIVE_STATUS>& status);
    // The predictive-rebuild flags, where the controller rebuilds spares
    // predictively.
    static void publishSpareStatus(Schema::LogicalDrive& logicalDrive,
                                   const Common::copy_ptr<LOGICAL_DRIVE_STATUS>& status);
    static void publishSurfaceStatus(Schema::LogicalDrive& logicalDrive,
                                     const Common::copy_ptr<SURFACE_STATUS>& surface);
    // Late pass: data, cache or one half of a split mirror, found by
    // comparing the drive with the logical drive its other signature names.
    static void publishLogicalDriveType(Schema::LogicalDrive& logicalDrive);
    // Array accelerator and SSD caching; asks the controller for its cache
    // configuration and, for a caching drive, its cache statistics.
    static void publishCaching(Schema::LogicalDrive& logicalDrive,
                               const Common::copy_ptr<LOGICAL_DRIVE_CONFIG>& configuration);
    // The private map from an active spare's drive index to the index of the
    // drive it replaces; absent when no spare is active.
    static void publishActiveSpares(Schema::LogicalDrive& logicalDrive,
                                    const Common::copy_ptr<LOGICAL_DRIVE_STATUS>& status, std::uint16_t indexBase);
    static void publishEraseProgress(Schema::LogicalDrive& logicalDrive,
                                     const Common::copy_ptr<ERASE_STATE>& eraseState);

    // The packed backup time as "YYYY-MM-DD hh:mm".
    static Common::string backupTimeText(std::uint32_t packed);
};

}  // namespace Operations

#endif
