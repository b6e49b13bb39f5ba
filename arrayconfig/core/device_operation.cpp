#include "core/attributes.h"
#include "core/device_operation.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/device.h"

#include <cstddef>
#include <limits>

namespace QorlCapability = Interface::QORLMod::Capability;

namespace Core {

const Common::string OperationContext::ATTR_NAME_REENUMERATE_SOURCE_DEVICE_ID(
    Interface::StorageMod::Device::ATTR_NAME_REENUMERATE_SOURCE_DEVICE_ID);

OperationContext::OperationContext(int phase) : m_phase(phase) {}

void OperationContext::setValue(const Common::string& key, const Common::string& value)
{
    m_values.insert(Common::pair<Common::string, Common::string>(key, value));
}

Common::string OperationContext::getValue(const Common::string& key) const
{
    auto entry = m_values.find(key);
    return entry == m_values.end() ? Common::string() : entry->second;
}

bool OperationContext::hasValue(const Common::string& key) const
{
    return m_values.find(key) != m_values.end();
}

FilterReturn::FilterReturn() : m_available(true) {}

FilterReturn& FilterReturn::setUnavailableReason(const char* reason)
{
    m_available = false;
    AttributeSource::publishAttribute(AttributePair(
        Interface::QORLMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON, AttributeValue(reason)));
    return *this;
}

Filter::~Filter() = default;

FilterReturn Filter::evaluate(const Common::shared_ptr<Device>& device)
{
    return apply(device);
}

FilterReturn NullFilter::apply(Common::shared_ptr<Device> device)
{
    (void)device;
    return FilterReturn();
}

DeviceOperation::DeviceOperation(int phaseMask) : m_phaseMask(phaseMask) {}

DeviceOperation::~DeviceOperation() = default;

Common::shared_ptr<Capability> DeviceOperation::buildCapabilities(Common::shared_ptr<Device> device)
{
    (void)device;
    return Common::shared_ptr<Capability>(new Capability());
}

Common::shared_ptr<Filter> DeviceOperation::pFilterImpl() const
{
    return Common::shared_ptr<Filter>(new NullFilter());
}

namespace {

// Same action, same name, and both values hold something of the same type
// that compares equal. An entry holding nothing equals no other entry.
bool sameArgument(const DeviceOperation::Argument& left, const DeviceOperation::Argument& right)
{
    if (left.first != right.first || left.second.first != right.second.first)
        return false;
    const Common::Any& leftValue = left.second.second.getValue();
    const Common::Any& rightValue = right.second.second.getValue();
    if (leftValue.empty() || rightValue.empty() || leftValue.type() != rightValue.type())
        return false;
    return leftValue.content()->equals(*rightValue.content());
}

}  // namespace

void DeviceOperation::setArgument(const Argument& argument)
{
    for (ArgumentList::iterator entry = m_arguments.begin(); entry != m_arguments.end(); ++entry) {
        if (sameArgument(*entry, argument)) {
            m_arguments.erase(entry);
            break;
        }
    }
    m_arguments.push_back(argument);
}

bool DeviceOperation::hasArgument(const Common::string& name) const
{
    for (const Argument& entry : m_arguments) {
        if (entry.second.first == name)
            return true;
    }
    return false;
}

AttributeValue DeviceOperation::getArgument(const Common::string& name) const
{
    for (const Argument& entry : m_arguments) {
        if (entry.second.first == name)
            return entry.second.second;
    }
    return AttributeValue();
}

Common::string DeviceOperation::getArgumentString(const Common::string& name) const
{
    return getArgument(name).getValue().toString();
}

bool DeviceOperation::hasArgumentWithValue(const Common::string& name, const Common::string& text) const
{
    for (const Argument& entry : m_arguments) {
        if (entry.second.first == name)
            return entry.second.second.getValue().toString() == text;
    }
    return false;
}

void DeviceOperation::clearArguments()
{
    m_arguments.clear();
}

namespace {

// A whole decimal integer: an optional "-" and digits only, nothing else, in
// the range of long long.
bool parseDecimal(const Common::string& text, long long& value)
{
    std::size_t length = text.length();
    std::size_t position = 0;
    bool negative = false;
    if (length > 0 && text[0] == '-') {
        negative = true;
        position = 1;
    }
    if (position == length)
        return false;
    unsigned long long magnitude = 0;
    const unsigned long long limit =
        negative ? static_cast<unsigned long long>(std::numeric_limits<long long>::max()) + 1
                 : static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    for (; position < length; ++position) {
        char c = text[position];
        if (c < '0' || c > '9')
            return false;
        unsigned long long digit = static_cast<unsigned long long>(c - '0');
        if (magnitude > (limit - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    if (!negative)
        value = static_cast<long long>(magnitude);
    else if (magnitude == limit)
        value = std::numeric_limits<long long>::min();
    else
        value = -static_cast<long long>(magnitude);
    return true;
}

// An open class admits values beyond its few listed instances (which only
// hold a placeholder, the default or the current value). Numeric kinds take
// a decimal number within the class's bounds; texts and file names take any
// text whose length lies within them. A bound that is absent or not a number
// does not limit that side.
bool admittedByOpenRange(const Capability& argumentClass, const Common::string& value)
{
    if (!argumentClass.hasAttributeWithValue(QorlCapability::ATTR_NAME_INSTANCE_RANGE,
                                             QorlCapability::ATTR_VALUE_INSTANCE_RANGE_OPEN))
        return false;

    long long minimum = std::numeric_limits<long long>::min();
    long long maximum = std::numeric_limits<long long>::max();
    long long bound = 0;
    if (parseDecimal(argumentClass.getValueString(QorlCapability::ATTR_NAME_MINIMUM_VALUE), bound))
        minimum = bound;
    if (parseDecimal(argumentClass.getValueString(QorlCapability::ATTR_NAME_MAXIMUM_VALUE), bound))
        maximum = bound;

    Common::string instanceType = argumentClass.getValueString(QorlCapability::ATTR_NAME_INSTANCE_TYPE);
    bool numeric = instanceType == QorlCapability::ATTR_VALUE_INSTANCE_TYPE_NUMERIC ||
                   instanceType == QorlCapability::ATTR_VALUE_INSTANCE_TYPE_BLOCK ||
                   instanceType == QorlCapability::ATTR_VALUE_INSTANCE_TYPE_TIME;
    long long measure = 0;
    if (numeric) {
        if (!parseDecimal(value, measure))
            return false;
    } else {
        measure = static_cast<long long>(value.length());
    }
    return minimum <= measure && measure <= maximum;
}

bool isDefaultInstance(const Capability& instance)
{
    return instance.hasAttributeWithValue(QorlCapability::ATTR_NAME_DEFAULT_VALUE,
                                          QorlCapability::ATTR_VALUE_DEFAULT_VALUE_TRUE);
}

}  // namespace

namespace {

// The check walks the capability tree from the root. The code only grows in
// severity: an invalid value (2) wins over a missing argument (1), which wins
// over success (0); the name kept is the first one of the final severity.
class ArgumentCheck {
public:
    explicit ArgumentCheck(DeviceOperation& operation) : m_operation(operation) {}

    void checkNode(const Capability& node)
    {
        for (CapabilityList::const_iterator child = node.childrenBegin(); child != node.childrenEnd(); ++child) {
            if (*child)
                checkClass(*child);
        }
    }

    int code() const { return m_code; }
    const Common::string& offendingArgument() const { return m_offendingArgument; }

private:
    void checkClass(const Common::shared_ptr<Capability>& argumentClass)
    {
        Common::string argumentName = argumentClass->getValueString(QorlCapability::ATTR_NAME_ATTRIBUTE_NAME);
        Common::string action = argumentClass->getValueString(QorlCapability::ATTR_NAME_ACTION);

        if (m_operation.hasArgument(argumentName)) {
            // Filling in the defaults of nested classes appends arguments, so
            // the given values are taken before any of that happens.
            Common::list<AttributeValue> givenValues;
            for (DeviceOperation::ArgumentList::const_iterator entry = m_operation.argumentsBegin();
                 entry != m_operation.argumentsEnd(); ++entry) {
                if (entry->second.first == argumentName)
                    givenValues.push_back(entry->second.second);
            }
            for (const AttributeValue& value : givenValues) {
                CapabilityFinder finder(argumentClass);
                finder.addCriterion(AttributePair(argumentName, value));
                Common::shared_ptr<Capability> instance = finder.findFirst();
                if (instance)
                    checkNode(*instance);
                else if (!admittedByOpenRange(*argumentClass, value.getValue().toString()))
                    raise(DeviceOperation::ARGUMENT_INVALID, argumentName);
            }
            return;
        }

        if (action == QorlCapability::ATTR_VALUE_ACTION_ABSOLUTE ||
            action == QorlCapability::ATTR_VALUE_ACTION_BOTH) {
            CapabilityList defaults;
            defaultInstances(argumentClass, defaults);
            if (defaults.empty()) {
                raise(DeviceOperation::ARGUMENT_MISSING, argumentName);
                return;
            }
            for (const Common::shared_ptr<Capability>& instance : defaults) {
                addArgument(DeviceOperation::eActionApply, argumentName, *instance);
                checkNode(*instance);
            }
        } else if (action == QorlCapability::ATTR_VALUE_ACTION_RELATIVE) {
            for (CapabilityList::const_iterator instance = argumentClass->childrenBegin();
                 instance != argumentClass->childrenEnd(); ++instance) {
                if (!*instance)
                    continue;
                addArgument(isDefaultInstance(**instance) ? DeviceOperation::eActionRelativeDefault
                                                          : DeviceOperation::eActionRelativeOther,
                            argumentName, **instance);
                checkNode(**instance);
            }
        } else {
            CapabilityList defaults;
            defaultInstances(argumentClass, defaults);
            for (const Common::shared_ptr<Capability>& instance : defaults)
                checkNode(*instance);
        }
    }

    static void defaultInstances(const Common::shared_ptr<Capability>& argumentClass, CapabilityList& defaults)
    {
        CapabilityFinder finder(argumentClass);
        finder.addCriterion(AttributePair(QorlCapability::ATTR_NAME_DEFAULT_VALUE,
                                          QorlCapability::ATTR_VALUE_DEFAULT_VALUE_TRUE));
        finder.findChildren(defaults);
    }

    void addArgument(DeviceOperation::EnAction action, const Common::string& argumentName, const Capability& instance)
    {
        m_operation.setArgument(DeviceOperation::Argument(
            action, AttributePair(argumentName, AttributeValue(instance.getValueString(argumentName)))));
    }

    void raise(int severity, const Common::string& argumentName)
    {
        if (severity > m_code) {
            m_code = severity;
            m_offendingArgument = argumentName;
        }
    }

    DeviceOperation& m_operation;
    int m_code = DeviceOperation::ARGUMENTS_VALID;
    Common::string m_offendingArgument;
};

}  // namespace

int DeviceOperation::validateArguments(const Common::shared_ptr<Device>& device)
{
    Common::string offendingArgument;
    return validateArguments(device, offendingArgument);
}

int DeviceOperation::validateArguments(const Common::shared_ptr<Device>& device, Common::string& offendingArgument)
{
    ArgumentCheck check(*this);
    Common::shared_ptr<Capability> root = buildCapabilities(device);
    if (root)
        check.checkNode(*root);
    offendingArgument = check.offendingArgument();
    return check.code();
}

OperationReturn DeviceOperation::checkArguments(const Common::shared_ptr<Device>& device)
{
    Common::string offendingArgument;
    int code = validateArguments(device, offendingArgument);
    if (code == ARGUMENTS_VALID)
        return OperationReturn();
    OperationReturn result(code == ARGUMENT_INVALID
                               ? Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID
                               : Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING);
    AttributePublisher::publishAttribute(
        result, AttributePair(Interface::QORLMod::OperationReturn::ATTR_NAME_ARGUMENT_NAME, offendingArgument));
    return result;
}

}  // namespace Core
