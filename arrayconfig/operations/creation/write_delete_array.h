// Deletes an array with every logical drive on it. Before the controller's
// last data array goes, a remaining SSD caching array goes first and the
// controller settings are reset.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_DELETE_ARRAY_H
#define ARRAYCONFIG_OPERATIONS_WRITE_DELETE_ARRAY_H

#include "core/device_operation.h"
#include "schema/array.h"

namespace Operations {

class WriteDeleteArray : public Schema::VisitorArray, public Core::DeviceOperation {
public:
    WriteDeleteArray();
    ~WriteDeleteArray() override;

    Core::OperationReturn visit(Schema::Array& array) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
