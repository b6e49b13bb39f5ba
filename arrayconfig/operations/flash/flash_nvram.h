// The small NVRAM on a controller's I2C bus: read whole into a new file, or
// written from an image in memory, with the NVRAM pass-through command.
#ifndef ARRAYCONFIG_OPERATIONS_FLASH_NVRAM_H
#define ARRAYCONFIG_OPERATIONS_FLASH_NVRAM_H

#include <cstdint>

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/array_controller.h"

namespace Operations {

class ReadNVRAM : public Schema::VisitorArrayController, public Core::DeviceOperation, public Core::CapabilityPublisher {
public:
    // The NVRAM's size: the read's reply and the dump file hold exactly this.
    static constexpr std::uint32_t NVRAM_BYTES = 256;

    ReadNVRAM();
    ~ReadNVRAM() override;

    Core::OperationReturn visit(Schema::ArrayController& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

class WriteFlashNVRAM : public Schema::VisitorArrayController,
                        public Core::DeviceOperation,
                        public Core::CapabilityPublisher {
public:
    WriteFlashNVRAM();
    ~WriteFlashNVRAM() override;

    Core::OperationReturn visit(Schema::ArrayController& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

// The pass-through command's parameter: the I2C id in bits 24-31, 1 in bits
// 16-23 for a write.
std::uint32_t nvramParameter(std::uint8_t deviceId, bool write);

}  // namespace Operations

#endif
