// Operations on one physical drive: its deferred firmware-update record,
// firmware for its carrier (through the drive's array controller) and
// firmware for the drive itself (straight to the drive in pieces).
#ifndef ARRAYCONFIG_OPERATIONS_FLASH_DRIVE_H
#define ARRAYCONFIG_OPERATIONS_FLASH_DRIVE_H

#include <cstdint>

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/physical_drive.h"

namespace Operations {

class SenseDeferredUpdate : public Schema::VisitorPhysicalDrive,
                            public Core::DeviceOperation,
                            public Core::CapabilityPublisher {
public:
    // The record's size: the caller's buffer must hold exactly this.
    static constexpr std::uint32_t RECORD_BYTES = 156;

    SenseDeferredUpdate();
    ~SenseDeferredUpdate() override;

    Core::OperationReturn visit(Schema::PhysicalDrive& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

class WriteFlashDrivePellhorn : public Schema::VisitorPhysicalDrive,
                                public Core::DeviceOperation,
                                public Core::CapabilityPublisher {
public:
    WriteFlashDrivePellhorn();
    ~WriteFlashDrivePellhorn() override;

    Core::OperationReturn visit(Schema::PhysicalDrive& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

class WriteFlashPhysicalDrive : public Schema::VisitorPhysicalDrive,
                                public Core::DeviceOperation,
                                public Core::CapabilityPublisher {
public:
    // The image goes to the drive in pieces of this many bytes.
    static constexpr std::uint32_t PIECE_BYTES = 32768;
    // The largest images the two commands can address: WRITE BUFFER's offset
    // has 24 bits, DOWNLOAD MICROCODE's 16 bits of 512-byte blocks. Beyond
    // them an offset would wrap and overwrite the image's start.
    static constexpr std::uint32_t MAX_WRITE_BUFFER_BYTES = 0xFFFFFF;
    static constexpr std::uint32_t MAX_DOWNLOAD_MICROCODE_BYTES = 0x10000u * 512u;

    WriteFlashPhysicalDrive();
    ~WriteFlashPhysicalDrive() override;

    Core::OperationReturn visit(Schema::PhysicalDrive& device) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
