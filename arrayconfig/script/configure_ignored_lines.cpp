/*
 * Walks the script table section by section to find lines that a configuration run would not act
 * on. For a custom Configure script it reports such lines as errors; for an auto-configuration it
 * only collects the array and logical drive lines, which a second function turns into message
 * text. The commands are read in script order, because whether a cached drive line counts depends
 * on the line before it that opened a drive.
 */
#include "script/configure_ignored_lines.h"

#include <string>

#include "common/error_catalogue.h"
#include "script/error_collector.h"
#include "script/script_commands.h"

namespace {

// The Action= and Method= words of a creation run.
const char* const CONFIGURE = "CONFIGURE";
const char* const CUSTOM = "CUSTOM";

void refuse(const ScriptCommand& command, const std::string& why, CError& errors)
{
    errors.addError(ErrorCatalogue::ERROR_OUT_OF_ORDER, " Line Number " + std::to_string(command.lineNumber) + ", \"" +
                                                            command.writtenText() + "\" " + why);
}

}  // namespace

bool checkLinesConfigureIgnores(ScriptCommandTable& table, CError& errors)
{
    if (table.action != CONFIGURE || table.method != CUSTOM)
        return true;
    // A refusal does not end the walk, so one run reports every refused line.
    bool ok = true;
    for (unsigned index = 0; index < table.getSectionCount(); ++index) {
        // Whether the logical drive being set is a caching one.
        bool cachingDrive = false;
        for (const ScriptCommand* command : *table.getSection(index)) {
            switch (command->kind) {
            case CommandType::ARRAY:
            case CommandType::CACHING_ARRAY:
            case CommandType::LOGICAL_DRIVE:
                // An array line also ends the drive before it: a cached drive line between an
                // array line and that array's first logical drive is refused.
                cachingDrive = false;
                break;
            case CommandType::CACHING_LOGICAL_DRIVE:
                cachingDrive = true;
                break;
            case CommandType::JOIN:
            case CommandType::RENUMBER:
            case CommandType::SHRINKSIZE:
                refuse(*command, "is applied by Action= Reconfigure only", errors);
                ok = false;
                break;
            case CommandType::CACHED_DRIVE:
                if (!cachingDrive) {
                    refuse(*command, "is applied under a CachingLogicalDrive= line only", errors);
                    ok = false;
                }
                break;
            default:
                break;
            }
        }
    }
    return ok;
}

std::vector<const ScriptCommand*> linesAutoConfigureIgnores(ScriptCommandTable& table)
{
    // Holds the pointers found in the table's sections, not copies of the commands.
    std::vector<const ScriptCommand*> lines;
    for (unsigned index = 0; index < table.getSectionCount(); ++index)
        for (const ScriptCommand* command : *table.getSection(index))
            if (command->kind == CommandType::ARRAY || command->kind == CommandType::CACHING_ARRAY ||
                command->kind == CommandType::LOGICAL_DRIVE || command->kind == CommandType::CACHING_LOGICAL_DRIVE)
                lines.push_back(command);
    return lines;
}

std::string ignoredLinesText(const std::vector<const ScriptCommand*>& lines)
{
    std::string text;
    // The separator goes in front of each entry but the first, so no trailing one is left and an
    // empty list gives an empty text.
    for (const ScriptCommand* command : lines)
        text += std::string(text.empty() ? "" : "; ") + "Line Number " + std::to_string(command->lineNumber) +
                ", \"" + command->writtenText() + "\"";
    return text;
}
