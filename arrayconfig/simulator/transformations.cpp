/*
 * Steps logical drives through unit states that live in the JSON document itself, so nothing is
 * held between calls. A caller takes layoutOf before a change, applies the change, then hands that
 * snapshot to noteChange, which marks the drive as queued or, when a failed drive was swapped out,
 * as recovering. Later calls of advance move the status on, using the drive's block count and its
 * domain's step, until it is OK.
 */
#include "transformations.h"

#include "configuration.h"
#include "payload_fields.h"

namespace StandIn::Transformations {

namespace {

// LOGICAL_DRIVE_STATUS unit status codes.
constexpr std::uint64_t STATUS_OK = 0;
constexpr std::uint64_t STATUS_RECOVERING = 5;
constexpr std::uint64_t STATUS_EXPANDING = 10;
constexpr std::uint64_t STATUS_QUEUED_FOR_EXPANSION = 12;

// Every logical-drive entry of every controller domain of the document.
template <typename Visit>
void forEachLogicalDrive(Json& document, Visit visit) {
    for (const char* domains : {"controllers", "storage_systems"}) {
        if (!document.contains(domains) || !document[domains].is_array()) continue;
        for (auto& domain : document[domains]) {
            if (!domain.contains("arrays")) continue;
            // Without a step the default is the largest 64-bit number, so an expanding drive
            // finishes at its next advance.
            const auto step = memberNumber(domain, "transformation_step", ~std::uint64_t{0});
            for (auto& array : domain["arrays"])
                if (array.contains("logical_drives"))
                    for (auto& entry : array["logical_drives"]) visit(entry, step);
        }
    }
}

bool isFailedDrive(const Json& domain, std::uint64_t index) {
    if (!domain.contains("physical_drives")) return false;
    for (const auto& drive : domain["physical_drives"])
        if (memberNumber(drive, "index", ~std::uint64_t{0}) == index) return memberFlag(drive, "failed", false);
    return false;
}

// A failed drive of the old drive set left it: the drive is rebuilt onto
// its replacement.
bool failedDriveReplaced(const Json& domain, const Json& before, const Json& after) {
    if (!before.is_object() || !before.contains("drives")) return false;
    // With drives 0, 1, 2 before and 0, 1, 3 after, only 2 has left: marked failed, it makes this
    // a rebuild; healthy, an ordinary layout change.
    for (const auto& drive : before["drives"]) {
        const auto index = drive.get<std::uint64_t>();
        bool kept = false;
        for (const auto& other : after["drives"]) kept = kept || other.get<std::uint64_t>() == index;
        if (!kept && isFailedDrive(domain, index)) return true;
    }
    return false;
}

}  // namespace

bool refusedChange(const Json& domain, std::uint16_t unit, const std::vector<std::uint8_t>& payload) {
    // logicalDriveEntry hands back a pointer for writing, so it gets a copy of the const domain.
    Json copy = domain;
    if (Configuration::logicalDriveEntry(copy, unit) == nullptr) return true;
    const Json fields = readFields(logicalDriveConfigLayout(), payload.data());
    return jsonNumber(fields["wDistribution"], "stripe") == 0;
}

Json layoutOf(const Json& domain, std::uint16_t unit) {
    const auto view = Configuration::findLogicalDrive(domain, unit);
    if (!view) return Json();
    const Json& entry = *view->logicalDrive;
    // The defaults apply to both snapshots alike, so a member absent before and after counts as no
    // difference.
    return {{"raid", memberText(entry, "raid", "0")},
            {"blocks", memberNumber(entry, "blocks", 0)},
            {"stripe_blocks", memberNumber(entry, "stripe_blocks", 0)},
            {"parity_groups", memberNumber(entry, "parity_groups", 0)},
            {"drives", view->drives}};
}

void noteChange(Json& domain, std::uint16_t unit, const Json& before) {
    const Json after = layoutOf(domain, unit);
    if (after.is_null() || after == before) return;
    Json* entry = Configuration::logicalDriveEntry(domain, unit);
    if (entry == nullptr) return;
    // Tested before queueing, since a swapped drive changes the layout too. A null `before` has no
    // drives to miss, so that case is queued.
    if (failedDriveReplaced(domain, before, after)) {
        startRecovery(*entry);
        return;
    }
    (*entry)["unit_status"] = STATUS_QUEUED_FOR_EXPANSION;
    Json& status = (*entry)["logical_drive_status"];
    if (!status.is_object()) status = Json::object();
    // Stays 0 while queued; advance puts in the full block count when expansion begins.
    status["dwBlocksLeftToRecover"] = 0;
}

void startRecovery(Json& entry) {
    // Marked, so that a fixture's own recovering drive stays as given.
    entry["unit_status"] = STATUS_RECOVERING;
    entry["recovering"] = true;
}

bool advance(Json& document) {
    bool changed = false;
    forEachLogicalDrive(document, [&](Json& entry, std::uint64_t step) {
        const auto status = memberNumber(entry, "unit_status", STATUS_OK);
        // A recovering status without the mark falls through to the next test and is left
        // untouched.
        if (status == STATUS_RECOVERING && entry.contains("recovering")) {
            entry["unit_status"] = STATUS_OK;
            entry.erase("recovering");
            changed = true;
            return;
        }
        if (status != STATUS_QUEUED_FOR_EXPANSION && status != STATUS_EXPANDING) return;
        Json& progress = entry["logical_drive_status"];
        if (!progress.is_object()) progress = Json::object();
        if (status == STATUS_QUEUED_FOR_EXPANSION) {
            entry["unit_status"] = STATUS_EXPANDING;
            progress["dwBlocksLeftToRecover"] = memberNumber(entry, "blocks", 0);
        } else {
            const auto left = memberNumber(progress, "dwBlocksLeftToRecover", 0);
            // With 1000 blocks and a step of 400, successive calls leave 1000, 600, 200, then OK.
            // Comparing first also keeps the unsigned subtraction from wrapping.
            if (left <= step) {
                entry["unit_status"] = STATUS_OK;
                progress.erase("dwBlocksLeftToRecover");
            } else {
                progress["dwBlocksLeftToRecover"] = left - step;
            }
        }
        changed = true;
    });
    return changed;
}

}  // namespace StandIn::Transformations
