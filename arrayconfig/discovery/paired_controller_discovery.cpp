#include "discovery/paired_controller_discovery.h"

#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "discovery/device_text.h"
#include "discovery/product_table.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/paired_controller.h"
#include "schema/array_controller.h"
#include "schema/controller_devices.h"

namespace {

const auto& PAIRED_CONTROLLER_ATTR_NAME_CONTROLLER_FIRMWARE_FAMILY =
    Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_FIRMWARE_FAMILY;
const auto& PAIRED_CONTROLLER_TYPE_ARRAY_CONTROLLER =
    Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER;

// bControllerStatus: a partner is reported; with the second bit, the pair is
// formed.
constexpr std::uint8_t PARTNER_REPORTED = 0x08;
constexpr std::uint8_t PAIR_FORMED = 0x0A;

// bRedundantFailureReason 1 to 4, in order.
const char* const FAILURE_STATUSES[] = {
    Interface::StorageMod::PairedController::ATTR_VALUE_PAIRING_STATUS_FAIL_NOT_INSTALLED,
    Interface::StorageMod::PairedController::ATTR_VALUE_PAIRING_STATUS_FAIL_MODEL_MISMATCH,
    Interface::StorageMod::PairedController::ATTR_VALUE_PAIRING_STATUS_FAIL_ICL_NOT_ESTABLISHED,
    Interface::StorageMod::PairedController::ATTR_VALUE_PAIRING_STATUS_FAIL_FIRMWARE_MISMATCH,
};
const auto& FAIL_UNKNOWN_REASON = Interface::StorageMod::ArrayController::ATTR_VALUE_PAIRING_STATUS_FAIL_UNKNOWN_REASON;

} // namespace

Core::FilterReturn FilterIsPairableController::apply(Common::shared_ptr<Core::Device> device)
{
    Core::FilterReturn result;
    const bool passes =
        device->getValueString(Interface::QORLMod::Device::ATTR_NAME_TYPE) == PAIRED_CONTROLLER_TYPE_ARRAY_CONTROLLER &&
        device->getPrivateAttribute(PAIRED_CONTROLLER_ATTR_NAME_CONTROLLER_FIRMWARE_FAMILY).toString() ==
            Discovery::ProductTable::PAIRABLE_FIRMWARE_FAMILY &&
        device->getValueString(Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME) !=
            Discovery::ProductTable::UNPAIRABLE_CONTROLLER_NAME;
    if (!passes)
        result.setUnavailableReason(
            Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
    return result;
}

namespace Operations {

DiscoverPairedController::DiscoverPairedController() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

DiscoverPairedController::~DiscoverPairedController() = default;

Common::string DiscoverPairedController::getName() const
{
    return Interface::StorageMod::ArrayController::OPERATION_DISCOVER_PAIRED_CONTROLLERS;
}

int DiscoverPairedController::getKind() const
{
    return KIND_DISCOVER;
}

Common::shared_ptr<Core::Filter> DiscoverPairedController::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new FilterIsPairableController());
}

const char* DiscoverPairedController::pairingStatus(std::uint8_t controllerStatus, std::uint8_t failureReason)
{
    if ((controllerStatus & PAIR_FORMED) == PAIR_FORMED)
        return Interface::StorageMod::ArrayController::ATTR_VALUE_PAIRING_STATUS_PAIRED;
    if (failureReason >= 1 && failureReason <= std::size(FAILURE_STATUSES))
        return FAILURE_STATUSES[failureReason - 1];
    return FAIL_UNKNOWN_REASON;
}

Core::OperationReturn DiscoverPairedController::visit(Schema::ArrayController& controller)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    SenseControllerCommand<SenseRedundantParameterTrait> redundant;
    if (!sendCommandPublishStatus(redundant, controller, result))
        return result;
    const REDUNDANT_CONTROLLER_PARAMETERS& parameters = *redundant.payload();
    if ((parameters.bControllerStatus & PARTNER_REPORTED) == 0)
        return result;
    Common::shared_ptr<Core::Device> device(new Schema::PairedController());
    const char* status = pairingStatus(parameters.bControllerStatus, parameters.bRedundantFailureReason);
    if (Common::string(status) == Interface::StorageMod::ArrayController::ATTR_VALUE_PAIRING_STATUS_PAIRED)
        Core::AttributePublisher::publishAttribute(
            *device,
            Core::AttributePair(Interface::StorageMod::PairedController::ATTR_NAME_PAIRED_CONTROLLER_SERIAL_NUMBER,
                                Core::AttributeValue(DeviceText::field(parameters.sLinkedControllerIdentifier))));
    Core::AttributePublisher::publishAttribute(
        *device, Core::AttributePair(Interface::StorageMod::PairedController::ATTR_NAME_PAIRING_STATUS,
                                     Core::AttributeValue(status)));
    controller.publishDevice(device);
    return result;
}

} // namespace Operations
