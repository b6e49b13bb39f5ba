#include "actioneers/controller_settings_support.h"

#include <cctype>
#include <climits>

#include "core/attributes.h"
#include "interface/qorl_mod/capability.h"
#include "interface/storage_mod/storage_system.h"
#include "script/error_collector.h"

namespace ActioneerSupport {

CapabilityPtr findArgumentClass(const CapabilityPtr& node, const std::string& attributeName)
{
    if (!node)
        return CapabilityPtr();
    Core::CapabilityFinder finder(node);
    finder.addCriterion(Core::AttributePair(Interface::QORLMod::Capability::ATTR_NAME_ATTRIBUTE_NAME,
                                            Core::AttributeValue(toCommon(attributeName))));
    return finder.findFirst();
}

CapabilityPtr findOperationArgumentClass(const DevicePtr& device, const std::string& operationName,
                                         const std::string& attributeName)
{
    if (!device || !device->hasOperation(toCommon(operationName)))
        return CapabilityPtr();
    const OperationPtr operation = device->getOperation(toCommon(operationName));
    if (!operation)
        return CapabilityPtr();
    return findArgumentClass(operation->buildCapabilities(device), attributeName);
}

std::string capabilityText(const CapabilityPtr& node, const std::string& name)
{
    if (!node)
        return std::string();
    return toStd(node->getValueString(toCommon(name)));
}

int64_t leadingSignedNumber(const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        const int digit = text[at] - '0';
        if (value > (INT64_MAX - digit) / 10)
            return negative ? INT64_MIN : INT64_MAX;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

bool scriptNumberInRange(const std::string& text, int64_t minimum, int64_t maximum, int64_t& value)
{
    if (text.empty())
        return false;
    int64_t read = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        const int digit = c - '0';
        if (read > (INT64_MAX - digit) / 10)
            return false;
        read = read * 10 + digit;
    }
    value = read;
    return value >= minimum && value <= maximum;
}

std::string invalidBootVolumeTarget(bool primary, const std::string& value)
{
    return std::string(", Unable to set the ") + (primary ? "Primary" : "Secondary") + " Boot Volume, Invalid target \"" +
           value + "\"";
}

bool carriesChassisName(const DevicePtr& device)
{
    return device && device->hasAttribute(Interface::StorageMod::StorageSystem::ATTR_NAME_BOX_NAME);
}

std::size_t errorCount(const CError& errors)
{
    std::size_t count = 0;
    for (const CError::Entry& entry : errors.entries())
        if (entry.isError)
            ++count;
    return count;
}

std::string noRedundancySettingsDetail(const std::string& reason)
{
    return reason.empty() ? std::string() : CError::getUnavailableReasonText(reason);
}

}  // namespace ActioneerSupport
