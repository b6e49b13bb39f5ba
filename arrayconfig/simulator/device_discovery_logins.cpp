/*
 * Builds the logged-in-devices reply by picking one selector's list from the domain and appending
 * its entries to a counted header.
 */
#include "device_discovery_logins.h"

#include <algorithm>
#include <string>

namespace StandIn::DeviceDiscovery {

namespace {

constexpr std::size_t HEADER_SIZE = 8;
constexpr std::size_t ENTRY_SIZE = 16;
constexpr unsigned SELECTOR_SHIFT = 24;

}  // namespace

std::vector<std::uint8_t> loggedInDevices(const Json& domain, std::uint32_t parameter)
{
    std::vector<std::uint8_t> reply(HEADER_SIZE, 0);
    // A parameter of 0x02000000 selects the list under "2"; the lower 24 bits are ignored.
    const std::string selector = std::to_string(parameter >> SELECTOR_SHIFT);
    // An unknown selector is no error: the reply is the header alone, with a count of zero.
    if (!domain.contains("logged_in_devices") || !domain["logged_in_devices"].contains(selector))
        return reply;
    const Json& entries = domain["logged_in_devices"][selector];
    const auto count = static_cast<std::uint32_t>(entries.size());
    for (unsigned i = 0; i < 4; ++i)
        reply[i] = static_cast<std::uint8_t>(count >> (8 * (3 - i)));
    for (const auto& entry : entries) {
        std::vector<std::uint8_t> bytes = hexBytes(entry.get<std::string>(), "logged_in_devices");
        // Forces the fixed entry size, padding a short text with zeros and cutting a long one, so
        // the count matches the bytes that follow.
        bytes.resize(ENTRY_SIZE, 0);
        reply.insert(reply.end(), bytes.begin(), bytes.end());
    }
    return reply;
}

}  // namespace StandIn::DeviceDiscovery
