#include "reads/read_array_controller_bootable_status.h"

#include "common/rom_variables.h"
#include "core/attributes.h"
#include "discovery/product_table.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/unavailable_operation_reason.h"
#include "reads/attribute_publishing.h"
#include "reads/read_passes.h"

namespace StorageArrayController = Interface::StorageMod::ArrayController;

namespace Operations {

namespace {

using namespace AttributePublishing;
using namespace ReadPasses;

class ReadArrayControllerBootableStatusFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn answer;
        if (!Common::romVariablesSupported()) {
            answer.setUnavailableReason(
                Interface::StorageMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_EV_NOT_SUPPORTED);
            return answer;
        }
        if (!device->hasAttribute(StorageArrayController::ATTR_NAME_SLOT) ||
            !device->hasAttribute(StorageArrayController::ATTR_NAME_SUBSYSTEM_ID) ||
            hasText(*device, StorageArrayController::ATTR_NAME_SLOT,
                    StorageArrayController::ATTR_VALUE_SLOT_UNKNOWN) ||
            device->hasAttribute(StorageArrayController::ATTR_NAME_CABINET))
            answer.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        return answer;
    }
};

}  // namespace

std::uint32_t ReadArrayControllerBootableStatus::decimalNumber(const Common::string& text)
{
    const char* c = text.c_str();
    while (*c == ' ' || *c == '\t')
        ++c;
    bool negative = false;
    if (*c == '+' || *c == '-')
        negative = *c++ == '-';
    std::uint32_t value = 0;
    for (; *c >= '0' && *c <= '9'; ++c)
        value = value * 10u + static_cast<std::uint32_t>(*c - '0');
    return negative ? 0u - value : value;
}

ReadArrayControllerBootableStatus::ReadArrayControllerBootableStatus() : Core::DeviceOperation(DISCOVER_AND_READ_PASSES) {}

ReadArrayControllerBootableStatus::~ReadArrayControllerBootableStatus() = default;

Common::string ReadArrayControllerBootableStatus::getName() const
{
    return Common::string(StorageArrayController::OPERATION_READ_ARRAY_CONTROLLER_BOOTABLE_STATUS);
}

int ReadArrayControllerBootableStatus::getKind() const
{
    return READ_KIND;
}

Common::shared_ptr<Core::Filter> ReadArrayControllerBootableStatus::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new ReadArrayControllerBootableStatusFilter());
}

Core::OperationReturn ReadArrayControllerBootableStatus::visit(Schema::ArrayController& controller)
{
    Common::string slot = controller.getValueString(StorageArrayController::ATTR_NAME_SLOT);
    const std::uint32_t id =
        decimalNumber(controller.getValueString(StorageArrayController::ATTR_NAME_SUBSYSTEM_ID));
    // That board reports its slot with a trailing letter.
    if (id == Discovery::ProductTable::SLOT_SUFFIX_BOARD_ID && slot.length() > 1)
        slot = Common::string(slot, 0, slot.length() - 1);
    const auto slotNumber = static_cast<std::uint8_t>(decimalNumber(slot));
    const bool boot = Common::BootUtils::isFirstRecord(slotNumber, id);
    publishText(controller, StorageArrayController::ATTR_NAME_IS_BOOT_CONTROLLER,
                boot ? StorageArrayController::ATTR_VALUE_IS_BOOT_CONTROLLER_TRUE
                     : StorageArrayController::ATTR_VALUE_IS_BOOT_CONTROLLER_FALSE);
    return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
}

}  // namespace Operations
