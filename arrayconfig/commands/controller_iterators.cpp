#include "commands/controller_iterators.h"

#include <cstdio>
#include <cstring>

#include "commands/controller_commands.h"
#include "commands/device_access.h"
#include "commands/vexmar_library.h"

namespace {

constexpr std::uint32_t BUS_TYPE_PCI = 2;

// The limits of the access object that asks a candidate controller.
constexpr std::uint16_t TESTED_MAX_LOGICAL_DRIVES = 32;
constexpr std::uint16_t TESTED_MAX_PHYSICAL_DRIVES = 128;

// The adapters this program supports: PCI subsystem identifiers
// 0x15900041 to 0x15900046.
constexpr std::uint32_t FIRST_SUPPORTED_ADAPTER = 0x15900041;
constexpr std::uint32_t SUPPORTED_ADAPTER_COUNT = 6;

// SCSI peripheral device type of a storage array controller device: the only
// remote devices kept.
constexpr std::uint16_t STORAGE_ARRAY_CONTROLLER_DEVICE = 12;
// The product identification of a controller's own front end, which is not
// a remote array; compared over all 16 characters.
constexpr char ARRAY_CONTROLLER_PRODUCT_ID[] = "ARRAY CONTROLLER";
static_assert(sizeof ARRAY_CONTROLLER_PRODUCT_ID - 1 == sizeof _VEXMAR_REMOTE_DEVICE_INFO::productId);

Common::string addressText(const std::uint8_t (&bytes)[8]) {
    char text[2 * 8 + 1] = {};
    for (std::size_t i = 0; i < 8; ++i) std::snprintf(text + 2 * i, 3, "%02X", bytes[i]);
    return Common::string(text);
}

}  // namespace

HostDeviceIterator::HostDeviceIterator() {
    enumerateRoot(VexmarObjectType::ROOT_HOST_DEVICES, [this](void* child) {
        _VEXMAR_HOST_DEVICE_INFO host{};
        _VEXMAR_FIBRE_DEVICE_INFO fibre{};
        if (!readInfo(child, VexmarInfoClass::HOST_DEVICE, host)) return;
        if (!readInfo(child, VexmarInfoClass::FIBRE_DEVICE, fibre)) return;
        add(child);
        m_fibreDeviceInfo.insert({child, fibre});
        m_hostDeviceInfo.insert({child, host});
    });
}

_VEXMAR_HOST_DEVICE_INFO& HostDeviceIterator::hostDeviceInfo(void* const& handle) { return m_hostDeviceInfo[handle]; }

_VEXMAR_FIBRE_DEVICE_INFO& HostDeviceIterator::fibreDeviceInfo(void* const& handle) {
    return m_fibreDeviceInfo[handle];
}

ArrayControllerIterator::ArrayControllerIterator() {
    enumerateRoot(VexmarObjectType::ROOT_ARRAY_CONTROLLERS, [this](void* child) {
        _VEXMAR_HOST_DEVICE_INFO host{};
        if (!readInfo(child, VexmarInfoClass::HOST_DEVICE, host)) return;
        if (host.busType != BUS_TYPE_PCI) return;
        // The controller's limits are unknown until it answers; this command
        // needs none beyond the fixed forms.
        ConcreteBMICDevice device(child, false, TESTED_MAX_LOGICAL_DRIVES, TESTED_MAX_PHYSICAL_DRIVES);
        SenseControllerCommand<SenseControllerParametersTrait> sense;
        if (!sense.execute(device)) return;
        add(child);
        const char* accessId = sense.payload()->sAccessID;
        m_accessIds.insert({child, Common::string(accessId, strnlen(accessId, sizeof sense.payload()->sAccessID))});
        m_hostDeviceInfo.insert({child, host});
    });
}

Common::string& ArrayControllerIterator::accessID(void* const& handle) { return m_accessIds[handle]; }

_VEXMAR_HOST_DEVICE_INFO& ArrayControllerIterator::hostDeviceInfo(void* const& handle) {
    return m_hostDeviceInfo[handle];
}

HostBusAdapterIterator::HostBusAdapterIterator() {
    enumerateRoot(VexmarObjectType::ROOT_HOST_BUS_ADAPTERS, [this](void* child) {
        _VEXMAR_HOST_DEVICE_INFO host{};
        if (!readInfo(child, VexmarInfoClass::HOST_DEVICE, host)) return;
        if (host.busType != BUS_TYPE_PCI || !isSupportedAdapter(host.pciSubsystemId)) return;
        add(child);
        m_hostDeviceInfo.insert({child, host});
    });
}

bool HostBusAdapterIterator::isSupportedAdapter(std::uint32_t pciSubsystemId) {
    // Unsigned: identifiers below the range wrap round to large differences.
    return pciSubsystemId - FIRST_SUPPORTED_ADAPTER < SUPPORTED_ADAPTER_COUNT;
}

_VEXMAR_HOST_DEVICE_INFO& HostBusAdapterIterator::hostDeviceInfo(void* const& handle) {
    return m_hostDeviceInfo[handle];
}

CSMIDeviceIterator::CSMIDeviceIterator(void* const& parent) {
    if (VexmarLibrary::load() != VexmarLibrary::STATUS_SUCCESS) return;
    enumerate(parent, VexmarObjectType::CSMI_DEVICE, 0, [this](void* child) { addDevice(child); });
}

void CSMIDeviceIterator::addDevice(void* child) {
    VexmarCsmiDeviceRecord record{};
    if (!readInfo(child, VexmarInfoClass::CSMI_DEVICE, record)) return;
    add(child);
    _CSMI_DEVICE_INFO info{};
    info.deviceType = record.deviceType;
    info.phyIdentifier = record.phyIdentifier;
    info.portIdentifier = record.portIdentifier;
    std::memcpy(info.sasAddress, record.sasAddress, sizeof info.sasAddress);
    std::memcpy(info.attachedSasAddress, record.attachedSasAddress, sizeof info.attachedSasAddress);
    info.lastByte = record.lastByte;
    m_info.insert({child, info});
}

const CSMIDeviceIterator::_CSMI_DEVICE_INFO* CSMIDeviceIterator::find(void* handle) const {
    const auto found = m_info.find(handle);
    return found == m_info.end() ? nullptr : &found->second;
}

std::uint8_t CSMIDeviceIterator::deviceType(void* const& handle) const {
    const auto* info = find(handle);
    return info ? info->deviceType : 0;
}

std::uint8_t CSMIDeviceIterator::phyIdentifier(void* const& handle) const {
    const auto* info = find(handle);
    return info ? info->phyIdentifier : 0;
}

std::uint8_t CSMIDeviceIterator::portIdentifier(void* const& handle) const {
    const auto* info = find(handle);
    return info ? info->portIdentifier : 0;
}

Common::string CSMIDeviceIterator::sasAddress(void* const& handle) const {
    const auto* info = find(handle);
    return info ? addressText(info->sasAddress) : Common::string();
}

Common::string CSMIDeviceIterator::attachedSASAddress(void* const& handle) const {
    const auto* info = find(handle);
    return info ? addressText(info->attachedSasAddress) : Common::string();
}

void CSMIDeviceIterator::sasAddressValue(void* const& handle, std::uint64_t& value) const {
    const auto* info = find(handle);
    if (info == nullptr) return;
    std::uint64_t number = 0;
    for (std::size_t i = 0; i < sizeof info->sasAddress; ++i)
        number |= static_cast<std::uint64_t>(info->sasAddress[i]) << (8 * i);
    value = number;
}

RemoteDeviceIterator::RemoteDeviceIterator(void* const& parent) {
    if (VexmarLibrary::load() != VexmarLibrary::STATUS_SUCCESS) return;
    enumerate(parent, VexmarObjectType::REMOTE_DEVICE, 0, [this](void* child) {
        _VEXMAR_REMOTE_DEVICE_INFO record{};
        if (!readInfo(child, VexmarInfoClass::REMOTE_DEVICE, record)) return;
        if (record.deviceType != STORAGE_ARRAY_CONTROLLER_DEVICE) return;
        if (std::memcmp(record.productId, ARRAY_CONTROLLER_PRODUCT_ID, sizeof record.productId) == 0) return;
        add(child);
        m_info.insert({child, record});
    });
}

_VEXMAR_REMOTE_DEVICE_INFO& RemoteDeviceIterator::info(void* const& handle) { return m_info[handle]; }
