#include "script/repeated_settings.h"

#include <map>
#include <string>

#include "common/error_catalogue.h"
#include "script/error_collector.h"
#include "script/script_commands.h"

namespace {

bool opensArray(CommandType kind)
{
    return kind == CommandType::ARRAY || kind == CommandType::CACHING_ARRAY;
}

bool opensLogicalDrive(CommandType kind)
{
    return kind == CommandType::LOGICAL_DRIVE || kind == CommandType::CACHING_LOGICAL_DRIVE;
}

bool opensHost(CommandType kind)
{
    return kind == CommandType::HBA_WW_ID;
}

// The first command of each kind in one thing being set, and what to call
// that thing in a message.
struct SettingsOfOne {
    const char* name;
    std::map<int, const ScriptCommand*> first;
};

// True when command is the first of its kind in settings; else adds the error.
bool firstOfItsKind(SettingsOfOne& settings, const ScriptCommand& command, CError& errors)
{
    const auto [first, isFirst] = settings.first.emplace(static_cast<int>(command.kind), &command);
    if (isFirst)
        return true;
    // The form every out-of-order line of a script takes, with the reason after it.
    errors.addError(ErrorCatalogue::ERROR_OUT_OF_ORDER,
                    " Line Number " + std::to_string(command.lineNumber) + ", \"" + command.writtenText() +
                        "\" sets again what line " + std::to_string(first->second->lineNumber) + " set for this " +
                        settings.name);
    return false;
}

}  // namespace

bool checkRepeatedSettings(ScriptCommandTable& table, CError& errors)
{
    bool ok = true;
    SettingsOfOne script{"script", {}};
    for (const ScriptCommand& command : table.getGlobalCommands())
        ok = firstOfItsKind(script, command, errors) && ok;
    for (unsigned index = 0; index < table.getSectionCount(); ++index) {
        SettingsOfOne controller{"controller", {}};
        SettingsOfOne array{"array", {}};
        SettingsOfOne logicalDrive{"logical drive", {}};
        SettingsOfOne host{"host", {}};
        for (const ScriptCommand* command : *table.getSection(index)) {
            const CommandType kind = command->kind;
            // A section is one controller's, begun by its Controller= line;
            // an array's logical drives end with it.
            if (kind == CommandType::CONTROLLER)
                continue;
            if (opensArray(kind)) {
                array.first.clear();
                logicalDrive.first.clear();
                continue;
            }
            if (opensLogicalDrive(kind)) {
                logicalDrive.first.clear();
                continue;
            }
            if (opensHost(kind)) {
                host.first.clear();
                continue;
            }
            SettingsOfOne* settings = command->scope == SCOPE_CONTROLLER      ? &controller
                                      : command->scope == SCOPE_ARRAY         ? &array
                                      : command->scope == SCOPE_LOGICAL_DRIVE ? &logicalDrive
                                      : command->scope == SCOPE_INITIATOR     ? &host
                                                                              : nullptr;
            if (settings != nullptr)
                ok = firstOfItsKind(*settings, *command, errors) && ok;
        }
    }
    return ok;
}
