// Fills an array's free space with logical drives of the largest size the
// creation offers, one after the other, at the requested or default level.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_CONFIGURE_UNUSED_SPACE_H
#define ARRAYCONFIG_OPERATIONS_WRITE_CONFIGURE_UNUSED_SPACE_H

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array.h"

namespace Operations {

class WriteConfigureUnusedSpace : public Schema::VisitorArray,
                                  public Core::DeviceOperation,
                                  public Core::CapabilityPublisher {
public:
    WriteConfigureUnusedSpace();
    ~WriteConfigureUnusedSpace() override;

    Core::OperationReturn visit(Schema::Array& array) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
