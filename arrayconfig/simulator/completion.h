#pragma once
#include <cstdint>

#include "status_codes.h"

namespace StandIn {

// Transfer modes of the control call.
namespace Mode {
constexpr std::uint32_t DATA_IN = 1;
constexpr std::uint32_t DATA_OUT = 2;
constexpr std::uint32_t NO_DATA = 3;
constexpr std::uint32_t EXTENDED_DATA_IN = 0x51;
constexpr std::uint32_t EXTENDED_DATA_OUT = 0x52;
}  // namespace Mode

constexpr std::uint8_t SCSI_GOOD = 0x00;
constexpr std::uint8_t SCSI_CHECK_CONDITION = 0x02;
constexpr std::uint8_t SENSE_ILLEGAL_REQUEST = 0x05;
constexpr std::uint8_t ASC_INVALID_COMMAND_OPERATION_CODE = 0x20;
constexpr std::uint8_t ASC_INVALID_FIELD_IN_CDB = 0x24;

// The completion fields of a delivered request.
struct Completion {
    std::uint16_t commandStatus = CommandStatus::SUCCESS;
    std::uint8_t scsiStatus = SCSI_GOOD;
    bool hasSense = false;
    std::uint8_t senseKey = 0;
    std::uint8_t asc = 0;
    std::uint8_t ascq = 0;

    static Completion checkCondition(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq) {
        return {CommandStatus::TARGET_STATUS, SCSI_CHECK_CONDITION, true, key, asc, ascq};
    }
    static Completion invalidCommand() { return {CommandStatus::INVALID, SCSI_GOOD, false, 0, 0, 0}; }
};

// Fixed-format sense data (response code 0x70): key at byte 2, ASC at 12,
// ASCQ at 13. Returns the number of bytes written, at most the capacity.
std::uint32_t writeSense(const Completion& completion, std::uint8_t* buffer, std::uint32_t capacity);

}  // namespace StandIn
