#include "kept_sep_firmware.h"

#include <cstdlib>
#include <ctime>

#include "firmware_opcodes.h"

namespace StandIn::KeptSepFirmware {

namespace {

// Larger than any processor image a test sends; a download past it is
// refused rather than kept growing in the state file.
const KeptFirmwareDownload::Rules SEP_DOWNLOAD{SEP_MAGIC, 4u << 20, true};

// A reset restarts the processor; it answers again once its wait has passed.
void sepRestart(Json& entry, std::uint64_t now) {
    Json& firmware = entry["firmware"];
    const std::uint64_t wait = memberNumber(firmware, "reset_seconds", 0);
    if (wait != 0)
        firmware["back_at"] = now + wait;
}

}  // namespace

Json* addressedEntry(Json& domain, std::uint64_t address) {
    const auto found = domain.find("addressed_devices");
    if (found == domain.end() || !found->is_array()) return nullptr;
    for (auto& device : *found)
        if (device.is_object() && device.contains("address") && jsonNumber(device["address"], "address") == address)
            return &device;
    return nullptr;
}

std::uint64_t clockNow() {
    const char* clock = std::getenv("KRNVXM_CLOCK");
    if (clock != nullptr && *clock != '\0') return std::strtoull(clock, nullptr, 10);
    return static_cast<std::uint64_t>(std::time(nullptr));
}

bool away(const Json& entry, std::uint64_t now) {
    return entry.is_object() && entry.contains("firmware") && now < memberNumber(entry["firmware"], "back_at", 0);
}

bool handles(const Json& entry, const ScsiCall& call, std::uint64_t now) {
    if (!entry.is_object() || !entry.contains("firmware")) return false;
    return away(entry, now) || KeptFirmwareDownload::isWriteBuffer(call);
}

SepOutcome execute(Json& entry, const ScsiCall& call, std::uint64_t now) {
    if (away(entry, now)) return {Completion::invalidCommand(), false};
    SepOutcome outcome = KeptFirmwareDownload::writeBuffer(entry, SEP_DOWNLOAD, call, true);
    // Mode 0F is also how a processor is reset: with nothing deferred it
    // restarts on the firmware it has.
    if (FirmwareOpcodes::bufferMode(call.cdb) == FirmwareOpcodes::MODE_ACTIVATE && outcome.completion.scsiStatus == 0) {
        sepRestart(entry, now);
        outcome.changed = true;
    }
    return outcome;
}

}  // namespace StandIn::KeptSepFirmware
