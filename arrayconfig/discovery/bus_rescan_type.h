// The root device's bus-rescan write operation: one argument sets both the
// program's own rescan setting (read by the operations that change what disks
// the host sees) and the driver library's rescan option.
//
// The setting itself lives with the device classes (schema's
// Operations::WriteBusRescanType holder), which the deletions below this
// layer read; the operation class therefore carries its own name here.
#ifndef ARRAYCONFIG_DISCOVERY_BUS_RESCAN_TYPE_H
#define ARRAYCONFIG_DISCOVERY_BUS_RESCAN_TYPE_H

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/device_class.h"

namespace Operations {

class WriteBusRescanTypeOperation : public Schema::VisitorModRoot,
                                    public Core::DeviceOperation,
                                    public Core::CapabilityPublisher {
public:
    WriteBusRescanTypeOperation();
    ~WriteBusRescanTypeOperation() override;

    Core::OperationReturn visit(Schema::ModRoot& root) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;

    // Library option 1. A library that cannot answer counts as on.
    static bool isDriverBusRescanEnabled();
    static bool setDriverBusRescan(bool enabled);
};

} // namespace Operations

#endif
