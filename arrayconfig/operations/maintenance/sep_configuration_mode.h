// The configuration mode of an enclosure processor (0 to 7): read (the mode
// saved in its NVRAM and the mode in force, published on the processor) and
// set (the mode saved).
#ifndef ARRAYCONFIG_OPERATIONS_SEP_CONFIGURATION_MODE_H
#define ARRAYCONFIG_OPERATIONS_SEP_CONFIGURATION_MODE_H

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/sep.h"

namespace Operations {

class ReadSEPConfigurationMode : public Schema::VisitorSEP, public Core::DeviceOperation {
public:
    ReadSEPConfigurationMode();
    ~ReadSEPConfigurationMode() override;

    Core::OperationReturn visit(Schema::SEP& device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

class WriteSetSEPConfigurationMode : public Schema::VisitorSEP,
                                     public Core::DeviceOperation,
                                     public Core::CapabilityPublisher {
public:
    WriteSetSEPConfigurationMode();
    ~WriteSetSEPConfigurationMode() override;

    Core::OperationReturn visit(Schema::SEP& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

// Both operations are offered only on processors whose product and firmware
// know the feature: configuration modes, or (with `zoning`) zoning.
Common::shared_ptr<Core::Filter> sepFeatureFilter(bool zoning);

}  // namespace Operations

#endif
