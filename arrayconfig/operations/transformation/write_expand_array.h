// Adds unassigned drives to an existing array; its logical drives are laid out again over the larger drive set, a mirror turning into parity where the count asks.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_EXPAND_ARRAY_H
#define ARRAYCONFIG_OPERATIONS_WRITE_EXPAND_ARRAY_H

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array.h"
#include "schema/logical_drive.h"

namespace Operations {

class WriteExpandArray : public Schema::VisitorArray, public Core::DeviceOperation, public Core::CapabilityPublisher {
public:
    WriteExpandArray();
    ~WriteExpandArray() override;

    Core::OperationReturn visit(Schema::Array& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
