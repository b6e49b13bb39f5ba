// Discovery of the enclosure processors (SEPs) of a local controller and of
// its storage enclosures. Candidates come from SENSE BUS PARAMETERS (storage
// systems) or from the controller's physical-LUN list; each is kept only when
// its IDENTIFY PHYSICAL DRIVE reply names the expected box. Below a host bus
// adapter the processor enclosure discovery made is published as it is.
#ifndef ARRAYCONFIG_DISCOVERY_DEVICES_DISCOVER_SEP_H
#define ARRAYCONFIG_DISCOVERY_DEVICES_DISCOVER_SEP_H

#include "commands/payloads/physical_drive_payloads.h"
#include "core/device_operation.h"
#include "schema/array_controller.h"
#include "schema/sep.h"
#include "schema/storage_enclosure.h"

namespace Operations {

class DiscoverSEP : public Schema::VisitorArrayController,
                    public Schema::VisitorStorageEnclosure,
                    public Core::DeviceOperation {
public:
    DiscoverSEP();
    ~DiscoverSEP() override;
    Core::OperationReturn visit(Schema::ArrayController& controller) override;
    Core::OperationReturn visit(Schema::StorageEnclosure& enclosure) override;
    using Core::DeviceOperation::visit;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

// The identity, path and firmware attributes of an IDENTIFY PHYSICAL DRIVE
// reply, published on `sep`; the path pair only when `multiPath` holds.
void publishSEPIdentity(Core::Device& sep, const PHYSICAL_DRIVE_STATUS& reply, bool multiPath);

// The subcomponent versions of the enclosure models that have them, read
// through the processor's own pass-through; `held` owns `sep`, which is not
// attached to any device yet. A failed read publishes none of its versions.
void publishSEPVersions(Schema::SEP& sep, const Common::shared_ptr<Core::Device>& held);

}  // namespace Operations

#endif
