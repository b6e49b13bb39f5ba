// Capability trees: how an operation describes the arguments it accepts on a
// device. The root is a plain node; its children are argument classes (one
// per argument); a class's children are the allowed values (instances); an
// instance may hold the classes of arguments that exist only for that value.
// The vocabulary is Interface::QORLMod::Capability (core/attributes.h).
#ifndef ARRAYCONFIG_CORE_CAPABILITY_H
#define ARRAYCONFIG_CORE_CAPABILITY_H

#include "common/allocator.h"
#include "common/containers.h"
#include "common/pointers.h"
#include "common/string.h"
#include "core/attributes.h"

namespace Core {

class Capability;

typedef Common::list<Common::shared_ptr<Capability> > CapabilityList;

class CapabilitySubscriber {
public:
    virtual ~CapabilitySubscriber() = default;
    virtual void publishCapability(const Common::shared_ptr<Capability>& child) = 0;
    virtual void unpublishCapability(const Common::shared_ptr<Capability>& child) = 0;
};

// Marks the operations that build capability trees.
class CapabilityPublisher {
public:
    virtual ~CapabilityPublisher() = default;

    // Hands a copy of the pointer to the subscriber's publishCapability.
    static void publishCapability(CapabilitySubscriber& subscriber, const Common::shared_ptr<Capability>& capability);
};

// A node owns its children through their shared pointers; a child has no
// pointer to its parent.
class Capability : public AttributePublisher,
                   public AttributeSource,
                   public CapabilitySubscriber,
                   public Common::LocalStaticAllocator<Capability, 10000> {
public:
    using AttributePublisher::publishAttribute;
    using AttributeSource::publishAttribute;

    // A plain node: kind ATTR_NAME_CAPABILITY, no attributes, no children.
    Capability();
    ~Capability() override = default;

    Common::string getKind() const { return m_kind; }
    CapabilityList::iterator childrenBegin() { return m_children.begin(); }
    CapabilityList::iterator childrenEnd() { return m_children.end(); }
    CapabilityList::const_iterator childrenBegin() const { return m_children.begin(); }
    CapabilityList::const_iterator childrenEnd() const { return m_children.end(); }

    // Appends the child. An instance published into a class takes its value
    // under the class's argument name (instead of ATTR_NAME_CAPABILITY_INSTANCE),
    // and an earlier instance of the same value text leaves the class first,
    // so a class never lists one value twice.
    void publishCapability(const Common::shared_ptr<Capability>& child) override;
    // Removes the first child that is the very same object.
    void unpublishCapability(const Common::shared_ptr<Capability>& child) override;

protected:
    explicit Capability(const char* kind);

private:
    Common::string m_kind;
    CapabilityList m_children;
};

// Searches the direct children of one node (it does not descend) for those
// whose attributes have the texts of every criterion.
class CapabilityFinder {
public:
    explicit CapabilityFinder(const Common::shared_ptr<Capability>& root);

    // Replaces the value of a criterion of the same name.
    void addCriterion(const AttributePair& criterion);
    // Appends the matches in child order; the list is not emptied first.
    void findChildren(CapabilityList& out) const;
    // The first match, or an empty pointer.
    Common::shared_ptr<Capability> findFirst() const;

private:
    bool matches(const Capability& child) const;

    Common::shared_ptr<Capability> m_root;
    AttributeMap m_criteria;
};

}  // namespace Core

// One argument: its attribute name, kind of value, how many values, how a
// value acts on the argument check, and whether the values are the listed
// instances (closed) or a range (open, bounded by ATTR_NAME_MINIMUM_VALUE and
// ATTR_NAME_MAXIMUM_VALUE published afterwards).
class CapabilityClass : public Core::Capability {
public:
    CapabilityClass(const Core::AttributeValue& attributeName, const Core::AttributeValue& instanceType,
                    const Core::AttributeValue& cardinality, const Core::AttributeValue& action,
                    const Core::AttributeValue& instanceRange);
};

// One allowed value, possibly the default and/or the device's current setting;
// a false flag publishes nothing.
class CapabilityInstance : public Core::Capability {
public:
    CapabilityInstance(const Core::AttributeValue& value, const bool& isDefault, const bool& isCurrent);
};

#endif
