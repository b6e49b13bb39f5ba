// Moves an existing array onto other drives of the same count; its logical drives keep their levels and sizes.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_MOVE_ARRAY_H
#define ARRAYCONFIG_OPERATIONS_WRITE_MOVE_ARRAY_H

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array.h"
#include "schema/logical_drive.h"

namespace Operations {

class WriteMoveArray : public Schema::VisitorArray, public Core::DeviceOperation, public Core::CapabilityPublisher {
public:
    WriteMoveArray();
    ~WriteMoveArray() override;

    Core::OperationReturn visit(Schema::Array& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
