#include "commands/forward_devices.h"

#include "core/device.h"

namespace {

// The parent's implementation of the interface, or null. The tree keeps the
// parent alive after the shared pointer is released.
template <class Interface, class Mixin>
Interface* parentInterface(const Mixin* mixin)
{
    const auto* device = dynamic_cast<const Core::Device*>(mixin);
    if (device == nullptr || !device->hasParent())
        return nullptr;
    const Common::shared_ptr<Core::Device> parent = device->getParent();
    return dynamic_cast<Interface*>(parent.get());
}

}  // namespace

BMICDevice* BMICForwardDevice::parentDevice() const
{
    return parentInterface<BMICDevice>(this);
}

bool BMICForwardDevice::bigEndianDriveIndex() const
{
    const BMICDevice* parent = parentDevice();
    return parent != nullptr && parent->bigEndianDriveIndex();
}

std::uint16_t BMICForwardDevice::maxLogicalDrives() const
{
    const BMICDevice* parent = parentDevice();
    return parent != nullptr ? parent->maxLogicalDrives() : 0;
}

std::uint16_t BMICForwardDevice::maxPhysicalDrives() const
{
    const BMICDevice* parent = parentDevice();
    return parent != nullptr ? parent->maxPhysicalDrives() : 0;
}

bool BMICForwardDevice::send(BmicRequest& request)
{
    BMICDevice* parent = parentDevice();
    return parent != nullptr && parent->send(request);
}

std::uint32_t BMICForwardDevice::transferSize(const std::uint8_t& opcode)
{
    BMICDevice* parent = parentDevice();
    return parent != nullptr ? parent->transferSize(opcode) : 0;
}

void BMICForwardDevice::setTransferSize(const std::uint8_t& opcode, const std::uint32_t& size)
{
    if (BMICDevice* parent = parentDevice())
        parent->setTransferSize(opcode, size);
}

SCSIDevice* SCSIForwardDevice::parentDevice() const
{
    return parentInterface<SCSIDevice>(this);
}

bool SCSIForwardDevice::send(ScsiRequest& request)
{
    SCSIDevice* parent = parentDevice();
    return parent != nullptr && parent->send(request);
}

std::uint32_t SCSIForwardDevice::queryFlag() const
{
    const SCSIDevice* parent = parentDevice();
    return parent != nullptr ? parent->queryFlag() : 0;
}

bool SCSIForwardDevice::rescan()
{
    SCSIDevice* parent = parentDevice();
    return parent != nullptr && parent->rescan();
}
