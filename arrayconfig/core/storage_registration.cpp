/*
 * Registers the driver event source, then hands four status mappings to whatever target is plugged
 * in: two patterns over sense data and two low-level statuses. The target pointer is the only
 * state the two functions share. A run without a target does not keep the mappings for later, so
 * setStatusMappingTarget() has to come first, or registerOperations() has to run again.
 */
#include "core/storage_registration.h"

#include <cstdint>

#include "core/device_events.h"
#include "core/event_threads.h"
#include "interface/storage_mod/event_source_vexmar.h"
#include "interface/storage_mod/operation_return.h"

namespace Interface::StorageMod {

namespace {

// Values of the SCSI fields the two patterns test.
constexpr std::uint16_t COMMAND_STATUS_SCSI_ERROR = 0x00FF;  // matched exactly; only 0xFFFF matches any
constexpr std::uint8_t SCSI_STATUS_CHECK_CONDITION = 0x02;
constexpr std::uint8_t SENSE_KEY_ILLEGAL_REQUEST = 0x05;
constexpr std::uint8_t ASC_INVALID_FIELD_IN_CDB = 0x24;
constexpr std::uint8_t ASC_INVALID_FIELD_IN_PARAMETER_LIST = 0x26;
// Leaves the qualifier open: sense 05/24/00 and 05/24/01 both match the first pattern.
constexpr std::uint8_t ANY_QUALIFIER = 0xFF;
// Low-level statuses of the driver library for a short and a long transfer.
constexpr std::uint32_t LOW_LEVEL_BUFFER_OVERRUN = 0x8000000D;
constexpr std::uint32_t LOW_LEVEL_BUFFER_UNDERRUN = 0x8000000C;

// Borrowed and not deleted here, so the owner must unplug it with null before destroying the
// target.
StatusMappingTarget* g_statusMappingTarget = nullptr;

}  // namespace

void setStatusMappingTarget(StatusMappingTarget* target)
{
    g_statusMappingTarget = target;
}

void registerOperations()
{
    // Comes before the null check, so the event source is registered even when no target is
    // plugged in.
    Core::EventSourceRegistry::registerCreator(Interface::StorageMod::EventSourceVexmar::EVENT_SOURCE_VEXMAR,
                                               new EventSourceCreator< ::EventSourceVexmar>());

    if (g_statusMappingTarget == nullptr)
        return;
    // The two patterns differ only in the additional sense code, 0x24 against 0x26, so no result
    // can match both.
    g_statusMappingTarget->addStatusMapping(
        COMMAND_STATUS_SCSI_ERROR, SCSI_STATUS_CHECK_CONDITION, SENSE_KEY_ILLEGAL_REQUEST, ASC_INVALID_FIELD_IN_CDB,
        ANY_QUALIFIER, Interface::StorageMod::OperationReturn::ATTR_VALUE_STATUS_INVALID_FIELD_IN_CDB);
    g_statusMappingTarget->addStatusMapping(
        COMMAND_STATUS_SCSI_ERROR, SCSI_STATUS_CHECK_CONDITION, SENSE_KEY_ILLEGAL_REQUEST,
        ASC_INVALID_FIELD_IN_PARAMETER_LIST, ANY_QUALIFIER,
        Interface::StorageMod::OperationReturn::ATTR_VALUE_STATUS_INVALID_FIELD_IN_PARAMETER_LIST);
    g_statusMappingTarget->addLowLevelStatusMapping(
        LOW_LEVEL_BUFFER_OVERRUN, Interface::StorageMod::OperationReturn::ATTR_VALUE_STATUS_LOW_LEVEL_BUFFER_OVERRUN);
    g_statusMappingTarget->addLowLevelStatusMapping(
        LOW_LEVEL_BUFFER_UNDERRUN, Interface::StorageMod::OperationReturn::ATTR_VALUE_STATUS_LOW_LEVEL_BUFFER_UNDERRUN);
}

}  // namespace Interface::StorageMod
