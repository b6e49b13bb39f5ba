// What a Configure section's failure part way adds to its entry: what the run
// made and did not make, and how to go on from there. The cases are a table,
// tried in order: the first that holds words the way on.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "actioneers/configure.h"
#include "actioneers/settings.h"
#include "common/string_utils.h"
#include "script/script_grammar.h"

namespace {

// What every case is judged on, read once from the section the run stopped in.
struct MadeDrivesFacts {
    const CConfigActioneer::SectionState& section;
    const ScriptControllerSection& record;
    // The script's LogicalDrive= lines that made nothing.
    std::vector<const ScriptCommand*> notMade;
    // The words are those of the script's own form.
    bool xml = false;
    // A made drive whose presentation or access the controller refused.
    bool accessStep = false;
    // The script's controllers before this one were configured in full.
    bool appliedBefore = false;
    // A controller the script names held a logical drive before the run.
    bool heldBeforeRun = false;
};

// One case of the entry: when it holds, and the way on it words.
struct MadeDrivesCase {
    bool (*holds)(const MadeDrivesFacts&);
    std::string (*wayOn)(const MadeDrivesFacts&);
};

std::string logicalDriveList(const std::vector<std::string>& numbers)
{
    std::string text;
    for (const std::string& number : numbers)
        text += (text.empty() ? "Logical Drive " : ", Logical Drive ") + number;
    return text.empty() ? std::string("none") : text;
}

// A controller's line as the script gives it: the XML reader keeps the
// identifier as written in the value.
std::string controllerText(const ScriptCommand* line, bool xml)
{
    if (line == nullptr)
        return std::string();
    const std::string& id = line->rawValue.empty() ? line->value : line->rawValue;
    return xml ? "the <Controller> element of " + id : std::string("Controller= ") + id;
}

const char WHOLE_SCRIPT_WITH_RESET[] = "; or run the whole script again with -reset, which clears what this run made";

// The rest of the script on its own would leave the controller settings as
// the unfinished creation left them; a run that makes the first drive again
// gives them their defaults, as the script's run does.
std::string firstDriveUnsettledWayOn(const MadeDrivesFacts& facts)
{
    const std::string detail =
        "; the creation stopped before the controller set its settings to the defaults its first logical "
        "drive gives them, which a run of the rest of the script does not set";
    if (!facts.heldBeforeRun)
        return detail + "; to go on, run the whole script again with -reset, which clears what this run made";
    return detail + "; to go on, run the script's section of this controller again with " +
           (facts.xml ? "<ClearConfigurationWithDataLoss>Yes</ClearConfigurationWithDataLoss>"
                      : "ClearConfigurationWithDataLoss= Yes") +
           ", which clears what this run made on it";
}

// Where this controller got nothing, the rest of the script is its section
// and those after it.
std::string restFromControllerWayOn(const MadeDrivesFacts& facts)
{
    const std::string line =
        controllerText(CActioneer::findCommand(*facts.record.commands, SCOPE_CONTROLLER, CommandType::CONTROLLER),
                       facts.xml);
    std::string detail = "; to go on, run the rest of the script on its own: its " +
                         std::string(facts.xml ? "<Action> and <Method> elements and its elements from "
                                               : "Action= and Method= lines and its lines from ") +
                         line + " on";
    if (!facts.heldBeforeRun)
        detail += WHOLE_SCRIPT_WITH_RESET;
    return detail;
}

std::string noWayOn(const MadeDrivesFacts&)
{
    return std::string();
}

// A Reconfigure of the drive whose presentation or access was refused, the
// sections of the drives not made, and the controller settings the run,
// stopped before them, did not apply.
std::string restOfSectionWayOn(const MadeDrivesFacts& facts)
{
    const CConfigActioneer::SectionState& state = facts.section;
    const bool xml = facts.xml;
    std::string detail;
    if (facts.accessStep) {
        const std::string& number = state.accessRefusedDrive;
        const std::string& array = state.accessRefusedArray;
        // The section's own lines of what the drive did not get.
        const std::vector<const ScriptCommand*>& lines = state.presentationLines;
        std::string named;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string key = lines[i]->rawKey.empty() ? std::string(lines[i]->keyword) : lines[i]->rawKey;
            named += std::string(i == 0 ? "" : i + 1 == lines.size() ? " and " : ", ") +
                     (xml ? "<" + key + ">" : key + "=");
        }
        const bool accessAlone = lines.size() == 1 && lines.front()->kind == CommandType::SSP_ADAPT_ACCESS;
        const std::string its = lines.empty() ? std::string()
                                              : " and its " + named +
                                                    (xml ? (lines.size() == 1 ? " element" : " elements")
                                                         : (lines.size() == 1 ? " line" : " lines"));
        detail += "; to go on, give Logical Drive " + number +
                  (state.presentationOff ? " its presentation"
                   : accessAlone         ? " its access"
                                         : " its settings") +
                  " in a Reconfigure of it: " +
                  (xml ? "<Action>Reconfigure</Action> with the script's <Method> and <Controller> elements, "
                         "<Array>" + array + "</Array>, <LogicalDrive>" + number + "</LogicalDrive>" + its
                       : "Action= Reconfigure with the script's Method= and Controller= lines, Array= " + array +
                             ", LogicalDrive= " + number + its) +
                  (state.accessToMend ? ", mended to ids of hosts the storage system lists" : "");
    }
    const std::vector<const ScriptCommand*>& notMade = facts.notMade;
    if (!notMade.empty()) {
        // Only an array that is to take a drive not made is named again: by
        // its lines, for two lines may ask for the same number (NEXT).
        const ActioneerDevice controller = facts.record.device();
        std::string arrays;
        for (const CConfigActioneer::SectionState::MadeArray& array : state.madeArrays)
            if (!array.label.empty() && CActioneer::findArrayByLabel(controller, array.label) &&
                std::any_of(array.lines.begin(), array.lines.end(), [&notMade](const ScriptCommand* line) {
                    return std::find(notMade.begin(), notMade.end(), line) != notMade.end();
                }))
                arrays += (arrays.empty() ? "Array " : ", Array ") + array.label;
        detail += std::string(facts.accessStep ? "; then" : "; to go on,") +
                  " run the rest of the script on its own: the " + (xml ? "<LogicalDrive> elements" : "sections") +
                  " of the drives not made";
        if (!arrays.empty())
            detail += ", with " + arrays + ", made in this run, named without its " +
                      (xml ? "<Drive> and <OnlineSpare> elements" : "Drive= and OnlineSpare= lines");
    }
    // The run stopped before the controller settings, which it applies
    // last, or at one of them: the first drive it made may have set them back
    // to defaults.
    const auto lineText = [xml](const ScriptCommand* line) {
        return xml ? "<" + line->rawKey + ">" + line->rawValue + "</" + line->rawKey + ">" : line->writtenText();
    };
    std::string settings;
    for (const ScriptCommand* line : state.settingsNotApplied)
        settings += (settings.empty() ? "" : ", ") + lineText(line);
    if (!settings.empty())
        detail += std::string(notMade.empty() && !facts.accessStep
                                  ? "; to go on, run the rest of the script on its own: the script's controller "
                                    "settings"
                                  : ", and the script's controller settings") +
                  ", which this run did not apply: " + settings;
    // The host lines come last, as the run applies them, each host whole;
    // an id that names none of the hosts the storage system now lists is
    // to be mended, or the rest would stop at it again.
    std::string hosts;
    std::string mended;
    for (const ScriptCommand* line : state.hostLinesNotApplied) {
        hosts += (hosts.empty() ? "" : ", ") + lineText(line);
        if (line->kind == CommandType::HBA_WW_ID && findInitiatorId(facts.record.device(), line->value).empty())
            mended += (mended.empty() ? "" : ", ") + lineText(line);
    }
    if (!hosts.empty())
        detail += std::string(notMade.empty() && !facts.accessStep && settings.empty()
                                  ? "; to go on, run the rest of the script on its own: the script's host lines"
                                  : ", and the script's host lines") +
                  ", which this run did not apply: " + hosts +
                  (mended.empty() ? std::string()
                                  : ", with " + mended + " mended to ids of hosts the storage system lists");
    if (!facts.heldBeforeRun && !facts.accessStep)
        detail += WHOLE_SCRIPT_WITH_RESET;
    return detail;
}

// In order; the last holds always.
const MadeDrivesCase MADE_DRIVES_CASES[] = {
    // A controller's first drive made without its accelerator, with no access
    // step to give and nothing cleared.
    {[](const MadeDrivesFacts& facts) {
         return facts.section.firstDriveUnsettled && !facts.accessStep && !facts.section.cleared &&
                !facts.section.madeDrives.empty();
     },
     &firstDriveUnsettledWayOn},
    // Nothing made on this controller, after earlier controllers got theirs.
    {[](const MadeDrivesFacts& facts) {
         return !facts.section.cleared && facts.section.madeDrives.empty() && !facts.section.refusedAfterCreation &&
                facts.appliedBefore;
     },
     &restFromControllerWayOn},
    // After a clear, with nothing made, or with nothing left to make but a
    // refused drive's settings that no step gives: what was made says it all.
    {[](const MadeDrivesFacts& facts) {
         return facts.section.cleared || facts.section.madeDrives.empty() ||
                (!facts.accessStep &&
                 (facts.section.refusedAfterCreation ||
                  (facts.notMade.empty() && facts.section.settingsNotApplied.empty() &&
                   facts.section.hostLinesNotApplied.empty())));
     },
     &noWayOn},
    {[](const MadeDrivesFacts&) { return true; }, &restOfSectionWayOn},
};

}  // namespace

std::string quotedScriptLine(const ScriptCommand& line, bool xml)
{
    const std::string key = line.rawKey.empty() ? std::string(line.keyword) : line.rawKey;
    return (xml ? "<" + key + ">" + line.rawValue + "</" + key + ">" : "\"" + line.writtenText() + "\"") +
           " (line " + std::to_string(line.lineNumber) + ")";
}

std::string CConfigActioneer::madeDrivesDetail(const ScriptControllerSection& record) const
{
    // Dry nothing is made.
    if (dry())
        return std::string();
    MadeDrivesFacts facts{m_sectionState, record, {}};
    facts.xml = m_commandTable != nullptr && m_commandTable->xml;
    const std::vector<std::string>& made = m_sectionState.madeDrives;
    const std::vector<const ScriptCommand*>& requested = m_sectionState.requestedLines;
    // Whether a line of the script other than this one asks for the number.
    const auto askedElsewhere = [&requested](const std::string& number, const ScriptCommand* line) {
        return std::any_of(requested.begin(), requested.end(), [&](const ScriptCommand* other) {
            return other != line && other->value == number;
        });
    };
    std::map<std::string, const ScriptCommand*> madeBy;
    for (const auto& [line, numbers] : m_sectionState.madeByLine)
        for (const std::string& number : numbers)
            madeBy[number] = line;
    // A drive is named by its number; a line by the number it asks for,
    // unless a drive made or another line goes by that number too: a drive
    // made by a line that asked for another then names that line, and a line
    // that made nothing is named as written.
    std::vector<std::string> madeNames;
    for (const std::string& number : made) {
        const auto by = madeBy.find(number);
        madeNames.push_back(by != madeBy.end() && by->second->value != number && askedElsewhere(number, by->second)
                                ? "Logical Drive " + number + " by " + quotedScriptLine(*by->second, facts.xml)
                                : "Logical Drive " + number);
    }
    std::vector<std::string> notMadeNames;
    for (const ScriptCommand* line : requested) {
        const auto by = m_sectionState.madeByLine.find(line);
        if (by != m_sectionState.madeByLine.end() && !by->second.empty())
            continue;
        facts.notMade.push_back(line);
        notMadeNames.push_back(std::find(made.begin(), made.end(), line->value) == made.end() &&
                                       !askedElsewhere(line->value, line)
                                   ? "Logical Drive " + line->value
                                   : quotedScriptLine(*line, facts.xml));
    }
    const auto names = [](const std::vector<std::string>& list) {
        return list.empty() ? std::string("none") : StringUtils::join(list, ", ");
    };
    std::string detail = std::string(m_sectionState.cleared ? "; the configuration was cleared first" : "") +
                         "; made: " + names(madeNames) + "; not made: " + names(notMadeNames);
    // What the run did before it came to this controller stays done: the
    // entry says what each earlier controller got.
    std::string applied;
    for (const AppliedSection& section : m_appliedSections)
        applied += (applied.empty() ? "" : ", ") + controllerText(section.controllerLine, facts.xml) + " (made: " +
                   logicalDriveList(section.madeDrives) + ")";
    if (!applied.empty())
        detail += "; the script's controllers before this one were configured as it asks: " + applied;
    facts.appliedBefore = !applied.empty();
    // Without a clear the run stops with what it made on the controller: a
    // rerun of the whole script would meet it. Where the controllers held
    // nothing before, a clear takes only what this run made.
    facts.heldBeforeRun = m_heldBeforeRun;
    // A drive made whose access list named no host the box lists can only
    // be refused once made: the box lists its hosts once it holds a drive.
    // A Reconfigure gives that drive its access; a clear would not do, for
    // it takes the presentation the drive switched on with it.
    facts.accessStep = !m_sectionState.accessRefusedDrive.empty();
    for (const MadeDrivesCase& entryCase : MADE_DRIVES_CASES)
        if (entryCase.holds(facts))
            return detail + entryCase.wayOn(facts);
    return detail;
}
