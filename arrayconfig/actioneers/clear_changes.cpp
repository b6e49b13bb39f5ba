#include "actioneers/clear_changes.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "common/string_utils.h"
#include "script/capture_text.h"
#include "script/controller_model.h"

namespace {

const char SSP_STATE[] = "SSPState";
const char SSP_ENABLED[] = "Enabled";
const char SSP_DISABLED[] = "Disabled";
// As a capture joins the hosts of an access list, and the entries their items.
const char LIST_SEPARATOR[] = ", ";

// The controller's section as a capture writes it, in the INI form: the
// settings are then read from the very lines a capture would give back.
std::string capturedSection(const Controller& model)
{
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&text, &size);
    if (file == nullptr)
        return std::string();
    model.writeIni(file);
    std::fclose(file);
    std::string written(text, size);
    std::free(text);
    return written;
}

// The "Keyword= value" lines between the Controller= line and the first
// array, initiator or blank line.
std::vector<std::pair<std::string, std::string>> settingLines(const std::string& section)
{
    std::vector<std::pair<std::string, std::string>> settings;
    std::istringstream lines(section);
    bool inSettings = false;
    for (std::string line; std::getline(lines, line);) {
        if (!inSettings) {
            inSettings = line.rfind("Controller= ", 0) == 0;
            continue;
        }
        const std::size_t equals = line.find("= ");
        if (line.empty() || line.rfind("Array= ", 0) == 0 || line.rfind("CachingArray= ", 0) == 0 ||
            line.rfind("HBA_WW_ID= ", 0) == 0)
            break;
        if (line[0] == ';' || equals == std::string::npos)
            continue;
        settings.emplace_back(line.substr(0, equals), line.substr(equals + 2));
    }
    return settings;
}

const std::string* capturedSetting(const PresentationReading& reading, const std::string& keyword)
{
    for (const auto& setting : reading.settings)
        if (setting.first == keyword)
            return &setting.second;
    return nullptr;
}

const PresentationReading::DriveAccess* capturedDrive(const PresentationReading& reading, const std::string& array,
                                                const std::string& number)
{
    for (const auto& drive : reading.drives)
        if (drive.array == array && drive.number == number)
            return &drive;
    return nullptr;
}

std::string xmlElement(const std::string& name, const std::string& value)
{
    return "<" + name + ">" + CaptureText::xmlText(value) + "</" + name + ">";
}

}  // namespace

PresentationReading readPresentation(const ActioneerDevice& controller)
{
    PresentationReading reading;
    if (!controller)
        return reading;
    const Controller model(controller);
    reading.controllerId = model.m_id;
    reading.settings = settingLines(capturedSection(model));
    for (const Array& array : model.m_arrays)
        for (const LogicalDrive& drive : array.m_logicalDrives)
            reading.drives.push_back(
                {array.m_id, drive.m_number, StringUtils::join(drive.m_initiatorsWithAccess, LIST_SEPARATOR)});
    return reading;
}

// Only what the two readings show is named: a setting the controller no
// longer reports (a presentation state without logical drives) is not
// guessed at, and a drive the clear deleted takes its access with it.
ClearChanges clearChanges(const PresentationReading& before, const PresentationReading& after, bool xml)
{
    std::vector<std::string> resetNames;
    // The way back, as (keyword, value) pairs, the arrays and drives among them.
    std::vector<std::pair<std::string, std::string>> back;
    bool presentationOff = false;
    for (const auto& setting : before.settings) {
        const std::string* now = capturedSetting(after, setting.first);
        if (now == nullptr || *now == setting.second)
            continue;
        if (setting.first == SSP_STATE && setting.second == SSP_ENABLED && *now == SSP_DISABLED)
            presentationOff = true;
        else
            resetNames.push_back(setting.first);
        back.push_back(setting);
    }
    std::string lastArray;
    std::vector<std::string> accessChanged;
    for (const auto& drive : before.drives) {
        const PresentationReading::DriveAccess* now = capturedDrive(after, drive.array, drive.number);
        if (drive.hosts.empty() || now == nullptr || now->hosts == drive.hosts)
            continue;
        if (drive.array != lastArray)
            back.emplace_back("Array", drive.array);
        lastArray = drive.array;
        back.emplace_back("LogicalDrive", drive.number);
        back.emplace_back("SSPAdaptersWithAccess", drive.hosts);
        accessChanged.push_back("Logical Drive " + drive.number);
    }
    ClearChanges changes;
    if (back.empty())
        return changes;
    std::vector<std::string> parts;
    if (presentationOff) {
        std::vector<std::string> visible;
        for (const auto& drive : after.drives)
            visible.push_back("Logical Drive " + drive.number);
        parts.push_back("selective storage presentation, switched off, so every host now sees " +
                        StringUtils::join(visible, LIST_SEPARATOR));
    } else if (!accessChanged.empty()) {
        parts.push_back("the hosts with access to " + StringUtils::join(accessChanged, LIST_SEPARATOR));
    }
    if (!resetNames.empty())
        parts.push_back("the controller settings " + StringUtils::join(resetNames, LIST_SEPARATOR) +
                        ", set to their defaults");
    changes.named = StringUtils::join(parts, "; ");

    if (!xml) {
        // One script line to a line of the entry, each behind the tab with
        // which entries indent their lists: an adapter list holds ", " too,
        // so lines joined as a sentence could not be told apart. A line
        // without the tab closes the block: the controller's context, which
        // follows every entry behind a tab of its own, stands on that line,
        // so that every indented line is a line of the script and no copied
        // line carries the context.
        std::string block = "run a script of these lines:";
        for (const std::string& line : {std::string("Action= Reconfigure"), std::string("Method= Custom"),
                                        "Controller= " + after.controllerId})
            block += "\n\t" + line;
        for (const auto& line : back)
            block += "\n\t" + line.first + "= " + line.second;
        changes.wayBack = block + "\nend of the script's lines";
        return changes;
    }
    std::string elements = xmlElement("Action", "Reconfigure") + xmlElement("Method", "Custom") + "<Controller ID=\"" +
                           CaptureText::xmlText(after.controllerId) + "\">";
    bool inArray = false;
    bool inDrive = false;
    for (const auto& line : back) {
        if ((line.first == "Array" || line.first == "LogicalDrive") && inDrive) {
            elements += "</LogicalDrive>";
            inDrive = false;
        }
        if (line.first == "Array") {
            elements += std::string(inArray ? "</Array>" : "") + "<Array ID=\"" + CaptureText::xmlText(line.second) +
                        "\">";
            inArray = true;
        } else if (line.first == "LogicalDrive") {
            elements += "<LogicalDrive ID=\"" + CaptureText::xmlText(line.second) + "\">";
            inDrive = true;
        } else {
            elements += xmlElement(line.first, line.second);
        }
    }
    elements += std::string(inDrive ? "</LogicalDrive>" : "") + (inArray ? "</Array>" : "") + "</Controller>";
    changes.wayBack = "run a script of these elements in a <Config.document> element: " + elements;
    return changes;
}
