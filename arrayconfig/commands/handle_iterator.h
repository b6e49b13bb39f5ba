#pragma once
#include <cstdint>
#include <functional>

#include "common/containers.h"

// What every iterator over the driver-information library's objects shares:
// the list of accepted child handles in the order the library listed them,
// and the enumeration steps that fill it. An iterator does all its library
// traffic in its constructor; afterwards it is a snapshot.
//
// Child handles belong to the library: no iterator closes them, and device
// objects keep using them after the iterator is gone. A root handle that an
// iterator opens itself is closed before its constructor returns.
class VQHandleIterator {
public:
    using iterator = Common::list<void*>::const_iterator;

    // A library that keeps failing one index after the other without ever
    // answering "past the last child" would keep the listing going for ever;
    // after this many failed indexes in a row the listing ends. Real listings
    // are contiguous, so a gap this wide is never a child still to come.
    static constexpr std::uint32_t MAX_CONSECUTIVE_FAILURES = 64;

    void add(void* const& handle);
    iterator begin() const;
    iterator end() const;

protected:
    using AcceptStep = std::function<void(void* child)>;

    // Asks the library for the children of one type below `parent` from
    // `firstIndex` on, handing each child it answers to `accept`. A failing
    // index is skipped; the listing ends on "past the last child", on the
    // binding's "not bound" status (the library went away) and after
    // MAX_CONSECUTIVE_FAILURES failures in a row.
    static void enumerate(void* parent, std::uint32_t type, std::uint32_t firstIndex, const AcceptStep& accept);

    // Loads the library, opens the root, lists its host devices (type
    // 0x8000) and closes the root. Nothing is listed when the library does
    // not load or the root does not exist.
    static void enumerateRoot(std::uint32_t rootType, const AcceptStep& accept);

    // The drive listings open and close the two controller roots first so
    // that the library refreshes its view; every answer is ignored.
    static void refreshRoots();

    // The physical- and tape-drive listings: refresh the roots, load, list
    // `type` below the parent and hand each child whose object number
    // (class 11) reads to `accept`; a child whose number does not read is
    // skipped.
    static void enumerateObjectNumbers(void* parent, std::uint32_t type,
                                       const std::function<void(void* child, std::uint32_t number)>& accept);

    // Reads one information record into a zero-filled buffer of its size;
    // true when the library answered success.
    static bool readInfo(void* handle, std::uint32_t infoClass, void* record, std::uint32_t size);

    template <typename Record>
    static bool readInfo(void* handle, std::uint32_t infoClass, Record& record) {
        return readInfo(handle, infoClass, &record, sizeof record);
    }

private:
    Common::list<void*> m_handles;
};
