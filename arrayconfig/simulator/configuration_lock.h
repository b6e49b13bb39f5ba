#pragma once
#include <cstdint>
#include <optional>

#include "json_values.h"

// The configuration lock of a storage system, which the controller grants to
// one host at a time. The stand-in serves one host, the caller; a fixture
// gives the lock to another host with "configuration_lock_owner": "other".
// The owner is kept in that member ("this" or "other"; absent when free).
namespace StandIn::ConfigurationLock {

// The controller's answer (dwLock) to a lock-management parameter: taking
// answers 1 when granted, 8 when this host holds it already and 4 when
// another host does; releasing answers 1 when released (or already free) and
// 4 when another host holds it. Nothing for any other parameter.
// `changed` tells whether the owner changed.
std::optional<std::uint32_t> answer(Json& domain, std::uint32_t parameter, bool& changed);

}  // namespace StandIn::ConfigurationLock
