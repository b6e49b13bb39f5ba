// Discovery of the arrays of a RAID controller or storage system. The
// controller reports logical drives only: an array is the closure of logical
// drives over shared data drives, numbered in the order of its lowest
// logical-drive number, followed by the arrays the tree already holds without
// any logical drive.
#ifndef ARRAYCONFIG_DISCOVERY_DEVICES_DISCOVER_ARRAY_H
#define ARRAYCONFIG_DISCOVERY_DEVICES_DISCOVER_ARRAY_H

#include "core/device_operation.h"
#include "schema/array_controller.h"
#include "schema/storage_system.h"

namespace Operations {

class DiscoverArray : public Schema::VisitorStorageSystem,
                      public Schema::VisitorArrayController,
                      public Core::DeviceOperation {
public:
    DiscoverArray();
    ~DiscoverArray() override;

    Core::OperationReturn visit(Schema::StorageSystem& device) override;
    Core::OperationReturn visit(Schema::ArrayController& device) override;
    using Core::DeviceOperation::visit;

    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
