#include "operations/flash/flash_cache_module.h"

#include <cstring>

#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/flash_mod/array_controller.h"
#include "interface/flash_mod/fbwc.h"
#include "interface/flash_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array_controller.h"
#include "operations/flash_support.h"
#include "schema/controller_status_filters.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace FlashReason = Interface::FlashMod::UnavailableOperationReason;

namespace Operations {

namespace {

// Only controllers of the family that carries the module, with the module
// supported and installed.
class WriteFlashFBWCFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result = FilterControllerStatus().apply(device);
        if (!result.isAvailable())
            return result;
        if (!device->hasPrivateAttributeWithValue(
                Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_FIRMWARE_FAMILY,
                Interface::StorageMod::ArrayController::ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_PALVIK))
            return result.setUnavailableReason(FlashReason::ATTR_VALUE_UNAVAILABLE_REASON_OPERATION_NOT_SUPPORTED);
        if (!device->hasPrivateAttributeWithValue(
                Interface::StorageMod::ArrayController::ATTR_NAME_PALVIK_CACHE_SUPPORTED,
                Interface::FlashMod::ArrayController::ATTR_VALUE_PALVIK_CACHE_SUPPORTED_TRUE))
            return result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_WRITE_CACHE_NOT_SUPPORTED);
        if (!device->hasPrivateAttributeWithValue(
                Interface::StorageMod::ArrayController::ATTR_NAME_PALVIK_CACHE_INSTALLED,
                Interface::FlashMod::ArrayController::ATTR_VALUE_PALVIK_CACHE_INSTALLED_TRUE))
            return result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_WRITE_CACHE_NOT_INSTALLED);
        return result;
    }
};

}  // namespace

WriteFlashFBWC::WriteFlashFBWC() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteFlashFBWC::~WriteFlashFBWC() = default;

Common::string WriteFlashFBWC::getName() const
{
    return Common::string(Interface::FlashMod::FBWC::OPERATION_WRITE_FLASH_FBWC);
}

int WriteFlashFBWC::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteFlashFBWC::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteFlashFBWCFilter());
}

Common::shared_ptr<Core::Capability> WriteFlashFBWC::buildCapabilities(Common::shared_ptr<Core::Device>)
{
    return FlashSupport::imageFileCapabilities();
}

Core::OperationReturn WriteFlashFBWC::visit(Schema::ArrayController& controller)
{
    // An empty image or one the caller did not register is refused before
    // anything is sent: nothing flashed must not read as flashed.
    Core::OperationReturn result;
    std::uint32_t size = 0;
    const std::uint8_t* image = FlashSupport::imageArgument(*this, result, size);
    if (image == nullptr)
        return result;
    // The payload is as long as the image, however long the trait's block.
    Common::copy_ptr<FLASH_FBWC_PAYLOAD> payload(1, true, size);
    std::memcpy(payload.get(), image, size);
    SetControllerCommand<FlashFBWCTrait> flash(payload);
    flash.m_extra = size;
    sendCommandPublishStatus(flash, static_cast<BMICDevice&>(controller), result);
    return result;
}

}  // namespace Operations
