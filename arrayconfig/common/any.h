// Common::Convertible (things with a text form), Common::Any (a type-erased
// value) and Common::CloneableInherit (the clone operation of device classes).
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "common/string.h"

namespace Common {

// Containers, pairs, attribute values, operation results and times derive
// from this; only Common::time gives a text of its own.
class Convertible {
public:
    Convertible() = default;
    Convertible(const Convertible&) = default;
    Convertible& operator=(const Convertible&) = default;
    virtual ~Convertible() = default;

    virtual string toString() const { return string(); }
};

// Text form and equality of a value held in a Common::Any. Numbers print in
// decimal ("%f" for floating point), a C text prints its characters and is
// equal only to the same pointer, strings compare their texts, Convertible
// classes give their toString(). A type without == is equal only to the very
// same held object. Higher layers specialise this for their own types (the
// device model does for its lists and maps of attribute values and results).
template <typename T>
struct AnyValueTraits {
    static string toString(const T& value)
    {
        if constexpr (std::is_same_v<T, string>)
            return value;
        else if constexpr (std::is_same_v<T, istring>)
            return value.str();
        else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>)
            return string(value);
        else if constexpr (std::is_arithmetic_v<T>)
            return string(std::to_string(value).c_str());
        else if constexpr (std::is_base_of_v<Convertible, T>)
            return value.toString();
        else
            return string();
    }

    static bool equals(const T& left, const T& right)
    {
        if constexpr (requires { { left == right } -> std::convertible_to<bool>; })
            return left == right;
        else
            return &left == &right;
    }
};

// Holds at most one value of any copyable type. Copies clone the held value
// (a held Common::string shares its cells); an empty Any stays empty.
class Any {
public:
    class ValueInterface {
    public:
        virtual ~ValueInterface() = default;
        virtual const std::type_info& type() const = 0;
        virtual ValueInterface* clone() const = 0;
        virtual string toString() const = 0;
        // Same held type (found by run-time cast) and an equal value.
        virtual bool equals(const ValueInterface& other) const = 0;
    };

    template <typename T>
    class Value : public ValueInterface {
    public:
        explicit Value(const T& value) : m_value(value) {}

        const std::type_info& type() const override { return typeid(T); }
        ValueInterface* clone() const override { return new Value(m_value); }
        string toString() const override { return AnyValueTraits<T>::toString(m_value); }
        bool equals(const ValueInterface& other) const override
        {
            const Value* same = dynamic_cast<const Value*>(&other);
            return same != nullptr && AnyValueTraits<T>::equals(m_value, same->m_value);
        }

        T& get() { return m_value; }
        const T& get() const { return m_value; }

    private:
        T m_value;
    };

    Any() = default;

    // A C text literal is held as const char* (the pointer, not a copy).
    template <typename T>
        requires(!std::is_same_v<std::decay_t<T>, Any>)
    explicit Any(const T& value) : m_content(new Value<std::decay_t<const T>>(value))
    {
    }

    Any(const Any& other) : m_content(other.m_content ? other.m_content->clone() : nullptr) {}
    Any(Any&& other) noexcept = default;
    Any& operator=(const Any& other);
    Any& operator=(Any&& other) noexcept = default;
    ~Any() = default;

    bool empty() const { return m_content == nullptr; }
    const ValueInterface* content() const { return m_content.get(); }
    // The held type; typeid(void) when empty.
    const std::type_info& type() const { return m_content ? m_content->type() : typeid(void); }
    // The held value's text; the empty text when empty.
    string toString() const { return m_content ? m_content->toString() : string(); }

    // The held value when it is a T, else null.
    template <typename T>
    T* get()
    {
        Value<T>* held = dynamic_cast<Value<T>*>(m_content.get());
        return held ? &held->get() : nullptr;
    }
    template <typename T>
    const T* get() const
    {
        const Value<T>* held = dynamic_cast<const Value<T>*>(m_content.get());
        return held ? &held->get() : nullptr;
    }

private:
    std::unique_ptr<ValueInterface> m_content;
};

// Sits between a device base class and each device class and implements the
// base's `Pointer clone() const` for Derived with Derived's copy constructor.
template <typename Base, typename Pointer, typename Derived>
class CloneableInherit : public Base {
public:
    using Base::Base;

    Pointer clone() const override
    {
        return Pointer(new Derived(dynamic_cast<const Derived&>(*this)));
    }
};

}  // namespace Common
