// Switches an array controller between the legacy spare mode and predictive
// spare rebuild.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_SET_SPARE_MODE_H
#define ARRAYCONFIG_OPERATIONS_WRITE_SET_SPARE_MODE_H

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array_controller.h"

namespace Operations {

class WriteSetSpareMode : public Schema::VisitorArrayController,
                          public Core::DeviceOperation,
                          public Core::CapabilityPublisher {
public:
    WriteSetSpareMode();
    ~WriteSetSpareMode() override;

    Core::OperationReturn visit(Schema::ArrayController& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    // Clears the spare maps of the controller's RAID 0 logical drives that
    // have not failed: they may hold spares only under predictive rebuild.
    static void clearRaid0SpareMaps(Core::Device& controller, Core::OperationReturn& result);
};

}  // namespace Operations

#endif
