#include "operations/flash_registration.h"

#include <iterator>

#include "commands/scsi_status.h"
#include "core/registration_steps.h"
#include "operations/flash_background_activity.h"
#include "operations/flash_controller_firmware.h"
#include "operations/flash_controller_reset.h"
#include "operations/flash_names.h"

namespace Operations {

namespace {

namespace N = FlashNames;
namespace C = Core::RegisteredClasses;

const Core::RegistrationStep STEPS[] = {
    {&C::ArrayController, N::OPERATION_WRITE_FLASH_ARRAY_CONTROLLER_FIRMWARE},
    {&C::ArrayController, N::OPERATION_WRITE_SET_BACKGROUND_ACTIVITY_STATE},
    {&C::ArrayController, "OPERATION_WRITE_TOGGLE_ACTIVE_ROM_IMAGE"},
    {&C::ArrayController, "OPERATION_WRITE_SOFT_RESET_ARRAY_CONTROLLER"},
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
    Core::performRegistrationSteps(STEPS, std::size(STEPS));
    SCSIStatus::addStatusMapping(FLASH_ERROR_COMMAND_STATUS, SCSIStatus::SCSI_STATUS_CHECK_CONDITION,
                                 SENSE_KEY_ILLEGAL_REQUEST, ASC_FLASH_ERROR, SCSIStatus::ANY_BYTE,
                                 N::ATTR_VALUE_STATUS_DEVICE_FLASH_ERROR);
}

}  // namespace Operations
