// Puts the array controllers that the driver lists as failed below the root
// device, each with its location, board id, model name and lockup code, all
// from the driver's host-device record: no command reaches such a controller.
#ifndef ARRAYCONFIG_DISCOVERY_FAILED_CONTROLLER_DISCOVERY_H
#define ARRAYCONFIG_DISCOVERY_FAILED_CONTROLLER_DISCOVERY_H

#include "commands/vexmar_records.h"
#include "core/device_operation.h"
#include "schema/device_class.h"
#include "schema/mod_root.h"

namespace Operations {

class DiscoverFailedArrayController : public Schema::VisitorModRoot, public Core::DeviceOperation {
public:
    DiscoverFailedArrayController();
    ~DiscoverFailedArrayController() override;

    Core::OperationReturn visit(Schema::ModRoot& root) override;
    Common::string getName() const override;
    int getKind() const override;

    static void discoverFailedController(Core::Device& root, const _VEXMAR_HOST_DEVICE_INFO& record, void* handle);
};

} // namespace Operations

#endif
