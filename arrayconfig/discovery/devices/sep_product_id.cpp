#include "discovery/devices/sep_product_id.h"

#include "discovery/product_table.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/sep.h"

namespace Operations {

Common::Synchronization::ProcessMutex GPIDmutex;

namespace {

namespace Table = Discovery::ProductTable;

constexpr auto& SEP_PRODUCT_ID_ATTR_NAME_PRODUCT_ID = Interface::StorageMod::SEP::ATTR_NAME_PRODUCT_ID;

bool startsWithPrefixOf(const Common::string& text, const char* productId)
{
    return text.length() >= Table::EXPANDER_PREFIX_LENGTH &&
           Common::string(text, 0, Table::EXPANDER_PREFIX_LENGTH) ==
               Common::string(productId, Table::EXPANDER_PREFIX_LENGTH);
}

// The nearest device at or above `device` that carries a controller name;
// the topmost device when none does.
Common::shared_ptr<Core::Device> namedController(Common::shared_ptr<Core::Device> device)
{
    const Common::string name(Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME);
    while (device->hasParent() && !device->hasAttribute(name)) {
        const Common::shared_ptr<Core::Device> parent = device->getParent();
        if (!parent)
            break;
        device = parent;
    }
    return device;
}

}  // namespace

Common::string lookupSEPProductId(const Common::shared_ptr<Core::Device>& device)
{
    Common::Synchronization::ScopedMutexLock<Common::Synchronization::ProcessMutex> hold(GPIDmutex);
    Common::string result;
    if (!device || !device->hasAttribute(SEP_PRODUCT_ID_ATTR_NAME_PRODUCT_ID))
        return result;
    result = device->getValueString(SEP_PRODUCT_ID_ATTR_NAME_PRODUCT_ID);

    const bool internal = startsWithPrefixOf(result, Table::PRODUCT_ID_CRANDEL);
    if (internal || startsWithPrefixOf(result, Table::PRODUCT_ID_HALDOR)) {
        const Common::shared_ptr<Core::Device> controller = namedController(device);
        if (controller->hasPrivateAttributeWithValue(
                Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_FIRMWARE_FAMILY,
                Table::EXPANDER_BOARD_FIRMWARE_FAMILY) &&
            !controller->hasAttributeWithValue(Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME,
                                               Table::EXPANDER_BOARD_EXCLUDED_CONTROLLER_NAME))
            result = internal ? Table::PRODUCT_ID_CRANDEL : Table::PRODUCT_ID_HALDOR;
        return result;
    }
    for (const Table::SEPProductRow& row : Table::SEP_PRODUCT_ROWS)
        if (result == row.reportedProductId)
            return Common::string(*row.productId);
    return result;
}

}  // namespace Operations
