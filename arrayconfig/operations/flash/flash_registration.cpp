#include "operations/flash/flash_registration.h"

#include "commands/scsi_status.h"
#include "core/operation_declarations.h"
#include "interface/flash_mod/array_controller.h"
#include "interface/flash_mod/drive_pellhorn.h"
#include "interface/flash_mod/fbwc.h"
#include "interface/flash_mod/nvram.h"
#include "interface/flash_mod/operation_return.h"
#include "interface/flash_mod/physical_drive.h"
#include "interface/flash_mod/sep.h"
#include "operations/flash/flash_background_activity.h"
#include "operations/flash/flash_cache_module.h"
#include "operations/flash/flash_controller_firmware.h"
#include "operations/flash/flash_controller_reset.h"
#include "operations/flash/flash_drive.h"
#include "operations/flash/flash_nvram.h"
#include "operations/flash/flash_sep_firmware.h"
#include "operations/flash/flash_sep_reset.h"

namespace Operations {

namespace {

namespace Classes = Core::RegisteredClasses;

using Core::creatorOf;

// One row per operation: the device classes that offer it, its name and the
// creator of its class. Declaring a pair enables nothing; the start-up lists
// choose what runs, and in which order.
const Core::OperationDeclaration FLASH_DECLARATIONS[] = {
    {{&Classes::ArrayController},
     Interface::FlashMod::ArrayController::OPERATION_WRITE_FLASH_ARRAY_CONTROLLER_FIRMWARE,
     &creatorOf<WriteFlashArrayControllerFirmware>},
    {{&Classes::ArrayController},
     Interface::FlashMod::ArrayController::OPERATION_WRITE_SET_BACKGROUND_ACTIVITY_STATE,
     &creatorOf<WriteBackgroundActivity>},
    {{&Classes::ArrayController},
     Interface::FlashMod::ArrayController::OPERATION_WRITE_TOGGLE_ACTIVE_ROM_IMAGE,
     &creatorOf<WriteToggleActiveRomImage>},
    {{&Classes::ArrayController},
     Interface::FlashMod::ArrayController::OPERATION_WRITE_SOFT_RESET_ARRAY_CONTROLLER,
     &creatorOf<WriteSoftResetArrayController>},
    {{&Classes::ArrayController}, Interface::FlashMod::NVRAM::OPERATION_WRITE_FLASH_NVRAM, &creatorOf<WriteFlashNVRAM>},
    {{&Classes::ArrayController}, Interface::FlashMod::NVRAM::OPERATION_READ_NVRAM, &creatorOf<ReadNVRAM>},
    {{&Classes::ArrayController}, Interface::FlashMod::FBWC::OPERATION_WRITE_FLASH_FBWC, &creatorOf<WriteFlashFBWC>},
    {{&Classes::PhysicalDrive},
     Interface::FlashMod::DrivePellhorn::OPERATION_WRITE_FLASH_DRIVE_PELLHORN,
     &creatorOf<WriteFlashDrivePellhorn>},
    {{&Classes::PhysicalDrive},
     Interface::FlashMod::PhysicalDrive::OPERATION_WRITE_FLASH_PHYSICAL_DRIVE,
     &creatorOf<WriteFlashPhysicalDrive>},
    {{&Classes::PhysicalDrive},
     Interface::FlashMod::PhysicalDrive::OPERATION_SENSE_DEFERRED_UPDATE_STATUS,
     &creatorOf<SenseDeferredUpdate>},
    {{&Classes::SEP}, Interface::FlashMod::SEP::OPERATION_WRITE_RESET_SEP, &creatorOf<WriteResetSEP>},
    {{&Classes::ArrayController, &Classes::HostBusAdapter, &Classes::SEP},
     Interface::FlashMod::SEP::OPERATION_WRITE_FLASH_SEP_FIRMWARE,
     &creatorOf<WriteFlashSEPFirmware>},
};

// A controller refuses an image it cannot take (wrong board, damaged, cut
// short) with this completion, whatever the qualifier.
constexpr std::uint16_t FLASH_ERROR_COMMAND_STATUS = 0x00FF;
constexpr std::uint8_t SENSE_KEY_ILLEGAL_REQUEST = 5;
constexpr std::uint8_t ASC_FLASH_ERROR = 0x2C;

bool g_provided = false;

}  // namespace

void provideFlashOperations()
{
    if (g_provided)
        return;
    g_provided = true;
    Core::declareOperations(FLASH_DECLARATIONS);
    SCSIStatus::addStatusMapping(FLASH_ERROR_COMMAND_STATUS, SCSIStatus::SCSI_STATUS_CHECK_CONDITION,
                                 SENSE_KEY_ILLEGAL_REQUEST, ASC_FLASH_ERROR, SCSIStatus::ANY_BYTE,
                                 Interface::FlashMod::OperationReturn::ATTR_VALUE_STATUS_DEVICE_FLASH_ERROR);
}

}  // namespace Operations
