#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "bmic_commands.h"
#include "json_values.h"

// Drive erase as a controller runs it: SENSE DRIVE ERASE PROGRESS (0xE5)
// reports one 16-bit word per drive, ERASE DRIVE (0xE4) takes requests in
// the same words. Each drive's erase state is kept in the domain's
// `drive_erase` member (`physical` by drive index, `logical` by unit: state
// and pattern code), so it lasts between runs.
namespace StandIn::DriveErase {

// Erase states, bits 0-2 of a reported word.
constexpr std::uint16_t STATE_ERASING = 2;
constexpr std::uint16_t STATE_COMPLETED = 3;
constexpr std::uint16_t STATE_FAILED = 4;
constexpr std::uint16_t STATE_ABORTED = 5;

// Where the word arrays stand in the block: the physical-drive array from
// byte 24 when the controller takes more than 128 physical drives, the
// logical-drive array behind it when it takes more than 32 logical drives.
// Controllers within those limits keep no array of that kind, and a reply
// longer than 512 bytes states its length at byte 12.
constexpr std::size_t FIRST_ARRAY_OFFSET = 24;

// What 0xE5 answers now: the fixture's `erase_state` members, the layout
// above and every kept drive's word (state | pattern code).
std::vector<std::uint8_t> progressBlock(const Json& domain, const Json& head);

// Answers 0xE5 and 0xE4; nothing for other opcodes. A request is refused
// whole (command status 4, nothing changed) when its arrays are not where
// the controller keeps them, when a word starts an erase of a drive that
// does not exist, is a data or spare drive of an array, or is already being
// or has been erased, names an unknown pattern or the wrong kind of drive,
// stops the erase of a drive that has none, or asks anything else. A stop
// turns a running erase into an aborted one and removes an ended one (the
// drive is usable again). The block's support and option flags are kept.
std::optional<BmicResult> execute(Json& domain, Json& head, const BmicCall& call);

// A running erase has completed at the next start of the library. True
// when anything changed.
bool advance(Json& document);

}  // namespace StandIn::DriveErase
