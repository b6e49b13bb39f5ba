// Turns the unassigned drives of a controller into arrays, one group of
// equal drives per pass, each with a spare on request.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_CONFIGURE_UNASSIGNED_PHYSICAL_DRIVE_H
#define ARRAYCONFIG_OPERATIONS_WRITE_CONFIGURE_UNASSIGNED_PHYSICAL_DRIVE_H

#include <cstdint>

#include "common/containers.h"
#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array_controller.h"
#include "schema/storage_system.h"

namespace Operations {

class WriteConfigureUnassignedPhysicalDrive : public Schema::VisitorStorageSystem,
                                              public Schema::VisitorArrayController,
                                              public Core::DeviceOperation,
                                              public Core::CapabilityPublisher {
public:
    typedef Common::list<Common::shared_ptr<Core::Device>> DeviceList;

    WriteConfigureUnassignedPhysicalDrive();
    ~WriteConfigureUnassignedPhysicalDrive() override;

    Core::OperationReturn visit(Schema::StorageSystem& device) override;
    Core::OperationReturn visit(Schema::ArrayController& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    static std::uint8_t minimumDrivesForRaid(const Common::string& raid);
    // Data drives (trimmed to what the level takes) and spares of one pass.
    static void splitDataAndSpareDrives(const Common::shared_ptr<Core::Device>& controller, const DeviceList& candidates,
                                        const Common::string& raid, bool assignSpare, DeviceList& data,
                                        DeviceList& spares);

private:
    Core::OperationReturn execute(Core::Device& device);
};

}  // namespace Operations

#endif
