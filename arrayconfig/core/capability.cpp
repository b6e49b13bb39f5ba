#include "core/attributes.h"
#include "core/capability.h"
#include "interface/qorl_mod/capability.h"

namespace QorlCapability = Interface::QORLMod::Capability;

namespace Core {

void CapabilityPublisher::publishCapability(CapabilitySubscriber& subscriber,
                                            const Common::shared_ptr<Capability>& capability)
{
    subscriber.publishCapability(capability);
}

Capability::Capability() : m_kind(QorlCapability::ATTR_NAME_CAPABILITY) {}

Capability::Capability(const char* kind) : m_kind(kind) {}

void Capability::publishCapability(const Common::shared_ptr<Capability>& child)
{
    if (!child)
        return;
    if (m_kind == QorlCapability::ATTR_NAME_CAPABILITY_CLASS &&
        child->m_kind == QorlCapability::ATTR_NAME_CAPABILITY_INSTANCE) {
        Common::string argumentName = getValueString(QorlCapability::ATTR_NAME_ATTRIBUTE_NAME);
        Common::string value = child->getValueString(QorlCapability::ATTR_NAME_CAPABILITY_INSTANCE);
        // From here on the instance carries its value under the argument's
        // own name, which is what finders and the argument check match.
        child->AttributeSource::publishAttribute(AttributePair(argumentName, AttributeValue(value)));
        if (argumentName != QorlCapability::ATTR_NAME_CAPABILITY_INSTANCE)
            child->unpublishAttribute(QorlCapability::ATTR_NAME_CAPABILITY_INSTANCE);

        CapabilityList::iterator existing = m_children.begin();
        while (existing != m_children.end()) {
            if ((*existing)->hasAttributeWithValue(argumentName, value))
                existing = m_children.erase(existing);
            else
                ++existing;
        }
    }
    m_children.push_back(child);
}

void Capability::unpublishCapability(const Common::shared_ptr<Capability>& child)
{
    for (CapabilityList::iterator entry = m_children.begin(); entry != m_children.end(); ++entry) {
        if (entry->get() == child.get()) {
            m_children.erase(entry);
            return;
        }
    }
}

CapabilityFinder::CapabilityFinder(const Common::shared_ptr<Capability>& root) : m_root(root) {}

void CapabilityFinder::addCriterion(const AttributePair& criterion)
{
    m_criteria.insert(criterion);
}

bool CapabilityFinder::matches(const Capability& child) const
{
    for (const auto& criterion : m_criteria) {
        if (!child.hasAttributeWithValue(criterion.first, criterion.second.getValue().toString()))
            return false;
    }
    return true;
}

void CapabilityFinder::findChildren(CapabilityList& out) const
{
    if (!m_root)
        return;
    for (CapabilityList::const_iterator child = m_root->childrenBegin(); child != m_root->childrenEnd(); ++child) {
        if (*child && matches(**child))
            out.push_back(*child);
    }
}

Common::shared_ptr<Capability> CapabilityFinder::findFirst() const
{
    if (m_root) {
        for (CapabilityList::const_iterator child = m_root->childrenBegin(); child != m_root->childrenEnd(); ++child) {
            if (*child && matches(**child))
                return *child;
        }
    }
    return Common::shared_ptr<Capability>();
}

}  // namespace Core

CapabilityClass::CapabilityClass(const Core::AttributeValue& attributeName, const Core::AttributeValue& instanceType,
                                 const Core::AttributeValue& cardinality, const Core::AttributeValue& action,
                                 const Core::AttributeValue& instanceRange)
    : Core::Capability(QorlCapability::ATTR_NAME_CAPABILITY_CLASS)
{
    AttributeSource::publishAttribute(Core::AttributePair(QorlCapability::ATTR_NAME_ATTRIBUTE_NAME, attributeName));
    AttributeSource::publishAttribute(Core::AttributePair(QorlCapability::ATTR_NAME_INSTANCE_TYPE, instanceType));
    AttributeSource::publishAttribute(Core::AttributePair(QorlCapability::ATTR_NAME_CARDINALITY, cardinality));
    AttributeSource::publishAttribute(Core::AttributePair(QorlCapability::ATTR_NAME_ACTION, action));
    AttributeSource::publishAttribute(Core::AttributePair(QorlCapability::ATTR_NAME_INSTANCE_RANGE, instanceRange));
}

CapabilityInstance::CapabilityInstance(const Core::AttributeValue& value, const bool& isDefault, const bool& isCurrent)
    : Core::Capability(QorlCapability::ATTR_NAME_CAPABILITY_INSTANCE)
{
    AttributeSource::publishAttribute(Core::AttributePair(QorlCapability::ATTR_NAME_CAPABILITY_INSTANCE, value));
    if (isCurrent)
        AttributeSource::publishAttribute(
            Core::AttributePair(QorlCapability::ATTR_NAME_CURRENT_VALUE,
                                QorlCapability::ATTR_VALUE_CURRENT_VALUE_TRUE));
    if (isDefault)
        AttributeSource::publishAttribute(
            Core::AttributePair(QorlCapability::ATTR_NAME_DEFAULT_VALUE,
                                QorlCapability::ATTR_VALUE_DEFAULT_VALUE_TRUE));
}
