#include "commands/scsi_status.h"

#include <cstdio>

#include "core/attributes.h"
#include "core/storage_registration.h"
#include "interface/qorl_mod/operation_return.h"

namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace {

Common::list<SCSIStatus::StatusMapping> seededStatusMappings()
{
    Common::list<SCSIStatus::StatusMapping> mappings;
    const std::uint8_t any = SCSIStatus::ANY_BYTE;
    mappings.push_back({SCSIStatus::COMMAND_STATUS_GOOD, 0, 0, 0, 0, SCSIStatus::DEFAULT_SUCCESS});
    mappings.push_back({SCSIStatus::COMMAND_STATUS_DATA_UNDERRUN, any, any, any, any, SCSIStatus::DEFAULT_SUCCESS});
    mappings.push_back({SCSIStatus::COMMAND_STATUS_DATA_OVERRUN, any, any, any, any, SCSIStatus::DEFAULT_SUCCESS});
    mappings.push_back({SCSIStatus::COMMAND_STATUS_INVALID, any, any, any, any, SCSIStatus::DEFAULT_FAILURE});
    return mappings;
}

bool samePattern(const SCSIStatus::StatusMapping& entry, std::uint16_t commandStatus, std::uint8_t scsiStatus,
                 std::uint8_t senseKey, std::uint8_t asc, std::uint8_t ascq)
{
    return entry.commandStatus == commandStatus && entry.scsiStatus == scsiStatus && entry.senseKey == senseKey &&
           entry.additionalSenseCode == asc && entry.additionalSenseCodeQualifier == ascq;
}

bool byteMatches(std::uint8_t pattern, std::uint8_t value)
{
    return pattern == SCSIStatus::ANY_BYTE || pattern == value;
}

bool matches(const SCSIStatus::StatusMapping& entry, const SCSIStatus& command)
{
    return (entry.commandStatus == SCSIStatus::ANY_COMMAND_STATUS || entry.commandStatus == command.commandStatus()) &&
           byteMatches(entry.scsiStatus, command.scsiStatus()) && byteMatches(entry.senseKey, command.senseKey()) &&
           byteMatches(entry.additionalSenseCode, command.additionalSenseCode()) &&
           byteMatches(entry.additionalSenseCodeQualifier, command.additionalSenseCodeQualifier());
}

const SCSIStatus::StatusMapping* firstMatch(const SCSIStatus& command)
{
    for (const auto& entry : SCSIStatus::statusMappings())
        if (matches(entry, command))
            return &entry;
    return nullptr;
}

class ModuleMappingTarget : public Interface::StorageMod::StatusMappingTarget {
public:
    void addStatusMapping(std::uint16_t commandStatus, std::uint8_t scsiStatus, std::uint8_t senseKey,
                          std::uint8_t additionalSenseCode, std::uint8_t qualifier, const char* statusValue) override
    {
        SCSIStatus::addStatusMapping(commandStatus, scsiStatus, senseKey, additionalSenseCode, qualifier, statusValue);
    }
    void addLowLevelStatusMapping(std::uint32_t lowLevelStatus, const char* statusValue) override
    {
        SCSIStatus::addLowLevelStatusMapping(lowLevelStatus, statusValue);
    }
};

void publish(Core::OperationReturn& result, const char* name, const char* text)
{
    result.publishAttribute(Core::AttributePair(name, Core::AttributeValue(text)));
}

void publishUnsigned(Core::OperationReturn& result, const char* name, std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u", value);
    publish(result, name, text);
}

// Driver statuses from 0x80000000 upward therefore read as negative numbers.
void publishSigned(Core::OperationReturn& result, const char* name, std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<std::int32_t>(value));
    publish(result, name, text);
}

}  // namespace

Common::list<SCSIStatus::StatusMapping>& SCSIStatus::statusMappings()
{
    static Common::list<StatusMapping> mappings = seededStatusMappings();
    return mappings;
}

Common::list<SCSIStatus::LowLevelStatusMapping>& SCSIStatus::lowLevelStatusMappings()
{
    static Common::list<LowLevelStatusMapping> mappings{{0, DEFAULT_SUCCESS}};
    return mappings;
}

void SCSIStatus::addStatusMapping(const std::uint16_t& commandStatus, const std::uint8_t& scsiStatus,
                                  const std::uint8_t& senseKey, const std::uint8_t& asc, const std::uint8_t& ascq,
                                  const char* status)
{
    removeStatusMapping(commandStatus, scsiStatus, senseKey, asc, ascq);
    statusMappings().push_back({commandStatus, scsiStatus, senseKey, asc, ascq, status});
}

void SCSIStatus::removeStatusMapping(const std::uint16_t& commandStatus, const std::uint8_t& scsiStatus,
                                     const std::uint8_t& senseKey, const std::uint8_t& asc, const std::uint8_t& ascq)
{
    auto& mappings = statusMappings();
    for (auto entry = mappings.begin(); entry != mappings.end(); ++entry)
        if (samePattern(*entry, commandStatus, scsiStatus, senseKey, asc, ascq)) {
            mappings.erase(entry);
            return;
        }
}

void SCSIStatus::addLowLevelStatusMapping(const std::uint32_t& lowLevelStatus, const char* status)
{
    removeLowLevelStatusMapping(lowLevelStatus);
    lowLevelStatusMappings().push_back({lowLevelStatus, status});
}

void SCSIStatus::removeLowLevelStatusMapping(const std::uint32_t& lowLevelStatus)
{
    auto& mappings = lowLevelStatusMappings();
    for (auto entry = mappings.begin(); entry != mappings.end(); ++entry)
        if (entry->lowLevelStatus == lowLevelStatus) {
            mappings.erase(entry);
            return;
        }
}

bool SCSIStatus::hasStatusMapping(const SCSIStatus& command)
{
    return !command.delivered() || firstMatch(command) != nullptr;
}

Common::string SCSIStatus::statusValue(const SCSIStatus& command)
{
    if (command.delivered()) {
        const StatusMapping* entry = firstMatch(command);
        return entry != nullptr ? entry->status : Common::string(DEFAULT_FAILURE);
    }
    for (const auto& entry : lowLevelStatusMappings())
        if (entry.lowLevelStatus == command.lowLevelStatus())
            return entry.status;
    return DEFAULT_COMMUNICATION_ERROR;
}

void SCSIStatus::connectModuleStatusMappings()
{
    static ModuleMappingTarget target;
    Interface::StorageMod::setStatusMappingTarget(&target);
}

void SCSIStatus::resetStatus()
{
    m_delivered = true;
    m_lowLevelStatus = 0;
    m_commandStatus = 0;
    m_scsiStatus = 0;
    m_senseKey = 0;
    m_additionalSenseCode = 0;
    m_additionalSenseCodeQualifier = 0;
}

bool SCSIStatus::recordOutcome(bool dataOut, std::uint32_t lowLevelStatus, std::uint16_t commandStatus,
                               std::uint8_t scsiStatus, const std::uint8_t* senseBuffer, std::uint32_t senseLength,
                               bool sendResult)
{
    // The driver's buffer-underrun status, which ends a complete data-out transfer.
    constexpr std::uint32_t LOW_LEVEL_BUFFER_UNDERRUN = 0x8000000C;
    if (dataOut && lowLevelStatus == LOW_LEVEL_BUFFER_UNDERRUN)
        return true;
    if (lowLevelStatus != 0) {
        m_lowLevelStatus = lowLevelStatus;
        m_delivered = false;
        return false;
    }
    if (commandStatus == COMMAND_STATUS_GOOD && scsiStatus == 0)
        return sendResult;
    m_commandStatus = commandStatus;
    m_scsiStatus = scsiStatus;
    if (senseLength > 1 && senseBuffer != nullptr) {
        m_senseKey = senseBuffer[SENSE_KEY_BYTE] & SENSE_KEY_MASK;
        m_additionalSenseCode = senseBuffer[SENSE_ASC_BYTE];
        m_additionalSenseCodeQualifier = senseBuffer[SENSE_ASCQ_BYTE];
    }
    return commandStatus == COMMAND_STATUS_DATA_UNDERRUN || commandStatus == COMMAND_STATUS_DATA_OVERRUN;
}

namespace Operations {

bool publishCommandStatus(const SCSIStatus& command, Core::OperationReturn& result)
{
    if (command.lowLevelStatus() != 0) {
        publishSigned(result, QorlReturn::ATTR_NAME_LOW_LEVEL_STATUS,
                      command.lowLevelStatus());
    } else {
        publishUnsigned(result, QorlReturn::ATTR_NAME_SCSI_COMMAND_STATUS,
                        command.commandStatus());
        publishUnsigned(result, QorlReturn::ATTR_NAME_SCSI_STATUS, command.scsiStatus());
        publishUnsigned(result, QorlReturn::ATTR_NAME_SCSI_SENSE_KEY, command.senseKey());
        publishUnsigned(result, QorlReturn::ATTR_NAME_SCSI_ASC, command.additionalSenseCode());
        publishUnsigned(result, QorlReturn::ATTR_NAME_SCSI_ASCQ,
                        command.additionalSenseCodeQualifier());
    }
    Common::string status = QorlReturn::ATTR_VALUE_STATUS_FAILURE;
    if (SCSIStatus::hasStatusMapping(command))
        status = SCSIStatus::statusValue(command);
    // The command itself said it failed; a mapping to success here only means
    // its statuses were never filled in, which is no proof of success.
    if (status == QorlReturn::ATTR_VALUE_STATUS_SUCCESS)
        status = QorlReturn::ATTR_VALUE_STATUS_FAILURE;
    result.publishAttribute(
        Core::AttributePair(QorlReturn::ATTR_NAME_STATUS, Core::AttributeValue(status)));
    return status == QorlReturn::ATTR_VALUE_STATUS_SUCCESS;
}

}  // namespace Operations

namespace Operations {

void setArgumentStatus(const char* status, const char* argumentName, Core::OperationReturn& result)
{
    Core::AttributePublisher::publishAttribute(
        result,
        Core::AttributePair(QorlReturn::ATTR_NAME_STATUS,
                            Core::AttributeValue(Common::string(status))),
        false);
    Core::AttributePublisher::publishAttribute(
        result,
        Core::AttributePair(QorlReturn::ATTR_NAME_ARGUMENT_NAME,
                            Core::AttributeValue(Common::string(argumentName))),
        false);
}

}  // namespace Operations
