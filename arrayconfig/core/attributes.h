// Named attribute values (public, compared by their text form) and private
// values (raw buffers and structures that operations leave on a device), the
// stores that hold them and the subscriber interfaces producers fill them
// through.
#ifndef ARRAYCONFIG_CORE_ATTRIBUTES_H
#define ARRAYCONFIG_CORE_ATTRIBUTES_H

#include <cstddef>
#include <type_traits>

#include "common/any.h"
#include "common/containers.h"
#include "common/string.h"

namespace Core {

// A type-erased value compared by its text. The text form is the held value's
// own (Common::Any::toString); the Convertible text of the AttributeValue
// itself stays the empty default, which is what the text of a list of
// attribute values is built from.
class AttributeValue : public Common::Convertible {
public:
    // Holds the empty text, not nothing.
    AttributeValue();
    AttributeValue(const char* text);
    AttributeValue(const Common::string& text);
    // Holds a copy of the given value (numbers, lists, maps, results ...).
    template <typename T>
        requires(!std::is_same_v<std::decay_t<T>, AttributeValue> && !std::is_same_v<std::decay_t<T>, Common::Any> &&
                 !std::is_same_v<std::decay_t<T>, Common::string> && !std::is_same_v<std::decay_t<T>, char*> &&
                 !std::is_same_v<std::decay_t<T>, const char*>)
    explicit AttributeValue(const T& value) : m_value(value)
    {
    }
    // Holds a clone of what the Any holds; an empty Any gives a value-less
    // attribute value, whose text is empty.
    explicit AttributeValue(const Common::Any& value);

    AttributeValue(const AttributeValue& other) = default;
    AttributeValue& operator=(const AttributeValue& other) = default;
    ~AttributeValue() override = default;

    const Common::Any& getValue() const { return m_value; }
    bool hasValue() const { return !m_value.empty(); }

private:
    Common::Any m_value;
};

typedef Common::pair<Common::string, AttributeValue> AttributePair;
typedef Common::map<Common::string, AttributeValue> AttributeMap;
typedef Common::pair<Common::string, Common::Any> PrivateAttributePair;
typedef Common::map<Common::string, Common::Any> PrivateAttributeMap;

class AttributeSubscriber {
public:
    virtual ~AttributeSubscriber() = default;
    // Returns the place of the stored entry.
    virtual AttributeMap::iterator publishAttribute(const AttributePair& attribute) = 0;
    virtual void unpublishAttribute(const Common::string& name) = 0;
};

class PrivateAttributeSubscriber {
public:
    virtual ~PrivateAttributeSubscriber() = default;
    virtual PrivateAttributeMap::iterator publishPrivateAttribute(const PrivateAttributePair& attribute) = 0;
    virtual void unpublishPrivateAttribute(const Common::string& name) = 0;
};

// Marks the classes that hand attributes to subscribers. The helper drops a
// pair whose value text is empty unless publishEmpty asks for it, so an
// attribute that would be empty is simply absent.
//
// Classes that derive from this and from AttributeSource both see a member
// named publishAttribute; they bring both into scope with using-declarations.
class AttributePublisher {
public:
    virtual ~AttributePublisher() = default;

    static void publishAttribute(AttributeSubscriber& subscriber, const AttributePair& attribute,
                                 bool publishEmpty = false);
};

class PrivateAttributePublisher {
public:
    virtual ~PrivateAttributePublisher() = default;
};

// The public attribute store: at most one entry per name (byte-exact,
// case-sensitive), in ascending strcmp order of the names; every value is a
// clone owned by the store. Copies are independent.
class AttributeSource : public AttributeSubscriber {
public:
    typedef AttributeMap::iterator iterator;
    typedef AttributeMap::const_iterator const_iterator;

    AttributeSource() = default;
    AttributeSource(const AttributeSource& other) = default;
    AttributeSource& operator=(const AttributeSource& other) = default;
    ~AttributeSource() override = default;

    // Replaces an entry of the same name.
    AttributeMap::iterator publishAttribute(const AttributePair& attribute) override;
    // No effect when the name is absent.
    void unpublishAttribute(const Common::string& name) override;

    // A clone of the stored value; a value holding the empty text when absent.
    AttributeValue getAttribute(const Common::string& name) const;
    // The empty text when absent or value-less.
    Common::string getValueString(const Common::string& name) const;
    bool hasAttribute(const Common::string& name) const;
    // Present, and the value's text equals text (length and bytes).
    bool hasAttributeWithValue(const Common::string& name, const Common::string& text) const;
    void clearAttributes();

    iterator attributesBegin() { return m_attributes.begin(); }
    iterator attributesEnd() { return m_attributes.end(); }
    const_iterator attributesBegin() const { return m_attributes.begin(); }
    const_iterator attributesEnd() const { return m_attributes.end(); }
    std::size_t attributeCount() const { return m_attributes.size(); }

    // Every entry, in order, to the subscriber's publishAttribute.
    void publishAllAttributes(AttributeSubscriber& subscriber) const;

private:
    AttributeMap m_attributes;
};

// The store of private values: the same rules, values are Common::Any. It is
// never published, captured, shown or matched by finders.
class PrivateAttributeSource : public PrivateAttributeSubscriber {
public:
    typedef PrivateAttributeMap::iterator iterator;
    typedef PrivateAttributeMap::const_iterator const_iterator;

    PrivateAttributeSource() = default;
    PrivateAttributeSource(const PrivateAttributeSource& other) = default;
    PrivateAttributeSource& operator=(const PrivateAttributeSource& other) = default;
    ~PrivateAttributeSource() override = default;

    PrivateAttributeMap::iterator publishPrivateAttribute(const PrivateAttributePair& attribute) override;
    void unpublishPrivateAttribute(const Common::string& name) override;

    // A clone of the stored value; an empty Any when absent.
    Common::Any getPrivateAttribute(const Common::string& name) const;
    bool hasPrivateAttribute(const Common::string& name) const;
    // Present, and the value's text (empty for an empty Any) equals text.
    bool hasPrivateAttributeWithValue(const Common::string& name, const Common::string& text) const;
    void clearPrivateAttributes();

    iterator privateAttributesBegin() { return m_privateAttributes.begin(); }
    iterator privateAttributesEnd() { return m_privateAttributes.end(); }
    const_iterator privateAttributesBegin() const { return m_privateAttributes.begin(); }
    const_iterator privateAttributesEnd() const { return m_privateAttributes.end(); }

    void publishAllPrivateAttributes(PrivateAttributeSubscriber& subscriber) const;

private:
    PrivateAttributeMap m_privateAttributes;
};

}  // namespace Core

namespace Common {

// A list of attribute values: the texts of the elements' held values joined
// by single spaces (a value-less element adds the empty text); equal when of the same length and every element
// of the left list holds something equal (same type, equal value) to some
// element of the right list, order aside.
template <>
struct AnyValueTraits<Common::list<Core::AttributeValue> > {
    static string toString(const Common::list<Core::AttributeValue>& value);
    static bool equals(const Common::list<Core::AttributeValue>& left, const Common::list<Core::AttributeValue>& right);
};

// A map of attribute values: the empty text; equal when of the same size and
// every entry of the left map, holding something, has an entry of the same
// key in the right map holding an equal value of the same type.
template <>
struct AnyValueTraits<Common::map<Common::string, Core::AttributeValue> > {
    static string toString(const Common::map<Common::string, Core::AttributeValue>& value);
    static bool equals(const Common::map<Common::string, Core::AttributeValue>& left,
                       const Common::map<Common::string, Core::AttributeValue>& right);
};

}  // namespace Common

// The device-model module's own attribute constants, as far as the device,
// its results, its filters and its capabilities use them. Other classes of
// this module (events, the tree-delta source, the root's version) stand with
// the code that uses them.

#endif
