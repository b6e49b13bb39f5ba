// Closes the free gaps between the logical drives of an array, so that its
// free space gathers after the last one.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_REMOVE_ARRAY_GAPS_H
#define ARRAYCONFIG_OPERATIONS_WRITE_REMOVE_ARRAY_GAPS_H

#include "core/device_operation.h"
#include "schema/array.h"

namespace Operations {

class WriteRemoveArrayGaps : public Schema::VisitorArray, public Core::DeviceOperation {
public:
    WriteRemoveArrayGaps();
    ~WriteRemoveArrayGaps() override;

    Core::OperationReturn visit(Schema::Array& array) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
