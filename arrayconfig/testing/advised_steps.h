// The runs in steps an entry of the array program advises, read from the
// entry's own words and written out as the scripts a user would write from
// them: a test that follows the program's advice takes it from the program,
// so that advice the program stops giving, or gives wrongly, fails the test.
#pragma once

#include <cstddef>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace program_test {

// The placeholder steps for numbers a script passes over: "... with a new
// array of free drives (those the controller lists as unassigned) made after
// Logical Drive 1 and holding a placeholder LogicalDrive= 2, and the
// script's own arrays after Array A lettered one further[, and Array A named
// again (by its Array= line alone) before Logical Drive 3]; then a
// Reconfigure of that placeholder with Size= 0 ...".
struct PlaceholderSteps {
    bool given = false;
    // The one-based number of the drive the placeholders come after; 0 where
    // they come before the first array.
    unsigned long long after = 0;
    unsigned long long first = 0;
    unsigned long long last = 0;
    // The array whose followers are lettered one further; empty for all.
    std::string afterArray;
    // The array named again before the drive after the placeholders; empty
    // where none is.
    std::string namedAgain;
};

inline PlaceholderSteps placeholderStepsOf(const std::string& entry)
{
    static const std::regex STEPS(
        "Runs in steps keep them: this script with -reset, with a new array of free drives \\(those the controller "
        "lists as unassigned\\) made (before its first array|after Logical Drive ([0-9]+)) and holding "
        "(a placeholder LogicalDrive= ([0-9]+)|placeholders LogicalDrive= ([0-9]+) to ([0-9]+)), and the script's "
        "own arrays (after Array ([A-Z]+) )?lettered one further(, and Array ([A-Z]+) named again \\(by its Array= "
        "line alone\\) before Logical Drive [0-9]+)?; then a Reconfigure of (that|each) placeholder with Size= 0, "
        "which deletes it, and its array with its last drive");
    PlaceholderSteps steps;
    std::smatch what;
    if (!std::regex_search(entry, what, STEPS))
        return steps;
    steps.given = true;
    steps.after = what[2].matched ? std::stoull(what[2].str()) : 0;
    steps.first = std::stoull(what[4].matched ? what[4].str() : what[5].str());
    steps.last = what[4].matched ? steps.first : std::stoull(what[6].str());
    steps.afterArray = what[8].str();
    steps.namedAgain = what[10].str();
    return steps;
}

// "B" after "A", "AA" after "Z".
inline std::string nextArrayLetter(const std::string& label)
{
    if (label.empty())
        return "A";
    std::string next = label;
    for (std::size_t i = next.size(); i-- > 0;) {
        if (next[i] != 'Z') {
            ++next[i];
            return next;
        }
        next[i] = 'A';
    }
    return "A" + next;
}

// The first drive of the capture's "; Unassigned Drives" comment that the
// script's Drive= lines do not name.
inline std::string freeDriveOf(const std::string& capture)
{
    const std::size_t list = capture.find("; Unassigned Drives\n; ");
    EXPECT_NE(list, std::string::npos) << capture;
    if (list == std::string::npos)
        return "";
    static const std::regex DRIVE("([0-9A-Z]+:[0-9]+:[0-9]+) \\(");
    const std::string line = capture.substr(list + 22, capture.find('\n', list + 22) - list - 22);
    for (auto it = std::sregex_iterator(line.begin(), line.end(), DRIVE); it != std::sregex_iterator(); ++it) {
        const std::string id = (*it)[1].str();
        if (!std::regex_search(capture, std::regex("\nDrive= ([^\n]*, )?" + id + "(,|\n)")))
            return id;
    }
    ADD_FAILURE() << "no free drive in " << line;
    return "";
}

// The backup with the placeholders the steps give: a new array of a free
// drive holding them where they come, the arrays after it lettered one
// further, and the array of the drive after them named again where the
// steps say so.
inline std::string withPlaceholders(const std::string& backup, const PlaceholderSteps& steps)
{
    // The letters of the backup's arrays, in their order.
    static const std::regex ARRAY_LINE("\n(Caching)?Array= ([A-Z]+)\n");
    std::vector<std::string> letters;
    for (auto it = std::sregex_iterator(backup.begin(), backup.end(), ARRAY_LINE); it != std::sregex_iterator();
         ++it)
        letters.push_back((*it)[2].str());
    const std::string placeholderArray = nextArrayLetter(steps.afterArray);
    std::string placeholders = "; Array Specifications\nArray= " + placeholderArray + "\nDrive= " +
                               freeDriveOf(backup) + "\n\n";
    for (unsigned long long number = steps.first; number <= steps.last; ++number)
        placeholders += "; Logical Drive Specifications\nLogicalDrive= " + std::to_string(number) +
                        "\nRAID= 0\n" + (steps.first == steps.last ? "" : "Size= 100\n") + "\n";
    std::string placed = backup;
    // From the last letter down, so that no array takes a letter another
    // still holds.
    bool after = steps.afterArray.empty();
    std::vector<std::string> moved;
    for (const std::string& letter : letters) {
        if (after)
            moved.push_back(letter);
        after = after || letter == steps.afterArray;
    }
    for (auto letter = moved.rbegin(); letter != moved.rend(); ++letter)
        placed = std::regex_replace(placed, std::regex("\n(Caching)?Array= " + *letter + "\n"),
                                    "\n$1Array= " + nextArrayLetter(*letter) + "\n");
    std::size_t at = std::string::npos;
    if (steps.after == 0) {
        at = placed.find("; Array Specifications\n");
    } else {
        // After the drive's section: before the next section's comment.
        const std::size_t drive = placed.find("\nLogicalDrive= " + std::to_string(steps.after) + "\n");
        EXPECT_NE(drive, std::string::npos) << placed;
        if (drive != std::string::npos)
            at = placed.find("\n; ", placed.find("\n\n", drive)) + 1;
        if (!steps.namedAgain.empty())
            placeholders += "; Array Specifications\nArray= " + steps.namedAgain + "\n\n";
    }
    EXPECT_NE(at, std::string::npos) << placed;
    if (at != std::string::npos && at != 0)
        placed.insert(at, placeholders);
    return placed;
}

// The Reconfigure that deletes the placeholders again, from the controller's
// line of the backup.
inline std::string placeholderDeletion(const std::string& backup, const PlaceholderSteps& steps)
{
    std::smatch controller;
    const bool found = std::regex_search(backup, controller, std::regex("\nController= [^\n]*\n"));
    EXPECT_TRUE(found) << backup;
    std::string script = "Action= Reconfigure\nMethod= Custom" + (found ? controller.str() : std::string("\n")) +
                         "Array= " + nextArrayLetter(steps.afterArray) + "\n";
    // The last first: a storage system deletes only the last drive of an
    // array.
    for (unsigned long long number = steps.last; number >= steps.first && number > 0; --number)
        script += "LogicalDrive= " + std::to_string(number) + "\nSize= 0\n";
    return script;
}

// The Reconfigures an entry gives to move arrays with their data kept, in
// its order, each as the array sub-section a user writes from it: "a
// Reconfigure of Array C with Drive= naming 3 drives the controller lists as
// unassigned" takes the first three of the capture's "; Unassigned Drives"
// comment; "then a Reconfigure of Array B with Drive= 1I:1:6, 1I:1:7, 1I:1:8
// moves it"; "and one of Array C with Drive= 1I:1:3, 1I:1:4, 1I:1:5 moves
// it".
inline std::vector<std::string> arrayMovesOf(const std::string& entry, const std::string& capture)
{
    static const std::regex STEP("(a Reconfigure|and one) of Array ([A-Z]+) with Drive= (naming ([0-9]+) drives the "
                                 "controller lists as unassigned[^;]*?|[^;.]*?) (moves|expands|shrinks) it");
    std::vector<std::string> unassigned;
    const std::size_t list = capture.find("; Unassigned Drives\n; ");
    if (list != std::string::npos) {
        static const std::regex DRIVE("([0-9A-Z]+:[0-9]+:[0-9]+) \\(");
        const std::string line = capture.substr(list + 22, capture.find('\n', list + 22) - list - 22);
        for (auto it = std::sregex_iterator(line.begin(), line.end(), DRIVE); it != std::sregex_iterator(); ++it)
            unassigned.push_back((*it)[1].str());
    }
    std::vector<std::string> steps;
    for (auto it = std::sregex_iterator(entry.begin(), entry.end(), STEP); it != std::sregex_iterator(); ++it) {
        std::string drives = (*it)[3].str();
        if ((*it)[4].matched) {
            const std::size_t wanted = std::stoul((*it)[4].str());
            EXPECT_GE(unassigned.size(), wanted) << capture;
            drives.clear();
            for (std::size_t i = 0; i < wanted && i < unassigned.size(); ++i)
                drives += (i == 0 ? "" : ", ") + unassigned[i];
        }
        steps.push_back("Array= " + (*it)[2].str() + "\nDrive= " + drives + "\n");
    }
    return steps;
}

// The deletions an entry gives before the first drive of an array can go,
// in its order, each as the array sub-section of a Reconfigure a user writes
// from it: "a Reconfigure of Array B with LogicalDrive= 4 and Size= 0, then
// one of Array B with LogicalDrive= 3 and Size= 0".
inline std::vector<std::string> deletionsOf(const std::string& entry)
{
    static const std::regex STEP("(a Reconfigure|, then one) of Array ([A-Z]+) with LogicalDrive= ([0-9]+) and "
                                 "Size= 0");
    std::vector<std::string> steps;
    for (auto it = std::sregex_iterator(entry.begin(), entry.end(), STEP); it != std::sregex_iterator(); ++it)
        steps.push_back("Array= " + (*it)[2].str() + "\nLogicalDrive= " + (*it)[3].str() + "\nSize= 0\n");
    return steps;
}

// The first drive an entry says the controller as it is holds before the
// one it would move, and whose deletion moves that one down with its data:
// "on Array A before it, a logical drive that fills those blocks, ... a
// Reconfigure can then delete that first drive ... The capture as it is,
// Logical Drive 1 included, is such a first drive",
// as the Reconfigure's array sub-section that deletes it; empty where the
// entry names none.
inline std::string firstDriveDeletionOf(const std::string& entry)
{
    static const std::regex FIRST("make first, on Array ([A-Z]+) before it, a logical drive that fills those blocks"
                                  "[\\s\\S]*a Reconfigure can then delete that first drive[\\s\\S]*The capture as "
                                  "it is, Logical Drive ([0-9]+) included, is such a first drive");
    std::smatch what;
    if (!std::regex_search(entry, what, FIRST))
        return "";
    return "Array= " + what[1].str() + "\nLogicalDrive= " + what[2].str() + "\nSize= 0\n";
}

// The last step an entry gives after the deletions, the script's own drives
// made in a run of their own: "Then make the script's own Logical Drive 1
// (on 1I:1:3, 1I:1:4) in a run of its own without -reset: its section, with
// its array new (Array= NEXT, with its Drive= line) and LogicalDrive= NEXT",
// each drive as its one-based number and the drives of its new array; none
// where the entry gives no such step.
struct OwnDrive {
    std::string number;
    std::string drives;
};

inline std::vector<OwnDrive> scriptsOwnDrivesOf(const std::string& entry)
{
    static const std::regex STEP("Then make the script's own (.*?) in a run of (its|their) own without -reset: "
                                 "(its section|their sections, in that order,), with (its|each) array new "
                                 "\\(Array= NEXT, with its Drive= line\\) and (each )?LogicalDrive= NEXT");
    static const std::regex DRIVE("Logical Drive ([0-9]+) \\(on ([^)]*)\\)");
    std::vector<OwnDrive> drives;
    std::smatch what;
    if (!std::regex_search(entry, what, STEP))
        return drives;
    const std::string list = what[1].str();
    for (auto it = std::sregex_iterator(list.begin(), list.end(), DRIVE); it != std::sregex_iterator(); ++it)
        drives.push_back({(*it)[1].str(), (*it)[2].str()});
    return drives;
}

// The Reconfigure an entry gives a made drive whose access list named no
// host: "to go on, give Logical Drive 1 its access in a Reconfigure of it:
// Action= Reconfigure with the script's Method= and Controller= lines,
// Array= A, LogicalDrive= 1 and its SSPAdaptersWithAccess= line, mended to
// ids of hosts the storage system lists" (in an XML script's words, its
// elements; without the mending where the controller refused a list that
// was right; its presentation where the controller did not switch it on), as
// the array sub-section a user writes from it with the list
// given; empty where the entry gives no such step.
inline std::string accessReconfigureOf(const std::string& entry, bool xml, const std::string& adapters)
{
    static const std::regex INI("to go on, give Logical Drive ([0-9]+) its (?:access|presentation) in a "
                                "Reconfigure of it: Action= "
                                "Reconfigure with the script's Method= and Controller= lines, Array= ([A-Z]+), "
                                "LogicalDrive= ([0-9]+) and its SSPAdaptersWithAccess= line(, mended to ids of "
                                "hosts the storage system lists)?");
    static const std::regex XML("to go on, give Logical Drive ([0-9]+) its (?:access|presentation) in a "
                                "Reconfigure of it: "
                                "<Action>Reconfigure</Action> with the script's <Method> and <Controller> "
                                "elements, <Array>([A-Z]+)</Array>, <LogicalDrive>([0-9]+)</LogicalDrive> and its "
                                "<SSPAdaptersWithAccess> element(, mended to ids of hosts the storage system lists)?");
    std::smatch what;
    if (!std::regex_search(entry, what, xml ? XML : INI))
        return "";
    EXPECT_EQ(what[1].str(), what[3].str()) << entry;
    return "Array= " + what[2].str() + "\nLogicalDrive= " + what[3].str() + "\nSSPAdaptersWithAccess= " +
           adapters + "\n";
}

}  // namespace program_test
