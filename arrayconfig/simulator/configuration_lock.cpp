/*
 * Answers a take or release request from the owner text kept in the domain, and writes that text
 * only when the lock changes hands.
 */
#include "configuration_lock.h"

#include <string>

namespace StandIn::ConfigurationLock {

namespace {

constexpr std::uint32_t TAKE = 0x80002400;
constexpr std::uint32_t RELEASE = 0x80000000;

constexpr std::uint32_t DONE = 1;
constexpr std::uint32_t HELD_BY_OTHER = 4;
constexpr std::uint32_t HELD_ALREADY = 8;

const char OWNER[] = "configuration_lock_owner";
const char THIS_HOST[] = "this";
const char OTHER_HOST[] = "other";

// A missing or non-text owner reads as empty, which counts as free.
std::string ownerOf(const Json& domain) {
    const auto found = domain.find(OWNER);
    return found != domain.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

std::optional<std::uint32_t> answer(Json& domain, std::uint32_t parameter, bool& changed) {
    changed = false;
    if (parameter != TAKE && parameter != RELEASE) return std::nullopt;
    const std::string owner = ownerOf(domain);
    // Tested before the two parameters part, because another host's lock can be neither taken nor
    // released from here.
    if (owner == OTHER_HOST) return HELD_BY_OTHER;
    if (parameter == TAKE) {
        if (owner == THIS_HOST) return HELD_ALREADY;
        domain[OWNER] = THIS_HOST;
        changed = true;
        return DONE;
    }
    // Releasing a free lock skips this and still answers DONE, with `changed` left false.
    if (owner == THIS_HOST) {
        domain.erase(OWNER);
        changed = true;
    }
    return DONE;
}

}  // namespace StandIn::ConfigurationLock
