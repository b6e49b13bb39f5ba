#include "operations/flash/flash_sep_reset.h"

#include "commands/firmware_download.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "discovery/devices/sep_product_id.h"
#include "interface/flash_mod/sep.h"
#include "interface/flash_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/host_bus_adapter.h"
#include "interface/storage_mod/sep.h"
#include "interface/storage_mod/storage_system.h"
#include "interface/storage_mod/unavailable_operation_reason.h"
#include "operations/flash/flash_sep_tables.h"
#include "schema/owning_controller.h"
#include "schema/sep.h"

namespace StorageReason = Interface::StorageMod::UnavailableOperationReason;

namespace Operations {

namespace {

namespace T = SEPFlashTables;
using DevicePtr = Common::shared_ptr<Core::Device>;

class WriteResetSEPFilter : public Core::Filter {
public:
    Core::FilterReturn apply(DevicePtr sep) override
    {
        Core::FilterReturn result;
        const DevicePtr owner = findOwningController(sep);
        // Without an owner nothing tells whether the reset is allowed.
        if (!owner)
            return result.setUnavailableReason(
                Interface::FlashMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_SEP_CANNOT_BE_RESET);
        const bool ownerIsAdapter = owner->hasAttributeWithValue(
            Interface::QORLMod::Device::ATTR_NAME_TYPE, Interface::StorageMod::HostBusAdapter::ATTR_VALUE_TYPE_HBA);
        result = T::ownerAvailability(owner, ownerIsAdapter);
        if (!result.isAvailable())
            return result;
        if (!sep->hasAttributeWithValue(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                        Interface::StorageMod::SEP::ATTR_VALUE_TYPE_SEP))
            return result;
        if (owner->hasAttributeWithValue(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                         Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM))
            return result.setUnavailableReason(
                Interface::FlashMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_SEP_CANNOT_BE_RESET);
        const Common::string productId = lookupSEPProductId(sep);
        float minimum = 0.0f;
        const T::FlashProductInfo* product = T::findFlashProduct(productId);
        if (!T::minimumRevision(productId, minimum) || product == nullptr || product->flashMode != T::MODE_EF)
            return result.setUnavailableReason(
                Interface::FlashMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_SEP_CANNOT_BE_RESET);
        const float current = sep->hasAttribute(Interface::StorageMod::SEP::ATTR_NAME_FIRMWARE_REVISION)
                                  ? Schema::SEP::revisionToNumber(
                                        sep->getValueString(Interface::StorageMod::SEP::ATTR_NAME_FIRMWARE_REVISION))
                                  : 0.0f;
        if (minimum != 0.0f && minimum > current)
            return result.setUnavailableReason(
                StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_SEP_FIRMWARE_BELOW_MINIMUM_REVISION);
        return T::controllerAllows(
            result, owner, ownerIsAdapter,
            Interface::FlashMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_SEP_CANNOT_BE_RESET);
    }
};

}  // namespace

WriteResetSEP::WriteResetSEP() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteResetSEP::~WriteResetSEP() = default;

Common::string WriteResetSEP::getName() const
{
    return Common::string(Interface::FlashMod::SEP::OPERATION_WRITE_RESET_SEP);
}

int WriteResetSEP::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteResetSEP::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteResetSEPFilter());
}

Core::OperationReturn WriteResetSEP::visit(Schema::SEP& sep)
{
    Core::OperationReturn result;
    FlashSEPFirmware activate(FlashSEPFirmware::TYPE_ACTIVATE, nullptr, 0, T::STEP_BYTES);
    sendCommandPublishStatus(activate, static_cast<SCSIDevice&>(sep), result);
    return result;
}

}  // namespace Operations
