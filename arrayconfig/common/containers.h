// The device model's containers: Common::list, Common::pair, Common::map
// (ordered, unique keys, insert replaces) and Common::stack.
#pragma once

#include <cstddef>
#include <deque>
#include <list>
#include <map>

#include "common/any.h"

namespace Common {

// A doubly linked list: elements keep their places while others are inserted
// or erased, and iterators to other elements stay valid.
template <typename T>
class list : public std::list<T> {
public:
    using std::list<T>::list;
};

template <typename A, typename B>
struct pair : public Convertible {
    pair() : first(), second() {}
    pair(const A& a, const B& b) : first(a), second(b) {}

    A first;
    B second;
};

// Entries in ascending key order (K's operator<), one per key. Inserting an
// existing key replaces its value in place.
template <typename K, typename V>
class map : public Convertible {
    using Entries = std::map<K, V>;

public:
    using key_type = K;
    using mapped_type = V;
    // Entries are reached as `it->first` (the key) and `it->second`.
    using value_type = typename Entries::value_type;
    using iterator = typename Entries::iterator;
    using const_iterator = typename Entries::const_iterator;

    // The entry of the key, or end().
    iterator find(const K& key) { return m_entries.find(key); }
    const_iterator find(const K& key) const { return m_entries.find(key); }

    // The entry's place and whether a new entry was made; an existing key
    // takes the given value and the flag is false.
    pair<iterator, bool> insert(const pair<K, V>& entry)
    {
        auto [place, made] = m_entries.insert_or_assign(entry.first, entry.second);
        return pair<iterator, bool>(place, made);
    }

    // The value of the key, inserting a default-constructed one when absent.
    V& operator[](const K& key) { return m_entries[key]; }

    // 1 when an entry was removed, 0 when the key was absent.
    size_t erase(const K& key) { return m_entries.erase(key); }

    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    void clear() { m_entries.clear(); }

private:
    Entries m_entries;
};

// First in, first out despite its name: elements are added at the back and
// taken from the front (the mirror-group buckets rely on that order).
template <typename T>
class stack : public Convertible {
public:
    void push(const T& item) { m_items.push_back(item); }
    // The oldest element, the one pop() removes.
    T& front() { return m_items.front(); }
    const T& front() const { return m_items.front(); }
    void pop() { m_items.pop_front(); }
    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }

private:
    std::deque<T> m_items;
};

}  // namespace Common
