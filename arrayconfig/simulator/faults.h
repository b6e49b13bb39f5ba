#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "completion.h"
#include "json_values.h"

namespace StandIn {

// What a fault rule is matched against: one call of an entry point.
struct CallDescription {
    std::string entry;                     // as in the command log: init, open, enum, getinfo, control, ...
    std::string target;                    // the object's id
    std::optional<std::uint32_t> code;     // control code
    std::optional<std::uint32_t> opcode;   // BMIC opcode, or byte 0 of the CDB
    std::optional<std::uint32_t> type;     // object type of open and enum
    std::optional<std::uint32_t> index;    // enum
    std::optional<std::uint32_t> infoClass;
    std::string variable;                  // ROM variable name
};

// What an injected fault does: answer a status without doing anything, or
// (control calls only) deliver the request with the given completion and no
// data transferred.
struct FaultAction {
    std::size_t rule = 0;  // position of the rule, counted from 0
    std::optional<std::uint32_t> status;
    Completion completion;
    bool corruptData = false;  // control calls: the target gets the data with one byte inverted
    bool powerLoss = false;    // control calls: the command runs and the process is killed in it
};

// Fault rules from the fixture's "faults" array and from KRNVXM_FAULTS. Each
// rule counts the calls it matches in this process; it fires on the nth of
// them and on the count - 1 that follow (count 0: on every later match).
class FaultPlan {
public:
    // Throws a FixtureError for a malformed rule.
    void add(const Json& rules, const std::string& where);
    std::optional<FaultAction> check(const CallDescription& call);
    bool empty() const { return m_rules.empty(); }

private:
    struct Rule {
        CallDescription match;
        std::uint64_t nth = 1;
        std::uint64_t count = 1;
        std::uint64_t seen = 0;
        FaultAction action;
    };
    std::vector<Rule> m_rules;
};

}  // namespace StandIn
