// Gives a logical drive a new label of at most 64 printable characters,
// naming the drive to the controller by its volume identifier.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_SET_LOGICAL_DRIVE_NAME_H
#define ARRAYCONFIG_OPERATIONS_WRITE_SET_LOGICAL_DRIVE_NAME_H

#include <cstddef>

#include "common/string.h"
#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/logical_drive.h"

namespace Operations {

class WriteSetLogicalDriveName : public Schema::VisitorLogicalDrive,
                                 public Core::DeviceOperation,
                                 public Core::CapabilityPublisher {
public:
    WriteSetLogicalDriveName();
    ~WriteSetLogicalDriveName() override;

    Core::OperationReturn visit(Schema::LogicalDrive& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    static constexpr std::size_t MAX_LABEL_LENGTH = 64;

    // A label the controller can keep and a capture can show as it is: at
    // most 64 characters, each printable ASCII (blank to tilde). A NUL
    // would cut it short, a line break or a byte past ASCII would reach a
    // capture as something else.
    static bool isValidLabel(const Common::string& label);
};

}  // namespace Operations

#endif
