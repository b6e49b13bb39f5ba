#include <cstdint>

#include "commands/command_cache.h"
#include "commands/device_access.h"
#include "common/synchronization.h"

namespace {

// The driver's rescan request: ten zero bytes under this information class.
constexpr std::uint32_t RESCAN_INFO_CLASS = 0x6001;
constexpr std::uint32_t RESCAN_REQUEST_SIZE = 10;
// Time the driver is given before the controller is asked to scan.
constexpr int RESCAN_SETTLE_MILLISECONDS = 100;

// The controller's own scan (a 16-byte block, operation code 2, sent through
// the extended data-out mode), judged as every SCSI command is: a driver
// failure fails, a clean completion answers what the send said, and of the
// other completions only a data underrun or overrun succeeds. What the send
// said matters: a controller without the extended mode refuses the scan
// without sending it, with every status 0, and that is no success.
bool scanAfterRescan(ConcreteSCSIDevice& device)
{
    constexpr std::uint8_t CISS_SCAN_OPCODE = 0x02;
    constexpr std::uint16_t DATA_UNDERRUN = 2;
    constexpr std::uint16_t DATA_OVERRUN = 3;
    std::uint8_t cdb[ScsiRequest::COMMAND_AREA_SIZE] = {CISS_SCAN_OPCODE};
    std::uint8_t sense[SENSE_BUFFER_SIZE] = {};
    ScsiRequest request;
    request.direction = ScsiDirection::EXTENDED_DATA_OUT;
    request.setCdb(cdb, sizeof cdb);
    request.senseBuffer = sense;
    request.senseLength = SENSE_BUFFER_SIZE;
    const bool sent = device.send(request);
    if (request.lowLevelStatus != 0)
        return false;
    if (request.commandStatus == 0 && request.scsiStatus == 0)
        return sent;
    return request.commandStatus == DATA_UNDERRUN || request.commandStatus == DATA_OVERRUN;
}

}  // namespace

bool ConcreteSCSIDevice::rescan()
{
    std::uint8_t request[RESCAN_REQUEST_SIZE] = {};
    std::uint32_t length = sizeof request;
    if (CacheMod::setObjectInfo(m_handle, RESCAN_INFO_CLASS, 0, request, &length) != VexmarLibrary::STATUS_SUCCESS)
        return false;
    Common::sleepMilliseconds(RESCAN_SETTLE_MILLISECONDS);
    // A plain access object on the same handle: the scan must reach this
    // controller itself.
    ConcreteSCSIDevice controller(m_handle);
    return scanAfterRescan(controller);
}
