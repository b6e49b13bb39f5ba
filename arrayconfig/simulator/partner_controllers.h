#pragma once
#include "bmic_commands.h"
#include "json_values.h"

// DISABLE OTHER CONTROLLER (0x89) as a redundant pair carries it out: the
// controller that takes it holds its partner disabled. A storage system's
// partner is every other controller of the system; it is marked
// `disabled_by_partner` in its entry, kept between runs, and drops off the
// host's listing, as a controller held disabled no longer logs in. The
// controller that stays reports the pair broken in its redundancy record
// (its head's `redundant_parameters`): no partner reported, no pair formed
// (bControllerStatus bits 0x08 and 0x02 clear) and failure reason 1, no
// partner installed. A local controller keeps only the flag
// `controller_state.other_controller_disabled`.
namespace StandIn::PartnerControllers {

// The redundancy record's bits and the reason the controller left standing
// reports.
constexpr std::uint8_t PARTNER_REPORTED = 0x08;
constexpr std::uint8_t PAIR_FORMED = 0x02;
constexpr std::uint8_t REASON_PARTNER_NOT_INSTALLED = 1;

// A storage-system controller without a partner left to disable answers
// command status 4 and changes nothing; so does the command with data.
BmicResult disableOther(Json& domain, Json& head, bool noData);

// Whether a storage-system controller entry is held disabled by its partner.
bool isDisabled(const Json& head);

}  // namespace StandIn::PartnerControllers
