// The read that fills an array controller with what the rest of the system
// knows about it beyond discovery: state and status, firmware family,
// identity, features, limits, parameters, cache and redundancy. Each
// controller answer goes to one publisher; the publishers are also used by
// the storage-system read with a storage system as the device.
#ifndef ARRAYCONFIG_READS_READ_ARRAY_CONTROLLER_INFO_H
#define ARRAYCONFIG_READS_READ_ARRAY_CONTROLLER_INFO_H

#include <cstdint>

#include "commands/payloads/cache_payloads.h"
#include "commands/payloads/controller_payloads.h"
#include "commands/payloads/monitoring_payloads.h"
#include "common/pointers.h"
#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array_controller.h"

namespace Operations {

class ReadArrayControllerInfo : public Schema::VisitorArrayController,
                                public Core::CapabilityPublisher,
                                public Core::DeviceOperation,
                                public Core::PrivateAttributePublisher {
public:
    // The MNP delay published while the controller has no logical drive.
    static constexpr std::uint16_t MNP_DEFAULT = 60;

    ReadArrayControllerInfo();
    ~ReadArrayControllerInfo() override;

    Core::OperationReturn visit(Schema::ArrayController& controller) override;
    using Core::DeviceOperation::visit;

    // The RAID levels and stripe sizes new logical drives may take, for a
    // controller of its own; an empty root for a controller inside a storage
    // system, whose own read offers them.
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    // The publishers, one per controller answer.
    static void publishLogicalDriveCounts(Core::Device& controller);
    static void publishDisabledConfigStatus(Core::Device& controller, const IDENTIFY_CONTROLLER& identify);
    static void publishSubsystemInformation(Schema::ArrayController& controller,
                                            const SUBSYSTEM_PARAMETERS& subsystem);
    static void publishRedundancyAttributes(Schema::ArrayController& controller,
                                            const REDUNDANT_CONTROLLER_PARAMETERS& redundant);
    static void publishControllerParameters(Core::Device& device, const IDENTIFY_CONTROLLER& identify,
                                            const CONTROLLER_PARAMETERS& parameters, const Common::string& productId);
    // The surface payload comes with its received size: the settings record
    // lies at an offset the controller chooses.
    static void publishSurfaceAnalysisAttributes(Core::Device& device, const IDENTIFY_CONTROLLER& identify,
                                                 const Common::copy_ptr<SURFACE_STATUS>& surface);
    static void publishMNPDelay(Core::Device& device, const IDENTIFY_CONTROLLER& identify, const MNP_STATUS& mnp);
    static void publishCacheRatio(Core::Device& device, const IDENTIFY_CONTROLLER& identify,
                                  const CACHE_CONFIG_STATUS& cache);
    static void publishIdentifyAttributes(Schema::ArrayController& controller, const IDENTIFY_CONTROLLER& identify);
    static void publishCacheAndBatteryAttributes(Schema::ArrayController& controller, const CACHE_CONFIG_STATUS& cache,
                                                 const IDENTIFY_CONTROLLER& identify);
};

// The controller's firmware family from its name. The family table of
// controller discovery answers unless a test puts another table in place;
// null gives every name the empty family.
typedef Common::string (*FirmwareFamilyLookup)(const Common::string& controllerName);
void setFirmwareFamilyLookup(FirmwareFamilyLookup lookup);

}  // namespace Operations

#endif
