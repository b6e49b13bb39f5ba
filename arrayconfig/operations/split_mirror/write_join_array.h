// Joins the halves of split mirrors again: the logical drives of this array
// and of the partner array named by argument pair up by position, and each
// pair becomes one mirrored logical drive over the drives of both arrays.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_JOIN_ARRAY_H
#define ARRAYCONFIG_OPERATIONS_WRITE_JOIN_ARRAY_H

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array.h"

namespace Operations {

class WriteJoinArray : public Schema::VisitorArray, public Core::DeviceOperation, public Core::CapabilityPublisher {
public:
    WriteJoinArray();
    ~WriteJoinArray() override;

    Core::OperationReturn visit(Schema::Array& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    static bool isCompatibleMirrorPair(const Common::shared_ptr<Core::Device>& controller,
                                       const Common::shared_ptr<Core::Device>& a,
                                       const Common::shared_ptr<Core::Device>& b);
};

}  // namespace Operations

#endif
