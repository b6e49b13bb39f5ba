// Resets one enclosure processor (SEP) so that firmware downloaded into it
// earlier becomes active: one WRITE BUFFER in mode 0F without data.
#ifndef ARRAYCONFIG_OPERATIONS_FLASH_SEP_RESET_H
#define ARRAYCONFIG_OPERATIONS_FLASH_SEP_RESET_H

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/sep.h"

namespace Operations {

class WriteResetSEP : public Schema::VisitorSEP, public Core::DeviceOperation, public Core::CapabilityPublisher {
public:
    WriteResetSEP();
    ~WriteResetSEP() override;

    Core::OperationReturn visit(Schema::SEP& device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
