#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "completion.h"
#include "json_values.h"
#include "object_model.h"

namespace StandIn {

// What a SCSI target answers with, taken from its fixture entry.
struct ScsiDevice {
    std::uint8_t peripheralType = 0;
    bool removable = false;
    std::string vendor;
    std::string product;
    std::string revision;
    std::string serial;
    std::vector<std::uint8_t> naa;          // device identification, 8 or 16 bytes; none when empty
    std::optional<std::uint64_t> blocks;    // only block devices answer READ CAPACITY
    std::uint32_t blockSize = 512;
};

// The device behind a handle, or nullopt when the object answers no SCSI
// commands. Its "inquiry" entry holds peripheral_type, removable, vendor,
// product, revision, serial and naa; drives add "blocks" and "block_size".
std::optional<ScsiDevice> scsiDevice(const Json& document, const SimObject& object);

struct ScsiCall {
    const std::uint8_t* cdb = nullptr;
    std::uint8_t cdbLength = 0;
    std::uint32_t mode = Mode::NO_DATA;
    std::uint8_t* data = nullptr;
    std::uint32_t dataLength = 0;
};

// Answers TEST UNIT READY, INQUIRY (standard data and the pages 0x00, 0x80
// and 0x83), READ CAPACITY (10) and (16). Any other operation code answers
// CHECK CONDITION, ILLEGAL REQUEST, INVALID COMMAND OPERATION CODE (5/20/00);
// a known one sent in the wrong direction answers command status 4. A reply
// shorter than the transfer answers a data underrun.
Completion executeScsi(const ScsiDevice& device, const ScsiCall& call);

}  // namespace StandIn
