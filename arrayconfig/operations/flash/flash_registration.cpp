#include "operations/flash/flash_registration.h"

#include <iterator>

#include "commands/scsi_status.h"
#include "core/registration_steps.h"
#include "operations/flash/flash_background_activity.h"
#include "operations/flash/flash_cache_module.h"
#include "operations/flash/flash_controller_firmware.h"
#include "operations/flash/flash_controller_reset.h"
#include "operations/flash/flash_drive.h"
#include "operations/flash/flash_names.h"
#include "operations/flash/flash_nvram.h"
#include "operations/flash/flash_sep_firmware.h"
#include "operations/flash/flash_sep_reset.h"

namespace Operations {

namespace {

namespace FN = FlashNames;
namespace Classes = Core::RegisteredClasses;

const Core::RegistrationStep STEPS[] = {
    {&Classes::ArrayController, FN::OPERATION_WRITE_FLASH_ARRAY_CONTROLLER_FIRMWARE},
    {&Classes::ArrayController, FN::OPERATION_WRITE_FLASH_NVRAM},
    {&Classes::ArrayController, FN::OPERATION_READ_NVRAM},
    {&Classes::ArrayController, FN::OPERATION_WRITE_FLASH_FBWC},
    {&Classes::ArrayController, FN::OPERATION_WRITE_FLASH_SEP_FIRMWARE},
    {&Classes::ArrayController, "OPERATION_WRITE_TOGGLE_ACTIVE_ROM_IMAGE"},
    {&Classes::ArrayController, "OPERATION_WRITE_SOFT_RESET_ARRAY_CONTROLLER"},
    {&Classes::ArrayController, FN::OPERATION_WRITE_SET_BACKGROUND_ACTIVITY_STATE},
    {&Classes::HostBusAdapter, FN::OPERATION_WRITE_FLASH_SEP_FIRMWARE},
    {&Classes::SEP, FN::OPERATION_WRITE_FLASH_SEP_FIRMWARE},
    {&Classes::SEP, FN::OPERATION_WRITE_RESET_SEP},
    {&Classes::PhysicalDrive, FN::OPERATION_WRITE_FLASH_DRIVE_PELLHORN},
    {&Classes::PhysicalDrive, FN::OPERATION_WRITE_FLASH_PHYSICAL_DRIVE},
    {&Classes::PhysicalDrive, FN::OPERATION_SENSE_DEFERRED_UPDATE_STATUS},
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
    Core::OperationCreatorSlots::provide<WriteFlashArrayControllerFirmware>();
    Core::OperationCreatorSlots::provide<WriteBackgroundActivity>();
    Core::OperationCreatorSlots::provide<WriteToggleActiveRomImage>();
    Core::OperationCreatorSlots::provide<WriteSoftResetArrayController>();
    Core::OperationCreatorSlots::provide<WriteFlashNVRAM>();
    Core::OperationCreatorSlots::provide<ReadNVRAM>();
    Core::OperationCreatorSlots::provide<WriteFlashFBWC>();
    Core::OperationCreatorSlots::provide<WriteFlashDrivePellhorn>();
    Core::OperationCreatorSlots::provide<WriteFlashPhysicalDrive>();
    Core::OperationCreatorSlots::provide<SenseDeferredUpdate>();
    Core::OperationCreatorSlots::provide<WriteResetSEP>();
    Core::OperationCreatorSlots::provide<WriteFlashSEPFirmware>();
    Core::performRegistrationSteps(STEPS, std::size(STEPS));
    SCSIStatus::addStatusMapping(FLASH_ERROR_COMMAND_STATUS, SCSIStatus::SCSI_STATUS_CHECK_CONDITION,
                                 SENSE_KEY_ILLEGAL_REQUEST, ASC_FLASH_ERROR, SCSIStatus::ANY_BYTE,
                                 FN::ATTR_VALUE_STATUS_DEVICE_FLASH_ERROR);
}

}  // namespace Operations
