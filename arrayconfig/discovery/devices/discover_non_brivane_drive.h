// Discovery of the drives behind a controller outside the RAID family. Such a
// controller keeps no configuration of its own, so every drive the driver
// library lists is asked directly who it is: IDENTIFY DEVICE for SATA, the
// inquiry pages, MODE SENSE and READ CAPACITY for SAS.
#ifndef ARRAYCONFIG_DISCOVERY_DEVICES_DISCOVER_NON_BRIVANE_DRIVE_H
#define ARRAYCONFIG_DISCOVERY_DEVICES_DISCOVER_NON_BRIVANE_DRIVE_H

#include <string>
#include <utility>
#include <vector>

#include "commands/device_access.h"
#include "core/device_operation.h"
#include "schema/controller_devices.h"

namespace Operations {

// What one drive says about itself: the identity text that keys it and its
// attributes in the order they are published (empty values left out).
struct NonBrivaneDriveIdentity {
    std::string identifier;
    std::vector<std::pair<std::string, std::string>> attributes;
};

// True when the drive answered enough to be published.
bool identifyAtaDrive(VQDevice& drive, NonBrivaneDriveIdentity& identity);
bool identifyScsiDrive(SCSIDevice& drive, NonBrivaneDriveIdentity& identity);

class DiscoverNonBrivanePhysicalDrive : public Schema::VisitorNonBrivaneController,
                                        public Core::DeviceOperation,
                                        public Core::PrivateAttributePublisher {
public:
    DiscoverNonBrivanePhysicalDrive();
    ~DiscoverNonBrivanePhysicalDrive() override;
    Core::OperationReturn visit(Schema::NonBrivaneController& controller) override;
    using Core::DeviceOperation::visit;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
