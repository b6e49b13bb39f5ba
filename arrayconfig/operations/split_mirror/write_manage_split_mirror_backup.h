// Manages a split-mirror backup: joins the backup with its primary again
// (remirror, keeping the primary's data, or roll back, keeping the backup's)
// or turns the backup's logical drives into ordinary ones.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_MANAGE_SPLIT_MIRROR_BACKUP_H
#define ARRAYCONFIG_OPERATIONS_WRITE_MANAGE_SPLIT_MIRROR_BACKUP_H

#include "commands/drive_maps.h"
#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array.h"

namespace Operations {

class WriteManageSplitMirrorBackup : public Schema::VisitorArray,
                                     public Core::DeviceOperation,
                                     public Core::CapabilityPublisher {
public:
    WriteManageSplitMirrorBackup();
    ~WriteManageSplitMirrorBackup() override;

    Core::OperationReturn visit(Schema::Array& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    // The first other array whose logical drives are this one's backup halves.
    static Common::shared_ptr<Core::Device> findMatchingArray(const Common::shared_ptr<Core::Device>& array);
    static bool isCompatibleMirrorPair(const Common::shared_ptr<Core::Device>& controller,
                                       const Common::shared_ptr<Core::Device>& a,
                                       const Common::shared_ptr<Core::Device>& b);
    static void collectLogicalDriveNumbers(const Common::shared_ptr<Core::Device>& device, LogicalDriveMap& map);
};

}  // namespace Operations

#endif
