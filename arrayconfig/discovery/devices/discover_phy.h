// Discovery of the phys (SAS links) of a physical drive, expander or
// enclosure processor, from its IDENTIFY PHYSICAL DRIVE reply.
#ifndef ARRAYCONFIG_DISCOVERY_DEVICES_DISCOVER_PHY_H
#define ARRAYCONFIG_DISCOVERY_DEVICES_DISCOVER_PHY_H

#include "core/device_operation.h"
#include "schema/expander.h"
#include "schema/physical_drive.h"
#include "schema/sep.h"

namespace Operations {

class DiscoverPhy : public Schema::VisitorExpander,
                    public Schema::VisitorPhysicalDrive,
                    public Schema::VisitorSEP,
                    public Core::DeviceOperation,
                    public Core::PrivateAttributePublisher {
public:
    DiscoverPhy();
    ~DiscoverPhy() override;
    Core::OperationReturn visit(Schema::Expander& device) override;
    Core::OperationReturn visit(Schema::PhysicalDrive& device) override;
    Core::OperationReturn visit(Schema::SEP& device) override;
    using Core::DeviceOperation::visit;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
