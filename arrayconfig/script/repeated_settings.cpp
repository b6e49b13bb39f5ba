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

}  // namespace

bool checkRepeatedSettings(ScriptCommandTable& table, CError& errors)
{
    bool ok = true;
    for (unsigned index = 0; index < table.getSectionCount(); ++index) {
        // The first command of each kind in the array and in the logical drive
        // being set.
        std::map<int, const ScriptCommand*> arraySettings;
        std::map<int, const ScriptCommand*> logicalDriveSettings;
        for (const ScriptCommand* command : *table.getSection(index)) {
            const CommandType kind = command->kind;
            // An array's logical drives end with it.
            if (opensArray(kind)) {
                arraySettings.clear();
                logicalDriveSettings.clear();
                continue;
            }
            if (opensLogicalDrive(kind)) {
                logicalDriveSettings.clear();
                continue;
            }
            std::map<int, const ScriptCommand*>* settings = command->scope == SCOPE_ARRAY ? &arraySettings
                                                            : command->scope == SCOPE_LOGICAL_DRIVE
                                                                ? &logicalDriveSettings
                                                                : nullptr;
            if (settings == nullptr)
                continue;
            const auto [first, isFirst] = settings->emplace(static_cast<int>(kind), command);
            if (isFirst)
                continue;
            errors.addError(ErrorCatalogue::ERROR_OUT_OF_ORDER,
                            ", line " + std::to_string(command->lineNumber) + ": \"" + command->keyword + "= " +
                                command->rawValue + "\" sets again what line " +
                                std::to_string(first->second->lineNumber) + " set for this " +
                                (settings == &arraySettings ? "array" : "logical drive"));
            ok = false;
        }
    }
    return ok;
}
