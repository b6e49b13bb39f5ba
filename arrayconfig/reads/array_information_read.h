// The read that tells what state an array is in and how its space is used:
// the geometry its data drives share, the layout of its logical drives on
// them, its status, and in the late pass its type.
#ifndef ARRAYCONFIG_READS_ARRAY_INFORMATION_READ_H
#define ARRAYCONFIG_READS_ARRAY_INFORMATION_READ_H

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array.h"

namespace Operations {

class ReadArrayInfo : public Schema::VisitorArray,
                      public Core::CapabilityPublisher,
                      public Core::DeviceOperation,
                      public Core::PrivateAttributePublisher {
public:
    ReadArrayInfo();
    ~ReadArrayInfo() override;

    Core::OperationReturn visit(Schema::Array& array) override;
    using Core::DeviceOperation::visit;

    Common::string getName() const override;
    int getKind() const override;

    // Identifies every data drive and publishes the geometry they share;
    // true when all answered and count as good. Sets `erasing` when a data
    // drive is being erased.
    static bool surveyDataDrives(Schema::Array& array, bool& erasing);
    // Gaps, next free offset, free blocks and alignment findings. A failed
    // logical-drive command lands in `result` and ends the pass.
    static void publishLogicalDriveLayout(Schema::Array& array, bool drivesBad, bool& erasing, bool& initializing,
                                          Core::OperationReturn& result);
    static bool areSparesLargeEnough(Schema::Array& array);
    static bool hasDrivesFailedByPredictiveSpare(Schema::Array& array);
    static void publishArrayType(Schema::Array& array);
};

}  // namespace Operations

#endif
