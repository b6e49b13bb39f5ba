#pragma once
#include <cstddef>
#include <cstdint>

// The driver-information library's object types and information records, byte
// for byte as the library lays them out: packed, numbers little-endian (the
// host's order on x86-64), read as they lie. Bytes the program does not read
// keep their places as reserved spans. Layouts are checked below at compile
// time and, against the stand-in library, in the iterator tests.

// Object and root types as passed to openObject and enumObject.
namespace VexmarObjectType {
constexpr std::uint32_t ROOT_HOST_DEVICES = 0x4001;
constexpr std::uint32_t ROOT_ARRAY_CONTROLLERS = 0x4002;
constexpr std::uint32_t ROOT_HOST_BUS_ADAPTERS = 0x4003;
constexpr std::uint32_t HOST_DEVICE = 0x8000;  // a controller or adapter below a root
constexpr std::uint32_t LOGICAL_DRIVE = 0x8003;
constexpr std::uint32_t PHYSICAL_DRIVE = 0x8005;
constexpr std::uint32_t TAPE_DRIVE = 0x8007;
constexpr std::uint32_t LOCAL_LOGICAL_DRIVE = 0x8009;
constexpr std::uint32_t REMOTE_LOGICAL_DRIVE = 0x800A;
constexpr std::uint32_t CSMI_DEVICE = 0x800E;
constexpr std::uint32_t REMOTE_DEVICE = 0xC001;
}  // namespace VexmarObjectType

// Information classes as passed to getObjectInfo.
namespace VexmarInfoClass {
constexpr std::uint32_t HOST_DEVICE = 1;
constexpr std::uint32_t FIBRE_DEVICE = 2;
constexpr std::uint32_t REMOTE_DEVICE = 6;
constexpr std::uint32_t LOGICAL_DRIVE = 7;
constexpr std::uint32_t OBJECT_NUMBER = 11;
constexpr std::uint32_t CSMI_DEVICE = 17;
}  // namespace VexmarInfoClass

#pragma pack(push, 1)

// Class 1: where a controller or adapter sits.
struct _VEXMAR_HOST_DEVICE_INFO {
    std::uint32_t busType;       // 0 ISA, 1 EISA, 2 PCI
    std::uint32_t locationForm;  // 0 all six location numbers apply, 1 only the slot (255 unknown)
    std::uint16_t slot;
    std::uint16_t cabinet;
    std::uint16_t cell;
    std::uint16_t ioCabinet;
    std::uint16_t ioBay;
    std::uint16_t ioChassis;
    std::uint32_t eisaBoardId;
    std::uint8_t reserved1[4];
    std::uint32_t pciSubsystemId;
    std::uint16_t pciDomain;  // 0xFFFF unknown
    std::uint8_t pciBus;      // 0xFF unknown, as the two below
    std::uint8_t pciDevice;
    std::uint8_t pciFunction;
    std::uint8_t reserved2[579];
    std::uint16_t bladeSlot;  // 0x00FF none
    std::uint8_t reserved3[6];
};

// Class 2: the fibre names of a host device.
struct _VEXMAR_FIBRE_DEVICE_INFO {
    std::uint8_t nodeWorldWideName[8];
    std::uint8_t portWorldWideName[8];
    std::uint8_t reserved[8];
};

// Class 6: a remote device seen below a controller.
struct _VEXMAR_REMOTE_DEVICE_INFO {
    std::uint16_t deviceType;  // SCSI peripheral device type
    std::uint8_t busType;      // 0 ISA, 1 EISA, 2 PCI, 3 SCSI, 4 fibre
    std::uint8_t reserved1[8];
    char productId[16];
    std::uint8_t reserved2[5];
    std::uint8_t port;  // meaningful on a SCSI connection
    std::uint8_t reserved3[43];
};

// Class 7: a logical drive.
struct VexmarLogicalDriveRecord {
    char accessName[24];  // up to the first NUL
    std::uint16_t flags;  // bit 0: in use
    std::uint8_t uniqueIdentifier[16];
    char enclosureProductId[16];
    std::uint8_t enclosureWorldWideId[8];
    std::uint8_t remote;  // non-zero: a remote logical drive
    std::uint8_t reserved[261];
};

// Class 11: the object number of a drive.
struct VexmarObjectNumber {
    std::uint32_t number;
};

// Class 17: a CSMI device.
struct VexmarCsmiDeviceRecord {
    std::uint8_t deviceType;
    std::uint8_t phyIdentifier;
    std::uint8_t sasAddress[8];
    std::uint8_t portIdentifier;
    std::uint8_t attachedSasAddress[8];
    std::uint8_t lastByte;
};

#pragma pack(pop)

static_assert(sizeof(_VEXMAR_HOST_DEVICE_INFO) == 624);
static_assert(offsetof(_VEXMAR_HOST_DEVICE_INFO, slot) == 8);
static_assert(offsetof(_VEXMAR_HOST_DEVICE_INFO, ioChassis) == 18);
static_assert(offsetof(_VEXMAR_HOST_DEVICE_INFO, eisaBoardId) == 20);
static_assert(offsetof(_VEXMAR_HOST_DEVICE_INFO, pciSubsystemId) == 28);
static_assert(offsetof(_VEXMAR_HOST_DEVICE_INFO, pciDomain) == 32);
static_assert(offsetof(_VEXMAR_HOST_DEVICE_INFO, pciFunction) == 36);
static_assert(offsetof(_VEXMAR_HOST_DEVICE_INFO, bladeSlot) == 616);
static_assert(sizeof(_VEXMAR_FIBRE_DEVICE_INFO) == 24);
static_assert(sizeof(_VEXMAR_REMOTE_DEVICE_INFO) == 76);
static_assert(offsetof(_VEXMAR_REMOTE_DEVICE_INFO, busType) == 2);
static_assert(offsetof(_VEXMAR_REMOTE_DEVICE_INFO, productId) == 11);
static_assert(offsetof(_VEXMAR_REMOTE_DEVICE_INFO, port) == 32);
static_assert(sizeof(VexmarLogicalDriveRecord) == 328);
static_assert(offsetof(VexmarLogicalDriveRecord, flags) == 24);
static_assert(offsetof(VexmarLogicalDriveRecord, uniqueIdentifier) == 26);
static_assert(offsetof(VexmarLogicalDriveRecord, enclosureProductId) == 42);
static_assert(offsetof(VexmarLogicalDriveRecord, enclosureWorldWideId) == 58);
static_assert(offsetof(VexmarLogicalDriveRecord, remote) == 66);
static_assert(sizeof(VexmarObjectNumber) == 4);
static_assert(sizeof(VexmarCsmiDeviceRecord) == 20);
static_assert(offsetof(VexmarCsmiDeviceRecord, sasAddress) == 2);
static_assert(offsetof(VexmarCsmiDeviceRecord, portIdentifier) == 10);
static_assert(offsetof(VexmarCsmiDeviceRecord, attachedSasAddress) == 11);
static_assert(offsetof(VexmarCsmiDeviceRecord, lastByte) == 19);
