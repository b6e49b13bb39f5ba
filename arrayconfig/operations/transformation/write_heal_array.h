// Replaces the failed data drives of an array by unassigned drives; its
// logical drives are written again over the new drive set, a failed one with
// a full configuration record.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_HEAL_ARRAY_H
#define ARRAYCONFIG_OPERATIONS_WRITE_HEAL_ARRAY_H

#include <cstdint>

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array.h"
#include "schema/logical_drive.h"

namespace Operations {

class WriteHealArray : public Schema::VisitorArray, public Core::DeviceOperation, public Core::CapabilityPublisher {
public:
    WriteHealArray();
    ~WriteHealArray() override;

    Core::OperationReturn visit(Schema::Array& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    // The end of the logical drive placed last, on every drive.
    static std::uint64_t usedBlocksPerDrive(const Common::shared_ptr<Core::Device>& array);
    // The smallest size of the array's spares; no bound without one.
    static std::uint64_t smallestSpareBlocks(const Common::shared_ptr<Core::Device>& array);
    // No logical drive of the array rebuilds, expands or initialises.
    static bool isNotTransforming(Schema::Array& array);
};

}  // namespace Operations

#endif
