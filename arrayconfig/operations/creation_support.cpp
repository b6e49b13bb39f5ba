#include "operations/creation_support.h"

#include <cstdio>

#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "schema/stage_mark.h"
#include "schema/owning_controller.h"

namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace Operations::Creation {

Core::OperationReturn failureResult(const char* reason)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
    if (reason != nullptr)
        result.publishAttribute(Core::AttributePair(
            QorlReturn::ATTR_NAME_OPERATION_FAILURE_REASON, Core::AttributeValue(reason)));
    return result;
}

Core::OperationReturn argumentInvalid(const char* argumentName)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID);
    result.publishAttribute(Core::AttributePair(QorlReturn::ATTR_NAME_ARGUMENT_NAME,
                                                Core::AttributeValue(argumentName)));
    return result;
}

DeviceList findAllOfType(const DevicePtr& start, const char* type)
{
    DeviceList found;
    if (!start)
        return found;
    Core::DeviceFinder finder(start);
    finder.addCriterion(Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE, Core::AttributeValue(type)));
    finder.findAll(found, Core::DeviceFinder::SEARCH_DOWN);
    return found;
}

DevicePtr findFirstOfType(const DevicePtr& start, const char* type)
{
    if (!start)
        return start;
    Core::DeviceFinder finder(start);
    finder.addCriterion(Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE, Core::AttributeValue(type)));
    return finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
}

DevicePtr arrayControllerOf(const DevicePtr& owner)
{
    return findFirstOfType(owner, Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER);
}

Common::shared_ptr<Core::Capability> firstChildNamed(const Common::shared_ptr<Core::Capability>& node,
                                                     const char* attributeName)
{
    if (!node)
        return node;
    Core::CapabilityFinder finder(node);
    finder.addCriterion(Core::AttributePair(Interface::QORLMod::Capability::ATTR_NAME_ATTRIBUTE_NAME,
                                            Core::AttributeValue(attributeName)));
    return finder.findFirst();
}

Common::string privateText(const Core::Device& device, const char* name)
{
    if (!device.hasPrivateAttribute(name))
        return Common::string();
    return device.getPrivateAttribute(name).toString();
}

std::uint16_t privateUnsignedShort(const Core::Device& device, const char* name, std::uint16_t fallback)
{
    const Common::Any value = device.getPrivateAttribute(name);
    const unsigned short* held = value.get<unsigned short>();
    return held != nullptr ? *held : fallback;
}

std::uint64_t privateUnsigned64(const Core::Device& device, const char* name, std::uint64_t fallback)
{
    const Common::Any value = device.getPrivateAttribute(name);
    if (const unsigned long long* held = value.get<unsigned long long>())
        return *held;
    if (const unsigned long* held = value.get<unsigned long>())
        return *held;
    return fallback;
}

bool parseBoundedDecimal(const Common::string& text, std::uint64_t maximum, std::uint64_t& value)
{
    const char* p = text.c_str();
    if (*p == '+')
        ++p;
    if (*p == '\0')
        return false;
    std::uint64_t result = 0;
    for (; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        const std::uint64_t digit = static_cast<std::uint64_t>(*p - '0');
        if (result > (maximum - digit) / 10)
            return false;
        result = result * 10 + digit;
    }
    value = result;
    return true;
}

void setApplyArgument(const Common::shared_ptr<Core::DeviceOperation>& operation, const char* name,
                      const Common::string& value)
{
    operation->setArgument(Core::DeviceOperation::Argument(Core::DeviceOperation::eActionApply,
                                                           Core::AttributePair(name, Core::AttributeValue(value))));
}

namespace {

bool allSucceeded(const Common::list<Core::OperationReturn>& steps)
{
    for (const Core::OperationReturn& step : steps)
        if (!step.isSuccess())
            return false;
    return true;
}

}  // namespace

bool readAgain(const DevicePtr& device)
{
    if (!Schema::StageMark::holds(device)) {
        Core::Device::ReenumeratePredicate everything;
        return allSucceeded(device->reenumerate(everything));
    }
    // The stage's listing reads a new array as the run reads one it makes.
    return Schema::StageMark::relist(device);
}

Common::string unsignedText(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
    return Common::string(text);
}

}  // namespace Operations::Creation
