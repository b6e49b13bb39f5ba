#include "scsi_state.h"

namespace StandIn {

ScsiState& scsiState(const std::string& key) {
    // Never destroyed: the library itself lives until the process ends.
    static auto* states = new std::map<std::string, ScsiState>();
    return (*states)[key];
}

}  // namespace StandIn
