// Writes a firmware image into an array controller: the image goes over in
// collect-buffer chunks and the controller is then told to flash what it
// collected, all while its background activity is paused.
#ifndef ARRAYCONFIG_OPERATIONS_FLASH_CONTROLLER_FIRMWARE_H
#define ARRAYCONFIG_OPERATIONS_FLASH_CONTROLLER_FIRMWARE_H

#include <cstdint>

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array_controller.h"

namespace Operations {

class WriteFlashArrayControllerFirmware : public Schema::VisitorArrayController,
                                          public Core::DeviceOperation,
                                          public Core::CapabilityPublisher {
public:
    // The controller takes the image in pieces of at most this many bytes.
    static constexpr std::uint32_t CHUNK_BYTES = 16384;

    WriteFlashArrayControllerFirmware();
    ~WriteFlashArrayControllerFirmware() override;

    Core::OperationReturn visit(Schema::ArrayController& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    // The collect command's parameter: index and count, each split into its
    // low byte (bits 0-7 and 8-15) and high byte (bits 16-23 and 24-31).
    static std::uint32_t chunkParameter(std::uint16_t index, std::uint16_t count);
};

}  // namespace Operations

#endif
