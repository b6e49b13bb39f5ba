#include "split_mirror.h"

#include <algorithm>
#include <map>
#include <iterator>

#include "array_groups.h"
#include "byte_layout.h"
#include "configuration.h"
#include "payload_fields.h"
#include "replies.h"
#include "transformations.h"

namespace StandIn::SplitMirror {

namespace {

constexpr std::uint64_t FT_NONE = 0;
constexpr std::uint64_t FT_MIRROR = 2;
constexpr std::uint64_t FT_TRIPLE_MIRROR = 6;
constexpr std::uint64_t SPLIT = 1;
constexpr std::uint64_t JOIN = 2;
constexpr std::uint64_t ROLLBACK = 0x0E;
constexpr std::size_t PAIR_ENTRIES = 256;
// Drive indexes a controller without extended structures supports.
constexpr std::uint64_t FIXED_DRIVES = 128;
constexpr std::uint64_t BIOS_HIDDEN = 0x02;
// Split marks a written record may carry; the layout derives none of them.
const char* const SPLIT_MARKS[] = {"bBIOSDisableFlag", "bLogicalDriveProperty", "dwBackupTimestamp",
                                   "dwOtherVolumeSignature", "wOtherVolumeDriveNumber"};

using Drives = std::vector<std::uint64_t>;
using ArrayGroups::Member;

Drives mapMembers(const Json& fields) {
    const auto bytes = hexBytes(fields["pbBigDriveAssignmentMap"].get<std::string>(), "drive map");
    Drives members;
    for (std::size_t n = 0; n < bytes.size() * 8; ++n)
        if (bytes[n / 8] & (1u << (n % 8))) members.push_back(n);
    return members;
}

// The group of each drive of a mirror: a two-way mirror pairs positions j
// and j + n / 2, a three-way mirror groups positions j mod (n / 3).
std::map<std::uint64_t, std::uint64_t> groupsOf(const Drives& drives, std::uint64_t mode) {
    std::map<std::uint64_t, std::uint64_t> groups;
    const std::uint64_t width = mode == FT_TRIPLE_MIRROR ? 3 : 2;
    const std::uint64_t count = drives.size() / width;
    for (std::size_t j = 0; j < drives.size() && count != 0; ++j) groups[drives[j]] = j % count;
    return groups;
}

Json& configOf(Json& entry) {
    if (!entry.contains("logical_drive_config") || !entry["logical_drive_config"].is_object())
        entry["logical_drive_config"] = Json::object();
    return entry["logical_drive_config"];
}

std::uint64_t configNumber(const Json& entry, const char* key) {
    const auto config = entry.find("logical_drive_config");
    return config != entry.end() && config->is_object() ? memberNumber(*config, key, 0) : 0;
}

std::uint64_t signatureOf(const Json& entry) {
    return memberNumber(entry, "signature", 0x5A000000u + memberNumber(entry, "number", 0));
}

// A new volume's page-83 identifier: the original's with its last two bytes
// naming the new number, so no two volumes answer one identifier.
std::string newUniqueId(const std::string& original, std::uint64_t number) {
    static const char HEX[] = "0123456789ABCDEF";
    std::string id = original;
    if (id.size() < 4) return id;
    const std::uint64_t tag = 0x5000 + (number & 0x0FFF);
    for (int i = 0; i < 4; ++i) id[id.size() - 1 - i] = HEX[(tag >> (4 * i)) & 0xF];
    return id;
}

std::string raidOf(std::uint64_t mode, std::size_t drives) {
    if (mode == FT_TRIPLE_MIRROR) return drives == 3 ? "1ADM" : "10ADM";
    if (mode == FT_MIRROR) return drives == 2 ? "1" : "10";
    return "0";
}

// The document with the logical drives regrouped, when the configuration
// rules hold.
BmicResult commit(Json& domain, const std::vector<Member>& members) {
    Json candidate = domain;
    ArrayGroups::regroup(candidate, members);
    try {
        Configuration::check(candidate, "configuration");
        Configuration::logicalDrives(candidate);
    } catch (const FixtureError&) {
        return {Completion::invalidCommand(), false};
    }
    domain = candidate;
    return {Completion{}, true};
}

BmicResult split(Json& domain, std::uint16_t unit, const Json& fields, std::uint64_t limit) {
    const BmicResult invalid{Completion::invalidCommand(), false};
    std::vector<Member> placed = ArrayGroups::membersOf(domain);
    auto self = std::find_if(placed.begin(), placed.end(),
                             [&](const Member& p) { return memberNumber(p.entry, "number", ~0ull) == unit; });
    if (self == placed.end()) return invalid;
    const auto view = Configuration::findLogicalDrive(domain, unit);
    const std::uint64_t mode = view->geometry.faultToleranceMode;
    if (mode != FT_MIRROR && mode != FT_TRIPLE_MIRROR) return invalid;
    if (jsonNumber(fields["wFaultToleranceMode"], "mode") != (mode == FT_TRIPLE_MIRROR ? FT_MIRROR : FT_NONE))
        return invalid;
    const Drives chosen = mapMembers(fields);
    // One drive of each pair, two of each three-way group, nothing else.
    const auto groups = groupsOf(self->drives, mode);
    std::map<std::uint64_t, std::uint64_t> chosenPerGroup;
    for (const auto drive : chosen) {
        const auto group = groups.find(drive);
        if (group == groups.end()) return invalid;
        ++chosenPerGroup[group->second];
    }
    const std::uint64_t groupCount = self->drives.size() / (mode == FT_TRIPLE_MIRROR ? 3 : 2);
    if (chosenPerGroup.size() != groupCount) return invalid;
    for (const auto& [group, count] : chosenPerGroup)
        if (count != (mode == FT_TRIPLE_MIRROR ? 2u : 1u)) return invalid;
    const std::uint64_t other = jsonNumber(fields["wOtherVolumeDriveNumber"], "other number");
    if (other == unit || other >= limit || Configuration::logicalDriveEntry(domain, other) != nullptr) return invalid;

    Drives rest;
    std::set_difference(self->drives.begin(), self->drives.end(), chosen.begin(), chosen.end(),
                        std::back_inserter(rest));
    const std::uint64_t ownSignature = signatureOf(self->entry);
    const std::uint64_t otherSignature = jsonNumber(fields["dwOtherVolumeSignature"], "signature");

    // Both halves keep the extent: each holds the whole data once.
    self->entry["data_offset"] = view->dataOffset;
    self->entry["blocks_per_drive"] = view->blocksPerDrive;
    Json half = self->entry;
    half["number"] = other;
    half["signature"] = otherSignature;
    half["raid"] = raidOf(FT_NONE, rest.size());
    half["in_use"] = false;
    if (half.contains("unique_id")) half["unique_id"] = newUniqueId(half["unique_id"].get<std::string>(), other);
    Json& halfConfig = configOf(half);
    halfConfig["dwOtherVolumeSignature"] = ownSignature;
    halfConfig["wOtherVolumeDriveNumber"] = unit;
    // The hide request hides the new half, never the drive the host has.
    const std::uint64_t hide = jsonNumber(fields["bBIOSDisableFlag"], "flags") & BIOS_HIDDEN;
    halfConfig["bBIOSDisableFlag"] = configNumber(half, "bBIOSDisableFlag") | hide;

    self->entry["signature"] = ownSignature;
    self->entry["raid"] = raidOf(mode == FT_TRIPLE_MIRROR ? FT_MIRROR : FT_NONE, chosen.size());
    Json& ownConfig = configOf(self->entry);
    ownConfig["dwOtherVolumeSignature"] = otherSignature;
    ownConfig["wOtherVolumeDriveNumber"] = other;
    self->drives = chosen;
    // The split request clears both spare maps.
    self->spares.clear();
    self->sparesWritten = true;
    placed.push_back({half, rest, {}, ArrayGroups::NO_ARRAY, true});
    return commit(domain, placed);
}

// A re-mirror's copy of `self`: a hidden RAID 0 logical drive that is no
// split half, on as many drives, holding as many blocks at the same data
// offset, so that the two can be one mirror over the union of their drives.
bool isRemirrorCopy(const Json& domain, const Member& self, const Member& copy) {
    if (configNumber(copy.entry, "dwOtherVolumeSignature") != 0 ||
        (configNumber(copy.entry, "bBIOSDisableFlag") & BIOS_HIDDEN) == 0)
        return false;
    const auto own = Configuration::findLogicalDrive(domain, memberNumber(self.entry, "number", 0));
    const auto other = Configuration::findLogicalDrive(domain, memberNumber(copy.entry, "number", 0));
    return own && other && own->geometry.faultToleranceMode == FT_NONE &&
           other->geometry.faultToleranceMode == FT_NONE && own->drives.size() == other->drives.size() &&
           own->blocks == other->blocks && own->dataOffset == other->dataOffset;
}

BmicResult join(Json& domain, std::uint16_t unit, const Json& fields, bool rollback) {
    const BmicResult invalid{Completion::invalidCommand(), false};
    std::vector<Member> placed = ArrayGroups::membersOf(domain);
    const std::uint64_t otherNumber = jsonNumber(fields["wOtherVolumeDriveNumber"], "other number");
    auto find = [&](std::uint64_t number) {
        return std::find_if(placed.begin(), placed.end(),
                            [&](const Member& p) { return memberNumber(p.entry, "number", ~0ull) == number; });
    };
    auto self = find(unit);
    auto other = find(otherNumber);
    if (self == placed.end() || other == placed.end() || self == other) return invalid;
    // A logical drive that is no split half can only take in a re-mirror's
    // copy; split halves must name each other.
    const bool remirror = configNumber(self->entry, "dwOtherVolumeSignature") == 0;
    if (remirror ? rollback || !isRemirrorCopy(domain, *self, *other)
                 : configNumber(self->entry, "dwOtherVolumeSignature") != signatureOf(other->entry) ||
                       configNumber(other->entry, "dwOtherVolumeSignature") != signatureOf(self->entry))
        return invalid;
    Drives both;
    std::set_union(self->drives.begin(), self->drives.end(), other->drives.begin(), other->drives.end(),
                   std::back_inserter(both));
    if (both.size() != self->drives.size() + other->drives.size() || mapMembers(fields) != both) return invalid;
    const std::uint64_t mode = jsonNumber(fields["wFaultToleranceMode"], "mode");
    if (mode != FT_MIRROR && (remirror || mode != FT_TRIPLE_MIRROR)) return invalid;
    try {
        Configuration::raidGeometry(raidOf(mode, both.size()), both.size(), 0);
    } catch (const FixtureError&) {
        return invalid;
    }
    if (remirror) {
        // The data stays where it was on the old drives; the copy's drives
        // take their mirror of it, block for block, while it rebuilds.
        const auto view = Configuration::findLogicalDrive(domain, unit);
        self->entry["data_offset"] = view->dataOffset;
        self->entry["blocks_per_drive"] = view->blocksPerDrive;
        Transformations::startRecovery(self->entry);
    }
    self->entry["raid"] = raidOf(mode, both.size());
    Json& config = configOf(self->entry);
    for (const char* key : {"bBIOSDisableFlag", "bLogicalDriveProperty", "dwBackupTimestamp"})
        config[key] = jsonNumber(fields[key], key);
    config.erase("dwOtherVolumeSignature");
    config.erase("wOtherVolumeDriveNumber");
    self->drives = both;
    placed.erase(other);
    return commit(domain, placed);
}

}  // namespace

std::vector<std::uint8_t> mirrorDrivePairInfo(const Json& domain, std::uint16_t unit) {
    const auto& layout = mirrorDrivePairInfoLayout();
    // The partner (two-way) or group (three-way) of each drive index.
    std::map<std::uint64_t, std::uint64_t> entries;
    const auto view = Configuration::findLogicalDrive(domain, unit);
    Json entry = Json::object();
    if (view) {
        entry = *view->logicalDrive;
        const std::uint64_t mode = view->geometry.faultToleranceMode;
        if (mode == FT_MIRROR || mode == FT_TRIPLE_MIRROR) {
            Drives drives = view->drives;
            std::sort(drives.begin(), drives.end());
            const auto groups = groupsOf(drives, mode);
            const std::size_t half = drives.size() / 2;
            for (std::size_t j = 0; j < drives.size(); ++j)
                entries[drives[j]] =
                    mode == FT_TRIPLE_MIRROR ? groups.at(drives[j]) : drives[j < half ? j + half : j - half];
        }
    }
    Json table = Json::array();
    for (std::size_t i = 0; i < PAIR_ENTRIES; ++i) table.push_back(entries.count(i) ? entries.at(i) : 0);
    const Json derived = {{"pwPairedDrive", table},
                          {"dwTotalStructureLength", layout.size},
                          {"dwFixedStructureLength", layout.size}};
    auto reply = Replies::drivePayload(layout, derived, entry, "mirror_drive_pair_info");
    // A controller of more than 128 drive indexes answers, behind the fixed
    // record, one entry for every index it supports and states the longer
    // length, as it does for its drive-present map.
    const auto identify = domain.find("identify_controller");
    const std::uint64_t maxDrives = identify != domain.end() && identify->is_object()
                                        ? memberNumber(*identify, "wMaximumPhysicalDevicesSupported", FIXED_DRIVES)
                                        : FIXED_DRIVES;
    if (maxDrives > FIXED_DRIVES) {
        const std::size_t extendedOffset = reply.size();
        reply.resize(extendedOffset + 2 * maxDrives, 0);
        for (const auto& [drive, value] : entries)
            if (drive < maxDrives) Bytes::putLe(reply.data(), extendedOffset + 2 * drive, 2, value);
        const auto put = [&](const char* name, std::uint64_t value) {
            const auto* field = findField(layout, name);
            Bytes::putLe(reply.data(), field->offset, field->width, value);
        };
        put("wOffsetToExtendedPairedDrive", extendedOffset);
        put("wMaximumPhysicalDrivesPerLogicalUnit", maxDrives);
        put("dwTotalStructureLength", reply.size());
    }
    return reply;
}

BmicResult joinSplit(Json& domain, std::uint16_t unit, const std::vector<std::uint8_t>& payload,
                     std::uint64_t logicalDriveLimit) {
    const Json fields = readFields(logicalDriveConfigLayout(), payload.data());
    const std::uint64_t flags = jsonNumber(fields["bBreakUpFlags"], "break-up flags");
    if (flags == SPLIT) return split(domain, unit, fields, logicalDriveLimit);
    if (flags == JOIN || flags == ROLLBACK) return join(domain, unit, fields, flags == ROLLBACK);
    return {Completion::invalidCommand(), false};
}

void keepSplitMarks(Json& entry, const Json& fields) {
    Json& config = configOf(entry);
    for (const char* key : SPLIT_MARKS) {
        const std::uint64_t value = jsonNumber(fields[key], key);
        if (value != 0)
            config[key] = value;
        else
            config.erase(key);
    }
}

}  // namespace StandIn::SplitMirror
