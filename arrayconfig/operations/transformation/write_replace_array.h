// Moves every logical drive of an array onto a new array of unassigned drives
// or onto an existing empty array of as many data drives, and retires it.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_REPLACE_ARRAY_H
#define ARRAYCONFIG_OPERATIONS_WRITE_REPLACE_ARRAY_H

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array.h"

namespace Operations {

class WriteReplaceArray : public Schema::VisitorArray, public Core::DeviceOperation, public Core::CapabilityPublisher {
public:
    WriteReplaceArray();
    ~WriteReplaceArray() override;

    Core::OperationReturn visit(Schema::Array& device) override;
    // The existing arrays that could take every logical drive and the drive
    // groups a new array could be built from.
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
