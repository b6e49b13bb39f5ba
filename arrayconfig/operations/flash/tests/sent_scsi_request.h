#pragma once
// A SCSI command sent by hand to a device of the program, as a test reads a
// target's state the operations under test never ask for.
#include <cstdint>

#include "commands/device_access.h"

namespace SentScsiRequest {

struct Sent {
    bool delivered = false;
    std::uint16_t commandStatus = 0;
    std::uint8_t scsiStatus = 0;

    // Delivered and answered good.
    bool good() const { return delivered && commandStatus == 0 && scsiStatus == 0; }
};

// Sends the CDB in the direction given, with the data buffer given (null
// and 0 for none); the sense data is read into a buffer of this call's own.
inline Sent send(SCSIDevice& device, const std::uint8_t* cdb, std::uint8_t cdbLength, std::int32_t direction,
                 void* data, std::uint32_t dataLength)
{
    std::uint8_t sense[32] = {};
    ScsiRequest request;
    request.setCdb(cdb, cdbLength);
    request.senseBuffer = sense;
    request.senseLength = sizeof sense;
    request.direction = direction;
    request.dataBuffer = data;
    request.dataLength = dataLength;
    Sent sent;
    sent.delivered = device.send(request);
    sent.commandStatus = request.commandStatus;
    sent.scsiStatus = request.scsiStatus;
    return sent;
}

}  // namespace SentScsiRequest
