// Walks the children of one type below a driver root object, index by index.
// The library ends a listing with status 3; a library that keeps failing
// instead would hold discovery for ever, so the walk also ends after a run of
// failed indexes and at an index cap no real machine reaches.
#ifndef ARRAYCONFIG_DISCOVERY_BOUNDED_ENUMERATION_H
#define ARRAYCONFIG_DISCOVERY_BOUNDED_ENUMERATION_H

#include <cstdint>
#include <functional>

namespace Operations::BoundedEnumeration {

// Failed indexes in a row after which a listing is taken as ended.
inline constexpr std::uint32_t MAX_CONSECUTIVE_FAILURES = 64;
// More children than any machine carries of one kind.
inline constexpr std::uint32_t MAX_INDEX = 4096;

// Opens the root of rootType, hands every child of childType to `child` in
// index order, and closes the root again (also when the open answered 3, with
// whatever handle it left). Nothing when the library does not load.
void forEachChild(std::uint32_t rootType, std::uint32_t childType, const std::function<void(void* child)>& child);

} // namespace Operations::BoundedEnumeration

#endif
