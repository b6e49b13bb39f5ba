// Common::shared_ptr (shared ownership with a count of sharers) and
// Common::copy_ptr (an owning holder of a command payload that copies it).
#pragma once

#include <concepts>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace Common {

// Every shared pointer, an empty one too, has a count of the pointers that
// share it: a default-constructed pointer is null with a count of 1, copying
// raises the count, and when the last sharer goes the object (if any) is
// deleted. The count lives in std::shared_ptr's control block and is atomic:
// enclosure-processor flashing copies and drops pointers to shared devices on
// several threads at once. The object itself is not guarded; its owner's lock
// does that.
template <typename T>
class shared_ptr {
public:
    // The no-op deleter keeps T free to be incomplete here; the pointer it
    // would delete is always null.
    shared_ptr() : m_ptr(nullptr, [](T*) {}) {}

    // Takes ownership; deletes through U, so a pointer made from a derived
    // object destroys the whole object even when T has no virtual destructor.
    template <typename U>
        requires std::convertible_to<U*, T*>
    explicit shared_ptr(U* object) : m_ptr(object)
    {
    }

    // Shares with a pointer to a derived class.
    template <typename U>
        requires std::convertible_to<U*, T*>
    shared_ptr(const shared_ptr<U>& other) : m_ptr(other.m_ptr)
    {
    }

    shared_ptr(const shared_ptr& other) = default;
    // Assigning a pointer that shares this count (itself included) changes
    // nothing; otherwise the own share is released first.
    shared_ptr& operator=(const shared_ptr& other) = default;
    ~shared_ptr() = default;

    T* get() const { return m_ptr.get(); }
    T& operator*() const { return *m_ptr; }
    T* operator->() const { return m_ptr.get(); }
    bool isNull() const { return m_ptr.get() == nullptr; }
    explicit operator bool() const { return !isNull(); }

    // The number of shared pointers sharing this count.
    long useCount() const { return m_ptr.use_count(); }

private:
    template <typename U>
    friend class shared_ptr;
    template <typename U>
    friend class weak_ref;

    explicit shared_ptr(std::shared_ptr<T> owner) : m_ptr(std::move(owner)) {}

    // Never without a control block, so useCount() is at least 1.
    std::shared_ptr<T> m_ptr;
};

// A reference to an object that some shared pointers own, which does not
// keep it alive: an object that hands out pointers to itself holds one of
// these, since a shared pointer to itself would never let it be deleted.
template <typename T>
class weak_ref {
public:
    weak_ref() = default;
    explicit weak_ref(const shared_ptr<T>& owner) : m_ptr(owner.m_ptr) {}

    // A sharer of the owners' count; null once the last owner has gone.
    shared_ptr<T> lock() const
    {
        std::shared_ptr<T> owner = m_ptr.lock();
        return owner ? shared_ptr<T>(std::move(owner)) : shared_ptr<T>();
    }

private:
    std::weak_ptr<T> m_ptr;
};

// An owning pointer to a controller-command payload: a record of type T, or a
// byte buffer described by (element count, byte-array flag, size in bytes).
// Copying allocates a buffer of the same description and copies it, so each
// holder owns its own bytes. Payloads are plain records, copied byte for byte.
template <typename T>
class copy_ptr {
    static_assert(std::is_trivially_copyable_v<T>, "payloads are copied byte for byte");
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "payload buffers use the default alignment");

public:
    copy_ptr() = default;

    // A zero-filled buffer large enough for the description: at least size
    // bytes and at least elementCount records (one record at the least).
    copy_ptr(size_t elementCount, bool byteArray, size_t size)
        : m_elementCount(elementCount), m_byteArray(byteArray), m_size(size)
    {
        allocate();
    }

    copy_ptr(const copy_ptr& other)
        : m_elementCount(other.m_elementCount), m_byteArray(other.m_byteArray), m_size(other.m_size)
    {
        copyFrom(other);
    }

    copy_ptr& operator=(const copy_ptr& other)
    {
        // Releasing first and then copying from oneself would read the freed
        // buffer: self-assignment is a no-op.
        if (this != &other) {
            copy_ptr copy(other);
            swap(copy);
        }
        return *this;
    }

    copy_ptr(copy_ptr&& other) noexcept { swap(other); }
    copy_ptr& operator=(copy_ptr&& other) noexcept
    {
        if (this != &other) {
            copy_ptr taken(std::move(other));
            swap(taken);
        }
        return *this;
    }

    ~copy_ptr() = default;

    T* get() const { return reinterpret_cast<T*>(m_buffer.get()); }
    T& operator*() const { return *get(); }
    T* operator->() const { return get(); }
    bool isNull() const { return m_buffer == nullptr; }

    size_t elementCount() const { return m_elementCount; }
    bool isByteArray() const { return m_byteArray; }
    // The payload's size in bytes, as described.
    size_t size() const { return m_size; }
    void swap(copy_ptr& other) noexcept
    {
        std::swap(m_buffer, other.m_buffer);
        std::swap(m_elementCount, other.m_elementCount);
        std::swap(m_byteArray, other.m_byteArray);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

private:
    void allocate()
    {
        size_t records = m_elementCount > 1 ? m_elementCount : 1;
        size_t bytes = records * sizeof(T);
        m_capacity = bytes > m_size ? bytes : m_size;
        m_buffer.reset(new unsigned char[m_capacity]());
    }

    void copyFrom(const copy_ptr& other)
    {
        if (other.isNull())
            return;
        allocate();
        std::memcpy(m_buffer.get(), other.m_buffer.get(), m_capacity);
    }

    std::unique_ptr<unsigned char[]> m_buffer;
    size_t m_elementCount = 0;
    bool m_byteArray = false;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

}  // namespace Common
