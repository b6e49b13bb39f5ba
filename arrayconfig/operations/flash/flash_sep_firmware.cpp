#include "operations/flash/flash_sep_firmware.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "commands/ciss_commands.h"
#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "common/string_utils.h"
#include "core/attributes.h"
#include "core/device_events.h"
#include "core/device_finder.h"
#include "discovery/devices/sep_product_id.h"
#include "discovery/product_table.h"
#include "interface/flash_mod/array_controller.h"
#include "interface/flash_mod/sep.h"
#include "interface/flash_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/expander.h"
#include "interface/storage_mod/host_bus_adapter.h"
#include "interface/storage_mod/sep.h"
#include "interface/storage_mod/storage_enclosure.h"
#include "interface/storage_mod/storage_system.h"
#include "interface/storage_mod/unavailable_operation_reason.h"
#include "operations/flash/flash_sep_tables.h"
#include "operations/flash/flash_sep_threads.h"
#include "operations/flash_support.h"
#include "schema/owning_controller.h"
#include "schema/sep.h"

namespace QorlCapability = Interface::QORLMod::Capability;
namespace QorlDevice = Interface::QORLMod::Device;
namespace QorlReturn = Interface::QORLMod::OperationReturn;
namespace StorageReason = Interface::StorageMod::UnavailableOperationReason;

namespace Operations {

namespace {

namespace T = SEPFlashTables;
using DevicePtr = Common::shared_ptr<Core::Device>;
using Capability = Common::shared_ptr<Core::Capability>;
using Objects = std::vector<std::unique_ptr<SEPFlashThreadable>>;

const char UNKNOWN[] = "UNKNOWN";
// The parameter of pause and resume when the caller says nothing: hot-plug
// events stay off while background activity is paused.
constexpr std::uint32_t HOT_PLUG_OFF = 1;
constexpr int EXPANDER_PRE_RESET_MS = 2000;
constexpr std::uint16_t EXPANDER_BATCH = 8;
constexpr std::uint32_t MILLISECONDS_PER_SECOND = 1000;

bool isType(const Core::Device& device, const char* type)
{
    return device.hasAttributeWithValue(QorlDevice::ATTR_NAME_TYPE, type);
}

std::list<DevicePtr> sepsBelow(const DevicePtr& device)
{
    Common::list<DevicePtr> found;
    Core::DeviceFinder finder(device);
    finder.addCriterion(Core::AttributePair(QorlDevice::ATTR_NAME_TYPE,
                                            Interface::StorageMod::SEP::ATTR_VALUE_TYPE_SEP));
    finder.findAll(found, Core::DeviceFinder::SEARCH_DOWN);
    return std::list<DevicePtr>(found.begin(), found.end());
}

// A SEP qualifies when its product has a minimum revision and its own
// revision reaches it, or the minimum is 0.
bool qualifies(const DevicePtr& sep)
{
    float minimum = 0.0f;
    if (!T::minimumRevision(lookupSEPProductId(sep), minimum))
        return false;
    const float revision =
        Schema::SEP::revisionToNumber(sep->getValueString(Interface::StorageMod::SEP::ATTR_NAME_FIRMWARE_REVISION));
    return minimum == 0.0f || revision >= minimum;
}

// The flash and reset settings a run reads from its arguments.
struct Settings {
    bool reset = true;
    std::uint32_t hotPlug = HOT_PLUG_OFF;
    bool serial = false;
    bool rescanDelayGiven = false;
    std::uint32_t rescanDelayMs = 0;
};

Settings settingsOf(const Core::DeviceOperation& operation)
{
    Settings settings;
    if (operation.hasArgument(Interface::FlashMod::SEP::ATTR_NAME_RESET_SEP))
        settings.reset = operation.getArgumentString(Interface::FlashMod::SEP::ATTR_NAME_RESET_SEP) ==
                         Interface::FlashMod::SEP::ATTR_VALUE_RESET_SEP_TRUE;
    if (operation.hasArgument(Interface::FlashMod::SEP::ATTR_NAME_DISABLE_HOTPLUG_EVENTS))
        settings.hotPlug =
            operation.getArgumentString(Interface::FlashMod::SEP::ATTR_NAME_DISABLE_HOTPLUG_EVENTS) ==
                    Interface::FlashMod::SEP::ATTR_VALUE_DISABLE_HOTPLUG_EVENTS_TRUE
                ? 1
                : 0;
    settings.serial = operation.getArgumentString(Interface::FlashMod::SEP::ATTR_NAME_FLASH_TYPE) ==
                      Interface::FlashMod::SEP::ATTR_VALUE_FLASH_TYPE_SERIAL;
    if (operation.hasArgument(Interface::FlashMod::SEP::ATTR_NAME_RESCAN_DELAY)) {
        settings.rescanDelayGiven = true;
        settings.rescanDelayMs =
            static_cast<std::uint32_t>(Common::parseNumber<unsigned int>(operation.getArgumentString(
                                           Interface::FlashMod::SEP::ATTR_NAME_RESCAN_DELAY)) *
                                       MILLISECONDS_PER_SECOND);
    }
    return settings;
}

// The thread object of the SEP's product; null for a product without a row
// or with a mode the flash does not know.
std::unique_ptr<SEPFlashThreadable> objectFor(const DevicePtr& sep, const std::uint8_t* image, std::uint32_t size,
                                              bool behindController)
{
    const Common::string productId = lookupSEPProductId(sep);
    const T::FlashProductInfo* product = T::findFlashProduct(productId);
    if (product == nullptr)
        return nullptr;
    switch (product->flashMode) {
    case T::MODE_7:
        return std::make_unique<Mode7SEPFlashThreadable>(sep, productId, image, size, behindController);
    case T::MODE_E: {
        auto object = std::make_unique<ModeESEPFlashThreadable>(sep, productId, image, size, behindController);
        object->chunkSize = product->chunkSize;
        return object;
    }
    case T::MODE_EF:
        return std::make_unique<ModeEFSEPFlashThreadable>(sep, productId, image, size, behindController);
    default:
        return nullptr;
    }
}

std::uint32_t waitOf(const SEPFlashThreadable& object, const Settings& settings)
{
    if (settings.rescanDelayGiven)
        return settings.rescanDelayMs;
    const T::FlashProductInfo* product = T::findFlashProduct(object.productId());
    return product == nullptr ? 0 : product->resetWaitMs;
}

// Resets the objects whose own outcome and product call for it, waits once
// for the slowest of them, rescans the controller once and looks for each
// processor again. Decided per SEP: one SEP's failure never withholds
// another's reset.
void resetAndFindAgain(Objects& objects, const Settings& settings, bool behindController, SCSIDevice& scanAccess)
{
    if (!settings.reset)
        return;
    std::vector<SEPFlashThreadable*> reset;
    for (auto& object : objects)
        if (object->resets() && T::shouldResetAfterFlash(object->productId(), object->result))
            reset.push_back(object.get());
    if (reset.empty())
        return;
    std::uint32_t wait = 0;
    bool expander = false;
    for (SEPFlashThreadable* object : reset) {
        wait = std::max(wait, waitOf(*object, settings));
        expander = expander || T::isExpanderBoard(object->productId());
    }
    if (expander)
        sepFlashSleep(EXPANDER_PRE_RESET_MS);
    for (SEPFlashThreadable* object : reset)
        object->resetDevice();
    sepFlashSleep(static_cast<int>(wait));
    // Below a host bus adapter there is no controller to rescan or ask.
    if (!behindController)
        return;
    CISSScan scan;
    scan.execute(scanAccess);
    for (SEPFlashThreadable* object : reset)
        object->rediscover();
}

Core::OperationReturn failuresOf(const Objects& objects)
{
    Common::list<Core::OperationReturn> failed;
    for (const auto& object : objects)
        if (!object->result.isSuccess())
            failed.push_back(object->result);
    if (failed.empty())
        return Core::OperationReturn();
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_OPERATION_RETURN_LIST);
    result.publishAttribute(Core::AttributePair(QorlReturn::ATTR_NAME_OPERATION_RETURN_LIST,
                                                Core::AttributeValue(failed)));
    return result;
}

class WriteFlashSEPFirmwareFilter : public Core::Filter {
public:
    Core::FilterReturn apply(DevicePtr device) override
    {
        Core::FilterReturn result;
        const DevicePtr owner = findOwningController(device);
        if (!owner)
            return result.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        const bool behindAdapter = isType(*owner, Interface::StorageMod::HostBusAdapter::ATTR_VALUE_TYPE_HBA);
        const bool sep = isType(*device, Interface::StorageMod::SEP::ATTR_VALUE_TYPE_SEP);
        const bool controller =
            isType(*device, Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER);
        result = T::ownerAvailability(owner, behindAdapter);
        if (!result.isAvailable())
            return result;
        if (!behindAdapter) {
            if ((controller && device->hasAttribute(Interface::StorageMod::ArrayController::ATTR_NAME_LOCATION) &&
                 !device->hasAttributeWithValue(Interface::StorageMod::ArrayController::ATTR_NAME_LOCATION,
                                                Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_LOCAL)) ||
                isType(*device, Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM))
                return result.setUnavailableReason(
                    Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
            if (sep && isType(*owner, Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM))
                return result.setUnavailableReason(
                    Interface::FlashMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_SEP_NOT_FLASHABLE);
        }
        if (sep) {
            float minimum = 0.0f;
            if (!T::minimumRevision(lookupSEPProductId(device), minimum))
                return result.setUnavailableReason(
                    Interface::FlashMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_SEP_NOT_FLASHABLE);
            if (!qualifies(device))
                return result.setUnavailableReason(
                    StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_SEP_FIRMWARE_BELOW_MINIMUM_REVISION);
        } else if (controller || isType(*device, Interface::StorageMod::HostBusAdapter::ATTR_VALUE_TYPE_HBA)) {
            const std::list<DevicePtr> seps = sepsBelow(device);
            if (std::none_of(seps.begin(), seps.end(), qualifies))
                return result.setUnavailableReason(
                    StorageReason::ATTR_VALUE_UNAVAILABLE_REASON_SEP_FIRMWARE_BELOW_MINIMUM_REVISION);
        } else {
            return result;
        }
        return T::controllerAllows(
            result, owner, behindAdapter,
            Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
    }
};

}  // namespace

WriteFlashSEPFirmware::WriteFlashSEPFirmware() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteFlashSEPFirmware::~WriteFlashSEPFirmware() = default;

Common::string WriteFlashSEPFirmware::getName() const
{
    return Common::string(Interface::FlashMod::SEP::OPERATION_WRITE_FLASH_SEP_FIRMWARE);
}

int WriteFlashSEPFirmware::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteFlashSEPFirmware::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteFlashSEPFirmwareFilter());
}

void WriteFlashSEPFirmware::PauseBMICBackgroundActivity(void* access, std::uint32_t parameter)
{
    FlashSupport::pauseBackgroundActivity(*static_cast<BMICDevice*>(access), parameter);
}

void WriteFlashSEPFirmware::ResumeBMICBackgroundActivity(void* access, std::uint32_t parameter)
{
    FlashSupport::resumeBackgroundActivity(*static_cast<BMICDevice*>(access), parameter);
}

Common::shared_ptr<Core::Capability> WriteFlashSEPFirmware::buildCapabilities(DevicePtr device)
{
    Capability root(new Core::Capability());
    Capability file =
        FlashSupport::openArgumentClass(Interface::FlashMod::SEP::ATTR_NAME_FIRMWARE_FILE_NAME,
                                        QorlCapability::ATTR_VALUE_INSTANCE_TYPE_FILE);
    if (!device)
        return root;
    if (!isType(*device, Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER) &&
        !isType(*device, Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM) &&
        !isType(*device, Interface::StorageMod::HostBusAdapter::ATTR_VALUE_TYPE_HBA)) {
        root->publishCapability(file);
        T::addResetCapabilities(lookupSEPProductId(device), *root);
        return root;
    }
    Capability products = FlashSupport::argumentClass(Interface::StorageMod::SEP::ATTR_NAME_PRODUCT_ID,
                                                      QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING,
                                                      QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
    Capability uniqueIds(
        new CapabilityClass(Core::AttributeValue(QorlDevice::ATTR_NAME_UNIQUE_ID),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_TYPE_DEVICE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_CARDINALITY_MULTIPLE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_ACTION_ABSOLUTE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED)));
    struct Product {
        Common::string text;
        std::vector<DevicePtr> seps;
    };
    std::map<std::string, Product> byProduct;
    for (const DevicePtr& sep : sepsBelow(device)) {
        Product& product = byProduct[lookupSEPProductId(sep).c_str()];
        if (product.seps.empty())
            product.text = sep->getValueString(Interface::StorageMod::SEP::ATTR_NAME_PRODUCT_ID);
        product.seps.push_back(sep);
    }
    unsigned total = 0;
    bool anyProduct = false;
    bool anyUniqueId = false;
    for (const auto& [productId, product] : byProduct) {
        std::size_t qualified = 0;
        for (const DevicePtr& sep : product.seps) {
            if (!qualifies(sep))
                continue;
            uniqueIds->publishCapability(Capability(new CapabilityInstance(
                Core::AttributeValue(sep->getValueString(QorlDevice::ATTR_NAME_UNIQUE_ID)), false,
                false)));
            anyUniqueId = true;
            ++qualified;
        }
        if (qualified == product.seps.size()) {
            Capability instance(new CapabilityInstance(Core::AttributeValue(product.text), false, false));
            T::addResetCapabilities(product.text, *instance);
            products->publishCapability(instance);
            anyProduct = true;
        }
        total += static_cast<unsigned>(qualified);
    }
    if (anyProduct) {
        products->publishCapability(Capability(new CapabilityInstance(Core::AttributeValue(UNKNOWN), false, false)));
        root->publishCapability(products);
    }
    if (anyUniqueId)
        root->publishCapability(uniqueIds);
    if (!anyProduct && !anyUniqueId)
        return root;
    root->publishCapability(file);
    Capability batch =
        FlashSupport::argumentClass(Interface::FlashMod::SEP::ATTR_NAME_MAX_SEPS_PARALLEL_FLASHABLE,
                                    QorlCapability::ATTR_VALUE_INSTANCE_TYPE_NUMERIC,
                                    QorlCapability::ATTR_VALUE_INSTANCE_RANGE_OPEN);
    batch->publishCapability(Capability(new CapabilityInstance(Core::AttributeValue(std::uint16_t(0)), true, false)));
    batch->publishAttribute(
        Core::AttributePair(QorlCapability::ATTR_NAME_MAXIMUM_VALUE, std::to_string(total).c_str()));
    batch->publishAttribute(Core::AttributePair(QorlCapability::ATTR_NAME_MINIMUM_VALUE, "0"));
    root->publishCapability(batch);
    Capability type = FlashSupport::argumentClass(Interface::FlashMod::SEP::ATTR_NAME_FLASH_TYPE,
                                                  QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING,
                                                  QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
    type->publishCapability(Capability(new CapabilityInstance(
        Core::AttributeValue(Interface::FlashMod::ArrayController::ATTR_VALUE_FLASH_TYPE_SERIAL), false, false)));
    type->publishCapability(Capability(new CapabilityInstance(
        Core::AttributeValue(Interface::FlashMod::ArrayController::ATTR_VALUE_FLASH_TYPE_PARALLEL), true, true)));
    root->publishCapability(type);
    return root;
}

Core::OperationReturn WriteFlashSEPFirmware::visit(Schema::SEP& sep)
{
    Core::OperationReturn result;
    std::uint32_t size = 0;
    const std::uint8_t* image = FlashSupport::imageArgument(*this, result, size);
    if (image == nullptr)
        return result;
    const DevicePtr self = sep.getSharedThis();
    const DevicePtr owner = self ? findOwningController(self) : DevicePtr();
    if (!owner)
        return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
    const bool behindController = !isType(*owner, Interface::StorageMod::HostBusAdapter::ATTR_VALUE_TYPE_HBA);
    const Settings settings = settingsOf(*this);
    Objects objects;
    objects.push_back(objectFor(self, image, size, behindController));
    // A product the flash does not know is not flashed: reporting that as
    // success would leave the caller believing the new firmware is in.
    if (!objects.front())
        return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
    if (behindController)
        PauseBMICBackgroundActivity(static_cast<BMICDevice*>(&sep), settings.hotPlug);
    SEPFlashThreadable& object = *objects.front();
    {
        Common::Synchronization::Thread thread(object);
        thread.join();
    }
    SCSIDevice* scan = dynamic_cast<SCSIDevice*>(owner.get());
    if (scan != nullptr || !behindController)
        resetAndFindAgain(objects, settings, behindController, scan != nullptr ? *scan : static_cast<SCSIDevice&>(sep));
    result = object.result;
    // Once paused, always resumed: a controller left paused stops rebuilding
    // and checking its drives.
    if (behindController)
        ResumeBMICBackgroundActivity(static_cast<BMICDevice*>(&sep), settings.hotPlug);
    return result;
}

Core::OperationReturn WriteFlashSEPFirmware::visit(Schema::ArrayController& controller)
{
    return flashSEPList(controller, &PauseBMICBackgroundActivity, &ResumeBMICBackgroundActivity,
                        static_cast<BMICDevice*>(&controller), static_cast<SCSIDevice&>(controller));
}

Core::OperationReturn WriteFlashSEPFirmware::visit(Schema::StorageSystem& system)
{
    return flashSEPList(system, &PauseBMICBackgroundActivity, &ResumeBMICBackgroundActivity,
                        static_cast<BMICDevice*>(&system), static_cast<SCSIDevice&>(system));
}

Core::OperationReturn WriteFlashSEPFirmware::visit(Schema::HostBusAdapter& adapter)
{
    return flashSEPList(adapter, nullptr, nullptr, nullptr, static_cast<SCSIDevice&>(adapter));
}

Core::OperationReturn WriteFlashSEPFirmware::flashSEPList(Core::Device& device, PauseFunction pause,
                                                          PauseFunction resume, BMICDevice* pauseTarget,
                                                          SCSIDevice& scanAccess)
{
    Core::OperationReturn result;
    std::uint32_t size = 0;
    const std::uint8_t* image = FlashSupport::imageArgument(*this, result, size);
    if (image == nullptr)
        return result;
    const bool byUniqueId = hasArgument(QorlDevice::ATTR_NAME_UNIQUE_ID);
    const bool byProduct = hasArgument(Interface::StorageMod::SEP::ATTR_NAME_PRODUCT_ID) &&
                           !(getArgumentString(Interface::StorageMod::SEP::ATTR_NAME_PRODUCT_ID) == UNKNOWN);
    if (!byUniqueId && !byProduct)
        return FlashSupport::argumentResult(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                                            QorlDevice::ATTR_NAME_UNIQUE_ID);
    if (byUniqueId && byProduct) {
        Core::OperationReturn conflict(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
        conflict.publishAttribute(Core::AttributePair(
            QorlReturn::ATTR_NAME_OPERATION_FAILURE_REASON,
            QorlReturn::ATTR_VALUE_OPERATION_FAILURE_REASON_INVALID_ARGUMENT_COMBINATION));
        return conflict;
    }
    const DevicePtr self = device.getSharedThis();
    const DevicePtr owner = self ? findOwningController(self) : DevicePtr();
    if (!owner)
        return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
    const bool behindController = !isType(*owner, Interface::StorageMod::HostBusAdapter::ATTR_VALUE_TYPE_HBA);
    const Settings settings = settingsOf(*this);

    std::list<DevicePtr> seps;
    Common::string productId = UNKNOWN;
    if (byProduct) {
        for (const DevicePtr& sep : sepsBelow(self))
            if (sep->getValueString(Interface::StorageMod::SEP::ATTR_NAME_PRODUCT_ID) ==
                getArgumentString(Interface::StorageMod::SEP::ATTR_NAME_PRODUCT_ID))
                seps.push_back(sep);
        if (!seps.empty())
            productId = lookupSEPProductId(seps.front());
    } else {
        for (auto argument = argumentsBegin(); argument != argumentsEnd(); ++argument) {
            if (argument->first != Core::DeviceOperation::eActionApply ||
                !(argument->second.first == QorlDevice::ATTR_NAME_UNIQUE_ID))
                continue;
            const Common::string wanted = argument->second.second.getValue().toString();
            DevicePtr match;
            for (const DevicePtr& sep : sepsBelow(self))
                if (sep->getValueString(QorlDevice::ATTR_NAME_UNIQUE_ID) == wanted) {
                    match = sep;
                    break;
                }
            if (!match)
                return FlashSupport::argumentResult(
                    QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                    QorlDevice::ATTR_NAME_UNIQUE_ID);
            seps.push_back(match);
        }
    }

    if (byProduct) {
        const T::FlashProductInfo* product = T::findFlashProduct(productId);
        if (product != nullptr && product->orderingCode > 1) {
            const bool byNumber = productId == Discovery::ProductTable::PRODUCT_ID_MORLAN ||
                                  productId == Discovery::ProductTable::PRODUCT_ID_VANTREL ||
                                  productId == Discovery::ProductTable::PRODUCT_ID_ISTRAN;
            T::sortDevicesByAttribute(seps.begin(), seps.end(),
                                      byNumber ? Interface::StorageMod::Expander::ATTR_NAME_DEVICE_NUMBER
                                               : Interface::StorageMod::StorageEnclosure::ATTR_NAME_BOX,
                                      !byNumber);
        }
    }
    Objects objects;
    for (const DevicePtr& sep : seps)
        if (auto object = objectFor(sep, image, size, behindController))
            objects.push_back(std::move(object));
    // Nothing to flash is no flash: a success would claim new firmware.
    if (objects.empty())
        return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);

    std::uint16_t batch = static_cast<std::uint16_t>(objects.size());
    if (hasArgument(Interface::FlashMod::SEP::ATTR_NAME_MAX_SEPS_PARALLEL_FLASHABLE))
        batch = static_cast<std::uint16_t>(Common::parseNumber<short>(
            getArgumentString(Interface::FlashMod::SEP::ATTR_NAME_MAX_SEPS_PARALLEL_FLASHABLE)));
    else if (T::isExpanderBoard(productId))
        batch = EXPANDER_BATCH;

    const bool paused = byProduct && pause != nullptr;
    if (paused)
        pause(pauseTarget, settings.hotPlug);
    if (settings.serial) {
        for (auto& object : objects) {
            (*object)();
            Objects one;
            one.push_back(std::move(object));
            resetAndFindAgain(one, settings, behindController, scanAccess);
            object = std::move(one.front());
        }
    } else {
        Common::Synchronization::ThreadGroup group;
        std::size_t started = 0;
        for (auto& object : objects) {
            group.add(new Common::Synchronization::Thread(*object));
            ++started;
            if (batch != 0 && started % batch == 0)
                group.joinAll();
        }
        group.joinAll();
        resetAndFindAgain(objects, settings, behindController, scanAccess);
    }
    result = failuresOf(objects);
    if (paused)
        resume(pauseTarget, settings.hotPlug);
    return result;
}

}  // namespace Operations
