// Stands in for the controller settings until their module is part of this
// folder (the build adds this file only while no source of the folder defines
// CActioneer::applyControllerSettings). A section that asks for a setting
// must not end as a success that applied nothing.
#include "actioneers/actioneer.h"
#include "frontend/error_collector.h"

namespace {

constexpr int ERROR_COMMAND_FAILED = 3002;

}  // namespace

bool CActioneer::applyControllerSettings(ScriptControllerSection* section)
{
    for (const ScriptCommand* command : *section->commands) {
        const bool maintenance = command->kind == CommandType::CONTROLLER ||
                                 command->kind == CommandType::FLASH_FIRMWARE ||
                                 command->kind == CommandType::CLEAR_CONFIG;
        if ((command->scope == SCOPE_CONTROLLER && !maintenance) || command->scope == SCOPE_INITIATOR) {
            m_error->addError(ERROR_COMMAND_FAILED,
                              ", Controller settings are not available in this build: \"" + command->toString() + "\"");
            return false;
        }
    }
    return true;
}
