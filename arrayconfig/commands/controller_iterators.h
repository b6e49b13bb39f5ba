#pragma once
#include <cstdint>

#include "commands/handle_iterator.h"
#include "commands/vexmar_records.h"
#include "common/containers.h"
#include "common/string.h"

// Snapshots of the controller-level objects of the library: host devices,
// array controllers, host bus adapters, and the CSMI and remote devices below
// one controller.

// Every controller or adapter of the machine.
class HostDeviceIterator : public VQHandleIterator {
public:
    HostDeviceIterator();

    // Unknown handles get a zero record inserted.
    _VEXMAR_HOST_DEVICE_INFO& hostDeviceInfo(void* const& handle);
    _VEXMAR_FIBRE_DEVICE_INFO& fibreDeviceInfo(void* const& handle);

private:
    Common::map<void*, _VEXMAR_FIBRE_DEVICE_INFO> m_fibreDeviceInfo;
    Common::map<void*, _VEXMAR_HOST_DEVICE_INFO> m_hostDeviceInfo;
};

// The array controllers: the PCI objects that answer SENSE CONTROLLER
// PARAMETERS, with the access identifier that answer holds.
class ArrayControllerIterator : public VQHandleIterator {
public:
    ArrayControllerIterator();

    // Unknown handles get an empty text or a zero record inserted.
    Common::string& accessID(void* const& handle);
    _VEXMAR_HOST_DEVICE_INFO& hostDeviceInfo(void* const& handle);

private:
    Common::map<void*, Common::string> m_accessIds;
    Common::map<void*, _VEXMAR_HOST_DEVICE_INFO> m_hostDeviceInfo;
};

// The host bus adapters of the supported PCI subsystem identifiers.
class HostBusAdapterIterator : public VQHandleIterator {
public:
    HostBusAdapterIterator();

    _VEXMAR_HOST_DEVICE_INFO& hostDeviceInfo(void* const& handle);

    static bool isSupportedAdapter(std::uint32_t pciSubsystemId);

private:
    Common::map<void*, _VEXMAR_HOST_DEVICE_INFO> m_hostDeviceInfo;
};

// The CSMI devices (end devices, expanders, enclosure processors) below one
// controller or adapter. Its accessors only look records up: an unknown
// handle answers 0 or the empty text and the map does not grow.
class CSMIDeviceIterator : public VQHandleIterator {
public:
    // The program's record: the three single bytes in front of the two addresses.
#pragma pack(push, 1)
    struct _CSMI_DEVICE_INFO {
        std::uint8_t deviceType;
        std::uint8_t phyIdentifier;
        std::uint8_t portIdentifier;
        std::uint8_t sasAddress[8];
        std::uint8_t attachedSasAddress[8];
        std::uint8_t lastByte;
    };
#pragma pack(pop)

    explicit CSMIDeviceIterator(void* const& parent);

    std::uint8_t deviceType(void* const& handle) const;
    std::uint8_t phyIdentifier(void* const& handle) const;
    std::uint8_t portIdentifier(void* const& handle) const;
    // 16 uppercase hexadecimal digits, first byte first.
    Common::string sasAddress(void* const& handle) const;
    Common::string attachedSASAddress(void* const& handle) const;
    // The same eight bytes as a little-endian number: the byte printed first
    // is the least significant. Leaves `value` alone for an unknown handle.
    void sasAddressValue(void* const& handle, std::uint64_t& value) const;

private:
    void addDevice(void* child);
    const _CSMI_DEVICE_INFO* find(void* handle) const;

    Common::map<void*, _CSMI_DEVICE_INFO> m_info;
};

static_assert(sizeof(CSMIDeviceIterator::_CSMI_DEVICE_INFO) == 20);

// The remote storage-array controllers seen below one controller.
class RemoteDeviceIterator : public VQHandleIterator {
public:
    explicit RemoteDeviceIterator(void* const& parent);

    _VEXMAR_REMOTE_DEVICE_INFO& info(void* const& handle);

private:
    Common::map<void*, _VEXMAR_REMOTE_DEVICE_INFO> m_info;
};
