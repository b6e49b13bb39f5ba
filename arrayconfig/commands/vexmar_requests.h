#pragma once
#include <cstddef>
#include <cstdint>

// The request records of the library's control call, byte for byte: every
// multi-byte field is little-endian, every reserved byte 0. Their layouts are
// checked below at compile time and, against the stand-in library, in tests.

// Control codes and transfer modes of VexmarLibrary::controlObject.
namespace VexmarControl {
constexpr std::uint32_t BMIC = 0x8001;
constexpr std::uint32_t SCSI = 0x8002;
constexpr std::uint32_t ROM_VARIABLE = 0x8003;
constexpr std::uint32_t ADDRESSED_SCSI = 0x8005;

constexpr std::uint32_t MODE_READ = 1;
constexpr std::uint32_t MODE_WRITE = 2;
constexpr std::uint32_t MODE_NO_DATA = 3;
constexpr std::uint32_t MODE_EXTENDED_READ = 0x51;
constexpr std::uint32_t MODE_EXTENDED_WRITE = 0x52;
}  // namespace VexmarControl

// Control 0x8001: a BMIC command to a controller.
struct VexmarBmicRequest {
    std::uint8_t opcode;
    std::uint8_t reserved1[3];
    std::uint32_t parameter;
    std::uint16_t unit;
    std::uint8_t reserved2[6];
    void* dataBuffer;
    std::uint32_t dataLength;
    std::uint32_t timeout;
    void* senseBuffer;
    std::uint32_t senseLength;  // in: capacity; out: bytes returned
    std::uint8_t scsiStatus;    // out
    std::uint8_t reserved3;
    std::uint16_t commandStatus;  // out
    std::uint32_t extraWord;
    std::uint32_t reserved4;
};

// Control 0x8002: a SCSI command block to a controller or drive object.
struct VexmarScsiRequest {
    const void* cdb;
    std::uint8_t cdbLength;
    std::uint8_t reserved1[7];
    void* dataBuffer;
    std::uint32_t dataLength;
    std::uint32_t reserved2;
    std::uint32_t timeout;
    std::uint8_t scsiStatus;  // out
    std::uint8_t reserved3[3];
    void* senseBuffer;
    std::uint32_t senseLength;    // in: capacity; out: bytes returned
    std::uint16_t commandStatus;  // out
    std::uint8_t reserved4[2];
};

// Control 0x8005: a SCSI command to an addressed target behind a controller.
struct VexmarPassThruRequest {
    std::uint64_t targetAddress;
    const void* cdb;
    std::uint8_t cdbLength;
    std::uint8_t reserved1[7];
    void* dataBuffer;
    std::uint32_t dataLength;
    std::uint32_t reserved2;
    std::uint32_t timeout;
    std::uint8_t scsiStatus;  // out
    std::uint8_t reserved3[3];
    void* senseBuffer;
    std::uint32_t senseLength;    // in: capacity; out: bytes returned
    std::uint16_t commandStatus;  // out
    std::uint8_t reserved4[2];
};

static_assert(sizeof(void*) == 8, "the request records carry 64-bit addresses");

static_assert(sizeof(VexmarBmicRequest) == 56);
static_assert(offsetof(VexmarBmicRequest, parameter) == 4);
static_assert(offsetof(VexmarBmicRequest, unit) == 8);
static_assert(offsetof(VexmarBmicRequest, dataBuffer) == 16);
static_assert(offsetof(VexmarBmicRequest, dataLength) == 24);
static_assert(offsetof(VexmarBmicRequest, timeout) == 28);
static_assert(offsetof(VexmarBmicRequest, senseBuffer) == 32);
static_assert(offsetof(VexmarBmicRequest, senseLength) == 40);
static_assert(offsetof(VexmarBmicRequest, scsiStatus) == 44);
static_assert(offsetof(VexmarBmicRequest, commandStatus) == 46);
static_assert(offsetof(VexmarBmicRequest, extraWord) == 48);

static_assert(sizeof(VexmarScsiRequest) == 56);
static_assert(offsetof(VexmarScsiRequest, cdbLength) == 8);
static_assert(offsetof(VexmarScsiRequest, dataBuffer) == 16);
static_assert(offsetof(VexmarScsiRequest, dataLength) == 24);
static_assert(offsetof(VexmarScsiRequest, timeout) == 32);
static_assert(offsetof(VexmarScsiRequest, scsiStatus) == 36);
static_assert(offsetof(VexmarScsiRequest, senseBuffer) == 40);
static_assert(offsetof(VexmarScsiRequest, senseLength) == 48);
static_assert(offsetof(VexmarScsiRequest, commandStatus) == 52);

static_assert(sizeof(VexmarPassThruRequest) == 64);
static_assert(offsetof(VexmarPassThruRequest, cdb) == 8);
static_assert(offsetof(VexmarPassThruRequest, cdbLength) == 16);
static_assert(offsetof(VexmarPassThruRequest, dataBuffer) == 24);
static_assert(offsetof(VexmarPassThruRequest, dataLength) == 32);
static_assert(offsetof(VexmarPassThruRequest, timeout) == 40);
static_assert(offsetof(VexmarPassThruRequest, scsiStatus) == 44);
static_assert(offsetof(VexmarPassThruRequest, senseBuffer) == 48);
static_assert(offsetof(VexmarPassThruRequest, senseLength) == 56);
static_assert(offsetof(VexmarPassThruRequest, commandStatus) == 60);
