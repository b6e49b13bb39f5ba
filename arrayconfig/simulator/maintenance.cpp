#include "maintenance.h"

#include <algorithm>
#include <string>

#include "configuration.h"
#include "replies.h"

namespace StandIn::Maintenance {

namespace {

std::uint16_t wordAt(const std::vector<std::uint8_t>& payload, std::size_t offset) {
    return static_cast<std::uint16_t>(payload[offset] | (payload[offset + 1] << 8));
}

// A 32-bit map of units (bit n for unit n) under the new numbers; units from
// 32 on have no bit in it.
std::uint64_t permutedMap(std::uint64_t map, const std::vector<std::uint64_t>& permutation) {
    std::uint64_t moved = map;
    for (std::uint64_t unit = 0; unit < permutation.size() && unit < 32; ++unit) {
        if (permutation[unit] >= 32) continue;
        moved &= ~(std::uint64_t{1} << permutation[unit]);
    }
    for (std::uint64_t unit = 0; unit < permutation.size() && unit < 32; ++unit)
        if (permutation[unit] < 32 && (map >> unit & 1) != 0) moved |= std::uint64_t{1} << permutation[unit];
    return moved;
}

void permuteMapMember(Json& object, const char* key, const std::vector<std::uint64_t>& permutation) {
    if (object.is_object() && object.contains(key) && object[key].is_number_unsigned())
        object[key] = permutedMap(jsonNumber(object[key], key), permutation);
}

// The same for a map kept inside a page's written bytes (hex text).
void permuteMapBytes(Json& domain, const char* key, std::size_t offset, const std::vector<std::uint64_t>& permutation) {
    if (!domain.contains(key) || !domain[key].is_string()) return;
    std::vector<std::uint8_t> bytes = hexBytes(domain[key].get<std::string>(), key);
    if (bytes.size() < offset + 4) return;
    std::uint64_t map = 0;
    for (std::size_t i = 0; i < 4; ++i) map |= std::uint64_t{bytes[offset + i]} << (8 * i);
    map = permutedMap(map, permutation);
    for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(map >> (8 * i));
    domain[key] = hexText(bytes.data(), bytes.size());
}

std::uint64_t renumbered(std::uint64_t number, const std::vector<std::uint64_t>& permutation) {
    return number < permutation.size() ? permutation[number] : number;
}

}  // namespace

std::vector<std::uint64_t> reorderPermutation(const std::vector<std::uint8_t>& payload, std::uint64_t limit) {
    std::vector<std::uint64_t> permutation(limit);
    for (std::uint64_t unit = 0; unit < limit; ++unit) permutation[unit] = unit;
    if (payload.size() < REORDER_EXTENDED_COUNT_FIELD + 2) return {};
    const std::size_t offset = wordAt(payload, REORDER_EXTENDED_OFFSET_FIELD);
    if (offset == 0) {
        for (std::uint64_t unit = 0; unit < limit && unit < REORDER_STANDARD_ENTRIES; ++unit)
            permutation[unit] = payload[unit];
    } else {
        if (wordAt(payload, REORDER_EXTENDED_COUNT_FIELD) != limit || offset < REORDER_EXTENDED_COUNT_FIELD + 2 ||
            offset + 2 * limit > payload.size())
            return {};
        for (std::uint64_t unit = 0; unit < limit; ++unit) permutation[unit] = wordAt(payload, offset + 2 * unit);
    }
    std::vector<bool> taken(limit, false);
    for (const std::uint64_t number : permutation) {
        if (number >= limit || taken[number]) return {};
        taken[number] = true;
    }
    return permutation;
}

BmicResult reorderLogicalDrives(Json& domain, const std::vector<std::uint8_t>& payload, std::uint64_t limit) {
    const std::vector<std::uint64_t> permutation = reorderPermutation(payload, limit);
    if (permutation.empty()) return {Completion::invalidCommand(), false};
    Json candidate = domain;
    if (candidate.contains("arrays"))
        for (auto& array : candidate["arrays"])
            for (auto& entry : array["logical_drives"]) {
                entry["number"] = renumbered(jsonNumber(entry["number"], "number"), permutation);
                if (!entry.contains("logical_drive_config")) continue;
                Json& config = entry["logical_drive_config"];
                if (config.is_object() && memberNumber(config, "bLUCacheBits", 0) != 0)
                    config["wLUCacheOtherUnitNumber"] =
                        renumbered(memberNumber(config, "wLUCacheOtherUnitNumber", 0), permutation);
            }
    if (candidate.contains("lu_caches") && candidate["lu_caches"].is_object()) {
        Json moved = Json::object();
        for (auto& [key, value] : candidate["lu_caches"].items())
            moved[std::to_string(renumbered(std::stoull(key), permutation))] = value;
        candidate["lu_caches"] = moved;
    }
    if (candidate.contains("cache_config_status"))
        permuteMapMember(candidate["cache_config_status"], "dwCacheDisabledMap", permutation);
    if (candidate.contains("redundant_parameters")) {
        permuteMapMember(candidate["redundant_parameters"], "dwCurrentLunOwnership", permutation);
        permuteMapMember(candidate["redundant_parameters"], "dwPreferedLunOwnership", permutation);
    }
    // Offsets of the same maps in the pages' written bytes.
    permuteMapBytes(candidate, "cache_config_status_bytes", 0, permutation);
    permuteMapBytes(candidate, "redundant_parameters_bytes", 124, permutation);
    permuteMapBytes(candidate, "redundant_parameters_bytes", 128, permutation);
    try {
        Configuration::check(candidate, "configuration");
    } catch (const FixtureError&) {
        return {Completion::invalidCommand(), false};
    }
    domain = std::move(candidate);
    return {Completion{}, true};
}

BmicResult labelLogicalDrive(Json& domain, std::uint16_t unit, const std::vector<std::uint8_t>& payload) {
    constexpr std::size_t VOLUME_IDENTIFIER = 26;  // in IDENTIFY LOGICAL DRIVE
    constexpr std::size_t LABEL = 4;
    constexpr std::size_t LABEL_BYTES = 64;
    Json* entry = Configuration::logicalDriveEntry(domain, unit);
    if (entry == nullptr || payload.size() < LABEL + LABEL_BYTES) return {Completion::invalidCommand(), false};
    const std::vector<std::uint8_t> identify = Replies::identifyLogicalDrive(domain, unit);
    if (!std::equal(payload.begin(), payload.begin() + 4, identify.begin() + VOLUME_IDENTIFIER))
        return {Completion::invalidCommand(), false};
    std::string label;
    for (std::size_t i = LABEL; i < LABEL + LABEL_BYTES && payload[i] != 0; ++i)
        label.push_back(static_cast<char>(payload[i]));
    (*entry)["label"] = label;
    return {Completion{}, true};
}

}  // namespace StandIn::Maintenance
