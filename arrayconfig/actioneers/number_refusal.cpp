// The creation's numbering refusals in words, from their data.
#include "actioneers/number_refusal.h"

#include "actioneers/refusal_texts.h"
#include "common/error_catalogue.h"

namespace {

// A NEXT array is named by its line number in the script's own reading,
// which is no label a user could write.
bool labelled(const std::string& array)
{
    return !array.empty() && array.find(' ') == std::string::npos;
}

}  // namespace

std::string numberRefusalNumbers(const LogicalDriveNumberRefusal& refusal)
{
    return " Requested Logical Drive: " +
           (refusal.requestedText.empty() ? std::to_string(refusal.requested) : refusal.requestedText) +
           ", next available: " + std::to_string(refusal.next);
}

std::string placeholderStepsText(const LogicalDriveNumberRefusal& refusal)
{
    const std::string first = std::to_string(refusal.next);
    const std::string last = std::to_string(refusal.requested - 1);
    const bool one = refusal.requested == refusal.next + 1;
    std::string where = "made before its first array";
    std::string lettered = "the script's own arrays lettered one further";
    if (refusal.next > 1) {
        where = "made after Logical Drive " + std::to_string(refusal.next - 1);
        lettered = "the script's own arrays after " +
                   (labelled(refusal.previousArray) ? "Array " + refusal.previousArray
                                                    : "that of Logical Drive " + std::to_string(refusal.next - 1)) +
                   " lettered one further";
        // Where the drive after the freed numbers shares that array, the
        // script names it again for that drive, after the placeholders.
        if (labelled(refusal.previousArray) && refusal.requestedArray == refusal.previousArray)
            lettered += ", and Array " + refusal.previousArray +
                        " named again (by its Array= line alone) before Logical Drive " +
                        std::to_string(refusal.requested);
    }
    return "Runs in steps keep them: this script with -reset, with a new array of free drives (those the "
           "controller lists as unassigned) " +
           where + " and holding " +
           (one ? "a placeholder LogicalDrive= " + first : "placeholders LogicalDrive= " + first + " to " + last) +
           ", and " + lettered + "; then a Reconfigure of " + (one ? "that placeholder" : "each placeholder") +
           " with Size= 0, which deletes it, and its array with its last drive, and leaves the others where they "
           "lie with their numbers.";
}

std::string scriptOrderText(const std::string& array, const std::string& ahead, const std::string& turn)
{
    return "the script makes Logical Drive " + ahead + " before Logical Drive " + turn + " on Array " + array;
}

std::string aheadOnOneArrayStepsText(const LogicalDriveNumberRefusal& refusal)
{
    // A new drive takes the space after the array's last one, so no run
    // makes the two in the script's order with their numbers. A number freed
    // by a deletion goes to the next drive made with NEXT, which is how a
    // controller comes to hold them so: runs in steps do it again.
    const std::string next = std::to_string(refusal.next);
    return ", and a new logical drive takes the next number and the space after the last one of its array: the two "
           "cannot be made in that order with those numbers in one run. Runs in steps can, where the controller "
           "deletes a logical drive that is not its last: this script with Logical Drive " +
           next +
           " made where it moves no other (after the last drive of another array) as a placeholder; a Reconfigure "
           "of it with Size= 0, which deletes it and frees its number; then a Configure of Array " +
           refusal.requestedArray + " with LogicalDrive= NEXT and Logical Drive " + next +
           "'s settings, which makes it after Logical Drive " + std::to_string(refusal.requested) +
           " with that number.";
}

std::string numberRefusalDetail(const LogicalDriveNumberRefusal& refusal)
{
    const std::string numbers = numberRefusalNumbers(refusal);
    const std::string next = std::to_string(refusal.next);
    const std::string requested = std::to_string(refusal.requested);
    switch (refusal.kind) {
    case LogicalDriveNumberRefusal::Kind::NOT_NEXT:
        return numbers;
    case LogicalDriveNumberRefusal::Kind::SKIPPED: {
        // From the script alone, the numbers may be new, and the standard
        // advice holds; or those of a backup of a controller a deletion
        // freed the numbers passed over on, whose later drives the hosts
        // know by their numbers, which that advice would change.
        const bool one = refusal.requested == refusal.next + 1;
        const std::string passed =
            one ? "Logical Drive " + next
                : "Logical Drives " + next + " to " + std::to_string(refusal.requested - 1);
        return numbers + "; the script passes over " + passed + " to make Logical Drive " + requested +
               ". Where the script is the backup of a controller on which a deletion freed " +
               (one ? "that number" : "those numbers") +
               ", the hosts know the drives after it by their numbers, which making the numbers consecutive would "
               "change. " +
               placeholderStepsText(refusal);
    }
    case LogicalDriveNumberRefusal::Kind::AHEAD_ON_ONE_ARRAY:
        // The text says what the script asks; where the controller holds
        // both, the check before a clear says in which order it holds them.
        return numbers + "; " + scriptOrderText(refusal.requestedArray, requested, next) +
               aheadOnOneArrayStepsText(refusal);
    case LogicalDriveNumberRefusal::Kind::AHEAD_ON_TWO_ARRAYS:
        return numbers + "; the script names Logical Drive " + next +
               " later: list the logical drives in number order, naming an array again "
               "(by its Array= line alone) where its next logical drive falls.";
    }
    return numbers;
}

namespace {

// The standard text advises making the numbers consecutive, which suits
// numbers that may be new; for two drives made out of turn only their order
// is wrong, and its first sentence alone stands.
std::string numberRefusalText(const LogicalDriveNumberRefusal& refusal)
{
    if (refusal.kind == LogicalDriveNumberRefusal::Kind::AHEAD_ON_ONE_ARRAY ||
        refusal.kind == LogicalDriveNumberRefusal::Kind::AHEAD_ON_TWO_ARRAYS)
        return firstSentenceOf(ErrorCatalogue::ERROR_NOT_NEXT_LOGICAL_DRIVE);
    return standardErrorTexts().at(ErrorCatalogue::ERROR_NOT_NEXT_LOGICAL_DRIVE);
}

}  // namespace

void addNumberRefusal(LogicalDriveNumberRefusal& refusal, CError& errors)
{
    refusal.entry = errors.entries().size();
    errors.addErrorWithText(ErrorCatalogue::ERROR_NOT_NEXT_LOGICAL_DRIVE, numberRefusalText(refusal),
                            numberRefusalDetail(refusal));
}

bool endsWithNumberRefusal(const LogicalDriveNumberRefusal& refusal, const CError& errors)
{
    return errors.entries().size() == refusal.entry + 1 && errors.entries().back().isError &&
           errors.entries().back().code == ErrorCatalogue::ERROR_NOT_NEXT_LOGICAL_DRIVE;
}
