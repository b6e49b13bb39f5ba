#include "operations/flash_support.h"

#include "commands/controller_commands.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "core/operation_buffers.h"
#include "interface/flash_mod/array_controller.h"
#include "interface/flash_mod/sep.h"
#include "interface/flash_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/expander.h"
#include "schema/owning_controller.h"
#include "schema/physical_drive.h"

namespace QorlCapability = Interface::QORLMod::Capability;
namespace QorlReturn = Interface::QORLMod::OperationReturn;
namespace StorageArrayController = Interface::StorageMod::ArrayController;

namespace Operations {
namespace FlashSupport {

namespace {

// The I2C id of bus 0's NVRAM; bus 1's is the next.
constexpr std::uint8_t FIRST_NVRAM_ID = 4;
constexpr std::uint32_t NVRAM_BUSES = 2;

}  // namespace

// Digits only, no sign, no blank and no wrap: a number that does not fit is
// no address and no length of ours.
bool parseUnsigned(const Common::string& text, std::uint64_t& value)
{
    if (text.length() == 0)
        return false;
    value = 0;
    const char* digits = text.c_str();
    for (std::size_t i = 0; i < text.length(); ++i) {
        if (digits[i] < '0' || digits[i] > '9')
            return false;
        const std::uint64_t digit = static_cast<std::uint64_t>(digits[i] - '0');
        if (value > (UINT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

Core::OperationReturn argumentResult(const char* status, const char* argumentName)
{
    Core::OperationReturn result(status);
    result.publishAttribute(Core::AttributePair(QorlReturn::ATTR_NAME_ARGUMENT_NAME,
                                                Core::AttributeValue(argumentName)));
    return result;
}

const std::uint8_t* imageArgument(const Core::DeviceOperation& operation, Core::OperationReturn& result,
                                  std::uint32_t& size)
{
    std::uint64_t length = 0;
    if (!operation.hasArgument(StorageArrayController::ATTR_NAME_BUFFER_SIZE)) {
        result = argumentResult(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                                StorageArrayController::ATTR_NAME_BUFFER_SIZE);
        return nullptr;
    }
    // An empty image would be reported as flashed though nothing was sent.
    if (!parseUnsigned(operation.getArgumentString(StorageArrayController::ATTR_NAME_BUFFER_SIZE),
                       length) ||
        length == 0 || length > Core::OperationBuffers::MAX_IMAGE_BYTES) {
        result = argumentResult(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                                StorageArrayController::ATTR_NAME_BUFFER_SIZE);
        return nullptr;
    }
    if (!operation.hasArgument(StorageArrayController::ATTR_NAME_BUFFER_ADDRESS)) {
        result = argumentResult(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                                StorageArrayController::ATTR_NAME_BUFFER_ADDRESS);
        return nullptr;
    }
    std::uint64_t address = 0;
    const std::uint8_t* image = nullptr;
    if (parseUnsigned(operation.getArgumentString(StorageArrayController::ATTR_NAME_BUFFER_ADDRESS),
                      address))
        image = Core::OperationBuffers::find(address, length);
    if (image == nullptr) {
        result = argumentResult(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                                StorageArrayController::ATTR_NAME_BUFFER_ADDRESS);
        return nullptr;
    }
    size = static_cast<std::uint32_t>(length);
    return image;
}

std::uint8_t* receiveBuffer(const Core::DeviceOperation& operation, Core::OperationReturn& result,
                            std::uint32_t required)
{
    // Both missing names the size, as every operation of the family does.
    if (!operation.hasArgument(StorageArrayController::ATTR_NAME_BUFFER_SIZE)) {
        result = argumentResult(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                                StorageArrayController::ATTR_NAME_BUFFER_SIZE);
        return nullptr;
    }
    if (!operation.hasArgument(StorageArrayController::ATTR_NAME_BUFFER_ADDRESS)) {
        result = argumentResult(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                                StorageArrayController::ATTR_NAME_BUFFER_ADDRESS);
        return nullptr;
    }
    std::uint64_t length = 0;
    if (!parseUnsigned(operation.getArgumentString(StorageArrayController::ATTR_NAME_BUFFER_SIZE),
                       length) ||
        length != required) {
        result = argumentResult(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                                StorageArrayController::ATTR_NAME_BUFFER_SIZE);
        return nullptr;
    }
    std::uint64_t address = 0;
    std::uint8_t* buffer = nullptr;
    if (parseUnsigned(operation.getArgumentString(StorageArrayController::ATTR_NAME_BUFFER_ADDRESS),
                      address))
        buffer = Core::OperationBuffers::findWritable(address, length);
    if (buffer == nullptr)
        result = argumentResult(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                                StorageArrayController::ATTR_NAME_BUFFER_ADDRESS);
    return buffer;
}

bool deviceNumber(const Core::Device& drive, std::uint16_t& number)
{
    if (!drive.hasAttribute(Interface::StorageMod::Expander::ATTR_NAME_DEVICE_NUMBER))
        return false;
    std::uint64_t value = 0;
    if (!parseUnsigned(drive.getValueString(Interface::StorageMod::Expander::ATTR_NAME_DEVICE_NUMBER), value) ||
        value > 0xFFFF)
        return false;
    number = static_cast<std::uint16_t>(value);
    return true;
}

Common::shared_ptr<Core::Device> arrayControllerOf(const Core::Device& drive)
{
    const Common::shared_ptr<Core::Device> self = drive.getSharedThis();
    if (!self)
        return Common::shared_ptr<Core::Device>();
    return firstArrayController(findOwningController(self));
}

Common::shared_ptr<Core::Device> firstArrayController(const Common::shared_ptr<Core::Device>& owner)
{
    if (!owner)
        return owner;
    Core::DeviceFinder finder(owner);
    finder.addCriterion(Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                            StorageArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER));
    return finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
}

std::vector<std::uint8_t> nvramDeviceIds(BMICDevice& controller)
{
    std::vector<std::uint8_t> ids;
    for (std::uint32_t bus = 0; bus < NVRAM_BUSES; ++bus) {
        SenseControllerCommand<SenseBusParametersTrait> probe;
        probe.m_parameter = bus;
        if (probe.execute(controller) && probe.payload()->bBayCount != 0)
            ids.push_back(static_cast<std::uint8_t>(FIRST_NVRAM_ID + bus));
    }
    return ids;
}

Common::shared_ptr<Core::Capability> argumentClass(const char* name, const char* instanceType, const char* range)
{
    return Common::shared_ptr<Core::Capability>(new CapabilityClass(
        Core::AttributeValue(name), Core::AttributeValue(instanceType),
        Core::AttributeValue(QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE),
        Core::AttributeValue(QorlCapability::ATTR_VALUE_ACTION_ABSOLUTE), Core::AttributeValue(range)));
}

Common::shared_ptr<Core::Capability> openArgumentClass(const char* name, const char* instanceType)
{
    Common::shared_ptr<Core::Capability> open =
        argumentClass(name, instanceType, QorlCapability::ATTR_VALUE_INSTANCE_RANGE_OPEN);
    open->publishCapability(Common::shared_ptr<Core::Capability>(new CapabilityInstance(Core::AttributeValue(""), true, false)));
    return open;
}

Common::shared_ptr<Core::Capability> imageFileCapabilities()
{
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    root->publishCapability(openArgumentClass(Interface::FlashMod::SEP::ATTR_NAME_FIRMWARE_FILE_NAME,
                                              QorlCapability::ATTR_VALUE_INSTANCE_TYPE_FILE));
    return root;
}

Common::shared_ptr<Core::Capability> nvramCapabilities(BMICDevice& controller,
                                                       const Common::shared_ptr<Core::Capability>& fileClass)
{
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    const std::vector<std::uint8_t> ids = nvramDeviceIds(controller);
    if (ids.empty()) {
        root->publishAttribute(Core::AttributePair(
            Interface::QORLMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON,
            Core::AttributeValue(
                Interface::FlashMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NVRAM_NOT_FOUND)));
        return root;
    }
    Common::shared_ptr<Core::Capability> idClass =
        argumentClass(Interface::FlashMod::ArrayController::ATTR_NAME_BMIC_I2C_ID,
                      QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING,
                      QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
    for (const std::uint8_t id : ids)
        idClass->publishCapability(Common::shared_ptr<Core::Capability>(
            new CapabilityInstance(Core::AttributeValue(static_cast<int>(id)), false, false)));
    root->publishCapability(fileClass);
    root->publishCapability(idClass);
    return root;
}

bool pauseBackgroundActivity(BMICDevice& controller, std::uint32_t hotPlugFlag)
{
    NoTransferControllerCommand<PauseBackgroundActivityTrait> pause;
    pause.m_parameter = hotPlugFlag;
    return pause.execute(controller);
}

bool resumeBackgroundActivity(BMICDevice& controller, std::uint32_t hotPlugFlag)
{
    NoTransferControllerCommand<ResumeBackgroundActivityTrait> resume;
    resume.m_parameter = hotPlugFlag;
    return resume.execute(controller);
}

}  // namespace FlashSupport
}  // namespace Operations
