#include "commands/device_access.h"

#include <cstdio>
#include <cstring>

#include "commands/command_cache.h"
#include "commands/payload_registry.h"
#include "commands/vexmar_requests.h"
#include "common/log.h"
#include "common/synchronization.h"

namespace {

// The driver's capability record (information class 8): bit 1 of byte 8
// offers the extended SCSI modes 0x51 and 0x52.
constexpr std::uint32_t CAPABILITY_INFO_CLASS = 8;
constexpr std::uint32_t CAPABILITY_RECORD_SIZE = 12;
constexpr std::size_t CAPABILITY_FLAGS_BYTE = 8;
constexpr std::uint8_t CAPABILITY_EXTENDED_SCSI = 0x02;

// The ATA register block goes to the driver as a 16-byte command block.
constexpr std::uint8_t ATA_BLOCK_LENGTH = ScsiRequest::COMMAND_AREA_SIZE;
// Bytes of the vendor block in front of the wrapped CDB.
constexpr std::size_t C5_HEADER_LENGTH = 3;

std::uint32_t cacheFlags(bool bypassLookup, bool bypassStore, bool merge)
{
    return (bypassLookup ? CacheMod::FLAG_BYPASS_LOOKUP : 0) | (bypassStore ? CacheMod::FLAG_BYPASS_STORE : 0) |
           (merge ? CacheMod::FLAG_MERGE : 0);
}

template <class Request>
std::uint32_t requestFlags(const Request& request)
{
    return cacheFlags(request.bypassCacheLookup, request.bypassCacheStore, request.mergeIntoCache);
}

std::uint32_t bmicMode(std::int32_t direction)
{
    switch (direction) {
    case BmicDirection::DATA_IN:
        return VexmarControl::MODE_READ;
    case BmicDirection::DATA_OUT:
        return VexmarControl::MODE_WRITE;
    default:
        return VexmarControl::MODE_NO_DATA;
    }
}

std::uint32_t scsiMode(std::int32_t direction)
{
    switch (direction) {
    case ScsiDirection::DATA_IN:
        return VexmarControl::MODE_READ;
    case ScsiDirection::EXTENDED_DATA_IN:
        return VexmarControl::MODE_EXTENDED_READ;
    case ScsiDirection::DATA_OUT:
        return VexmarControl::MODE_WRITE;
    case ScsiDirection::EXTENDED_DATA_OUT:
        return VexmarControl::MODE_EXTENDED_WRITE;
    default:
        return VexmarControl::MODE_NO_DATA;
    }
}

// The pass-through and C5 devices know no extended mode: directions 1 and 3
// send no data. (The VQ device reads its directions as BMIC ones.)
std::uint32_t plainScsiMode(std::int32_t direction)
{
    switch (direction) {
    case ScsiDirection::DATA_IN:
        return VexmarControl::MODE_READ;
    case ScsiDirection::DATA_OUT:
        return VexmarControl::MODE_WRITE;
    default:
        return VexmarControl::MODE_NO_DATA;
    }
}

// With profiling switched on, each request's processor time is logged.
void logElapsed(const Common::Timer& timer, const std::uint8_t* bmicOpcode)
{
    if (!Interface::CommandMod::isProfilingEnabled())
        return;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%f", static_cast<double>(timer.elapsedSeconds()));
    if (bmicOpcode != nullptr)
        Common::Log::writeFormatted("Opcode %d took %s seconds", *bmicOpcode, seconds);
    else
        Common::Log::writeFormatted("SCSI Command took %s seconds", seconds);
}

// Copies a delivered call's completion back into the caller's request, or
// the driver's failure status; true when delivered with SCSI status 0.
template <class Request, class Record>
bool settle(std::uint32_t status, Request& request, const Record& record)
{
    if (status != VexmarLibrary::STATUS_SUCCESS) {
        request.lowLevelStatus = status;
        return false;
    }
    request.scsiStatus = record.scsiStatus;
    request.commandStatus = record.commandStatus;
    request.senseLength = record.senseLength;
    return request.scsiStatus == 0;
}

// One 0x8002 call with the given command block in place of the request's.
bool sendScsiRecord(void* handle, ScsiRequest& request, const std::uint8_t* cdb, std::uint8_t cdbLength,
                    std::uint32_t mode, bool passSense, bool timed)
{
    Common::Timer timer;
    timer.start();
    VexmarScsiRequest record{};
    record.cdb = cdb;
    record.cdbLength = cdbLength;
    record.dataBuffer = request.dataBuffer;
    record.dataLength = request.dataLength;
    record.timeout = request.timeout;
    if (passSense) {
        record.senseBuffer = request.senseBuffer;
        record.senseLength = request.senseLength;
    }
    std::uint32_t length = sizeof record;
    const std::uint32_t status =
        CacheMod::controlObject(handle, VexmarControl::SCSI, mode, requestFlags(request), &record, &length, 0, 0);
    const bool result = settle(status, request, record);
    if (timed)
        logElapsed(timer, nullptr);
    return result;
}

}  // namespace

// ---- ConcreteBMICDevice ----

ConcreteBMICDevice::ConcreteBMICDevice(void* handle, const bool& bigEndianDriveIndex,
                                       const std::uint16_t& maxLogicalDrives, const std::uint16_t& maxPhysicalDrives)
    : m_handle(handle),
      m_bigEndianDriveIndex(bigEndianDriveIndex),
      m_maxLogicalDrives(maxLogicalDrives),
      m_maxPhysicalDrives(maxPhysicalDrives)
{
}

bool ConcreteBMICDevice::send(BmicRequest& request)
{
    Common::Timer timer;
    timer.start();
    VexmarBmicRequest record{};
    record.opcode = request.opcode;
    record.parameter = request.parameter;
    record.unit = request.unit;
    record.dataBuffer = request.dataBuffer;
    record.dataLength = request.dataLength;
    record.timeout = request.timeout;
    record.senseBuffer = request.senseBuffer;
    record.senseLength = request.senseLength;
    record.extraWord = request.extraWord;
    std::uint32_t length = sizeof record;
    const std::uint32_t status = CacheMod::controlObject(m_handle, VexmarControl::BMIC, bmicMode(request.direction),
                                                         requestFlags(request), &record, &length, 0, 0);
    const bool result = settle(status, request, record);
    logElapsed(timer, &request.opcode);
    return result;
}

std::uint32_t ConcreteBMICDevice::transferSize(const std::uint8_t& opcode)
{
    return m_transferSizes[opcode];
}

void ConcreteBMICDevice::setTransferSize(const std::uint8_t& opcode, const std::uint32_t& size)
{
    m_transferSizes[opcode] = size;
}

// ---- ConcreteSCSIDevice ----

ConcreteSCSIDevice::ConcreteSCSIDevice(void* handle) : m_handle(handle) {}

bool ConcreteSCSIDevice::send(ScsiRequest& request)
{
    if (request.direction == ScsiDirection::EXTENDED_DATA_IN || request.direction == ScsiDirection::EXTENDED_DATA_OUT) {
        std::uint8_t capability[CAPABILITY_RECORD_SIZE] = {};
        std::uint32_t length = sizeof capability;
        const std::uint32_t status = CacheMod::getObjectInfo(m_handle, CAPABILITY_INFO_CLASS, 0, capability, &length);
        if (status != VexmarLibrary::STATUS_SUCCESS) {
            request.lowLevelStatus = status;
            return false;
        }
        if ((capability[CAPABILITY_FLAGS_BYTE] & CAPABILITY_EXTENDED_SCSI) == 0) {
            request.commandStatus = 0;
            request.scsiStatus = 0;
            return false;
        }
    }
    return sendScsiRecord(m_handle, request, request.cdb(), request.cdbLength(), scsiMode(request.direction), true,
                          true);
}

// ---- ConcreteVQDevice ----

ConcreteVQDevice::ConcreteVQDevice(void* handle) : m_handle(handle) {}

bool ConcreteVQDevice::send(ScsiRequest& request)
{
    // The register block travels as the command block; ATA commands get no
    // sense data.
    const std::uint32_t mode = bmicMode(request.direction);
    return sendScsiRecord(m_handle, request, request.commandArea, ATA_BLOCK_LENGTH, mode, false, true);
}

// ---- ConcretePassThruDevice ----

bool ConcretePassThruDevice::send(ScsiRequest& request)
{
    if (m_target.controllerHandle == nullptr)
        return false;
    Common::Timer timer;
    timer.start();
    VexmarPassThruRequest record{};
    record.targetAddress = m_target.address;
    record.cdb = request.cdb();
    record.cdbLength = request.cdbLength();
    record.dataBuffer = request.dataBuffer;
    record.dataLength = request.dataLength;
    record.timeout = request.timeout;
    record.senseBuffer = request.senseBuffer;
    record.senseLength = request.senseLength;
    std::uint32_t length = sizeof record;
    const std::uint32_t status =
        CacheMod::controlObject(m_target.controllerHandle, VexmarControl::ADDRESSED_SCSI,
                                plainScsiMode(request.direction), requestFlags(request), &record, &length, 0, 0);
    const bool result = settle(status, request, record);
    logElapsed(timer, nullptr);
    return result;
}

// ---- ConcreteC5PassThroughDevice ----

ConcreteC5PassThroughDevice::ConcreteC5PassThroughDevice(void* handle, const std::uint8_t& target)
    : m_handle(handle), m_target(target)
{
}

bool ConcreteC5PassThroughDevice::send(BmicRequest& request)
{
    (void)request;
    return false;
}

std::uint32_t ConcreteC5PassThroughDevice::transferSize(const std::uint8_t& opcode)
{
    (void)opcode;
    return 0;
}

void ConcreteC5PassThroughDevice::setTransferSize(const std::uint8_t& opcode, const std::uint32_t& size)
{
    (void)opcode;
    (void)size;
}

bool ConcreteC5PassThroughDevice::send(ScsiRequest& request)
{
    // Cutting a longer CDB would send a different command than the caller
    // built; no caller passes one, so it is refused.
    const std::uint8_t length = request.cdbLength();
    if (length > MAX_WRAPPED_CDB_LENGTH || (length > 0 && request.cdb() == nullptr))
        return false;
    std::uint8_t block[ScsiRequest::COMMAND_AREA_SIZE] = {};
    block[0] = WRAPPING_OPCODE;
    block[1] = m_target;
    if (length > 0)
        std::memcpy(block + C5_HEADER_LENGTH, request.cdb(), length);
    return sendScsiRecord(m_handle, request, block, sizeof block, plainScsiMode(request.direction), true, false);
}
