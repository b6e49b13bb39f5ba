// Changes the parameters of an SSD cache from its primary logical drive: the
// write policy and the two command limits of the cache logical drive.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_MANAGE_SSD_CACHING_H
#define ARRAYCONFIG_OPERATIONS_WRITE_MANAGE_SSD_CACHING_H

#include "commands/payloads/cache_payloads.h"
#include "commands/payloads/logical_drive_payloads.h"
#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/logical_drive.h"

namespace Operations {

class WriteManageSSDCaching : public Schema::VisitorLogicalDrive,
                              public Core::DeviceOperation,
                              public Core::CapabilityPublisher {
public:
    WriteManageSSDCaching();
    ~WriteManageSSDCaching() override;

    Core::OperationReturn visit(Schema::LogicalDrive& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    // The cache-parameter block as the primary's configuration block holds
    // it now: limits the arguments leave out keep their present values.
    static LU_CACHE_CREATE presentParameters(const LOGICAL_DRIVE_CONFIG& config, std::uint16_t primary);
};

}  // namespace Operations

#endif
