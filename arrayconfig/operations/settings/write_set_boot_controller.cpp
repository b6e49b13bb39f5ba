/*
 * Puts a controller at the front of the boot records kept in the system ROM's variables, adding a
 * record for it when none exists. The filter tests ROM support, the controller's location and
 * slot, and whether the boot record variable can be read. When the operation runs, visit repeats
 * the support and slot checks, forms a key from the slot number and subsystem ID, and then finds,
 * if necessary adds, and finally moves the record. That order ensures makeFirstRecord is called
 * only after findRecord has located the record.
 */
#include "operations/settings/write_set_boot_controller.h"

#include <cstdint>
#include <cstdlib>

#include "commands/scsi_status.h"
#include "common/rom_variables.h"
#include "common/string_utils.h"
#include "core/attributes.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array_controller.h"

namespace QorlReturn = Interface::QORLMod::OperationReturn;
namespace StorageArrayController = Interface::StorageMod::ArrayController;

namespace Operations {

namespace {

// Name of the ROM variable that must be readable before the filter offers the operation.
constexpr char BOOT_RECORDS[] = "KRHORD";

class WriteSetBootControllerFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result;
        // The checks go from the platform to the device and then to the stored variable; the first
        // one that fails supplies the reason.
        if (!Common::romVariablesSupported())
            return result.setUnavailableReason(
                Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_SUPPORTED);
        // The location matters only when it is present: a controller without the attribute passes,
        // while one with a value other than local is refused.
        if (device->hasAttribute(StorageArrayController::ATTR_NAME_LOCATION) &&
            !device->hasAttributeWithValue(StorageArrayController::ATTR_NAME_LOCATION,
                                           StorageArrayController::ATTR_VALUE_LOCATION_LOCAL))
            return result.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        // The slot number is half of the key that visit searches by, so a controller whose slot is
        // absent or unknown cannot be matched to a record.
        if (!device->hasAttribute(StorageArrayController::ATTR_NAME_SLOT) ||
            device->hasAttributeWithValue(StorageArrayController::ATTR_NAME_SLOT,
                                          StorageArrayController::ATTR_VALUE_SLOT_UNKNOWN))
            return result.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        // The byte itself is not used; only whether readRomVariable succeeds matters here.
        std::uint8_t probe = 0;
        std::size_t length = sizeof probe;
        if (!Common::readRomVariable(BOOT_RECORDS, &probe, length))
            return result.setUnavailableReason(
                Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_EV_NOT_FOUND);
        return result;
    }
};

}  // namespace

WriteSetBootController::WriteSetBootController() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteSetBootController::~WriteSetBootController() = default;

Common::string WriteSetBootController::getName() const
{
    return Common::string(StorageArrayController::OPERATION_WRITE_SET_BOOT_CONTROLLER);
}

int WriteSetBootController::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteSetBootController::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteSetBootControllerFilter());
}

Core::OperationReturn WriteSetBootController::visit(Schema::ArrayController& device)
{
    // Without the system ROM's variables nothing can be changed: the result
    // says so, as the split read cache's does.
    if (!Common::romVariablesSupported())
        return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_NOT_SUPPORTED);
    if (!device.hasAttribute(StorageArrayController::ATTR_NAME_SLOT))
        return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_NOT_SUPPORTED);
    const Common::string slotText = device.getValueString(StorageArrayController::ATTR_NAME_SLOT);
    // An absent slot was answered above with a plain not-supported status. An unknown slot is
    // reported as a failure that also names the slot attribute.
    if (slotText == StorageArrayController::ATTR_VALUE_SLOT_UNKNOWN) {
        Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
        setArgumentStatus(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                          StorageArrayController::ATTR_NAME_SLOT, result);
        return result;
    }
    // The record functions are given the slot as one byte, so only the low eight bits are kept:
    // "3" gives 3, while "260" would give 4.
    const auto slot = static_cast<std::uint8_t>(std::strtol(slotText.c_str(), nullptr, 10) & 0xFF);
    std::int32_t id = 0;
    StringUtils::toInt32(id, device.getValueString(StorageArrayController::ATTR_NAME_SUBSYSTEM_ID));
    // The signed value is reinterpreted as unsigned with its bits unchanged, so -1 would become
    // 0xFFFFFFFF.
    const auto identity = static_cast<std::uint32_t>(id);

    // A negative result means that no record matches this slot and identity.
    if (Common::BootUtils::findRecord(slot, identity) < 0) {
        // Bus and function are needed only to build a new record, so a controller that already has
        // one is not refused for lacking them.
        if (!device.hasAttribute(StorageArrayController::ATTR_NAME_PCI_BUS) ||
            !device.hasAttribute(StorageArrayController::ATTR_NAME_PCI_FUNCTION))
            return Core::OperationReturn(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        Common::BootUtils::addRecord(identity, slot,
                                     Common::parseNumber<unsigned char>(device.getValueString(
                                         StorageArrayController::ATTR_NAME_PCI_BUS)),
                                     Common::parseNumber<unsigned char>(device.getValueString(
                                         StorageArrayController::ATTR_NAME_PCI_FUNCTION)));
        // Success of the addition is judged by searching again. If the record is still absent, the
        // operation stops before the order is changed.
        if (Common::BootUtils::findRecord(slot, identity) < 0)
            return Core::OperationReturn(
                Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_ADD_FAILED);
    }
    // Reached only with a record that findRecord has located, whether it was there before or was
    // just added.
    if (!Common::BootUtils::makeFirstRecord(slot, identity))
        return Core::OperationReturn(
            Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_SET_FAILED);
    return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
}

}  // namespace Operations
