#include "completion.h"

#include <algorithm>
#include <cstring>

namespace StandIn {

namespace {
constexpr std::uint32_t FIXED_SENSE_LENGTH = 18;
constexpr std::uint8_t FIXED_SENSE_CURRENT = 0x70;
constexpr std::uint8_t ADDITIONAL_SENSE_LENGTH = FIXED_SENSE_LENGTH - 8;
}  // namespace

std::uint32_t writeSense(const Completion& completion, std::uint8_t* buffer, std::uint32_t capacity) {
    if (!completion.hasSense || buffer == nullptr) return 0;
    std::uint8_t sense[FIXED_SENSE_LENGTH] = {};
    sense[0] = FIXED_SENSE_CURRENT;
    sense[2] = completion.senseKey & 0x0F;
    sense[7] = ADDITIONAL_SENSE_LENGTH;
    sense[12] = completion.asc;
    sense[13] = completion.ascq;
    const std::uint32_t count = std::min(capacity, FIXED_SENSE_LENGTH);
    std::memcpy(buffer, sense, count);
    return count;
}

}  // namespace StandIn
