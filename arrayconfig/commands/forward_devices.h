// Access objects of devices below a controller: each operation is handed to
// the parent device's implementation of the same interface, so a request
// climbs the tree until it reaches the controller's or storage system's own
// access object, which answers for the whole chain (its handle, its limits,
// its transfer-size table). A device without a parent, or whose parent lacks
// the interface, answers 0 or false and sends nothing.
//
// No locks: the walk reads the tree without locking it.
#ifndef ARRAYCONFIG_COMMANDS_FORWARD_DEVICES_H
#define ARRAYCONFIG_COMMANDS_FORWARD_DEVICES_H

#include <cstdint>

#include "commands/device_access.h"

// Both are mix-ins of a Core::Device subclass; used elsewhere they have no
// parent to forward to.
class BMICForwardDevice : public BMICDevice {
public:
    bool bigEndianDriveIndex() const override;
    std::uint16_t maxLogicalDrives() const override;
    std::uint16_t maxPhysicalDrives() const override;
    bool send(BmicRequest& request) override;
    std::uint32_t transferSize(const std::uint8_t& opcode) override;
    void setTransferSize(const std::uint8_t& opcode, const std::uint32_t& size) override;

private:
    // The parent's BMICDevice, or null.
    BMICDevice* parentDevice() const;
};

class SCSIForwardDevice : public SCSIDevice {
public:
    bool send(ScsiRequest& request) override;
    std::uint32_t queryFlag() const override;
    bool rescan() override;

private:
    SCSIDevice* parentDevice() const;
};

#endif
