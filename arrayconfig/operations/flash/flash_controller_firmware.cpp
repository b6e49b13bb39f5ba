#include "operations/flash/flash_controller_firmware.h"

#include <cstring>

#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "interface/flash_mod/array_controller.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array_controller.h"
#include "operations/flash_support.h"
#include "schema/controller_status_filters.h"

namespace Operations {

namespace {

// Flash parameters: 2 asks the controller to take the image without a
// restart of the host.
constexpr std::uint32_t FLASH_PARAMETER_DEFAULT = 0;
constexpr std::uint32_t FLASH_PARAMETER_TOFU = 2;
// The flash brackets its transfer with hot-plug events left on.
constexpr std::uint32_t HOT_PLUG_UNCHANGED = 0;

class WriteFlashArrayControllerFirmwareFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result = FilterIsVirtualStateCacheEmpty().apply(device);
        if (!result.isAvailable())
            return result;
        // A controller whose status is not OK may still be flashed: a new
        // image is often what brings it back.
        if (device->hasAttributeWithValue(
                Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_STATE,
                Interface::StorageMod::ArrayController::ATTR_VALUE_CONTROLLER_STATE_CONTROLLER_NOT_PRESENT))
            return result.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_UNKNOWN);
        result.unpublishAttribute(Interface::QORLMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON);
        return result;
    }
};

}  // namespace

WriteFlashArrayControllerFirmware::WriteFlashArrayControllerFirmware() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteFlashArrayControllerFirmware::~WriteFlashArrayControllerFirmware() = default;

Common::string WriteFlashArrayControllerFirmware::getName() const
{
    return Common::string(Interface::FlashMod::ArrayController::OPERATION_WRITE_FLASH_ARRAY_CONTROLLER_FIRMWARE);
}

int WriteFlashArrayControllerFirmware::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteFlashArrayControllerFirmware::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteFlashArrayControllerFirmwareFilter());
}

std::uint32_t WriteFlashArrayControllerFirmware::chunkParameter(std::uint16_t index, std::uint16_t count)
{
    return static_cast<std::uint32_t>(index & 0xFF) | static_cast<std::uint32_t>(count & 0xFF) << 8 |
           static_cast<std::uint32_t>(index >> 8) << 16 | static_cast<std::uint32_t>(count >> 8) << 24;
}

Common::shared_ptr<Core::Capability> WriteFlashArrayControllerFirmware::buildCapabilities(Common::shared_ptr<Core::Device>)
{
    return FlashSupport::imageFileCapabilities();
}

Core::OperationReturn WriteFlashArrayControllerFirmware::visit(Schema::ArrayController& controller)
{
    Core::OperationReturn result;
    std::uint32_t size = 0;
    // Every argument is checked before the first command: a refused image
    // leaves the controller untouched, background activity included.
    const std::uint8_t* image = FlashSupport::imageArgument(*this, result, size);
    if (image == nullptr)
        return result;

    FlashSupport::pauseBackgroundActivity(controller, HOT_PLUG_UNCHANGED);
    NoTransferControllerCommand<FreeCollectedBufferTrait> freeCollected;
    freeCollected.execute(controller);

    // The cap on the image keeps the count far below 65,535 chunks.
    const auto count = static_cast<std::uint16_t>((size + CHUNK_BYTES - 1) / CHUNK_BYTES);
    std::uint32_t remaining = size;
    const std::uint8_t* next = image;
    for (std::uint16_t index = 1; index <= count && result.isSuccess(); ++index) {
        const std::uint32_t length = remaining < CHUNK_BYTES ? remaining : CHUNK_BYTES;
        Common::copy_ptr<COLLECT_BUFFER_PAYLOAD> chunk(1, true, length);
        std::memcpy(chunk.get(), next, length);
        next += length;
        remaining -= length;
        SetControllerCommand<CollectBufferTrait> collect(chunk);
        collect.m_parameter = chunkParameter(index, count);
        sendCommandPublishStatus(collect, static_cast<BMICDevice&>(controller), result);
    }
    if (!result.isSuccess()) {
        // What was collected must not wait for a later flash to consume it.
        NoTransferControllerCommand<FreeCollectedBufferTrait> discard;
        discard.execute(controller);
    } else {
        NoTransferControllerCommand<FlashControllerFirmwareTrait> flash;
        flash.m_parameter = hasArgumentWithValue(Interface::FlashMod::ArrayController::ATTR_NAME_TOFU,
                                                 Interface::FlashMod::ArrayController::ATTR_VALUE_TOFU_ENABLE)
                                ? FLASH_PARAMETER_TOFU
                                : FLASH_PARAMETER_DEFAULT;
        sendCommandPublishStatus(flash, static_cast<BMICDevice&>(controller), result);
    }
    // A controller left paused would stop rebuilding and checking its drives
    // until its next restart, whatever became of the flash.
    FlashSupport::resumeBackgroundActivity(controller, HOT_PLUG_UNCHANGED);
    return result;
}

}  // namespace Operations
