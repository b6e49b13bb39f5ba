#pragma once
#include <cstdint>

#include "completion.h"
#include "json_values.h"
#include "object_model.h"

namespace StandIn {

// One BMIC request as read from the library's request record.
struct BmicCall {
    std::uint8_t opcode = 0;
    std::uint32_t parameter = 0;
    std::uint16_t unit = 0;
    std::uint32_t mode = Mode::NO_DATA;
    std::uint8_t* data = nullptr;
    std::uint32_t dataLength = 0;
    bool powerLoss = false;  // the power fails while the command runs (a fault rule)
};

struct BmicResult {
    Completion completion;
    bool changed = false;  // the document was changed and must be saved
};

// Answers one BMIC command sent to a controller object. An opcode the
// stand-in does not know, one sent in the wrong direction, or any BMIC command
// sent to an object that is not an array controller answers command status 4
// (invalid). A data-in reply shorter than the transfer answers a data
// underrun, a longer one is cut and answers a data overrun.
BmicResult executeBmic(Json& document, const SimObject& target, const BmicCall& call);

}  // namespace StandIn
