// Adds to an array controller of the pairable family a child that tells
// whether its redundant pair is formed and, when it is, the partner's serial
// number.
#ifndef ARRAYCONFIG_DISCOVERY_PAIRED_CONTROLLER_DISCOVERY_H
#define ARRAYCONFIG_DISCOVERY_PAIRED_CONTROLLER_DISCOVERY_H

#include <cstdint>

#include "core/device_operation.h"
#include "schema/array_controller.h"
#include "schema/device_class.h"

class FilterIsPairableController : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override;
};

namespace Operations {

class DiscoverPairedController : public Schema::VisitorArrayController, public Core::DeviceOperation {
public:
    DiscoverPairedController();
    ~DiscoverPairedController() override;

    Core::OperationReturn visit(Schema::ArrayController& controller) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    // The pairing status of a redundancy record.
    static const char* pairingStatus(std::uint8_t controllerStatus, std::uint8_t failureReason);
};

} // namespace Operations

#endif
