// Whether an array controller is the one the system firmware boots first:
// its slot and PCI subsystem id compared with the first boot record.
#ifndef ARRAYCONFIG_READS_READ_ARRAY_CONTROLLER_BOOTABLE_STATUS_H
#define ARRAYCONFIG_READS_READ_ARRAY_CONTROLLER_BOOTABLE_STATUS_H

#include <cstdint>

#include "common/string.h"
#include "core/device_operation.h"
#include "schema/array_controller.h"

namespace Operations {

class ReadArrayControllerBootableStatus : public Schema::VisitorArrayController, public Core::DeviceOperation {
public:
    ReadArrayControllerBootableStatus();
    ~ReadArrayControllerBootableStatus() override;

    Core::OperationReturn visit(Schema::ArrayController& controller) override;
    using Core::DeviceOperation::visit;

    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    // Decimal text to a number: leading blanks skipped, an optional sign,
    // digits up to the first other character, kept in 32 bits.
    static std::uint32_t decimalNumber(const Common::string& text);
};

}  // namespace Operations

#endif
