// Discovery of the SAS expanders of a local controller or of a storage
// enclosure: the expander entries of the controller's physical-LUN list
// whose identification names the expected box.
#ifndef ARRAYCONFIG_DISCOVERY_DEVICES_DISCOVER_EXPANDER_H
#define ARRAYCONFIG_DISCOVERY_DEVICES_DISCOVER_EXPANDER_H

#include "core/device_operation.h"
#include "schema/array_controller.h"
#include "schema/storage_enclosure.h"

namespace Operations {

class DiscoverExpander : public Schema::VisitorArrayController,
                         public Schema::VisitorStorageEnclosure,
                         public Core::DeviceOperation {
public:
    DiscoverExpander();
    ~DiscoverExpander() override;
    Core::OperationReturn visit(Schema::ArrayController& device) override;
    Core::OperationReturn visit(Schema::StorageEnclosure& device) override;
    using Core::DeviceOperation::visit;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
