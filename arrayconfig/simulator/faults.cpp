/*
 * Reads fault rules from the fixture and decides for each described call whether one of them
 * fires. `add` checks a rule fully before storing it, so `check` can rely on its form. Each stored
 * rule keeps its own count of matching calls, which makes the outcome depend on the order of
 * calls. `check` only returns the action; carrying it out is left to the caller.
 */
#include "faults.h"

#include <set>

namespace StandIn {

namespace {

// An absent member gives nullopt, which `differs` later treats as matching anything. A value above
// 32 bits is refused, since narrowing it would make the rule match another number.
std::optional<std::uint32_t> optionalNumber(const Json& rule, const char* key, const std::string& where) {
    if (!rule.contains(key)) return std::nullopt;
    const auto value = jsonNumber(rule[key], where + "." + key);
    if (value > 0xFFFFFFFFu) throw FixtureError(where + "." + key + ": does not fit 32 bits");
    return static_cast<std::uint32_t>(value);
}

// The caller must have made sure that the member is present.
std::uint8_t byteNumber(const Json& rule, const char* key, const std::string& where) {
    const auto value = jsonNumber(rule[key], where + "." + key);
    if (value > 0xFF) throw FixtureError(where + "." + key + ": does not fit a byte");
    return static_cast<std::uint8_t>(value);
}

// True only when the rule names a value. A rule that asks for opcode 0 does not match a call
// without an opcode, because an empty optional differs from one holding 0.
template <typename T>
bool differs(const std::optional<T>& wanted, const std::optional<T>& actual) {
    return wanted && wanted != actual;
}

}  // namespace

void FaultPlan::add(const Json& rules, const std::string& where) {
    // A fixture may leave the rules null, which adds nothing.
    if (rules.is_null()) return;
    if (!rules.is_array()) throw FixtureError(where + ": expected an array of fault rules");
    static const std::set<std::string> known = {"entry",  "target", "code",   "opcode",      "type",
                                                "index",  "class",  "variable", "nth",       "count",
                                                "status", "command_status", "scsi_status", "sense_key",
                                                "asc",    "ascq",   "comment", "corrupt_data", "power_loss"};
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const Json& json = rules[i];
        const std::string at = where + "[" + std::to_string(i) + "]";
        if (!json.is_object()) throw FixtureError(at + ": expected an object");
        // Refusing unknown members makes a misspelt one an error; otherwise the rule would quietly
        // match more calls than intended.
        for (const auto& item : json.items())
            if (!known.count(item.key())) throw FixtureError(at + ": unknown member " + item.key());
        Rule rule;
        rule.match.entry = memberText(json, "entry", "control");
        rule.match.target = memberText(json, "target", "");
        rule.match.variable = memberText(json, "variable", "");
        rule.match.code = optionalNumber(json, "code", at);
        rule.match.opcode = optionalNumber(json, "opcode", at);
        rule.match.type = optionalNumber(json, "type", at);
        rule.match.index = optionalNumber(json, "index", at);
        rule.match.infoClass = optionalNumber(json, "class", at);
        rule.nth = memberNumber(json, "nth", 1);
        rule.count = memberNumber(json, "count", 1);
        if (rule.nth == 0) throw FixtureError(at + ".nth: counts from 1");
        // Numbers the rule across all calls of `add`: if three rules are stored already, the first
        // of the next list gets 3.
        rule.action.rule = m_rules.size();
        rule.action.status = optionalNumber(json, "status", at);
        const bool completes = json.contains("scsi_status") || json.contains("sense_key") ||
                               json.contains("command_status");
        rule.action.corruptData = memberFlag(json, "corrupt_data", false);
        rule.action.powerLoss = memberFlag(json, "power_loss", false);
        const bool damages = rule.action.corruptData || rule.action.powerLoss;
        // Counts the kinds of answer, not the members. Corrupt data and power loss together are
        // one kind and may be combined, but a status beside either is refused.
        if ((rule.action.status ? 1 : 0) + (completes ? 1 : 0) + (damages ? 1 : 0) > 1)
            throw FixtureError(at + ": a rule answers a status, a completion or damages the call, only one");
        if (!rule.action.status && !completes && !damages) throw FixtureError(at + ": the rule injects nothing");
        if (damages && rule.match.entry != "control") throw FixtureError(at + ": only control calls are damaged");
        if (completes) {
            if (rule.match.entry != "control") throw FixtureError(at + ": only control calls complete");
            Completion& completion = rule.action.completion;
            // The sense key comes first because it replaces the whole completion. An explicit SCSI
            // or command status is then set on top of it.
            if (json.contains("sense_key")) {
                completion = Completion::checkCondition(byteNumber(json, "sense_key", at), 0, 0);
                if (json.contains("asc")) completion.asc = byteNumber(json, "asc", at);
                if (json.contains("ascq")) completion.ascq = byteNumber(json, "ascq", at);
            }
            if (json.contains("scsi_status")) completion.scsiStatus = byteNumber(json, "scsi_status", at);
            if (json.contains("command_status")) {
                const auto value = jsonNumber(json["command_status"], at + ".command_status");
                if (value > 0xFFFF) throw FixtureError(at + ".command_status: does not fit 16 bits");
                completion.commandStatus = static_cast<std::uint16_t>(value);
            }
        }
        m_rules.push_back(rule);
    }
}

std::optional<FaultAction> FaultPlan::check(const CallDescription& call) {
    std::optional<FaultAction> fired;
    // The loop goes on after a rule has fired, so later rules still count this call.
    for (auto& rule : m_rules) {
        const CallDescription& match = rule.match;
        if (match.entry != call.entry) continue;
        if (!match.target.empty() && match.target != call.target) continue;
        if (!match.variable.empty() && match.variable != call.variable) continue;
        if (differs(match.code, call.code) || differs(match.opcode, call.opcode) || differs(match.type, call.type) ||
            differs(match.index, call.index) || differs(match.infoClass, call.infoClass))
            continue;
        // Counted after every filter has passed, so calls that do not match never move a rule
        // towards its window.
        ++rule.seen;
        // With `nth` 3 and `count` 2 the rule fires on matches 3 and 4, as 3 + 2 = 5 is already
        // outside. A count of 0 leaves the window open from `nth` on.
        const bool inWindow = rule.seen >= rule.nth && (rule.count == 0 || rule.seen < rule.nth + rule.count);
        // The earliest rule wins. A later one whose window covers the same call has used up that
        // match without firing.
        if (inWindow && !fired) fired = rule.action;
    }
    return fired;
}

}  // namespace StandIn
