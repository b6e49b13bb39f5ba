// Queues the erase of a physical drive in no array, or of the last logical
// drive of an array, with one of the controller's erase patterns. The erase
// runs inside the controller; its progress shows in later reads of the
// erase-state block.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_ERASE_DRIVE_H
#define ARRAYCONFIG_OPERATIONS_WRITE_ERASE_DRIVE_H

#include <cstdint>

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/logical_drive.h"
#include "schema/physical_drive.h"

namespace Operations {

class WriteEraseDrive : public Schema::VisitorLogicalDrive,
                        public Schema::VisitorPhysicalDrive,
                        public Core::DeviceOperation,
                        public Core::CapabilityPublisher {
public:
    WriteEraseDrive();
    ~WriteEraseDrive() override;

    Core::OperationReturn visit(Schema::LogicalDrive& device) override;
    Core::OperationReturn visit(Schema::PhysicalDrive& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    // The code a pattern text stands for (bits 3 to 7 of the request word);
    // false for a text outside the pattern table.
    static bool patternCode(const Common::string& pattern, std::uint16_t& code);

private:
    Core::OperationReturn eraseDrive(Core::Device& device, bool logicalDrive, std::uint16_t index);
};

}  // namespace Operations

#endif
