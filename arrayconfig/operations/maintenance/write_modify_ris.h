// Changes the monitoring-and-performance statistics a controller keeps for a
// physical drive in the drive's RIS area: erases them, resets them all, or
// sets or clears the drive's predictive-failure mark.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_MODIFY_RIS_H
#define ARRAYCONFIG_OPERATIONS_WRITE_MODIFY_RIS_H

#include <cstddef>
#include <cstdint>

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/physical_drive.h"

namespace Operations {

class WriteModifyRIS : public Schema::VisitorPhysicalDrive,
                       public Core::DeviceOperation,
                       public Core::CapabilityPublisher {
public:
    // The notice a reset of every statistic carries in its first bytes: 73
    // characters of text, then spaces to this length.
    static constexpr std::size_t RESET_NOTICE_LENGTH = 80;
    static const char RESET_NOTICE[];

    WriteModifyRIS();
    ~WriteModifyRIS() override;

    Core::OperationReturn visit(Schema::PhysicalDrive& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    // The address the monitoring commands give the drive: its index, plus
    // 0x80 behind a controller without the SAS feature set.
    static std::uint16_t driveAddress(Schema::PhysicalDrive& drive);

private:
    Core::OperationReturn markPredictiveFailure(Schema::PhysicalDrive& drive, std::uint32_t mark);
};

}  // namespace Operations

#endif
