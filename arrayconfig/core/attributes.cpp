#include "core/attributes.h"

namespace Core {

AttributeValue::AttributeValue() : m_value(Common::string()) {}

AttributeValue::AttributeValue(const char* text) : m_value(Common::string(text)) {}

AttributeValue::AttributeValue(const Common::string& text) : m_value(text) {}

AttributeValue::AttributeValue(const Common::Any& value) : m_value(value) {}

void AttributePublisher::publishAttribute(AttributeSubscriber& subscriber, const AttributePair& attribute,
                                          bool publishEmpty)
{
    if (!publishEmpty && attribute.second.getValue().toString().empty())
        return;
    subscriber.publishAttribute(attribute);
}

AttributeMap::iterator AttributeSource::publishAttribute(const AttributePair& attribute)
{
    m_attributes.erase(attribute.first);
    return m_attributes.insert(attribute).first;
}

void AttributeSource::unpublishAttribute(const Common::string& name)
{
    m_attributes.erase(name);
}

AttributeValue AttributeSource::getAttribute(const Common::string& name) const
{
    AttributeMap::const_iterator entry = m_attributes.find(name);
    return entry == m_attributes.end() ? AttributeValue() : entry->second;
}

Common::string AttributeSource::getValueString(const Common::string& name) const
{
    AttributeMap::const_iterator entry = m_attributes.find(name);
    return entry == m_attributes.end() ? Common::string() : entry->second.getValue().toString();
}

bool AttributeSource::hasAttribute(const Common::string& name) const
{
    return m_attributes.find(name) != m_attributes.end();
}

bool AttributeSource::hasAttributeWithValue(const Common::string& name, const Common::string& text) const
{
    AttributeMap::const_iterator entry = m_attributes.find(name);
    return entry != m_attributes.end() && entry->second.getValue().toString() == text;
}

void AttributeSource::clearAttributes()
{
    m_attributes.clear();
}

void AttributeSource::publishAllAttributes(AttributeSubscriber& subscriber) const
{
    for (const auto& entry : m_attributes)
        subscriber.publishAttribute(AttributePair(entry.first, entry.second));
}

PrivateAttributeMap::iterator PrivateAttributeSource::publishPrivateAttribute(const PrivateAttributePair& attribute)
{
    m_privateAttributes.erase(attribute.first);
    return m_privateAttributes.insert(attribute).first;
}

void PrivateAttributeSource::unpublishPrivateAttribute(const Common::string& name)
{
    m_privateAttributes.erase(name);
}

Common::Any PrivateAttributeSource::getPrivateAttribute(const Common::string& name) const
{
    PrivateAttributeMap::const_iterator entry = m_privateAttributes.find(name);
    return entry == m_privateAttributes.end() ? Common::Any() : entry->second;
}

bool PrivateAttributeSource::hasPrivateAttribute(const Common::string& name) const
{
    return m_privateAttributes.find(name) != m_privateAttributes.end();
}

bool PrivateAttributeSource::hasPrivateAttributeWithValue(const Common::string& name, const Common::string& text) const
{
    PrivateAttributeMap::const_iterator entry = m_privateAttributes.find(name);
    return entry != m_privateAttributes.end() && entry->second.toString() == text;
}

void PrivateAttributeSource::clearPrivateAttributes()
{
    m_privateAttributes.clear();
}

void PrivateAttributeSource::publishAllPrivateAttributes(PrivateAttributeSubscriber& subscriber) const
{
    for (const auto& entry : m_privateAttributes)
        subscriber.publishPrivateAttribute(PrivateAttributePair(entry.first, entry.second));
}

}  // namespace Core

namespace Common {

namespace {

// Both hold something, of the same type, and the values are equal.
bool sameHeldValue(const Common::Any& left, const Common::Any& right)
{
    if (left.empty() || right.empty() || left.type() != right.type())
        return false;
    return left.content()->equals(*right.content());
}

}  // namespace

string AnyValueTraits<Common::list<Core::AttributeValue> >::toString(const Common::list<Core::AttributeValue>& value)
{
    string text;
    bool first = true;
    for (const Core::AttributeValue& element : value) {
        if (!first)
            text += " ";
        // The held value's text: the element's own Convertible text is
        // always empty, which left every list attribute blank.
        text += element.getValue().toString();
        first = false;
    }
    return text;
}

bool AnyValueTraits<Common::list<Core::AttributeValue> >::equals(const Common::list<Core::AttributeValue>& left,
                                                                 const Common::list<Core::AttributeValue>& right)
{
    if (left.size() != right.size())
        return false;
    for (const Core::AttributeValue& element : left) {
        bool found = false;
        for (const Core::AttributeValue& candidate : right) {
            if (sameHeldValue(element.getValue(), candidate.getValue())) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

string AnyValueTraits<Common::map<Common::string, Core::AttributeValue> >::toString(
    const Common::map<Common::string, Core::AttributeValue>& value)
{
    return value.toString();
}

bool AnyValueTraits<Common::map<Common::string, Core::AttributeValue> >::equals(
    const Common::map<Common::string, Core::AttributeValue>& left,
    const Common::map<Common::string, Core::AttributeValue>& right)
{
    if (left.size() != right.size())
        return false;
    for (const auto& entry : left) {
        auto other = right.find(entry.first);
        if (other == right.end() || !sameHeldValue(entry.second.getValue(), other->second.getValue()))
            return false;
    }
    return true;
}

}  // namespace Common
