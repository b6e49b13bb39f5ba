// The read that fills a storage system with what its own controller reports:
// drive counts, box name, redundancy mode and supported modes, node name and
// the controller attributes it shares with the array-controller read, and
// keeps the record of which controller owns which logical drive.
#ifndef ARRAYCONFIG_READS_STORAGE_SYSTEM_READ_H
#define ARRAYCONFIG_READS_STORAGE_SYSTEM_READ_H

#include "commands/payloads/controller_payloads.h"
#include "common/containers.h"
#include "common/pointers.h"
#include "core/attributes.h"
#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/storage_system.h"

namespace Operations {

class ReadStorageSystemInfo : public Schema::VisitorStorageSystem,
                              public Core::CapabilityPublisher,
                              public Core::DeviceOperation {
public:
    ReadStorageSystemInfo();
    ~ReadStorageSystemInfo() override;

    Core::OperationReturn visit(Schema::StorageSystem& system) override;
    using Core::DeviceOperation::visit;

    // The RAID-level and stripe-size tree of the storage system's first array
    // controller and, where the storage system keeps host modes, the host
    // modes it offers.
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    // The host-mode class for a report of host-mode numbers and names,
    // published into root.
    static void publishHostModes(Core::Capability& root, const Common::map<unsigned char, Common::string>& modes);

    Common::string getName() const override;
    int getKind() const override;

    static void publishDriveCounts(Schema::StorageSystem& system, const Common::copy_ptr<IDENTIFY_CONTROLLER>& identify);
    static void publishBoxName(Core::Device& system, const CONTROLLER_PARAMETERS& parameters);
    static void publishRedundancy(Schema::StorageSystem& system, const IDENTIFY_CONTROLLER& identify,
                                  const Common::copy_ptr<REDUNDANT_CONTROLLER_PARAMETERS>& redundant);
    static void publishNodeName(Core::Device& system, const SUBSYSTEM_PARAMETERS& subsystem);
};

}  // namespace Operations

#endif
