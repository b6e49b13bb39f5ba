#include "partner_controllers.h"

#include "payload_fields.h"
#include "replies.h"

namespace StandIn::PartnerControllers {

namespace {

constexpr const char* DISABLED = "disabled_by_partner";

}  // namespace

bool isDisabled(const Json& head) { return memberFlag(head, DISABLED, false); }

BmicResult disableOther(Json& domain, Json& head, bool noData) {
    const BmicResult invalid{Completion::invalidCommand(), false};
    if (!noData) return invalid;
    if (&head == &domain) {
        objectMember(domain, "controller_state")["other_controller_disabled"] = true;
        return {Completion{}, true};
    }
    std::vector<Json*> partners;
    if (domain.contains("controllers") && domain["controllers"].is_array())
        for (Json& other : domain["controllers"])
            if (&other != &head && other.is_object() && !isDisabled(other)) partners.push_back(&other);
    if (partners.empty()) return invalid;
    for (Json* partner : partners) (*partner)[DISABLED] = true;
    objectMember(domain, "controller_state")["other_controller_disabled"] = true;
    // The record as this controller answered it so far, the fixture's and
    // the domain's members included; only the two pair fields change.
    const auto reply = Replies::redundantParameters(domain, head);
    const Json current = readFields(redundantParametersLayout(), reply.data());
    const auto status = static_cast<std::uint8_t>(memberNumber(current, "bControllerStatus", 0));
    Json& record = objectMember(head, "redundant_parameters");
    record["bControllerStatus"] = status & ~(PARTNER_REPORTED | PAIR_FORMED) & 0xFF;
    record["bRedundantFailureReason"] = REASON_PARTNER_NOT_INSTALLED;
    return {Completion{}, true};
}

}  // namespace StandIn::PartnerControllers
