// Switches the OBDR mode of a tape drive on or off with one MODE SELECT(6)
// carrying the vendor page 0x3E. Switching it on first switches it off on
// every other tape drive that has it on, so that this operation leaves one
// drive at most in OBDR mode.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_OBDR_MODE_H
#define ARRAYCONFIG_OPERATIONS_WRITE_OBDR_MODE_H

#include <array>
#include <cstdint>

#include "core/device_operation.h"
#include "schema/tape_drive.h"

namespace Operations {

// The MODE SELECT(6) parameter list: an empty header, then page 0x3E of
// two bytes whose bit 0 is the switch.
std::array<std::uint8_t, 8> obdrModeParameterList(bool enable);

class WriteEnableOBDRMode : public Schema::VisitorTapeDrive, public Core::DeviceOperation {
public:
    WriteEnableOBDRMode();
    ~WriteEnableOBDRMode() override;

    Core::OperationReturn visit(Schema::TapeDrive& device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

class WriteDisableOBDRMode : public Schema::VisitorTapeDrive, public Core::DeviceOperation {
public:
    WriteDisableOBDRMode();
    ~WriteDisableOBDRMode() override;

    Core::OperationReturn visit(Schema::TapeDrive& device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

}  // namespace Operations

#endif
