// Puts the array controllers that a local controller reaches through its
// ports below that controller, with their identity, ports and the addresses
// of their device-identification page.
#ifndef ARRAYCONFIG_DISCOVERY_EXTERNAL_CONTROLLER_DISCOVERY_H
#define ARRAYCONFIG_DISCOVERY_EXTERNAL_CONTROLLER_DISCOVERY_H

#include <cstddef>

#include "commands/scsi_command.h"
#include "core/device_operation.h"
#include "schema/array_controller.h"
#include "schema/device_class.h"

namespace Operations {

class DiscoverExternalArrayController : public Schema::VisitorArrayController, public Core::DeviceOperation {
public:
    DiscoverExternalArrayController();
    ~DiscoverExternalArrayController() override;

    Core::OperationReturn visit(Schema::ArrayController& controller) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    // The identity, port and active-port attributes from an IDENTIFY
    // PHYSICAL DRIVE reply of `length` bytes; fields beyond it are not read.
    static void publishIdentity(Core::Device& external, const unsigned char* reply, std::size_t length);
    // The TBM and enclosure addresses from the identification descriptors.
    static void publishAddresses(Core::Device& external, const Common::list<IdentificationDescriptor>& descriptors);
};

} // namespace Operations

#endif
