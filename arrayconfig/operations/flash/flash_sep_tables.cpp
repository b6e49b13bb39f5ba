#include "operations/flash/flash_sep_tables.h"

#include "common/string_utils.h"
#include "core/attributes.h"
#include "discovery/product_table.h"
#include "interface/flash_mod/array_controller.h"
#include "interface/flash_mod/operation_return.h"
#include "interface/flash_mod/sep.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/unavailable_operation_reason.h"
#include "operations/flash_support.h"
#include "schema/controller_status_filters.h"
#include "schema/sep.h"

namespace QorlCapability = Interface::QORLMod::Capability;
namespace StorageArrayController = Interface::StorageMod::ArrayController;
namespace StorageReason = Interface::StorageMod::UnavailableOperationReason;

namespace Operations {
namespace SEPFlashTables {

const char* const PRODUCT_ID_YARDEL = "YARDEL BP       ";
const char* const PRODUCT_ID_ZIMMEL = "ZIMMEL BP       ";
const char* const PRODUCT_ID_TOLVEN = "TOLVEN SEP      ";
const char* const PRODUCT_ID_URSELL = "URSELL SEP      ";
const char* const PRODUCT_ID_NOVRIL = "NOVRIL SEP      ";
const char* const PRODUCT_ID_WESKO = "WESKO SEP       ";
const char* const PRODUCT_ID_DUNMERE = "DUNMERE SEP     ";
const char* const PRODUCT_ID_BRESKA = "BRESKA SEP      ";
const char* const PRODUCT_ID_ELSKAR = "ELSKAR SEP      ";
const char* const PRODUCT_ID_ABRET = "ABRET BP        ";
const char* const PRODUCT_ID_LUMDEN = "LUMDEN SEP      ";
const char* const PRODUCT_ID_KELTRA = "KELTRA SEP      ";
const char* const PRODUCT_ID_FENWICH = "FENWICH SEP     ";
const char* const PRODUCT_ID_GARVIS = "GARVIS SEP      ";
const char* const PRODUCT_ID_OSKEN = "OSKEN SEP       ";
const char* const PRODUCT_ID_PRAVEL = "PRAVEL SEP      ";
const char* const PRODUCT_ID_SARVIK = "SARVIK SEP      ";
const char* const PRODUCT_ID_RIMOLD = "RIMOLD SEP      ";
const char* const PRODUCT_ID_HOLMET = "HOLMET SEP      ";
const char* const PRODUCT_ID_VELLOR = "VELLOR EXPANDER ";
const char* const PRODUCT_ID_QUENTA = "QUENTA SEP      ";
const char* const PRODUCT_ID_TISPEN = "TISPEN SEP      ";
const char* const PRODUCT_ID_BOSKEN = "BOSKEN SEP      ";

namespace {

struct Row {
    const char* const* productId;
    FlashProductInfo info;
    float minimumRevision;
};

constexpr std::uint32_t WAIT_SHORT = 135000;
constexpr std::uint32_t WAIT_MEDIUM = 255000;
constexpr std::uint32_t WAIT_LONG = 375000;
constexpr std::uint8_t ORDERED = 255;

const Row ROWS[] = {
    {&PRODUCT_ID_YARDEL, {MODE_7, 0, 0, 0, 1}, 1.0f},
    {&PRODUCT_ID_ZIMMEL, {MODE_E, 4096, 0, 0, 1}, 0.02f},
    {&PRODUCT_ID_TOLVEN, {MODE_EF, 0, WAIT_SHORT, 0, ORDERED}, 1.2f},
    {&PRODUCT_ID_URSELL, {MODE_EF, 0, WAIT_SHORT, 0, ORDERED}, 1.2f},
    {&PRODUCT_ID_NOVRIL, {MODE_EF, 0, WAIT_SHORT, 1, 1}, 0.02f},
    {&PRODUCT_ID_WESKO, {MODE_EF, 0, WAIT_SHORT, 1, 1}, 0.02f},
    {&PRODUCT_ID_DUNMERE, {MODE_EF, 0, WAIT_MEDIUM, 1, 1}, 0.02f},
    {&PRODUCT_ID_BRESKA, {MODE_EF, 0, WAIT_SHORT, 1, 1}, 0.02f},
    {&PRODUCT_ID_ELSKAR, {MODE_EF, 0, WAIT_SHORT, 1, 1}, 1.2f},
    {&Discovery::ProductTable::PRODUCT_ID_MORLAN, {MODE_EF, 0, WAIT_SHORT, 0, ORDERED}, 0.02f},
    {&Discovery::ProductTable::PRODUCT_ID_JESMOR, {MODE_EF, 0, WAIT_LONG, 0, ORDERED}, 0.02f},
    {&PRODUCT_ID_ABRET, {MODE_E, 256, 0, 0, ORDERED}, 0.02f},
    {&Discovery::ProductTable::PRODUCT_ID_VANTREL, {MODE_E, 4096, 0, 0, ORDERED}, 0.02f},
    {&Discovery::ProductTable::PRODUCT_ID_ISTRAN, {MODE_E, 4096, 0, 0, ORDERED}, 0.02f},
    {&Discovery::ProductTable::PRODUCT_ID_CRANDEL, {MODE_EF, 0, WAIT_SHORT, 0, ORDERED}, 0.02f},
    {&Discovery::ProductTable::PRODUCT_ID_HALDOR, {MODE_EF, 0, WAIT_SHORT, 0, ORDERED}, 0.02f},
    {&PRODUCT_ID_LUMDEN, {MODE_EF, 0, WAIT_SHORT, 0, ORDERED}, 0.02f},
    {&PRODUCT_ID_KELTRA, {MODE_EF, 0, WAIT_SHORT, 0, ORDERED}, 0.02f},
    {&PRODUCT_ID_FENWICH, {MODE_EF, 0, WAIT_SHORT, 1, ORDERED}, 0.02f},
    {&PRODUCT_ID_GARVIS, {MODE_EF, 0, WAIT_SHORT, 1, ORDERED}, 0.02f},
    {&PRODUCT_ID_OSKEN, {MODE_EF, 0, WAIT_SHORT, 1, ORDERED}, 0.02f},
    {&PRODUCT_ID_PRAVEL, {MODE_EF, 0, WAIT_SHORT, 1, ORDERED}, 0.02f},
    {&PRODUCT_ID_SARVIK, {MODE_EF, 0, WAIT_SHORT, 1, ORDERED}, 0.02f},
    {&PRODUCT_ID_RIMOLD, {MODE_EF, 0, WAIT_SHORT, 1, ORDERED}, 0.02f},
    {&PRODUCT_ID_HOLMET, {MODE_EF, 0, WAIT_SHORT, 1, ORDERED}, 0.02f},
    {&PRODUCT_ID_VELLOR, {MODE_EF, 0, WAIT_SHORT, 0, ORDERED}, 0.02f},
    {&PRODUCT_ID_QUENTA, {MODE_EF, 0, WAIT_SHORT, 0, ORDERED}, 0.02f},
    {&PRODUCT_ID_TISPEN, {MODE_EF, 0, WAIT_SHORT, 0, ORDERED}, 0.0f},
    {&PRODUCT_ID_BOSKEN, {MODE_EF, 0, WAIT_SHORT, 0, ORDERED}, 0.02f},
};

const Row* findRow(const Common::string& productId)
{
    for (const Row& row : ROWS)
        if (productId == *row.productId)
            return &row;
    return nullptr;
}

// The controllers from whose firmware on SEPs behind them may be reset:
// thirteen models, then two firmware families, tested in this order.
struct ControllerRow {
    const char* model;   // null on a family row
    const char* family;  // null on a model row
    float lowestVersion;
};

const ControllerRow CONTROLLER_ROWS[] = {
    {StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_ASHCOMBE, nullptr, 1.94f},
    {StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_BELLHAVEN, nullptr, 1.72f},
    {StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_BRAMWICK, nullptr, 1.94f},
    {StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_CALDRESS, nullptr, 1.94f},
    {StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_CROSSLY, nullptr, 1.94f},
    {StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_DRAYMOND, nullptr, 1.94f},
    {StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_EASTMERE, nullptr, 1.54f},
    {StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_ELDERWYN, nullptr, 1.54f},
    {StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_FARRISH, nullptr, 1.54f},
    {StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_FOXLEY, nullptr, 1.54f},
    {StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_GLENHOLT, nullptr, 2.49f},
    {StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_GRANTHOLM, nullptr, 1.54f},
    {StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_HARROWAY, nullptr, 1.54f},
    {nullptr, StorageArrayController::ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_HALDEN, 1.54f},
    {nullptr, StorageArrayController::ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_PALVIK, 0.02f},
};

bool isFlashError(const Core::OperationReturn& result)
{
    return result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS) ==
           Interface::FlashMod::OperationReturn::ATTR_VALUE_STATUS_DEVICE_FLASH_ERROR;
}

std::uint16_t numberOf(const Core::Device& device, const char* attribute)
{
    return static_cast<std::uint16_t>(Common::parseNumber<short>(device.getValueString(attribute)));
}

}  // namespace

const FlashProductInfo* findFlashProduct(const Common::string& productId)
{
    const Row* row = findRow(productId);
    return row == nullptr ? nullptr : &row->info;
}

bool minimumRevision(const Common::string& productId, float& minimum)
{
    const Row* row = findRow(productId);
    if (row == nullptr)
        return false;
    minimum = row->minimumRevision;
    return true;
}

bool shouldResetAfterFlash(const Common::string& productId, const Core::OperationReturn& result)
{
    const FlashProductInfo* info = findFlashProduct(productId);
    if (info == nullptr || info->flashMode != MODE_EF)
        return false;
    if (result.isSuccess())
        return true;
    if (info->resetOnFlashError == 0)
        return false;
    if (result.hasAttribute(Interface::QORLMod::OperationReturn::ATTR_NAME_OPERATION_RETURN_LIST)) {
        const Core::AttributeValue listed =
            result.getAttribute(Interface::QORLMod::OperationReturn::ATTR_NAME_OPERATION_RETURN_LIST);
        const Common::list<Core::OperationReturn>* failed = listed.getValue().get<Common::list<Core::OperationReturn>>();
        if (failed == nullptr)
            return true;
        for (const Core::OperationReturn& one : *failed)
            if (!isFlashError(one))
                return false;
        return true;
    }
    return isFlashError(result);
}

void sortDevicesByAttribute(std::list<Common::shared_ptr<Core::Device>>::iterator first,
                            std::list<Common::shared_ptr<Core::Device>>::iterator end, const char* attribute,
                            bool descending)
{
    std::size_t count = static_cast<std::size_t>(std::distance(first, end));
    for (; count > 1; --count) {
        auto a = first;
        for (std::size_t n = 1; n < count; ++n) {
            auto b = std::next(a);
            const std::uint16_t x = numberOf(**a, attribute);
            const std::uint16_t y = numberOf(**b, attribute);
            if (descending ? x <= y : y <= x)
                std::swap(*a, *b);
            a = b;
        }
    }
}

bool controllerFirmwareAllowsSEPs(const Core::Device& controller)
{
    float version = 0.0f;
    Common::string model;
    if (controller.hasAttribute(StorageArrayController::ATTR_NAME_FIRMWARE_VERSION)) {
        version = Schema::SEP::revisionToNumber(
            controller.getValueString(StorageArrayController::ATTR_NAME_FIRMWARE_VERSION));
        model = controller.getValueString(StorageArrayController::ATTR_NAME_CONTROLLER_NAME);
    }
    Common::string family;
    if (controller.hasPrivateAttribute(StorageArrayController::ATTR_NAME_CONTROLLER_FIRMWARE_FAMILY))
        family = controller.getPrivateAttribute(StorageArrayController::ATTR_NAME_CONTROLLER_FIRMWARE_FAMILY)
                .toString();
    for (const ControllerRow& row : CONTROLLER_ROWS) {
        const bool matches = row.model != nullptr ? model == row.model : family == row.family;
        if (matches && version >= row.lowestVersion)
            return true;
    }
    return false;
}

const char* controllerRefusal(const Common::shared_ptr<Core::Device>& owner, const char* noControllerReason)
{
    const Common::shared_ptr<Core::Device> controller = FlashSupport::firstArrayController(owner);
    if (!controller)
        return noControllerReason;
    if (!controllerFirmwareAllowsSEPs(*controller))
        return StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_REQUIRE_CONTROLLER_FIRMWARE_UPGRADE;
    return nullptr;
}

Core::FilterReturn ownerAvailability(const Common::shared_ptr<Core::Device>& owner, bool behindAdapter)
{
    if (behindAdapter)
        return Core::FilterReturn();
    Core::FilterReturn result = FilterIsVirtualStateCacheEmpty().apply(owner);
    if (!result.isAvailable())
        return result;
    return FilterControllerStatus().apply(owner);
}

Core::FilterReturn controllerAllows(Core::FilterReturn result, const Common::shared_ptr<Core::Device>& owner,
                                   bool behindAdapter, const char* noControllerReason)
{
    if (behindAdapter)
        return result;
    if (const char* refusal = controllerRefusal(owner, noControllerReason))
        result.setUnavailableReason(refusal);
    return result;
}

bool isExpanderBoard(const Common::string& productId)
{
    return productId == Discovery::ProductTable::PRODUCT_ID_CRANDEL || productId == Discovery::ProductTable::PRODUCT_ID_HALDOR ||
           productId == PRODUCT_ID_VELLOR;
}

void addResetCapabilities(const Common::string& productId, Core::Capability& parent)
{
    if (!isExpanderBoard(productId))
        return;
    using Capability = Common::shared_ptr<Core::Capability>;
    Capability reset = FlashSupport::argumentClass(Interface::FlashMod::SEP::ATTR_NAME_RESET_SEP,
                                                   QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING,
                                                   QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
    reset->publishCapability(Capability(new CapabilityInstance(
        Core::AttributeValue(Interface::FlashMod::ArrayController::ATTR_VALUE_RESET_SEP_TRUE), false, false)));
    reset->publishCapability(Capability(new CapabilityInstance(
        Core::AttributeValue(Interface::FlashMod::ArrayController::ATTR_VALUE_RESET_SEP_FALSE), true, false)));
    parent.publishCapability(reset);
    Capability hotPlug =
        FlashSupport::argumentClass(Interface::FlashMod::ArrayController::ATTR_NAME_DISABLE_HOTPLUG_EVENTS,
                                    QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING,
                                    QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
    hotPlug->publishCapability(Capability(new CapabilityInstance(
        Core::AttributeValue(Interface::FlashMod::ArrayController::ATTR_VALUE_DISABLE_HOTPLUG_EVENTS_TRUE), true,
        false)));
    hotPlug->publishCapability(Capability(new CapabilityInstance(
        Core::AttributeValue(Interface::FlashMod::ArrayController::ATTR_VALUE_DISABLE_HOTPLUG_EVENTS_FALSE), false,
        false)));
    parent.publishCapability(hotPlug);
}

}  // namespace SEPFlashTables
}  // namespace Operations
