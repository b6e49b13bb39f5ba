// Zoning of an enclosure processor: read (published on the processor) and
// switched on or off.
#ifndef ARRAYCONFIG_OPERATIONS_SEP_ZONING_H
#define ARRAYCONFIG_OPERATIONS_SEP_ZONING_H

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/sep.h"

namespace Operations {

class ReadSEPZoning : public Schema::VisitorSEP, public Core::DeviceOperation {
public:
    ReadSEPZoning();
    ~ReadSEPZoning() override;

    Core::OperationReturn visit(Schema::SEP& device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

class WriteSetSEPZoning : public Schema::VisitorSEP, public Core::DeviceOperation, public Core::CapabilityPublisher {
public:
    WriteSetSEPZoning();
    ~WriteSetSEPZoning() override;

    Core::OperationReturn visit(Schema::SEP& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
