// How a command reaches a device. A command object fills a request record and
// hands it to an access object, which knows the way: a controller by its
// driver handle, a target behind a controller by handle and address, a drive
// behind a controller outside the RAID family through an ATA register block,
// an enclosure of a fibre-attached storage system through a wrapping vendor
// command. Devices below a controller forward to their parent
// (forward_devices.h). The device classes carry these as mix-ins, so an
// operation reaches a device's access object by casting the device.
//
// No locks: requests and the library's records live on the caller's stack,
// and the transfer-size table is read and written unsynchronised.
#ifndef ARRAYCONFIG_COMMANDS_DEVICE_ACCESS_H
#define ARRAYCONFIG_COMMANDS_DEVICE_ACCESS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/containers.h"

// Every command gives its device a sense buffer of this many bytes.
constexpr std::uint32_t SENSE_BUFFER_SIZE = 32;

// Directions of a BmicRequest; any value other than 0 and 1 means no data.
namespace BmicDirection {
constexpr std::int32_t DATA_IN = 0;
constexpr std::int32_t DATA_OUT = 1;
constexpr std::int32_t NO_DATA = 2;
}  // namespace BmicDirection

// Directions of a ScsiRequest. 1 and 3 go through the controller's extended
// mode (ConcreteSCSIDevice only); any value not listed means no data.
namespace ScsiDirection {
constexpr std::int32_t DATA_IN = 0;
constexpr std::int32_t EXTENDED_DATA_IN = 1;
constexpr std::int32_t DATA_OUT = 2;
constexpr std::int32_t EXTENDED_DATA_OUT = 3;
constexpr std::int32_t NO_DATA = 4;
}  // namespace ScsiDirection

// The record between a BMIC command and a BMICDevice. The device writes the
// low-level status only when the control call fails, and the command status,
// SCSI status and sense length only when it succeeds.
struct BmicRequest {
    std::int32_t direction = BmicDirection::DATA_IN;
    std::uint32_t timeout = 0;
    std::uint8_t opcode = 0;
    // A block address, or for drive-addressed commands the low byte of the
    // drive index in bits 24 to 31.
    std::uint32_t parameter = 0;
    // The logical drive number, or for drive-addressed commands the high byte
    // of the drive index in its upper byte.
    std::uint16_t unit = 0;
    void* dataBuffer = nullptr;
    std::uint32_t dataLength = 0;
    std::uint32_t lowLevelStatus = 0;  // out
    std::uint16_t commandStatus = 0;   // out
    std::uint8_t scsiStatus = 0;       // out
    std::uint8_t* senseBuffer = nullptr;
    std::uint32_t senseLength = 0;  // in: capacity; out: bytes returned
    std::uint32_t extraWord = 0;    // passed unchanged to the driver
    bool bypassCacheStore = false;
    bool bypassCacheLookup = false;
    bool mergeIntoCache = false;
};

// The record between a SCSI or ATA command and a SCSIDevice or VQDevice.
// The command area holds, for a SCSIDevice, the address of the CDB followed
// by its length; for a VQDevice the 16-byte ATA register block itself.
struct ScsiRequest {
    static constexpr std::size_t COMMAND_AREA_SIZE = 16;

    std::int32_t direction = ScsiDirection::NO_DATA;
    std::uint32_t timeout = 0;
    std::uint8_t commandArea[COMMAND_AREA_SIZE] = {};
    void* dataBuffer = nullptr;
    std::uint32_t dataLength = 0;
    std::uint32_t lowLevelStatus = 0;  // out
    std::uint16_t commandStatus = 0;   // out
    std::uint8_t scsiStatus = 0;       // out
    std::uint8_t* senseBuffer = nullptr;
    std::uint32_t senseLength = 0;  // in: capacity; out: bytes returned
    bool bypassCacheStore = false;
    bool bypassCacheLookup = false;
    bool mergeIntoCache = false;

    // The CDB is the caller's and must outlive the send.
    void setCdb(const std::uint8_t* cdb, std::uint8_t length)
    {
        std::memcpy(commandArea, &cdb, sizeof cdb);
        commandArea[sizeof cdb] = length;
    }
    const std::uint8_t* cdb() const
    {
        const std::uint8_t* address = nullptr;
        std::memcpy(&address, commandArea, sizeof address);
        return address;
    }
    std::uint8_t cdbLength() const { return commandArea[sizeof(const std::uint8_t*)]; }
};

// Offsets of the ATA register block in a ScsiRequest's command area: eight
// previous (high-order) registers, then eight current ones, each group in
// this order.
namespace AtaRegister {
constexpr std::size_t FEATURES = 0;
constexpr std::size_t SECTOR_COUNT = 1;
constexpr std::size_t LBA_LOW = 2;
constexpr std::size_t LBA_MID = 3;
constexpr std::size_t LBA_HIGH = 4;
constexpr std::size_t DEVICE = 5;
constexpr std::size_t COMMAND = 6;
constexpr std::size_t PREVIOUS = 0;
constexpr std::size_t CURRENT = 8;
}  // namespace AtaRegister

class BMICDevice {
public:
    // True when drive-addressed identify commands expect their 32-bit
    // parameter in big-endian order.
    virtual bool bigEndianDriveIndex() const = 0;
    virtual std::uint16_t maxLogicalDrives() const = 0;
    virtual std::uint16_t maxPhysicalDrives() const = 0;
    // True exactly when the control call returned 0 and the SCSI status is 0.
    virtual bool send(BmicRequest& request) = 0;
    // The remembered reply size of an opcode; 0 when none is known.
    virtual std::uint32_t transferSize(const std::uint8_t& opcode) = 0;
    virtual void setTransferSize(const std::uint8_t& opcode, const std::uint32_t& size) = 0;
    virtual ~BMICDevice() = default;
};

class SCSIDevice {
public:
    virtual bool send(ScsiRequest& request) = 0;
    // A cap some replies put on their transfer length; 0 everywhere here.
    virtual std::uint32_t queryFlag() const = 0;
    // Asks the driver to rescan the controller's devices.
    virtual bool rescan() = 0;
    virtual ~SCSIDevice() = default;
};

// A drive behind a controller outside the RAID family: the request carries
// an ATA register block.
class VQDevice {
public:
    virtual bool send(ScsiRequest& request) = 0;
    virtual ~VQDevice() = default;
};

class ConcreteBMICDevice : public BMICDevice {
public:
    ConcreteBMICDevice(void* handle, const bool& bigEndianDriveIndex, const std::uint16_t& maxLogicalDrives,
                       const std::uint16_t& maxPhysicalDrives);

    void* handle() const { return m_handle; }
    void setHandle(void* handle) { m_handle = handle; }

    bool bigEndianDriveIndex() const override { return m_bigEndianDriveIndex; }
    std::uint16_t maxLogicalDrives() const override { return m_maxLogicalDrives; }
    std::uint16_t maxPhysicalDrives() const override { return m_maxPhysicalDrives; }
    bool send(BmicRequest& request) override;
    // Inserts an entry of 0 for an opcode never set.
    std::uint32_t transferSize(const std::uint8_t& opcode) override;
    void setTransferSize(const std::uint8_t& opcode, const std::uint32_t& size) override;

private:
    void* m_handle;
    bool m_bigEndianDriveIndex;
    std::uint16_t m_maxLogicalDrives;
    std::uint16_t m_maxPhysicalDrives;
    Common::map<unsigned char, unsigned int> m_transferSizes;
};

class ConcreteSCSIDevice : public SCSIDevice {
public:
    explicit ConcreteSCSIDevice(void* handle);

    void* handle() const { return m_handle; }
    void setHandle(void* handle) { m_handle = handle; }

    // Directions 1 and 3 are sent only when the driver's capability record
    // offers the extended modes; otherwise nothing is sent and the result is
    // false with command and SCSI status 0.
    bool send(ScsiRequest& request) override;
    std::uint32_t queryFlag() const override { return 0; }
    bool rescan() override;

private:
    void* m_handle;
};

class ConcreteVQDevice : public VQDevice {
public:
    explicit ConcreteVQDevice(void* handle);

    void* handle() const { return m_handle; }
    void setHandle(void* handle) { m_handle = handle; }

    bool send(ScsiRequest& request) override;

private:
    void* m_handle;
};

// A SCSI target behind a controller, addressed by the controller's handle and
// a 64-bit address found by discovery.
class ConcretePassThruDevice : public SCSIDevice {
public:
    struct Target {
        void* controllerHandle = nullptr;
        std::uint64_t address = 0;
    };

    // No handle, address 0: sends nothing until a target is set.
    ConcretePassThruDevice() = default;
    explicit ConcretePassThruDevice(const Target& where) : m_target(where) {}

    const Target& target() const { return m_target; }
    void setTarget(const Target& where) { m_target = where; }

    // Without a controller handle nothing is sent: false, request untouched.
    bool send(ScsiRequest& request) override;
    std::uint32_t queryFlag() const override { return 0; }
    bool rescan() override { return false; }

private:
    Target m_target;
};

// An enclosure of a fibre-attached storage system, reached by wrapping the
// caller's CDB in a 16-byte vendor block. Its BMIC side does nothing.
class ConcreteC5PassThroughDevice : public BMICDevice, public SCSIDevice {
public:
    static constexpr std::uint8_t WRAPPING_OPCODE = 0xC5;
    // Bytes of the caller's CDB the vendor block can hold.
    static constexpr std::uint8_t MAX_WRAPPED_CDB_LENGTH = 13;

    ConcreteC5PassThroughDevice(void* handle, const std::uint8_t& target);

    void* handle() const { return m_handle; }
    void setHandle(void* handle) { m_handle = handle; }

    bool bigEndianDriveIndex() const override { return false; }
    std::uint16_t maxLogicalDrives() const override { return 0; }
    std::uint16_t maxPhysicalDrives() const override { return 0; }
    bool send(BmicRequest& request) override;
    std::uint32_t transferSize(const std::uint8_t& opcode) override;
    void setTransferSize(const std::uint8_t& opcode, const std::uint32_t& size) override;

    // A CDB longer than MAX_WRAPPED_CDB_LENGTH is refused (false, nothing
    // sent) rather than cut.
    bool send(ScsiRequest& request) override;
    std::uint32_t queryFlag() const override { return 0; }
    bool rescan() override { return false; }

private:
    void* m_handle;
    std::uint8_t m_target;
};

#endif
