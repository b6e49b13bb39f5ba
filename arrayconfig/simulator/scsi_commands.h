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
    // Whose simulated SCSI state (mode pages, zoning, access lists, firmware
    // received...) the writes change; empty for addressed devices, which are
    // then told apart by their identification.
    std::string stateKey;
    // The target's "scsi" fixture member (see docs/scsi-targets.md), or null. Its
    // "raw_replies" are sent in place of derived replies, so that tests can
    // hand the program malformed data.
    Json settings;
    // 24-byte entries of the extended physical-LUN report (controllers).
    std::vector<std::vector<std::uint8_t>> physicalLuns;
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
// and 0x83), READ CAPACITY (10) and (16), READ (10) and (16), MODE SENSE (10),
// MODE SELECT (6) and (10), LOG SELECT and LOG SENSE, and hands the
// enclosure, access-control, CISS, ATA pass-through and firmware commands to
// their modules (scsi_*.h). Writes change the process's simulated SCSI state
// (scsi_state.h). Any other operation code answers
// CHECK CONDITION, ILLEGAL REQUEST, INVALID COMMAND OPERATION CODE (5/20/00);
// a known one sent in the wrong direction answers command status 4. A reply
// shorter than the transfer answers a data underrun.
Completion executeScsi(const ScsiDevice& device, const ScsiCall& call);

// The CDB as the command log may show it: hexadecimal, with the management
// key of ACCESS CONTROL IN (bytes 2-9) written as "**" per byte, so that no
// key reaches a log file.
std::string maskedCdbText(const std::uint8_t* cdb, std::uint32_t length);

}  // namespace StandIn
