// Moves the logical drives of an array onto aligned block offsets, through
// the staged array model: laid out again from block 0, each on the first
// offset that is a multiple of its alignment, and committed to the
// controller. Offered only while the alignment switch is on.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_ALIGN_LOGICAL_DRIVES_H
#define ARRAYCONFIG_OPERATIONS_WRITE_ALIGN_LOGICAL_DRIVES_H

#include "core/device_operation.h"
#include "schema/array.h"

namespace Operations {

class WriteAlignLogicalDrives : public Schema::VisitorArray, public Core::DeviceOperation {
public:
    WriteAlignLogicalDrives();
    ~WriteAlignLogicalDrives() override;

    Core::OperationReturn visit(Schema::Array& array) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
