// Writes firmware into enclosure processors (SEPs): into one, or into every
// SEP of a product or of a list below a controller or host bus adapter,
// serially or in parallel batches, with the resets, waits, rescans and
// searches that each product needs for the new firmware to run.
#ifndef ARRAYCONFIG_OPERATIONS_FLASH_SEP_FIRMWARE_H
#define ARRAYCONFIG_OPERATIONS_FLASH_SEP_FIRMWARE_H

#include <cstdint>
#include <list>

#include "commands/device_access.h"
#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array_controller.h"
#include "schema/controller_devices.h"
#include "schema/sep.h"
#include "schema/storage_system.h"

namespace Operations {

class SEPFlashThreadable;

class WriteFlashSEPFirmware : public Schema::VisitorArrayController,
                              public Schema::VisitorSEP,
                              public Schema::VisitorStorageSystem,
                              public Schema::VisitorHostBusAdapter,
                              public Core::DeviceOperation,
                              public Core::CapabilityPublisher {
public:
    WriteFlashSEPFirmware();
    ~WriteFlashSEPFirmware() override;

    Core::OperationReturn visit(Schema::ArrayController& device) override;
    Core::OperationReturn visit(Schema::SEP& device) override;
    Core::OperationReturn visit(Schema::StorageSystem& device) override;
    Core::OperationReturn visit(Schema::HostBusAdapter& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    static void PauseBMICBackgroundActivity(void* access, std::uint32_t parameter);
    static void ResumeBMICBackgroundActivity(void* access, std::uint32_t parameter);

private:
    using PauseFunction = void (*)(void*, std::uint32_t);
    Core::OperationReturn flashSEPList(Core::Device& device, PauseFunction pause, PauseFunction resume,
                                       BMICDevice* pauseTarget, SCSIDevice& scanAccess);
};

}  // namespace Operations

#endif
