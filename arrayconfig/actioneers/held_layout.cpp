// Where the logical drives of a controller lie, read from the device tree;
// which held drive each staged one stands for; and the entries for a section
// whose staged creations would not put a held drive back where it lies.
#include "actioneers/held_layout.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "common/error_catalogue.h"
#include "common/size_utils.h"
#include "core/attribute_text.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/presentation_mod/array.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/logical_drive.h"
#include "schema/logical_drive.h"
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

std::vector<std::string> sortedDrives(const DrivePlace& place)
{
    std::vector<std::string> drives = place.drives;
    std::sort(drives.begin(), drives.end());
    return drives;
}

// The geometry with the most sectors the creation gives a logical drive: the
// largest cylinder, where a held drive does not say its own.
constexpr unsigned long long LARGEST_SECTORS = 63;

// Whether made is the held logical drive was after its size went through a
// script as whole megabytes (what a capture writes as Size=) and the creation
// took whole cylinders of those: smaller, by at most a megabyte and a
// cylinder less a block each.
bool roundedFrom(const DrivePlace& was, const DrivePlace& made)
{
    const unsigned long long sectors = was.sectors != 0 ? was.sectors : LARGEST_SECTORS;
    const unsigned long long mostTakenOff =
        (SizeUtils::BLOCKS_PER_MB - 1) + (Schema::LogicalDrive::HEADS * sectors - 1);
    return made.blocks < was.blocks && was.blocks - made.blocks <= mostTakenOff;
}

// The held logical drive a staged one stands for.
struct Standing {
    std::string held;
    bool rounded = false;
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
// same drives, at the same level and size (or that size as a script's whole
// megabytes leave it), each held drive once. A staged drive where a held one
// lies stands for that one; the others are taken in the order both lie.
std::map<std::string, Standing> standings(const DrivePlaces& held, const DrivePlaces& staged)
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
                const auto was = std::find_if(free.begin(), free.end(), [&](const std::string& candidate) {
                    const DrivePlace& lies = held.at(candidate);
                    return (!inPlace || lies.offset == place.offset) && lies.level == place.level &&
                           (lies.blocks == place.blocks || roundedFrom(lies, place));
                });
                if (found.count(number) != 0 || was == free.end())
                    continue;
                found[number] = Standing{*was, held.at(*was).blocks != place.blocks};
                free.erase(was);
            }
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

std::string oneBased(const std::string& number)
{
    return std::to_string(std::strtoull(number.c_str(), nullptr, 10) + 1);
}

// "Logical Drive 3 on Array B (1I:1:3, 1I:1:4, 1I:1:5)"
std::string heldName(const std::string& number, const DrivePlace& was)
{
    std::string drives;
    for (const std::string& id : was.drives)
        drives += (drives.empty() ? "" : ", ") + id;
    return "Logical Drive " + oneBased(number) + " on Array " + was.array + " (" + drives + ")";
}

// Why no script makes the held drive where it lies after space no logical
// drive holds, and the runs in steps that can: a logical drive made first
// fills that space. A Reconfigure may delete it once the others are made,
// where the controller can close the space it leaves by moving the drives
// after it, data and all; a storage system deletes only its last drive.
std::string gapText(const DrivePlace& was, unsigned long long start)
{
    return "after " + std::to_string(was.offset - start) + " blocks of each drive from block " +
           std::to_string(start) +
           " that no logical drive holds, and a new logical drive takes the space after the last one of its array: "
           "no script can make it where it lies, whatever its numbers. Runs in steps can: make first, on Array " +
           was.array +
           " before it, a logical drive that fills those blocks, then it and the others as the controller holds "
           "them; a Reconfigure can then delete that first drive where the controller offers it, moving those "
           "after it down with their data.";
}

// The first sentence of 2836's standard text: its advice to make the numbers
// consecutive is for a script whose numbers alone are wrong.
std::string notNextFirstSentence()
{
    const std::string& standard = standardErrorTexts().at(ErrorCatalogue::ERROR_NOT_NEXT_LOGICAL_DRIVE);
    return standard.substr(0, standard.find(". ") + 1);
}

}  // namespace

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
        places[Core::attributeText(drive, StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER)] = place;
    }
    return places;
}

bool refuseMovedDrive(const DrivePlaces& held, const DrivePlaces& staged, CError& errors)
{
    const std::map<std::string, Standing> standing = standings(held, staged);
    for (const auto& [number, place] : staged) {
        const auto stands = standing.find(number);
        if (stands == standing.end() || held.at(stands->second.held).offset == place.offset)
            continue;
        const std::vector<std::string> drives = sortedDrives(place);
        const bool arrayAsHeld = std::all_of(staged.begin(), staged.end(), [&](const auto& other) {
            return sortedDrives(other.second) != drives || standing.count(other.first) != 0;
        });
        if (!arrayAsHeld)
            continue;
        const std::string& heldNumber = stands->second.held;
        const DrivePlace& was = held.at(heldNumber);
        const std::string moved =
            " " + heldName(heldNumber, was) +
            (heldNumber != number ? ", which the script makes as Logical Drive " + oneBased(number) + "," : "") +
            " would move from block " + std::to_string(was.offset) + " to block " + std::to_string(place.offset) +
            " of each drive, and its data with it: ";
        const unsigned long long start = gapStart(held, heldNumber);
        if (start < was.offset) {
            errors.addErrorWithText(ErrorCatalogue::ERROR_NOT_NEXT_LOGICAL_DRIVE, notNextFirstSentence(),
                                    moved + "it lies " + gapText(was, start));
            return true;
        }
        const auto shrunk = std::find_if(staged.begin(), staged.end(), [&](const auto& other) {
            const auto before = standing.find(other.first);
            return sortedDrives(other.second) == drives && other.second.offset < place.offset &&
                   before != standing.end() && before->second.rounded;
        });
        if (shrunk != staged.end()) {
            const std::string& shrunkHeld = standing.at(shrunk->first).held;
            errors.addError(ErrorCatalogue::ERROR_INVALID_SIZE,
                            moved + heldName(shrunkHeld, held.at(shrunkHeld)) + " before it is made with " +
                                std::to_string(shrunk->second.blocks) + " blocks where the controller holds " +
                                std::to_string(held.at(shrunkHeld).blocks) +
                                ": Size= gives whole megabytes and the creation whole cylinders of them, so a "
                                "capture keeps each logical drive's size in the \"; SizeBlocks=\" comment after "
                                "its Size= line (\"<!--SizeBlocks= -->\" in XML); restore the capture with its "
                                "comments.");
            return true;
        }
        errors.addErrorWithText(ErrorCatalogue::ERROR_NOT_NEXT_LOGICAL_DRIVE, notNextFirstSentence(),
                                moved +
                                    "a new logical drive takes the space after the last one of its array, and the "
                                    "script cannot make it where it lies.");
        return true;
    }
    return false;
}

void rewordNumberRefusal(const DrivePlaces& held, const DrivePlaces& staged, CError& errors)
{
    const std::string& standard = standardErrorTexts().at(ErrorCatalogue::ERROR_NOT_NEXT_LOGICAL_DRIVE);
    if (errors.entries().empty())
        return;
    const CError::Entry& refusal = errors.entries().back();
    if (!refusal.isError || refusal.code != ErrorCatalogue::ERROR_NOT_NEXT_LOGICAL_DRIVE || refusal.text != standard)
        return;
    std::set<std::string> made;
    for (const auto& entry : standings(held, staged))
        made.insert(entry.second.held);
    for (const auto& [number, was] : held) {
        const unsigned long long start = gapStart(held, number);
        if (made.count(number) != 0 || start >= was.offset)
            continue;
        errors.rewordLastError(notNextFirstSentence(), refusal.detail + "; " + heldName(number, was) +
                                                           " lies from block " + std::to_string(was.offset) +
                                                           " of each drive, " + gapText(was, start));
        return;
    }
}

}  // namespace HeldLayout
