// CConfigActioneer: applies a Configure script with Method Custom. For every
// matched controller it creates arrays or picks existing ones, creates the
// logical drives of each, and then applies the controller settings; beyond
// the clear the script or the reset flag asks for it deletes nothing except
// an array it made itself and left without a logical drive.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "actioneers/actioneer.h"
#include "actioneers/first_drive_settings.h"
#include "actioneers/number_refusal.h"
#include "actioneers/size_refusal.h"

// The logical-drive numbers a controller's section names, each with the
// array identifier of the section that names it.
typedef std::map<long long, std::string> NamedLogicalDrives;

// One logical-drive sub-section's values as the creation takes them; the
// strip size in blocks, the cached drive as the script numbers it.
struct LogicalDriveRequest {
    std::string number, raid, parityGroups, size, sizeBlocks, sectors, stripBlocks, accelerator, rpi, cachedDrive;
    // The block count of the capture's comment after SIZE, if any.
    std::string capturedBlocks;
    bool caching = false;
    unsigned short repeat = 1;
    // Where the numbering rule refused the drive: what it refused, as data.
    std::optional<LogicalDriveNumberRefusal> numberRefusal;
};

class CConfigActioneer : public CActioneer {
public:
    explicit CConfigActioneer(CError* error);
    ~CConfigActioneer() override;

    void run() override;

    // The test build's seam: every later run leaves the check before the
    // first write out, so that a test compares a run with the check to the
    // same run without it. Only the test build's start-up calls it.
    static void leaveOutCheckBeforeFirstWrite();

    // The run's own steps for one section once its controller is cleared as
    // the script asks: the maintenance, each array with each of its logical
    // drives made, presented and given its settings, then the controller's
    // settings and its host lines, in the run's order. The run calls it after
    // the clear; the check before the clear calls the same function dry, on
    // the controller staged as the clear leaves it, where each step judges
    // its line as it would send it and sends nothing.
    bool applySection(ScriptControllerSection* record, const FirstDriveSettings& firstDrive);

    bool configureArray(ScriptControllerSection* arraySection, ActioneerDevice& array);
    bool configureLogicalDrive(ScriptControllerSection* driveSection, ActioneerDevice array, bool sspEnabled,
                               bool automaticPath);
    // The drives of a logical-drive sub-section made on the array, before
    // their presentation and settings; number gets the sub-section's number.
    bool makeLogicalDrives(ScriptControllerSection* driveSection, ActioneerDevice array, std::string& number);
    bool createLogicalDrive(ActioneerDevice array, unsigned short repeat, std::string number, std::string raid,
                            std::string parityGroups, std::string stripBlocks, std::string sectors, std::string size,
                            std::string sizeBlocks, std::string accelerator, std::string rpi, bool caching,
                            std::string cachedDriveId, const std::string& capturedBlocks = std::string());

    // After a creation numbered by the script: a warning where the drive
    // made (not in before, by unique identifier) has another number.
    void warnOfOtherNumber(ActioneerDevice array, const std::set<std::string>& before, const std::string& number);
    // Dry, after a creation: which drive (not in before) the section's line
    // made first, in m_stagedLines.
    void noteStagedLine(const ScriptCommandList& commands, ActioneerDevice array, const std::set<std::string>& before);

    // The line of the script that made the logical drive of that number (as
    // the script numbers it): in the run, or dry on the stage; null for none.
    const ScriptCommand* lineThatMade(const std::string& number) const;

    // A made drive left without its presentation or settings: what the way
    // on names of it, and the drive sub-section's lines it did not get.
    void notePresentationRefused(const ScriptControllerSection& driveSection, ActioneerDevice drive,
                                 ActioneerDevice array, bool accessToMend);

    // After a creation: the switch to selective storage presentation that
    // the section asks for (sspEnabled), with its path mode; false with the
    // entry made.
    bool presentNewLogicalDrives(ActioneerDevice sectionController, ActioneerDevice arrayController, bool sspEnabled,
                                 bool automaticPath);

    // The steps of each cleared controller's sections, from the first that
    // clears it, run dry in order against the controller as the clear would
    // leave it; false, with the run's own entry made, at the first refusal,
    // so that no clear is made.
    bool checkBeforeClear();
    // The same for each controller the run clears nothing of, on the
    // controller as it is: what the steps refuse is refused before the
    // first write, with nothing made. What only the controller refuses (a
    // command that fails) the run meets where it comes.
    bool checkBeforeFirstWrite();

    // What the run keeps of the section it applies.
    struct SectionState {
        bool cleared = false;                      // the run cleared the controller first
        // The script's LogicalDrive= lines, in order.
        std::vector<const ScriptCommand*> requestedLines;
        std::vector<std::string> madeDrives;  // the numbers made in the run (since the clear)
        // The numbers each logical-drive line made in the run: a line may
        // make another number than it asks for (NEXT, a unit another
        // controller's drive holds), and another line may ask for that one.
        std::map<const ScriptCommand*, std::vector<std::string>> madeByLine;
        NamedLogicalDrives namedDrives;            // the numbers the section names
        bool refusedAfterCreation = false;         // a drive's presentation or settings refused once it was made
        // An array made in the run: its label, and its sub-section's
        // LogicalDrive= lines.
        struct MadeArray {
            std::string label;
            std::vector<const ScriptCommand*> lines;
        };
        std::vector<MadeArray> madeArrays;
        // The drive made whose presentation or path settings were refused
        // (its one-based number and its array's label); empty for none.
        std::string accessRefusedDrive;
        std::string accessRefusedArray;
        // Its access list named an id no listed host has.
        bool accessToMend = false;
        // The section's lines of those settings, in the run's order.
        std::vector<const ScriptCommand*> presentationLines;
        // Presentation, which the section asks for, could not be switched on.
        bool presentationOff = false;
        // The section's controller setting lines the run has not applied:
        // all of them until it comes to them, which it does last.
        std::vector<const ScriptCommand*> settingsNotApplied;
        // Its host lines the run has not applied, alike: it applies them
        // after the settings.
        std::vector<const ScriptCommand*> hostLinesNotApplied;
        // The controller's first logical drive was made without its array
        // accelerator: its creation stopped before the controller settings
        // take the defaults a first drive gives them, which no run of the
        // rest of the script gives.
        bool firstDriveUnsettled = false;
        // The operations of the first drive's settings reset that the
        // controller refused or that a refusal left unperformed, the refused
        // one first.
        std::vector<std::string> settingsResetNotMade;
    };

private:
    // The drives the section makes after the numbered one on its array,
    // and what says how many blocks of each drive a count of it takes.
    FollowingDrives followingDrives(const std::string& number, const std::string& raid,
                                    const std::string& parityGroups, const std::string& stripBlocks,
                                    unsigned long long driveCount) const;
    // After a clear a refused creation leaves less than the script asked
    // for and nothing of what was there: its entry says what was made. So
    // does, without a clear, a new drive's presentation or settings refused
    // once the drive was made: the drive stays, without them.
    // Without a clear, a failure that only the controller gives after the
    // run made a drive says so too, and how to go on from there.
    std::string madeDrivesDetail(const ScriptControllerSection& record) const;

    SectionState m_sectionState;
    // The sections the run applied in full before the one it applies: each
    // controller's line, and the logical drives made on it.
    struct AppliedSection {
        const ScriptCommand* controllerLine = nullptr;
        std::vector<std::string> madeDrives;
    };
    std::vector<AppliedSection> m_appliedSections;
    // Whether a controller the script names held a logical drive before the
    // run's first write.
    bool m_heldBeforeRun = false;
    // The numbering refusal of the last creation refused so, as data: the
    // check before a clear words its entry from it with what the controller
    // holds.
    std::optional<LogicalDriveNumberRefusal> m_numberRefusal;
    // The same for a restored count that no creation makes.
    std::optional<UnkeptSizeRefusal> m_sizeRefusal;
    // Dry, for the first drive each logical-drive line made on the stage:
    // its number text (zero-based) and the line number of its LogicalDrive=
    // line. The controller may give a drive another number than its line
    // asks for; the check before a clear names a drive's own lines by it.
    std::map<std::string, int> m_stagedLines;
};

// A script line as its user wrote it, in the script's form, with its line
// number: "LogicalDrive= NEXT" (line 9), <LogicalDrive>NEXT</LogicalDrive>
// (line 9) in XML.
std::string quotedScriptLine(const ScriptCommand& line, bool xml);
// The number a new array of the controller would get: one above the highest.
int getNextArrayNumber(ActioneerDevice controller);
// The logical-drive count of the device's parent (an array's controller).
int getParentLogicalDriveCount(ActioneerDevice device);
// A strip size in kilobytes (a multiple of 8 from 8 to 4096) as its block
// count; empty for any other size.
std::string stripSizeKilobytesToBlocks(const std::string& text);
// Whether a SIZE asks for all the room there is: none, "*", "MAX" or
// "MAXMBR". Such a request is one request for every repeated drive.
bool isWholeSize(const std::string& size);
// SIZEBLOCKS as given; else the maximum for an empty size, "*", "MAX" and
// "MAXMBR" (at most 2^32 blocks); else SIZE megabytes in blocks. The caller
// has checked that SIZE is a number whose block count fits.
unsigned long long computeRequestedBlocks(const std::string& size, const std::string& sizeBlocks,
                                          const std::string& maxBlocks);
// Every caching logical drive is made with this many sectors per track.
inline constexpr char CACHING_LOGICAL_DRIVE_SECTORS[] = "32";
// The block count a SIZE in megabytes is restored with: the capture's count
// written after it (capturedBlocks, its comment; empty without one) where
// that count reads as SIZE; else empty, and SIZE holds.
std::string restoredSizeBlocks(const std::string& size, const std::string& capturedBlocks);
// The logical drives a controller takes: its published maximum, else 32.
long long maxLogicalDrives(ActioneerDevice controller);
// A logical-drive sub-section read as the creation reads it, with every
// check that needs only the script and the controller's count of logical
// drives and their maximum: the repeat count, the RAID, strip size, parity
// group and size values, and the numbering rule (a number not taken on its
// array, one above the count, or NEXT). False when one of them is refused,
// with its entry made. The repeat warnings are given only with warn: a
// check ahead of the run leaves them to the run.
// namedNumbers are the numbers the controller's section names (LogicalDrive
// and CachingLogicalDrive other than NEXT), each with the array whose
// section names it: a number out of turn whose turn the script gives later
// is refused as out of order, not as a gap, and where the turn's number
// comes later on the same array, as one the two cannot be made in.
bool readLogicalDriveRequest(const ScriptCommandList& commands, long long count, long long maximum,
                             const std::function<bool(const std::string&)>& numberTaken,
                             const NamedLogicalDrives& namedNumbers, LogicalDriveRequest& request, CError& errors,
                             bool warn);
NamedLogicalDrives namedLogicalDriveNumbers(const ScriptCommandList& commands);
// The raw values of an array sub-section's own commands, the last of each
// kind; the creation and the check ahead of a clear each apply their own
// rules to them.
struct ArrayRequest {
    std::string identifier;
    std::string drives;
    std::string spares;
    std::string interfaceType;
    std::string rebuildMode;
    bool caching = false;
};
ArrayRequest readArrayRequest(const ScriptCommandList& commands);
// Spares asked for a new array one of whose logical drives (the RAID
// commands of the array sub-section) has no fault tolerance, on a controller
// that does not rebuild predictively: the spare would be dropped as the
// drive is made. False with the entry made.
bool checkNewArraySpares(const ScriptControllerSection& arraySection, ActioneerDevice owningController,
                         const std::string& identifier, const std::string& spareList, CError& errors);
// Whether the controller offers the creation of the sub-section's kind of
// array (data or caching); false with the entry made. kindOnly: only a
// controller that has no such arrays at all is refused, whatever it holds.
bool arrayCreationOffered(const ScriptControllerSection& arraySection, bool kindOnly, CError& errors);
// How an array sub-section's identifier names its array: one the controller
// holds (exists: an array of that label), or a new one, which must be NEXT or
// the letter of the controller's next array number. Refused with the entry
// made for an empty identifier, a new letter out of turn, and drives or
// spares for an array that exists.
enum class ArrayIdentifierUse { EXISTING, NEW, REFUSED };
ArrayIdentifierUse judgeArrayIdentifier(const ArrayRequest& request, bool exists, int nextNumber, CError& errors);
// The detail of a size outside the range from minimum to maximum blocks
// (the maximum for all repeat drives together unless whole), in blocks when
// the request was a count of blocks, else in megabytes; empty for one within
// it.
std::string sizeOutOfRangeDetail(const std::string& number, unsigned long long requested, unsigned long long minimum,
                                 unsigned long long maximum, bool whole, unsigned long long repeat,
                                 bool inBlocks = false);
// Whether a SIZE value is one of the words or a megabyte count whose block
// count, times repeat, fits in 64 bits.
bool isValidSizeValue(const std::string& size, unsigned long long repeat);
