// The status part of every BMIC and SCSI command, and the two process-wide
// lists that turn it into an operation's ATTR_NAME_STATUS: completion
// patterns for commands that reached the target, driver statuses for those
// that did not. Modules add their own entries at start-up.
//
// The lists have no lock: they are filled during start-up on the main thread
// and only read afterwards.
#ifndef ARRAYCONFIG_COMMANDS_SCSI_STATUS_H
#define ARRAYCONFIG_COMMANDS_SCSI_STATUS_H

#include <cstdint>

#include "common/containers.h"
#include "common/string.h"
#include "core/operation_return.h"
#include "interface/qorl_mod/operation_return.h"

class SCSIStatus {
public:
    static constexpr const char* DEFAULT_SUCCESS = Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;
    static constexpr const char* DEFAULT_FAILURE = Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE;
    static constexpr const char* DEFAULT_COMMUNICATION_ERROR =
        Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_COMMUNICATION_ERROR;

    // Pattern wildcards: they match any value of their field.
    static constexpr std::uint16_t ANY_COMMAND_STATUS = 0xFFFF;
    static constexpr std::uint8_t ANY_BYTE = 0xFF;

    // Completion statuses of the controller and the one SCSI status the
    // commands look at.
    static constexpr std::uint16_t COMMAND_STATUS_GOOD = 0;
    static constexpr std::uint16_t COMMAND_STATUS_DATA_UNDERRUN = 2;
    static constexpr std::uint16_t COMMAND_STATUS_DATA_OVERRUN = 3;
    static constexpr std::uint16_t COMMAND_STATUS_INVALID = 4;
    static constexpr std::uint8_t SCSI_STATUS_CHECK_CONDITION = 2;

    struct StatusMapping {
        std::uint16_t commandStatus;
        std::uint8_t scsiStatus;
        std::uint8_t senseKey;
        std::uint8_t additionalSenseCode;
        std::uint8_t additionalSenseCodeQualifier;
        Common::string status;
    };
    struct LowLevelStatusMapping {
        std::uint32_t lowLevelStatus;
        Common::string status;
    };

    SCSIStatus() = default;
    virtual ~SCSIStatus() = default;

    bool delivered() const { return m_delivered; }
    std::uint32_t lowLevelStatus() const { return m_lowLevelStatus; }
    std::uint16_t commandStatus() const { return m_commandStatus; }
    std::uint8_t scsiStatus() const { return m_scsiStatus; }
    std::uint8_t senseKey() const { return m_senseKey; }
    std::uint8_t additionalSenseCode() const { return m_additionalSenseCode; }
    std::uint8_t additionalSenseCodeQualifier() const { return m_additionalSenseCodeQualifier; }

    // Removes an entry with exactly these five pattern fields, then appends
    // the new one: adding an existing pattern moves it to the end.
    static void addStatusMapping(const std::uint16_t& commandStatus, const std::uint8_t& scsiStatus,
                                 const std::uint8_t& senseKey, const std::uint8_t& asc, const std::uint8_t& ascq,
                                 const char* status);
    // The first entry whose five fields are equal (wildcards compared as values).
    static void removeStatusMapping(const std::uint16_t& commandStatus, const std::uint8_t& scsiStatus,
                                    const std::uint8_t& senseKey, const std::uint8_t& asc, const std::uint8_t& ascq);
    static void addLowLevelStatusMapping(const std::uint32_t& lowLevelStatus, const char* status);
    static void removeLowLevelStatusMapping(const std::uint32_t& lowLevelStatus);

    // Created and seeded on first use.
    static Common::list<StatusMapping>& statusMappings();
    static Common::list<LowLevelStatusMapping>& lowLevelStatusMappings();

    // True when the command was not delivered, or when some completion
    // pattern matches it.
    static bool hasStatusMapping(const SCSIStatus& command);
    // Delivered: the first matching pattern, else DEFAULT_FAILURE. Not
    // delivered: the first entry of its low-level status, else
    // DEFAULT_COMMUNICATION_ERROR.
    static Common::string statusValue(const SCSIStatus& command);

    // Plugs the lists in as the target of the storage module's start-up
    // mappings (the device model sits below this layer and cannot call up).
    static void connectModuleStatusMappings();

    // Bytes of fixed-format sense data the commands read.
    static constexpr std::uint32_t SENSE_KEY_BYTE = 2;
    static constexpr std::uint8_t SENSE_KEY_MASK = 0x0F;
    static constexpr std::uint32_t SENSE_ASC_BYTE = 12;
    static constexpr std::uint32_t SENSE_ASCQ_BYTE = 13;

protected:
    // Delivered, every field 0.
    void resetStatus();

    // The shared rule that turns one request's outcome into the status part
    // and the command's result. A data-out transfer answered with the
    // driver's buffer underrun counts as complete and records nothing; a
    // driver failure is stored as not delivered; a clean completion returns
    // what the last send said; otherwise the completion (and, with at least
    // two sense bytes, the sense key, ASC and ASCQ) is stored and only a
    // data underrun or overrun counts as success.
    bool recordOutcome(bool dataOut, std::uint32_t lowLevelStatus, std::uint16_t commandStatus,
                       std::uint8_t scsiStatus, const std::uint8_t* senseBuffer, std::uint32_t senseLength,
                       bool sendResult);

    bool m_delivered = true;
    std::uint32_t m_lowLevelStatus = 0;
    std::uint16_t m_commandStatus = 0;
    std::uint8_t m_scsiStatus = 0;
    std::uint8_t m_senseKey = 0;
    std::uint8_t m_additionalSenseCode = 0;
    std::uint8_t m_additionalSenseCodeQualifier = 0;
};

namespace Operations {

// Publishes the diagnostics and mapped status of a command whose execute
// returned false. Such a command never publishes success: where the lists
// would map it to success (all statuses zero, as after a forwarded send that
// found no parent), ATTR_VALUE_STATUS_FAILURE is published instead. True
// exactly when the published status is success, so always false here.
bool publishCommandStatus(const SCSIStatus& command, Core::OperationReturn& result);

// Marks an argument of the operation as missing or invalid: the status
// (ATTR_VALUE_STATUS_ARGUMENT_MISSING or _INVALID) and the argument's name.
// A later call replaces both, so the result names the last argument found
// wrong; the status ends the operation's remaining steps.
void setArgumentStatus(const char* status, const char* argumentName, Core::OperationReturn& result);

// Runs one command for an operation. A result that already failed is left
// alone and nothing is sent; the answer is then false, so a chain of commands
// stops at its first failure.
template <class Cmd, class Dev>
bool sendCommandPublishStatus(Cmd& command, Dev& device, Core::OperationReturn& result)
{
    if (!result.isSuccess())
        return false;
    if (command.execute(device))
        return true;
    return publishCommandStatus(command, result);
}

}  // namespace Operations

#endif
