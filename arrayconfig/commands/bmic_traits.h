#pragma once
#include <cstddef>
#include <cstdint>

#include "commands/payload_byte_order.h"
#include "commands/payloads/cache_payloads.h"
#include "commands/payloads/controller_payloads.h"
#include "commands/payloads/logical_drive_payloads.h"
#include "commands/payloads/monitoring_payloads.h"
#include "commands/payloads/physical_drive_payloads.h"

// The BMIC commands of the controller protocol, one trait each: the opcode,
// the record that travels as the payload (its size is also the default
// transfer size of a data-in command), where the record states its own total
// length when it does, and the payload's byte-order conversion. The command
// templates (controller_commands.h) are instantiated with these; the variant
// chosen there gives the direction and the addressing.

#pragma pack(push, 1)
// The server-name table: a 16-bit first member (the only number converted)
// followed by 32-byte host entries that the initiator and host-mode
// operations define.
struct SERVER_NAME_TABLE {
    std::uint16_t wFirstWord;
    std::uint8_t pbEntries[2046];
};
#pragma pack(pop)
static_assert(sizeof(SERVER_NAME_TABLE) == 2048);

namespace BmicTraits {

// A trait without a length field.
constexpr std::uint32_t NO_LENGTH_FIELD = 0xFFFFFFFF;

// Payload conversions: the catalogue's conversion where the payload has one;
// records that carry no number to convert are moved as they are.
template <typename Payload>
void convertPayload(Payload* payload, bool toController) {
    if constexpr (requires { PayloadByteOrder::convert(payload, toController); })
        PayloadByteOrder::convert(payload, toController);
}
inline void convertServerNameTable(SERVER_NAME_TABLE* payload, bool toController) {
    PayloadByteOrder::convertFirstWord(payload, toController);
}

template <typename Record, std::uint8_t Opcode, std::uint32_t LengthField = NO_LENGTH_FIELD,
          void (*Conversion)(Record*, bool) = &convertPayload<Record>>
struct Trait {
    using Payload = Record;
    static constexpr std::uint8_t OPCODE = Opcode;
    static constexpr std::uint32_t PAYLOAD_SIZE = sizeof(Record);
    static constexpr bool HAS_LENGTH_FIELD = LengthField != NO_LENGTH_FIELD;
    // The byte offset of the record's 32-bit dwTotalStructureLength.
    static constexpr std::uint32_t LENGTH_FIELD_OFFSET = LengthField;
    static_assert(!HAS_LENGTH_FIELD || LengthField + sizeof(std::uint32_t) <= sizeof(Record),
                  "the length field lies inside the record");

    static void convert(Record* payload, bool toController) { Conversion(payload, toController); }
};

}  // namespace BmicTraits

// Controller commands.
struct IdentifyControllerTrait : BmicTraits::Trait<IDENTIFY_CONTROLLER, 0x11, 196> {};
struct SenseControllerParametersTrait : BmicTraits::Trait<CONTROLLER_PARAMETERS, 0x64> {};
struct SetControllerParametersTrait : BmicTraits::Trait<CONTROLLER_PARAMETERS, 0x63> {};
struct SenseSubsystemInformationTrait : BmicTraits::Trait<SUBSYSTEM_PARAMETERS, 0x66, 704> {};
struct SenseRedundantParameterTrait : BmicTraits::Trait<REDUNDANT_CONTROLLER_PARAMETERS, 0x82, 140> {};
struct SetRedundantParameterTrait : BmicTraits::Trait<REDUNDANT_CONTROLLER_PARAMETERS, 0x81, 140> {};
struct SenseExpansionAbilityTrait : BmicTraits::Trait<SENSE_EXPANSION_ABILITY, 0x59, 44> {};
struct SenseExternalBoxParametersTrait : BmicTraits::Trait<EXTERNAL_BOX_PARAMETERS, 0x67> {};
struct SenseBusParametersTrait : BmicTraits::Trait<SENSE_BUS_PARAMETERS, 0x65, 412> {};
struct SenseMNPStatusTrait : BmicTraits::Trait<MNP_STATUS, 0x72> {};
struct SetMNPDelayTrait : BmicTraits::Trait<MNP_DELAY, 0x62> {};
struct SenseMNPStatisticsTrait : BmicTraits::Trait<SENSE_MNP_STATISTICS, 0xA0> {};
struct SetMNPStatisticsTrait : BmicTraits::Trait<SENSE_MNP_STATISTICS, 0xF3> {};
// The caller fills the record (a fixed text for a reset of all statistics).
struct ResetMNPStatisticsTrait : BmicTraits::Trait<CHAR_PAYLOAD, 0xA0> {};
struct SenseSurfaceStatusTrait : BmicTraits::Trait<SURFACE_STATUS, 0x70, 1422> {};
struct SetSurfaceStatusTrait : BmicTraits::Trait<SURFACE_STATUS, 0x60, 1422> {};
struct SetSurfaceAnalysisDelayTrait : BmicTraits::Trait<SURFACE_DELAY, 0x60> {};
struct SenseControllerCacheConfigStatusTrait : BmicTraits::Trait<CACHE_CONFIG_STATUS, 0xC1, 16> {};
struct SetControllerCacheConfigStatusTrait : BmicTraits::Trait<CACHE_CONFIG_STATUS, 0xC0, 16> {};
// The SSD-caching records are moved as they are; the named commands read the
// reply as LU_CACHE_STATS or LU_CACHE_RAM_INFO.
struct SenseSSDCacheLUNTrait : BmicTraits::Trait<LU_CACHE_SENSE, 0xC1> {};
struct SetSSDCacheLUNTrait : BmicTraits::Trait<LU_CACHE_CREATE, 0xC0> {};
struct FlushDisableCacheTrait : BmicTraits::Trait<FLUSH_DISABLE_CACHE, 0xC2> {};
struct LockManagementTrait : BmicTraits::Trait<LOCK_MANAGEMENT_BUFFER, 0xD4> {};
struct ReadServerNameTrait
    : BmicTraits::Trait<SERVER_NAME_TABLE, 0xD7, BmicTraits::NO_LENGTH_FIELD, &BmicTraits::convertServerNameTable> {};
struct WriteServerNameTrait
    : BmicTraits::Trait<SERVER_NAME_TABLE, 0xD6, BmicTraits::NO_LENGTH_FIELD, &BmicTraits::convertServerNameTable> {};
struct DisableOtherControllerTrait : BmicTraits::Trait<NO_PAYLOAD, 0x89> {};
struct PauseBackgroundActivityTrait : BmicTraits::Trait<NO_PAYLOAD, 0x98> {};
struct ResumeBackgroundActivityTrait : BmicTraits::Trait<NO_PAYLOAD, 0x99> {};
struct SoftResetControllerTrait : BmicTraits::Trait<NO_PAYLOAD, 0x40> {};
struct ToggleActiveRomTrait : BmicTraits::Trait<NO_PAYLOAD, 0xFC> {};
struct FlashControllerFirmwareTrait : BmicTraits::Trait<NO_PAYLOAD, 0xF7> {};
struct CollectBufferTrait : BmicTraits::Trait<COLLECT_BUFFER_PAYLOAD, 0xD2> {};
struct FreeCollectedBufferTrait : BmicTraits::Trait<NO_PAYLOAD, 0xD3> {};
struct FlashFBWCTrait : BmicTraits::Trait<FLASH_FBWC_PAYLOAD, 0x6C> {};
struct FlashDrivePellhornTrait : BmicTraits::Trait<FLASH_DRIVE_PELLHORN_PAYLOAD, 0x6C> {};
struct NVRAMPassThroughTrait : BmicTraits::Trait<NVRAM_PASS_THROUGH_PAYLOAD, 0x46> {};
struct SenseDeferredUpdateStatusTrait : BmicTraits::Trait<SENSE_DEFERRED_UPDATE_STATUS, 0x27> {};
struct IdentifyPhysicalDriveTrait : BmicTraits::Trait<PHYSICAL_DRIVE_STATUS, 0x15> {};
struct PassThroughSpecialInquiryTrait : BmicTraits::Trait<PASS_THROUGH_SPECIAL_INQUIRY, 0x92> {};
struct SenseMaintenanceTrait : BmicTraits::Trait<MAINTENANCE_OPERATION, 0x17, 268> {};
struct SetMaintenanceTrait : BmicTraits::Trait<MAINTENANCE_OPERATION, 0x16, 268> {};
struct EraseDriveTrait : BmicTraits::Trait<ERASE_STATE, 0xE4, 12> {};
struct SenseDriveEraseProgressTrait : BmicTraits::Trait<ERASE_STATE, 0xE5, 12> {};
struct ReorderLogicalDriveTrait : BmicTraits::Trait<REORDER_LOGICAL_DRIVES, 0x56, 36> {};

// Logical-drive commands.
struct SenseLogicalDriveConfigurationTrait : BmicTraits::Trait<LOGICAL_DRIVE_CONFIG, 0x50, 256> {};
struct SenseOriginalLogicalDriveConfigurationTrait : BmicTraits::Trait<LOGICAL_DRIVE_CONFIG, 0x55, 256> {};
struct SetLogicalDriveConfigurationTrait : BmicTraits::Trait<LOGICAL_DRIVE_CONFIG, 0x51, 256> {};
struct ChangeLogicalDriveConfigurationTrait : BmicTraits::Trait<LOGICAL_DRIVE_CONFIG, 0x54, 256> {};
struct JoinSplitLogicalDriveTrait : BmicTraits::Trait<LOGICAL_DRIVE_CONFIG, 0x5E, 256> {};
struct SenseLogicalDriveStatusTrait : BmicTraits::Trait<LOGICAL_DRIVE_STATUS, 0x12, 1020> {};
struct IdentifyLogicalDriveTrait : BmicTraits::Trait<IDENTIFY_LOGICAL_DRIVE, 0x10> {};
struct LabelLogicalDriveTrait : BmicTraits::Trait<LABEL_LOGICAL_DRIVE, 0x57> {};
struct MirrorDrivePairInfoTrait : BmicTraits::Trait<MIRROR_DRIVE_PAIR_INFO, 0x5D, 516> {};
// One 512-byte block of the logical drive, moved as it is.
struct ReadLogicalDriveTrait : BmicTraits::Trait<READ_WRITE_BUFFER, 0x20> {};
struct WriteLogicalDriveTrait : BmicTraits::Trait<READ_WRITE_BUFFER, 0x30> {};
struct BypassVolumeStateTrait : BmicTraits::Trait<NO_PAYLOAD, 0x52> {};
struct AcceptMediaExchangeTrait : BmicTraits::Trait<NO_PAYLOAD, 0xE0> {};

// Every length field is the record's own dwTotalStructureLength.
static_assert(IdentifyControllerTrait::LENGTH_FIELD_OFFSET == offsetof(IDENTIFY_CONTROLLER, dwTotalStructureLength));
static_assert(SenseSubsystemInformationTrait::LENGTH_FIELD_OFFSET ==
              offsetof(SUBSYSTEM_PARAMETERS, dwTotalStructureLength));
static_assert(SenseRedundantParameterTrait::LENGTH_FIELD_OFFSET ==
              offsetof(REDUNDANT_CONTROLLER_PARAMETERS, dwTotalStructureLength));
static_assert(SenseExpansionAbilityTrait::LENGTH_FIELD_OFFSET ==
              offsetof(SENSE_EXPANSION_ABILITY, dwTotalStructureLength));
static_assert(SenseBusParametersTrait::LENGTH_FIELD_OFFSET == offsetof(SENSE_BUS_PARAMETERS, dwTotalStructureLength));
static_assert(SenseSurfaceStatusTrait::LENGTH_FIELD_OFFSET == offsetof(SURFACE_STATUS, dwTotalStructureLength));
static_assert(SenseControllerCacheConfigStatusTrait::LENGTH_FIELD_OFFSET ==
              offsetof(CACHE_CONFIG_STATUS, dwTotalStructureLength));
static_assert(SenseMaintenanceTrait::LENGTH_FIELD_OFFSET == offsetof(MAINTENANCE_OPERATION, dwTotalStructureLength));
static_assert(EraseDriveTrait::LENGTH_FIELD_OFFSET == offsetof(ERASE_STATE, dwTotalStructureLength));
static_assert(ReorderLogicalDriveTrait::LENGTH_FIELD_OFFSET ==
              offsetof(REORDER_LOGICAL_DRIVES, dwTotalStructureLength));
static_assert(SenseLogicalDriveConfigurationTrait::LENGTH_FIELD_OFFSET ==
              offsetof(LOGICAL_DRIVE_CONFIG, dwTotalStructureLength));
static_assert(SenseLogicalDriveStatusTrait::LENGTH_FIELD_OFFSET ==
              offsetof(LOGICAL_DRIVE_STATUS, dwTotalStructureLength));
static_assert(MirrorDrivePairInfoTrait::LENGTH_FIELD_OFFSET ==
              offsetof(MIRROR_DRIVE_PAIR_INFO, dwTotalStructureLength));
