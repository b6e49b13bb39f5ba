// The wording of the held layout's entries: what an entry says of a held
// drive a section would move or lose, the lines of the script to blame and
// the runs in steps that keep its data, or give it up.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "actioneers/array_letters.h"
#include "actioneers/held_layout_internal.h"
#include "actioneers/refusal_texts.h"
#include "common/error_catalogue.h"
#include "common/size_utils.h"
#include "schema/logical_drive.h"
#include "script/script_model_readers.h"

namespace HeldLayout {

namespace {

// The sectors of a track the creation gives a logical drive by default.
constexpr unsigned long long DEFAULT_SECTORS = 32;

// "1I:1:3, 1I:1:4, 1I:1:5"
std::string joined(const std::vector<std::string>& ids)
{
    std::string text;
    for (const std::string& id : ids)
        text += (text.empty() ? "" : ", ") + id;
    return text;
}

// "\"Size= 600\" (line 14)"
std::string lineText(const ScriptLine& line)
{
    return "\"" + line.text + "\" (line " + std::to_string(line.number) + ")";
}

std::string kilobytes(unsigned long long stripBlocks)
{
    return std::to_string(stripBlocks / 2);
}

std::string levelName(const std::string& level)
{
    return "RAID " + ScriptModel::stripRaidValuePrefix(level);
}

// How to give the held data up instead: a clear in a run of its own, then
// the script without what asks this run to clear, which would be refused
// again as this run is.
std::string givingUpText(const ClearingRun& run, const std::string& script = "this script")
{
    if (run.clearLine.text.empty())
        return " To give that data up, clear the controller first (ClearConfigurationWithDataLoss= YES) and then "
               "apply " + script + " without -reset.";
    return " To give that data up, clear the controller with " + lineText(run.clearLine) +
           " in a run of its own first, then apply " + script + " without that line" +
           (run.reset ? " and without -reset." : ".");
}

// Where no creation makes a held drive as large as the controller holds it
// (a count that is not whole cylinders of its geometry), the cylinders it
// would be made of; 0 where one does.
unsigned long long unkeptCylinder(const DrivePlace& was)
{
    const auto perTrack = static_cast<std::uint32_t>(was.sectors != 0 ? was.sectors : DEFAULT_SECTORS);
    return Schema::LogicalDrive::keptBlocks(was.blocks, perTrack) != was.blocks
               ? Schema::LogicalDrive::HEADS * static_cast<unsigned long long>(perTrack)
               : 0;
}

// That the controller as it is needs no run, where it holds the layout.
std::string layoutHeldText(const std::string& layout)
{
    return " The controller already holds " + layout + ", so no run needs to make it again.";
}

// Why the controller as it is needs no run: no run makes the held drive as
// it holds it, and every other count moves the drives after it, which it
// holds where they lie.
std::string alreadyHeldText(const std::string& subject, const DrivePlace& was, unsigned long long cylinder,
                            const std::string& layout)
{
    return " No run makes " + subject + " as large as the controller holds it, " + std::to_string(was.blocks) +
           " blocks: the creation makes whole cylinders of " + std::to_string(cylinder) + " blocks." +
           layoutHeldText(layout);
}

// The Reconfigure that brings the held drive's array to the drives the
// script asks for and keeps the data of its logical drives: an expansion
// where the script adds drives, a shrink where it takes some away, a move
// where it names as many others; where it does both, an expansion and then
// a shrink.
std::string arrayChangeText(const DrivePlace& was, const std::vector<std::string>& asked)
{
    const std::vector<std::string> holds = sortedDrives(was);
    std::vector<std::string> wanted = asked;
    std::sort(wanted.begin(), wanted.end());
    const std::string reconfigure = "a Reconfigure of Array " + was.array + " with Drive= ";
    if (std::includes(wanted.begin(), wanted.end(), holds.begin(), holds.end()))
        return reconfigure + joined(asked) + " expands it";
    if (std::includes(holds.begin(), holds.end(), wanted.begin(), wanted.end()))
        return reconfigure + joined(asked) + " shrinks it";
    if (wanted.size() == holds.size())
        return reconfigure + joined(asked) + " moves it to those drives";
    std::vector<std::string> both = was.drives;
    for (const std::string& id : asked)
        if (!std::binary_search(holds.begin(), holds.end(), id))
            both.push_back(id);
    return reconfigure + joined(both) + " expands it, and one with Drive= " + joined(asked) + " then shrinks it";
}

// "Logical Drive 4", "Logical Drives 2 and 3", "Logical Drives 2, 3 and 4".
std::string numbersText(const std::vector<std::string>& numbers)
{
    std::string text = numbers.size() == 1 ? "Logical Drive " : "Logical Drives ";
    for (std::size_t i = 0; i < numbers.size(); ++i)
        text += (i == 0 ? "" : i + 1 == numbers.size() ? " and " : ", ") + oneBased(numbers[i]);
    return text;
}

// A held array other than the one the script moves, which holds some of the
// drives the script asks for: no Reconfigure takes a drive of another array.
struct InTheWay {
    std::string array;
    std::vector<std::string> drives;
    std::vector<std::string> numbers;
    // Where the script makes its logical drives; empty where it makes them
    // where they lie, or not at all.
    std::vector<std::string> scriptDrives;
};

std::vector<InTheWay> arraysInTheWay(const DrivePlaces& held, const DrivePlaces& staged, const DrivePlace& was,
                                     const std::vector<std::string>& asked)
{
    std::vector<InTheWay> found;
    for (const auto& [number, lies] : held) {
        const bool named = std::any_of(found.begin(), found.end(),
                                       [&](const InTheWay& other) { return other.array == lies.array; });
        if (named || sortedDrives(lies) == sortedDrives(was) ||
            std::none_of(lies.drives.begin(), lies.drives.end(), [&](const std::string& id) {
                return std::find(asked.begin(), asked.end(), id) != asked.end();
            }))
            continue;
        InTheWay other{lies.array, lies.drives, numbersOn(held, lies), {}};
        const auto made = staged.find(other.numbers.front());
        if (made != staged.end() && sortedDrives(made->second) != sortedDrives(lies))
            other.scriptDrives = made->second.drives;
        found.push_back(other);
    }
    return found;
}

// The Reconfigures that bring the held drive's array to the drives the script
// asks for and keep the data, each one a run the controller as it stands
// takes: where another array holds some of those drives, it is moved off
// them first, onto drives the controller lists as unassigned, and where the
// script puts it on others, moved there last.
std::string keepingStepsText(const DrivePlaces& held, const DrivePlaces& staged, const DrivePlace& was,
                             const std::vector<std::string>& moving, const std::vector<std::string>& asked,
                             const ClearingRun& run)
{
    const std::string kept = moving.size() == 1 ? "it" : "them";
    const std::vector<InTheWay> inTheWay = arraysInTheWay(held, staged, was, asked);
    if (inTheWay.empty())
        return "Restore Array " + was.array + " with Drive= " + joined(was.drives) + " to keep " + kept + "; " +
               arrayChangeText(was, asked) + " then, keeping the data of its logical drives.";
    // The script moves the arrays in the way as well, their Drive= lines
    // restored with its own.
    std::string restore = "Restore Array " + was.array + " with Drive= " + joined(was.drives);
    bool others = false;
    std::vector<std::string> taken;
    std::size_t wanted = 0;
    for (const InTheWay& other : inTheWay) {
        if (!other.scriptDrives.empty()) {
            restore += " and Array " + other.array + " with Drive= " + joined(other.drives);
            others = true;
        }
        for (const std::string& id : other.drives)
            if (std::find(asked.begin(), asked.end(), id) != asked.end())
                taken.push_back(id);
        wanted += other.drives.size();
    }
    std::string text = restore + " to keep " + (others ? "their data" : kept) + ". No Reconfigure of Array " +
                       was.array + " can take " +
                       joined(taken) + " while " +
                       (inTheWay.size() == 1 ? "Array " + inTheWay.front().array + " holds" : "other arrays hold") +
                       (taken.size() == 1 ? " it" : " them");
    // The unassigned drives the script's array does not take itself.
    std::size_t spare = 0;
    for (const std::string& id : run.unassigned)
        spare += std::find(asked.begin(), asked.end(), id) == asked.end() ? 1 : 0;
    if (spare < wanted)
        return text + ", and the controller lists " + std::to_string(spare) + " unassigned drive" +
               (spare == 1 ? "" : "s") + " to move " + (inTheWay.size() == 1 ? "it" : "them") + " onto where " +
               std::to_string(wanted) + " are needed: keep Array " + was.array + " on its drives.";
    text += "; runs in steps can, keeping the data:";
    for (const InTheWay& other : inTheWay)
        text += " a Reconfigure of Array " + other.array + " with Drive= naming " +
                std::to_string(other.drives.size()) +
                " drives the controller lists as unassigned, as large as its own, moves it off them, and " +
                numbersText(other.numbers) + " with it;";
    text += " then " + arrayChangeText(was, asked) + ", and " + numbersText(moving) + " with it";
    for (const InTheWay& other : inTheWay)
        if (!other.scriptDrives.empty())
            text += "; and one of Array " + other.array + " with Drive= " + joined(other.scriptDrives) +
                    " moves it where the script makes it";
    return text + ".";
}

}  // namespace

std::string keptArraysNote(const std::vector<KeptArrayFacts>& kept)
{
    std::string arrays;
    std::size_t drives = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        std::vector<std::string> units;
        for (unsigned unit : kept[i].units)
            units.push_back(std::to_string(unit + 1));
        drives += units.size();
        arrays += (i == 0 ? "" : i + 1 == kept.size() ? " and " : ", ") + std::string("Array ") + kept[i].label +
                  " (" + joined(kept[i].drives) + ") as Array " + kept[i].labelAfter + ", for Logical Drive" +
                  (units.size() == 1 ? " " : "s ") + joined(units);
    }
    return "; the clear keeps " + arrays + ": another controller owns " +
           (drives == 1 ? "that logical drive" : "those logical drives") +
           ", which no clear of this controller deletes, so a script's new arrays start at Array " +
           arrayIndexToLetter(static_cast<int>(kept.size())) + " and take none of " +
           (kept.size() == 1 ? "its" : "their") + " drives";
}

bool takesKeptDrives(const std::vector<KeptArrayFacts>& kept, const std::vector<std::string>& drives)
{
    return std::any_of(kept.begin(), kept.end(), [&](const KeptArrayFacts& array) {
        return std::any_of(drives.begin(), drives.end(), [&](const std::string& id) {
            return std::find(array.drives.begin(), array.drives.end(), id) != array.drives.end();
        });
    });
}

std::string scriptedFate(const DrivePlaces& held, const DrivePlaces& staged, const std::string& number)
{
    const auto made = staged.find(number);
    if (made == staged.end() || sortedDrives(made->second) == sortedDrives(held.at(number)))
        return ", which the script leaves out,";
    return ", whose number the script gives a new logical drive on " + joined(made->second.drives) + ",";
}

namespace {

// Where the controller deletes no logical drive but the last of its array
// while it holds a caching logical drive: the Reconfigures that delete its
// caching drives first, the last of each array first, each taking its
// array with its last drive, after which the first drive can go.
std::string cachingDeletionsText(const DrivePlaces& held)
{
    std::vector<std::string> caching;
    for (const auto& [number, place] : held)
        if (place.caching)
            caching.push_back(number);
    const std::string rule = "this controller deletes no logical drive but the last of its array while it holds a "
                             "caching logical drive";
    if (caching.empty())
        return rule + ", so that first drive stays, holding those blocks.";
    std::sort(caching.begin(), caching.end(), [](const std::string& a, const std::string& b) {
        return std::strtoull(a.c_str(), nullptr, 10) > std::strtoull(b.c_str(), nullptr, 10);
    });
    std::string steps;
    for (const std::string& number : caching)
        steps += (steps.empty() ? "a Reconfigure" : ", then one") + std::string(" of Array ") + held.at(number).array +
                 " with LogicalDrive= " + oneBased(number) + " and Size= 0";
    const bool one = caching.size() == 1;
    std::sort(caching.begin(), caching.end(), [](const std::string& a, const std::string& b) {
        return std::strtoull(a.c_str(), nullptr, 10) < std::strtoull(b.c_str(), nullptr, 10);
    });
    return rule + ", as it holds " + numbersText(caching) + ": " + steps + " first " +
           (one ? "deletes it, and its array with its last drive" : "delete them, and each array with its last drive") +
           "; a Reconfigure can then delete that first drive, moving those after it down with their data.";
}

// Where the steps end with the deletion of the held drive left before the
// one after it (the controller deletes a drive before the last of its
// array, its caching drives deleted first where they bar that), the last
// step: the script's own drives that the controller then holds none of, each
// on drives no drive it keeps lies on, made in a run of their own without
// -reset, each array new and each drive numbered NEXT. The controller gives
// a new logical drive the lowest number it holds none of, so they take the
// script's numbers only where those are the lowest the steps leave free, in
// their order; elsewhere, and for a caching drive, no step is given.
std::string scriptsOwnDrivesText(const DrivePlaces& held, const DrivePlaces& staged, const std::string& left,
                                 const std::string& after)
{
    const DrivePlace& moved = held.at(after);
    if (!moved.deletesBeforeLast)
        return std::string();
    DrivePlaces kept;
    for (const auto& [number, lies] : held)
        if (number != left && !(moved.cachingBarsDeletion && lies.caching))
            kept.emplace(number, lies);
    std::vector<std::string> own;
    for (const auto& [number, place] : staged) {
        const auto there = kept.find(number);
        if (there != kept.end() && sortedDrives(there->second) == sortedDrives(place) &&
            there->second.level == place.level)
            continue;
        if (place.caching)
            return std::string();
        for (const auto& [keptNumber, lies] : kept)
            for (const std::string& id : place.drives)
                if (std::find(lies.drives.begin(), lies.drives.end(), id) != lies.drives.end())
                    return std::string();
        own.push_back(number);
    }
    if (own.empty())
        return std::string();
    std::sort(own.begin(), own.end(), [](const std::string& a, const std::string& b) {
        return std::strtoull(a.c_str(), nullptr, 10) < std::strtoull(b.c_str(), nullptr, 10);
    });
    std::string drives;
    unsigned long long lowest = 0;
    for (const std::string& number : own) {
        while (kept.count(std::to_string(lowest)) != 0)
            ++lowest;
        if (std::to_string(lowest++) != number)
            return std::string();
        drives += std::string(drives.empty() ? "" : " and ") + "Logical Drive " + oneBased(number) + " (on " +
                  joined(staged.at(number).drives) + ")";
    }
    const bool one = own.size() == 1;
    return " Then make the script's own " + drives + " in a run of " + (one ? "its" : "their") +
           " own without -reset: " +
           (one ? "its section, with its array new (Array= NEXT, with its Drive= line) and LogicalDrive= NEXT"
                : "their sections, in that order, with each array new (Array= NEXT, with its Drive= line) and each "
                  "LogicalDrive= NEXT") +
           ", which the controller makes as " + numbersText(own) + ", the lowest number" + (one ? "" : "s") +
           " it then holds none of.";
}

}  // namespace

std::string oneBased(const std::string& number)
{
    return std::to_string(std::strtoull(number.c_str(), nullptr, 10) + 1);
}

// "Logical Drive 3 on Array B (1I:1:3, 1I:1:4, 1I:1:5)"
std::string heldName(const std::string& number, const DrivePlace& was)
{
    return "Logical Drive " + oneBased(number) + " on Array " + was.array + " (" + joined(was.drives) + ")";
}

// Why no script makes the held drive where it lies after space no logical
// drive holds, and the runs in steps that can: a logical drive made first
// fills that space. A Reconfigure may delete it once the others are made,
// where the controller can close the space it leaves by moving the drives
// after it, data and all; one that does not (a storage system deletes only
// the last drive of an array) keeps it, and one that does so only while it
// holds no caching logical drive needs those deleted first.
std::string gapText(const DrivePlaces& held, const DrivePlace& was, unsigned long long start)
{
    return "after " + std::to_string(was.offset - start) + " blocks of each drive from block " +
           std::to_string(start) +
           " that no logical drive holds, and a new logical drive takes the space after the last one of its array: "
           "no script can make it where it lies, whatever its numbers. Runs in steps can: make first, on Array " +
           was.array +
           " before it, a logical drive that fills those blocks, then it and the others as the controller holds "
           "them; " +
           (!was.deletesBeforeLast
                ? "this controller deletes no logical drive but the last of its array, so that first drive stays, "
                  "holding those blocks."
                : was.cachingBarsDeletion
                      ? cachingDeletionsText(held)
                      : "a Reconfigure can then delete that first drive where the controller offers it, moving those "
                        "after it down with their data.");
}

std::string notNextFirstSentence()
{
    return firstSentenceOf(ErrorCatalogue::ERROR_NOT_NEXT_LOGICAL_DRIVE);
}

// ", which the script makes as Logical Drive 2," where the numbers differ.
std::string madeAs(const std::string& heldNumber, const std::string& number)
{
    return heldNumber != number ? ", which the script makes as Logical Drive " + oneBased(number) + "," : "";
}

// Why a drive made a little smaller than the held one is its held size lost,
// and what gives it back: the capture's comment where the script lacks it,
// else the line at odds with it.
std::string roundingText(const DrivePlace& was, const ScriptedDrive* scripted)
{
    const std::string exact = "SizeBlocks= " + std::to_string(was.blocks);
    // A drive the geometry cannot make again whole: no comment helps.
    const auto perTrack = static_cast<std::uint32_t>(was.sectors != 0 ? was.sectors : DEFAULT_SECTORS);
    const unsigned long long kept = Schema::LogicalDrive::keptBlocks(was.blocks, perTrack);
    if (kept != was.blocks)
        return "the creation makes whole cylinders of " + std::to_string(Schema::LogicalDrive::HEADS * perTrack) +
               " blocks, so no script makes it as large as the controller holds it; SizeBlocks= " +
               std::to_string(kept) + " makes it knowing that its last " + std::to_string(was.blocks - kept) +
               " blocks are lost.";
    // Tracks of other sectors than the held drive's give other cylinders,
    // which the script's size is cut down to: the line to blame is theirs.
    const unsigned long long askedSectors =
        scripted != nullptr ? std::strtoull(scripted->sectorsValue.c_str(), nullptr, 10) : 0;
    if (askedSectors != 0 && was.sectors != 0 && askedSectors != was.sectors) {
        const auto asked = static_cast<std::uint32_t>(askedSectors);
        const bool keptInAsked = Schema::LogicalDrive::keptBlocks(was.blocks, asked) == was.blocks;
        const std::string held = "Sectors= " + std::to_string(was.sectors);
        return "its " + lineText(scripted->sectors) + " gives it cylinders of " +
               std::to_string(Schema::LogicalDrive::HEADS * asked) +
               " blocks where the controller holds it in tracks of " + std::to_string(was.sectors) +
               " sectors, and the creation cuts its size down to whole cylinders of them; " +
               (keptInAsked ? exact + " in place of its size lines, or " + held + " with the SizeBlocks= line,"
                            : held + " with " + exact + " in place of its size lines,") +
               " makes it as the controller holds it.";
    }
    if (scripted != nullptr && !scripted->sizeComment.empty()) {
        const unsigned long long comment = std::strtoull(scripted->sizeComment.c_str(), nullptr, 10);
        return "its " + lineText(scripted->size) + " is not the \"; SizeBlocks= " + scripted->sizeComment +
               "\" comment after it, " + std::to_string(comment / SizeUtils::BLOCKS_PER_MB) +
               " MB, so the creation takes the megabytes and not the comment's count; Size= " +
               std::to_string(was.blocks / SizeUtils::BLOCKS_PER_MB) + " beside the comment, or " + exact +
               ", makes it as the controller holds it.";
    }
    return "Size= gives whole megabytes and the creation whole cylinders of them, so a capture keeps each logical "
           "drive's size in the \"; SizeBlocks=\" comment after its Size= line (\"<!--SizeBlocks= -->\" in XML); "
           "restore the capture with its comments.";
}

// The entry for a held drive that a drive the script changes before it
// would move: the line that changes that drive, and the run that changes it
// and leaves the others where they lie.
void refuseChanged(const DrivePlaces& held, const DrivePlaces& staged, const std::string& before, const std::string& moved, const ScriptedDrives& lines,
                   const ClearingRun& run, CError& errors)
{
    const DrivePlace& changed = staged.at(before);
    const ScriptedDrive* scripted = lineOf(lines, before);
    const std::string changedName = "Logical Drive " + oneBased(before);
    // The held drive that lies where the changed one is made.
    const auto there = std::find_if(held.begin(), held.end(), [&](const auto& entry) {
        return sortedDrives(entry.second) == sortedDrives(changed) && entry.second.offset == changed.offset;
    });
    if (there == held.end()) {
        const std::string opening = scripted != nullptr ? " (" + lineText(scripted->opening) + ")" : "";
        errors.addErrorWithText(ErrorCatalogue::ERROR_NOT_NEXT_LOGICAL_DRIVE, notNextFirstSentence(),
                                moved + "the script makes " + changedName + opening +
                                    " before it, where the controller holds no logical drive, and a new logical "
                                    "drive takes the space after the last one of its array. Made after the others "
                                    "of Array " + changed.array + " it moves none of them.");
        return;
    }
    const DrivePlace& was = there->second;
    const std::string asHeld = " Restore " + changedName + " as the controller holds it (" + heldName(there->first, was) +
                               ", RAID " + ScriptModel::stripRaidValuePrefix(was.level) + ", SizeBlocks= " +
                               std::to_string(was.blocks) + ")";
    if (was.level != changed.level) {
        const std::string line = scripted != nullptr && !scripted->level.text.empty()
                                     ? lineText(scripted->level)
                                     : "no RAID= line, the default level,";
        errors.addError(ErrorCatalogue::ERROR_INVALID_RAID,
                        "," + moved + line + " makes " + changedName + " before it at " +
                            levelName(changed.level) + " where the controller holds it at " + levelName(was.level) +
                            ", over other blocks of each drive." + asHeld + "; a Reconfigure of " + changedName +
                            " with RAID= " + ScriptModel::stripRaidValuePrefix(changed.level) +
                            " then migrates it, keeping its data and that of the drives after it.");
        return;
    }
    const std::string line = scripted != nullptr && !scripted->size.text.empty() ? lineText(scripted->size)
                                                                                 : "no Size= line, the most space,";
    const bool larger = changed.blocks > was.blocks;
    // Restored as the controller holds it, it could not be made at all: the
    // way back is no run, and the way on gives the data up knowingly.
    if (const unsigned long long cylinder = unkeptCylinder(was)) {
        errors.addError(ErrorCatalogue::ERROR_INVALID_SIZE,
                        "," + moved + line + " makes " + changedName + " before it " +
                            (larger ? "larger" : "smaller") + ", " + std::to_string(changed.blocks) +
                            " blocks where the controller holds " + std::to_string(was.blocks) + "." +
                            alreadyHeldText(heldName(there->first, was), was, cylinder,
                                            "the layout this script changes") +
                            givingUpText(run));
        return;
    }
    errors.addError(ErrorCatalogue::ERROR_INVALID_SIZE,
                    "," + moved + line + " makes " + changedName + " before it " + (larger ? "larger" : "smaller") +
                        ", " + std::to_string(changed.blocks) + " blocks where the controller holds " +
                        std::to_string(was.blocks) + "." + asHeld +
                        (larger ? "; a Reconfigure of " + changedName + " with " +
                                      (scripted != nullptr && !scripted->size.text.empty() ? scripted->size.text
                                                                                           : std::string("Size= MAX")) +
                                      " then extends it, keeping its data and that of the drives after it."
                                : ": no run makes a logical drive smaller while another lies after it."));
}

// A held drive the script leaves out before another of its array: the other
// would lie after the space it leaves, and the runs in steps that keep it
// there.
std::string leftOutText(const DrivePlaces& held, const std::string& left, const std::string& after,
                        const std::string& fate)
{
    const DrivePlace& was = held.at(after);
    return heldName(left, held.at(left)) + fate + " lies before " + heldName(after, was) + " from block " +
           std::to_string(held.at(left).offset) + " of each drive; without it " + heldName(after, was) +
           " would lie " + gapText(held, was, held.at(left).offset) +
           " The capture as it is, Logical Drive " + oneBased(left) +
           " included, is such a first drive.";
}

// The entry for a held drive made again from its block, as large, in other
// strips: its data would not read back. after says what else the strips
// move, where they do.
void refuseStrips(const DrivePlaces& held, const std::string& heldNumber, const std::string& number,
                  const DrivePlace& place, const ScriptedDrive* scripted, const std::string& after,
                  const ClearingRun& run, CError& errors)
{
    const DrivePlace& was = held.at(heldNumber);
    const std::string asked = scripted != nullptr && !scripted->strip.text.empty()
                                  ? "its " + lineText(scripted->strip) + " asks for them"
                                  : "the script gives it no StripSize= line, and the controller's default "
                                    "for it is " + kilobytes(place.stripBlocks) + " KB";
    errors.addError(ErrorCatalogue::ERROR_INVALID_STRIP_SIZE,
                    ", " + heldName(heldNumber, was) + madeAs(heldNumber, number) +
                        " would be made again from block " + std::to_string(was.offset) +
                        " of each drive in strips of " + kilobytes(place.stripBlocks) +
                        " KB where the controller holds it in strips of " + kilobytes(was.stripBlocks) +
                        " KB, and its data would not read back: " + asked + "." + after + " Give it StripSize= " +
                        kilobytes(was.stripBlocks) +
                        " to make it as the controller holds it; a Reconfigure of Logical Drive " +
                        oneBased(number) + " with StripSize= " + kilobytes(place.stripBlocks) +
                        " can then migrate it to the new strips, keeping its data." + givingUpText(run));
}

// The entry for a held drive the script makes again, with its number, level
// and size, on other drives: a logical drive lies across every drive of its
// array, so none of its data would be where the new layout reads it. Every
// held drive of its array that the script makes with its number on those
// drives is named: it would be lost as well, and a Reconfigure of the array
// moves it too.
void refuseOtherDrives(const DrivePlaces& held, const DrivePlaces& staged, const std::string& heldNumber,
                       const std::string& number, const ScriptedDrive* scripted, const ClearingRun& run,
                       CError& errors)
{
    const DrivePlace& was = held.at(heldNumber);
    const DrivePlace& place = staged.at(number);
    std::vector<std::string> moving = {heldNumber};
    if (heldNumber == number) {
        moving.clear();
        for (const std::string& other : numbersOn(held, was)) {
            const auto made = staged.find(other);
            if (other == heldNumber ||
                (made != staged.end() && sortedDrives(made->second) == sortedDrives(place)))
                moving.push_back(other);
        }
    }
    const std::string line = scripted != nullptr && !scripted->arrayDrives.text.empty()
                                 ? " (" + lineText(scripted->arrayDrives) + ")"
                                 : "";
    const bool one = moving.size() == 1;
    const std::string subject =
        one ? heldName(heldNumber, was) + madeAs(heldNumber, number)
            : numbersText(moving) + " on Array " + was.array + " (" + joined(was.drives) + ")";
    const std::string lost = " " + subject + " would be made again on " + joined(place.drives) + line +
                             " where the controller holds " + (one ? "it" : "them") + " on " + joined(was.drives) +
                             ", and " + (one ? "its" : "their") +
                             " data would be lost: a logical drive lies across every drive of its array. ";
    // Its drives stay in an array the clear keeps: no Drive= line of a run
    // that clears gives them to an array of its own, and the Restore steps
    // would be refused; only the way that gives the data up runs.
    if (takesKeptDrives(run.kept, was.drives)) {
        errors.addErrorWithText(ErrorCatalogue::ERROR_INVALID_PHYSICAL_DRIVE,
                                firstSentenceOf(ErrorCatalogue::ERROR_INVALID_PHYSICAL_DRIVE),
                                lost + "No run that clears this controller makes " + (one ? "it" : "them") +
                                    " again on " + joined(was.drives) + keptArraysNote(run.kept) + "." +
                                    givingUpText(run));
        return;
    }
    errors.addErrorWithText(
        ErrorCatalogue::ERROR_INVALID_PHYSICAL_DRIVE, firstSentenceOf(ErrorCatalogue::ERROR_INVALID_PHYSICAL_DRIVE),
        lost + keepingStepsText(held, staged, was, moving, place.drives, run) + givingUpText(run));
}

// The entry for a held drive the stage lays out from an earlier block with
// nothing of its own before it on its drives: the held drive that lies
// before it is not made there (left out, or the script's drive of that
// number made elsewhere or at a size of its own), and without it the held
// one would lie after the space it leaves. Not a numbering matter: the
// numbers may be right.
void refuseLeftBefore(const DrivePlaces& held, const DrivePlaces& staged, const std::string& heldNumber,
                      const std::string& moved, const ClearingRun& run, CError& errors)
{
    const DrivePlace& was = held.at(heldNumber);
    std::string left;
    for (const auto& [number, lies] : held)
        if (number != heldNumber && sortedDrives(lies) == sortedDrives(was) && lies.offset < was.offset &&
            (left.empty() || lies.offset > held.at(left).offset))
            left = number;
    if (left.empty()) {
        errors.addErrorWithText(ErrorCatalogue::ERROR_NOT_NEXT_LOGICAL_DRIVE, notNextFirstSentence(),
                                moved +
                                    "a new logical drive takes the space after the last one of its array, and the "
                                    "script cannot make it where it lies.");
        return;
    }
    errors.addError(ErrorCatalogue::ERROR_INVALID_LOGICAL_DRIVE,
                    "," + moved + leftOutText(held, left, heldNumber, scriptedFate(held, staged, left)) +
                        scriptsOwnDrivesText(held, staged, left, heldNumber) + givingUpText(run));
}

// Where the controller holds none of the numbers from the next one the
// script passes over but holds later ones, a deletion freed those numbers
// and the drives after them kept theirs, which the hosts know them by:
// making the script's numbers consecutive would renumber them all.
// Placeholders of the freed numbers, made on a new array of free drives
// where those numbers come (before the script's first array, or after the
// drive before them), let the script make the others with their numbers
// and where they lie; a Reconfigure with Size= 0 then deletes each
// placeholder, and its array with its last drive, and the arrays after it
// take their letters back. Where the controller holds the script's layout
// already, no run needs to make it: the entry says so, and gives no steps
// that would make it again.
void rewordFreedNumbers(const DrivePlaces& held, const DrivePlaces& staged, const std::string& detail,
                        bool layoutHeld, CError& errors)
{
    const unsigned long long freed = staged.size();
    unsigned long long nextHeld = ~0ULL;
    for (const auto& entry : held) {
        const unsigned long long number = std::strtoull(entry.first.c_str(), nullptr, 10);
        if (number >= freed)
            nextHeld = std::min(nextHeld, number);
    }
    if (nextHeld == ~0ULL || nextHeld == freed)
        return;
    // The steps as the controller holds the drives: from the drive the
    // script makes before the freed numbers to the first held after them.
    LogicalDriveNumberRefusal freedNumbers;
    freedNumbers.kind = LogicalDriveNumberRefusal::Kind::SKIPPED;
    freedNumbers.next = freed + 1;
    freedNumbers.requested = nextHeld + 1;
    if (freed != 0) {
        const auto before = staged.find(std::to_string(freed - 1));
        if (before == staged.end())
            return;
        freedNumbers.previousArray = before->second.array;
        freedNumbers.requestedArray = held.at(std::to_string(nextHeld)).array;
    }
    const std::string first = std::to_string(freed + 1);
    const std::string last = std::to_string(nextHeld);
    const std::string numbers = first == last ? "Logical Drive " + first : "Logical Drives " + first + " to " + last;
    errors.rewordLastError(notNextFirstSentence(),
                           detail + "; the controller holds no " + numbers +
                               ", which a deletion freed, and holds Logical Drive " + std::to_string(nextHeld + 1) +
                               " and the drives after it by the numbers the hosts know them by: making the "
                               "script's numbers consecutive would change them." +
                               (layoutHeld ? layoutHeldText("this layout") : " " + placeholderStepsText(freedNumbers)));
}

// The entry for two drives of one array that the script makes in an order
// no run makes with their numbers says what the script asks. Where the
// controller holds both on one array, it says in which order: the script's,
// whose steps then keep it, or the other, which a script listing them as
// the controller holds them (as its capture does) makes where they lie.
void rewordOrderRefusal(const DrivePlaces& held, const LogicalDriveNumberRefusal& refusal, const std::string& text,
                        CError& errors)
{
    const std::string requested = std::to_string(refusal.requested);
    const std::string next = std::to_string(refusal.next);
    const auto ahead = held.find(std::to_string(refusal.requested - 1));
    const auto turn = held.find(std::to_string(refusal.next - 1));
    if (refusal.requested == 0 || refusal.next == 0 || ahead == held.end() || turn == held.end() ||
        sortedDrives(ahead->second) != sortedDrives(turn->second))
        return;
    const std::string drives = " (" + joined(ahead->second.drives) + ")";
    const std::string numbers = numberRefusalNumbers(refusal);
    if (ahead->second.offset < turn->second.offset) {
        errors.rewordLastError(text, numbers + "; the controller holds Logical Drive " + requested +
                                         " before Logical Drive " + next + " on Array " + ahead->second.array +
                                         drives + ", as the script lists them" + aheadOnOneArrayStepsText(refusal));
        return;
    }
    errors.rewordLastError(
        text, numbers + "; " + scriptOrderText(ahead->second.array, requested, next) +
                  ", where the controller holds Logical Drive " + next + " on Array " + turn->second.array + drives +
                  " from block " + std::to_string(turn->second.offset) + " of each drive and Logical Drive " +
                  requested + " after it from block " + std::to_string(ahead->second.offset) +
                  ": list them in the order the controller holds them, Logical Drive " + next +
                  " first, as a capture of it does, so that each can be made where it lies with its number.");
}

std::string unkeptHeldText(const std::string& number, const DrivePlace& was, const ClearingRun& run,
                           bool unmadeSaid)
{
    const unsigned long long cylinder = unkeptCylinder(was);
    if (cylinder == 0)
        return std::string();
    return (unmadeSaid ? layoutHeldText("this layout") : alreadyHeldText(heldName(number, was), was, cylinder,
                                                                         "this layout")) +
           givingUpText(run, "this script with one of those counts");
}

}  // namespace HeldLayout
