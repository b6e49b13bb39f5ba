// Where the logical drives of a controller lie, read from the device tree;
// which held drive each staged one stands for; and the rules that refuse a
// section whose staged creations would not put a held drive back where it
// lies, as large and in the strips it has. The entries' words are in
// held_layout_entries.cpp.
#include "actioneers/held_layout.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "actioneers/held_layout_internal.h"
#include "common/error_catalogue.h"
#include "common/size_utils.h"
#include "core/attribute_text.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/presentation_mod/array.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "schema/filters/filter_support.h"
#include "schema/filters/transformation_filters.h"
#include "script/script_commands.h"
#include "script/script_grammar.h"
#include "script/script_model_readers.h"

namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace HeldLayout {

namespace {

typedef Common::shared_ptr<Core::Device> DevicePtr;

Common::list<DevicePtr> logicalDrivesBelow(const DevicePtr& root)
{
    Core::DeviceFinder finder(root);
    finder.addCriterion(Core::AttributePair(
        Interface::QORLMod::Device::ATTR_NAME_TYPE,
        Core::AttributeValue(StorageLogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)));
    Common::list<DevicePtr> found;
    finder.findAll(found, Core::DeviceFinder::SEARCH_DOWN);
    return found;
}

unsigned long long numberAttribute(const DevicePtr& device, const char* name)
{
    return std::strtoull(Core::attributeText(device, name).c_str(), nullptr, 10);
}

// Whether the script's size line for a drive is the one a capture of the
// held drive writes: its SizeBlocks= count, or its Size= megabytes, the
// block count rounded down (the "; SizeBlocks=" comment after it counts only
// where it reads as that Size=, so the megabytes decide). Only that exact
// size names the held drive; a size a little off it is one the script chose,
// however close.
bool capturedSizeOf(const DrivePlace& was, const ScriptedDrive* scripted)
{
    if (scripted == nullptr || scripted->sizeValue.empty() ||
        scripted->sizeValue.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long long value = std::strtoull(scripted->sizeValue.c_str(), nullptr, 10);
    return scripted->sizeInBlocks ? value == was.blocks : value == was.blocks / SizeUtils::BLOCKS_PER_MB;
}

// The held logical drive a staged one stands for.
struct Standing {
    std::string held;
    bool rounded = false;
    // Made on other drives than the controller holds it on.
    bool otherDrives = false;
};

// The numbers of the logical drives on the given drives, in the order they lie.
std::vector<std::string> inPlaceOrder(const DrivePlaces& places, const std::vector<std::string>& drives)
{
    std::vector<std::string> numbers;
    for (const auto& [number, place] : places)
        if (sortedDrives(place) == drives)
            numbers.push_back(number);
    std::stable_sort(numbers.begin(), numbers.end(), [&places](const std::string& a, const std::string& b) {
        return places.at(a).offset < places.at(b).offset;
    });
    return numbers;
}

// By staged number, the held logical drive each staged one stands for: on the
// same drives, at the same level and size (or made short from the size a
// capture of it writes), each held drive once. A staged drive where a held one
// lies stands for that one; the others are taken by their numbers, else in
// the order both lie, but never a held drive where the script makes another
// drive: that is the one the script changed.
std::map<std::string, Standing> standings(const DrivePlaces& held, const DrivePlaces& staged,
                                         const ScriptedDrives& lines)
{
    std::map<std::string, Standing> found;
    std::set<std::vector<std::string>> driveSets;
    for (const auto& entry : staged)
        driveSets.insert(sortedDrives(entry.second));
    for (const std::vector<std::string>& drives : driveSets) {
        std::vector<std::string> free = inPlaceOrder(held, drives);
        const std::vector<std::string> made = inPlaceOrder(staged, drives);
        for (const bool inPlace : {true, false})
            for (const std::string& number : made) {
                const DrivePlace& place = staged.at(number);
                // A held drive the script makes on these drives with its own
                // number, level and the size a capture of it writes is that
                // drive, wherever it is laid out: another drive the script
                // makes as large (a drive it changed to that size) is not.
                const auto namedAsItself = [&](const std::string& candidate) {
                    const auto own = staged.find(candidate);
                    return candidate != number && own != staged.end() && sortedDrives(own->second) == drives &&
                           own->second.level == held.at(candidate).level &&
                           capturedSizeOf(held.at(candidate), lineOf(lines, candidate));
                };
                const auto fits = [&](const std::string& candidate) {
                    const DrivePlace& lies = held.at(candidate);
                    const bool takenByAnother =
                        std::any_of(made.begin(), made.end(), [&](const std::string& other) {
                            return other != number && staged.at(other).offset == lies.offset;
                        });
                    return (inPlace ? lies.offset == place.offset : !takenByAnother && !namedAsItself(candidate)) &&
                           lies.level == place.level &&
                           (lies.blocks == place.blocks || capturedSizeOf(lies, lineOf(lines, number)));
                };
                auto was = std::find(free.begin(), free.end(), number);
                if (was == free.end() || !fits(*was))
                    was = std::find_if(free.begin(), free.end(), fits);
                if (found.count(number) != 0 || was == free.end())
                    continue;
                found[number] = Standing{*was, held.at(*was).blocks != place.blocks};
                free.erase(was);
            }
    }
    // A drive made on other drives than its array holds (a drive added to
    // or taken from the Drive= line) is still the held one where the script
    // gives it its number, level and the size a capture of it writes: made
    // again there, its data is gone all the same. Any other size is the
    // script's own, a drive written by hand on drives of its choosing, even
    // where the creation's whole cylinders make it exactly as large as the
    // held one: the clear takes the held drive, and the new one is made as
    // asked.
    std::set<std::string> taken;
    for (const auto& entry : found)
        taken.insert(entry.second.held);
    for (const auto& [number, place] : staged) {
        const auto was = held.find(number);
        if (found.count(number) != 0 || was == held.end() || taken.count(number) != 0 ||
            sortedDrives(was->second) == sortedDrives(place) || was->second.level != place.level ||
            !capturedSizeOf(was->second, lineOf(lines, number)))
            continue;
        found[number] = Standing{number, was->second.blocks != place.blocks, true};
        taken.insert(number);
    }
    return found;
}

// The first block of each drive after the held logical drives that lie before
// the one numbered so on its array: where space no logical drive holds
// begins, or its own first block when there is none.
unsigned long long gapStart(const DrivePlaces& held, const std::string& number)
{
    const DrivePlace& was = held.at(number);
    unsigned long long start = 0;
    for (const auto& [other, place] : held) {
        if (other == number || place.offset >= was.offset || sortedDrives(place) != sortedDrives(was))
            continue;
        // Without its extent a drive is taken to reach the next one.
        start = std::max(start, place.blocksPerDrive != 0 ? place.offset + place.blocksPerDrive : was.offset);
    }
    return std::min(start, was.offset);
}

// The staged logical drive that lies last before the one numbered so on its
// drives; empty where it lies first.
std::string stagedBefore(const DrivePlaces& staged, const std::string& number)
{
    const DrivePlace& place = staged.at(number);
    std::string before;
    for (const auto& [other, lies] : staged)
        if (other != number && sortedDrives(lies) == sortedDrives(place) && lies.offset < place.offset &&
            (before.empty() || lies.offset >= staged.at(before).offset))
            before = other;
    return before;
}

// Whether the controller holds the script's layout already: every drive of
// the script with its number, level (where the stage made it) and the size
// a capture of it writes, and no other.
bool holdsScriptedLayout(const DrivePlaces& held, const DrivePlaces& staged, const ScriptedDrives& lines)
{
    return lines.size() == held.size() && std::all_of(lines.begin(), lines.end(), [&](const auto& line) {
               const auto was = held.find(line.first);
               const auto made = staged.find(line.first);
               return was != held.end() && capturedSizeOf(was->second, &line.second) &&
                      (made == staged.end() || made->second.level == was->second.level);
           });
}

// The held logical drive that lies next after the one numbered so on its
// drives; empty where it lies last.
std::string heldAfter(const DrivePlaces& held, const std::string& number)
{
    const DrivePlace& place = held.at(number);
    std::string after;
    for (const auto& [other, lies] : held)
        if (other != number && sortedDrives(lies) == sortedDrives(place) && lies.offset > place.offset &&
            (after.empty() || lies.offset < held.at(after).offset))
            after = other;
    return after;
}

bool otherStrips(const DrivePlace& was, const DrivePlace& made)
{
    return was.stripBlocks != 0 && made.stripBlocks != 0 && was.stripBlocks != made.stripBlocks;
}

}  // namespace

std::vector<std::string> sortedDrives(const DrivePlace& place)
{
    std::vector<std::string> drives = place.drives;
    std::sort(drives.begin(), drives.end());
    return drives;
}

const ScriptedDrive* lineOf(const ScriptedDrives& lines, const std::string& number)
{
    const auto found = lines.find(number);
    return found != lines.end() ? &found->second : nullptr;
}

// The zero-based numbers of the held logical drives on the drives of place,
// in number order.
std::vector<std::string> numbersOn(const DrivePlaces& places, const DrivePlace& place)
{
    std::vector<std::string> numbers;
    for (const auto& [number, lies] : places)
        if (sortedDrives(lies) == sortedDrives(place))
            numbers.push_back(number);
    std::sort(numbers.begin(), numbers.end(), [](const std::string& a, const std::string& b) {
        return std::strtoull(a.c_str(), nullptr, 10) < std::strtoull(b.c_str(), nullptr, 10);
    });
    return numbers;
}

DrivePlaces drivePlaces(const DevicePtr& root)
{
    DrivePlaces places;
    for (const DevicePtr& drive : logicalDrivesBelow(root)) {
        const DevicePtr array = drive->getParent();
        if (!array || !drive->hasAttribute(StorageLogicalDrive::ATTR_NAME_DATA_OFFSET))
            continue;
        DrivePlace place;
        place.array = Core::attributeText(array, Interface::PresentationMod::Array::ATTR_NAME_ARRAY_LABEL);
        place.drives =
            ScriptModel::getAssociatedDriveIds(array, Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE, false);
        place.level = Core::attributeText(drive, StorageLogicalDrive::ATTR_NAME_RAID);
        place.blocks = numberAttribute(drive, StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS);
        place.offset = numberAttribute(drive, StorageLogicalDrive::ATTR_NAME_DATA_OFFSET);
        place.blocksPerDrive = numberAttribute(drive, StorageLogicalDrive::ATTR_NAME_BLOCKS_PER_DRIVE);
        place.sectors = numberAttribute(drive, StorageLogicalDrive::ATTR_NAME_SECTORS);
        place.stripBlocks = numberAttribute(drive, StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE);
        // What the controller says it offers: deleting a drive that is not
        // the last of its array moves those after it.
        place.deletesBeforeLast = FilterSupport::hasPrivateValue(
            FilterSupport::firstArrayControllerOfOwner(drive),
            Interface::StorageMod::ArrayController::ATTR_NAME_MOVE_LUN_SUPPORTED,
            Interface::StorageMod::ArrayController::ATTR_VALUE_MOVE_LUN_SUPPORTED_TRUE);
        // The condition the controller puts on that deletion for its caching
        // drives, asked of the controller itself.
        place.cachingBarsDeletion = !FilterIsNotCaching().apply(drive).isAvailable();
        place.caching = drive->hasAttributeWithValue(StorageLogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
                                                     StorageLogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_CACHE_LUN);
        places[Core::attributeText(drive, StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER)] = place;
    }
    return places;
}

ScriptedDrives scriptedDrives(const ScriptCommandList& commands)
{
    ScriptedDrives drives;
    ScriptedDrive* current = nullptr;
    unsigned long long next = 0;
    ScriptLine arrayDrives;
    std::string arrayDrivesValue;
    for (const ScriptCommand* command : commands) {
        const ScriptLine line{command->writtenText(), command->lineNumber};
        switch (command->kind) {
        case CommandType::ARRAY:
        case CommandType::CACHING_ARRAY:
            current = nullptr;
            arrayDrives = ScriptLine();
            arrayDrivesValue.clear();
            break;
        case CommandType::DRIVE:
            if (current == nullptr) {
                arrayDrives = line;
                arrayDrivesValue = command->value;
            }
            break;
        case CommandType::SECTORS:
            if (current != nullptr) {
                current->sectors = line;
                current->sectorsValue = command->value;
            }
            break;
        case CommandType::LOGICAL_DRIVE:
        case CommandType::CACHING_LOGICAL_DRIVE: {
            // The creations number a drive as its line asks, NEXT the next.
            const bool numbered = !command->value.empty() &&
                                  command->value.find_first_not_of("0123456789") == std::string::npos;
            const unsigned long long number =
                numbered ? std::strtoull(command->value.c_str(), nullptr, 10) - 1 : next;
            next = number + 1;
            current = &drives[std::to_string(number)];
            current->opening = line;
            current->arrayDrives = arrayDrives;
            current->arrayDrivesValue = arrayDrivesValue;
            break;
        }
        case CommandType::SIZE:
        case CommandType::SIZEBLOCKS:
            if (current != nullptr) {
                current->size = line;
                current->sizeValue = command->value;
                current->sizeInBlocks = command->kind == CommandType::SIZEBLOCKS;
                current->sizeComment = command->capturedBlocks;
            }
            break;
        case CommandType::RAID:
            if (current != nullptr)
                current->level = line;
            break;
        case CommandType::STRIPSIZE:
        case CommandType::STRIPESIZE:
            if (current != nullptr)
                current->strip = line;
            break;
        default:
            break;
        }
    }
    return drives;
}

ScriptedDrives asStaged(const ScriptedDrives& lines, const std::map<std::string, int>& madeFrom)
{
    ScriptedDrives staged;
    std::set<int> made;
    for (const auto& [number, line] : madeFrom) {
        const auto scripted = std::find_if(lines.begin(), lines.end(), [line = line](const auto& entry) {
            return entry.second.opening.number == line;
        });
        if (scripted == lines.end())
            continue;
        staged[number] = scripted->second;
        made.insert(line);
    }
    for (const auto& [number, scripted] : lines)
        if (made.count(scripted.opening.number) == 0)
            staged.emplace(number, scripted);
    return staged;
}

namespace {

// What every rule of refuseMovedDrive judges: the layouts, the script's lines,
// how the run clears, and the held drive each staged one stands for.
struct Judged {
    const DrivePlaces& held;
    const DrivePlaces& staged;
    const ScriptedDrives& lines;
    const ClearingRun& run;
    const std::map<std::string, Standing> standing;
};

// A drive made on other drives loses all its data.
bool refuseMadeOnOtherDrives(const Judged& judged, CError& errors)
{
    for (const auto& [number, place] : judged.staged) {
        const auto stands = judged.standing.find(number);
        if (stands == judged.standing.end() || !stands->second.otherDrives)
            continue;
        refuseOtherDrives(judged.held, judged.staged, stands->second.held, number, lineOf(judged.lines, number),
                          judged.run, errors);
        return true;
    }
    return false;
}

// A drive laid out from another block loses all its data too.
bool refuseLaidOutFromAnotherBlock(const Judged& judged, CError& errors)
{
    const DrivePlaces& held = judged.held;
    const DrivePlaces& staged = judged.staged;
    const ScriptedDrives& lines = judged.lines;
    const std::map<std::string, Standing>& standing = judged.standing;
    for (const auto& [number, place] : staged) {
        const auto stands = standing.find(number);
        if (stands == standing.end() || stands->second.otherDrives ||
            held.at(stands->second.held).offset == place.offset)
            continue;
        const std::string& heldNumber = stands->second.held;
        const DrivePlace& was = held.at(heldNumber);
        const std::string moved =
            " " + heldName(heldNumber, was) +
            (heldNumber != number ? ", which the script makes as Logical Drive " + oneBased(number) + "," : "") +
            " would move from block " + std::to_string(was.offset) + " to block " + std::to_string(place.offset) +
            " of each drive, and its data with it: ";
        const std::string before = stagedBefore(staged, number);
        const auto beforeStands = before.empty() ? standing.end() : standing.find(before);
        if (beforeStands != standing.end() && held.at(beforeStands->second.held).offset != staged.at(before).offset)
            continue;  // moved itself, and named for what moves it
        if (beforeStands != standing.end() && beforeStands->second.rounded) {
            const std::string& shrunkHeld = beforeStands->second.held;
            errors.addError(ErrorCatalogue::ERROR_INVALID_SIZE,
                            "," + moved + heldName(shrunkHeld, held.at(shrunkHeld)) + " before it is made with " +
                                std::to_string(staged.at(before).blocks) + " blocks where the controller holds " +
                                std::to_string(held.at(shrunkHeld).blocks) + ": " +
                                roundingText(held.at(shrunkHeld), lineOf(lines, before)));
            return true;
        }
        // Strips of another size lay the drive before out over other blocks
        // of each drive where they divide its share of each drive otherwise.
        if (beforeStands != standing.end() &&
            otherStrips(held.at(beforeStands->second.held), staged.at(before))) {
            refuseStrips(held, beforeStands->second.held, before, staged.at(before), lineOf(lines, before),
                         " In them it would also move " + heldName(heldNumber, was) +
                             madeAs(heldNumber, number) + " after it from block " + std::to_string(was.offset) +
                             " to block " + std::to_string(place.offset) + " of each drive.",
                         judged.run, errors);
            return true;
        }
        if (!before.empty() && beforeStands == standing.end()) {
            refuseChanged(held, staged, before, moved, lines, judged.run, errors);
            return true;
        }
        const unsigned long long start = gapStart(held, heldNumber);
        if (start < was.offset) {
            errors.addErrorWithText(ErrorCatalogue::ERROR_NOT_NEXT_LOGICAL_DRIVE, notNextFirstSentence(),
                                    moved + "it lies " + gapText(held, was, start));
            return true;
        }
        refuseLeftBefore(held, staged, heldNumber, moved, judged.run, errors);
        return true;
    }
    return false;
}

// What the script does with the number of the earlier of two alike, which
// the entry takes as left out where the script's drive is the later one:
// it gives that number to the drive itself, or to another held drive it
// makes again, or to a new drive, or leaves it out.
std::string alikeFate(const Judged& judged, const std::string& left, const std::string& stagedNumber)
{
    if (left == stagedNumber)
        return ", whose number the script gives that drive,";
    const auto other = judged.standing.find(left);
    if (other != judged.standing.end())
        return ", whose number the script gives " + heldName(other->second.held, judged.held.at(other->second.held)) +
               ",";
    return scriptedFate(judged.held, judged.staged, left);
}

// Where the script changes the numbers, they cannot tell which of two alike
// held drives on the same drives it keeps: made as the earlier one, the
// later one, left out, would not be made where it lies.
bool refuseOneOfTwoAlike(const Judged& judged, CError& errors)
{
    const DrivePlaces& held = judged.held;
    const bool renumbered = std::any_of(judged.standing.begin(), judged.standing.end(),
                                        [](const auto& entry) { return entry.first != entry.second.held; });
    std::set<std::string> made;
    for (const auto& entry : judged.standing)
        made.insert(entry.second.held);
    for (const auto& [number, was] : renumbered ? held : DrivePlaces()) {
        if (made.count(number) != 0)
            continue;
        for (const auto& [stagedNumber, stands] : judged.standing) {
            const DrivePlace& alike = held.at(stands.held);
            if (sortedDrives(alike) != sortedDrives(was) || alike.level != was.level || alike.blocks != was.blocks ||
                alike.offset >= was.offset)
                continue;
            errors.addErrorWithText(
                ErrorCatalogue::ERROR_NOT_NEXT_LOGICAL_DRIVE, notNextFirstSentence(),
                " The script, which changes the numbers of the controller's logical drives, makes Logical Drive " +
                    oneBased(stagedNumber) + " as one of two alike: " + heldName(stands.held, alike) + " and " +
                    heldName(number, was) + ". Made as " + heldName(number, was) + ", it would move from block " +
                    std::to_string(was.offset) + " to block " + std::to_string(judged.staged.at(stagedNumber).offset) +
                    " of each drive, and its data with it: " +
                    leftOutText(held, stands.held, number, alikeFate(judged, stands.held, stagedNumber)));
            return true;
        }
    }
    return false;
}

// Where it lies but shorter, as the last drive of its array is when a
// capture lost its comments: the blocks at its end are lost, and a
// partition table keeps its second copy there.
bool refuseMadeShorter(const Judged& judged, CError& errors)
{
    for (const auto& [number, place] : judged.staged) {
        const auto stands = judged.standing.find(number);
        if (stands == judged.standing.end() || !stands->second.rounded)
            continue;
        const std::string& heldNumber = stands->second.held;
        const DrivePlace& was = judged.held.at(heldNumber);
        errors.addError(ErrorCatalogue::ERROR_INVALID_SIZE,
                        ", " + heldName(heldNumber, was) + madeAs(heldNumber, number) + " would be made with " +
                            std::to_string(place.blocks) + " blocks where the controller holds " +
                            std::to_string(was.blocks) + ", and the data of its last " +
                            std::to_string(was.blocks - place.blocks) + " blocks would be lost: " +
                            roundingText(was, lineOf(judged.lines, number)));
        return true;
    }
    return false;
}

// Where it lies, as large, but in other strips: its data would not read
// back.
bool refuseInOtherStrips(const Judged& judged, CError& errors)
{
    for (const auto& [number, place] : judged.staged) {
        const auto stands = judged.standing.find(number);
        if (stands == judged.standing.end() || !otherStrips(judged.held.at(stands->second.held), place))
            continue;
        refuseStrips(judged.held, stands->second.held, number, place, lineOf(judged.lines, number), "", judged.run,
                     errors);
        return true;
    }
    return false;
}

// The rules in the order they are judged, the first that refuses giving the
// entry. A drive moved (onto other drives, or from another block) comes
// before one that lies where it did, shorter or in other strips: the entry
// for a drive moved names what moves it, which may be the shorter or
// re-striped drive before it, and so gives the one entry for both.
typedef bool (*MovedDriveRule)(const Judged&, CError&);
constexpr MovedDriveRule MOVED_DRIVE_RULES[] = {
    refuseMadeOnOtherDrives, refuseLaidOutFromAnotherBlock, refuseOneOfTwoAlike, refuseMadeShorter,
    refuseInOtherStrips,
};

}  // namespace

bool refuseMovedDrive(const DrivePlaces& held, const DrivePlaces& staged, const ScriptedDrives& lines,
                      CError& errors, const ClearingRun& run)
{
    const Judged judged{held, staged, lines, run, standings(held, staged, lines)};
    return std::any_of(std::begin(MOVED_DRIVE_RULES), std::end(MOVED_DRIVE_RULES),
                       [&](MovedDriveRule rule) { return rule(judged, errors); });
}

void rewordNumberRefusal(const DrivePlaces& held, const DrivePlaces& staged, const ScriptedDrives& lines,
                         const LogicalDriveNumberRefusal& refusal, CError& errors)
{
    // Only the creation's own entry is the one the data describes.
    if (!endsWithNumberRefusal(refusal, errors))
        return;
    const std::string& standard = standardErrorTexts().at(ErrorCatalogue::ERROR_NOT_NEXT_LOGICAL_DRIVE);
    if (refusal.kind == LogicalDriveNumberRefusal::Kind::AHEAD_ON_ONE_ARRAY) {
        rewordOrderRefusal(held, refusal, errors.entries().back().text, errors);
        return;
    }
    if (refusal.kind == LogicalDriveNumberRefusal::Kind::AHEAD_ON_TWO_ARRAYS)
        return;
    const std::string numbers = numberRefusalNumbers(refusal);
    std::set<std::string> made;
    for (const auto& entry : standings(held, staged, lines))
        made.insert(entry.second.held);
    for (const auto& [number, was] : held) {
        const unsigned long long start = gapStart(held, number);
        if (made.count(number) != 0 || start >= was.offset)
            continue;
        errors.rewordLastError(notNextFirstSentence(), numbers + "; " + heldName(number, was) + " lies from block " +
                                                           std::to_string(was.offset) + " of each drive, " +
                                                           gapText(held, was, start));
        return;
    }
    // The number the script passes over is the stage's count: where the
    // controller holds that drive before another on its array, the other
    // would lie after the space it leaves, whatever the numbers.
    const std::string skipped = std::to_string(staged.size());
    const auto left = held.find(skipped);
    if (left == held.end()) {
        // The placeholder steps clear the controller first: where it holds
        // a drive of a number the script does not name, they would take
        // that drive too, and the script's numbers are not those it holds.
        const bool allNamed = std::all_of(held.begin(), held.end(), [&](const auto& entry) {
            return lines.count(entry.first) != 0;
        });
        if (allNamed)
            rewordFreedNumbers(held, staged, numbers, holdsScriptedLayout(held, staged, lines), errors);
        else
            errors.rewordLastError(standard, numbers);
        return;
    }
    // The controller holds the number the script passes over: no deletion
    // freed it, and the standard advice to number consecutively holds,
    // unless a held drive after it on its array would lie after its space.
    const std::string after = made.count(skipped) != 0 ? std::string() : heldAfter(held, skipped);
    if (after.empty()) {
        errors.rewordLastError(standard, numbers);
        return;
    }
    errors.rewordLastError(notNextFirstSentence(), numbers + "; " + leftOutText(held, skipped, after));
}

void rewordUnkeptSizeRefusal(const DrivePlaces& held, const DrivePlaces& staged, const ScriptedDrives& lines,
                              const ClearingRun& run, const UnkeptSizeRefusal& refusal, CError& errors)
{
    if (!endsWithUnkeptSizeRefusal(refusal, errors))
        return;
    // The creation refused the first drive of the script the stage lacks.
    if (!holdsScriptedLayout(held, staged, lines))
        return;
    const auto unstaged =
        std::find_if(lines.begin(), lines.end(), [&](const auto& entry) { return staged.count(entry.first) == 0; });
    if (unstaged == lines.end() || heldAfter(held, unstaged->first).empty())
        return;
    const std::string refused = unstaged->first;
    const std::string alreadyHeld = unkeptHeldText(refused, held.at(refused), run, noCountRestoresLayout(refusal));
    if (alreadyHeld.empty())
        return;
    // The script with one of the counts the creation names, and -reset, is
    // refused here as this one is: only the way after a clear of its own runs.
    const std::string text = errors.entries().back().text;
    errors.rewordLastError(text, unkeptSizeDetailWithoutCountGivingUp(refusal) + alreadyHeld);
}

}  // namespace HeldLayout
