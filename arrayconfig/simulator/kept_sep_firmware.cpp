/*
 * Keeps the firmware state of enclosure processors: their downloads, the restart after an
 * activation and the time they stay unreachable. A restart stores the moment of return in the
 * entry, and away() compares it with the clock value the caller passes in. The caller should read
 * clockNow() once and use that value for both handles() and execute(). Other functions carry the
 * kept revision into the drive record and the SCSI view, so that these report the same version.
 */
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
    // Restarting at 1000 with a wait of 30 stores 1030: the processor is away at 1029 and back at
    // 1030. With no wait nothing is stored and it stays reachable.
    const std::uint64_t wait = memberNumber(firmware, "reset_seconds", 0);
    if (wait != 0)
        firmware["back_at"] = now + wait;
}

}  // namespace

// The first matching entry wins. The pointer leads into the domain itself, so changes through it
// change the document, and it must not be used after the document is replaced.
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
    // The variable is read at each call, so a new value takes effect within a running process.
    // Text that does not begin with a number counts as 0.
    if (clock != nullptr && *clock != '\0') return std::strtoull(clock, nullptr, 10);
    return static_cast<std::uint64_t>(std::time(nullptr));
}

bool away(const Json& entry, std::uint64_t now) {
    return entry.is_object() && entry.contains("firmware") && now < memberNumber(entry["firmware"], "back_at", 0);
}

std::uint16_t deviceNumber(std::uint64_t address) {
    const unsigned bus = static_cast<unsigned>(address >> 56) & 0x3F;
    const unsigned target = static_cast<unsigned>(address >> 48) & 0xFF;
    // Bus 1, target 2 gives 256 + 2 - 256 = 2. Bus 0, target 5 goes below zero and wraps to 65285
    // in sixteen bits.
    return static_cast<std::uint16_t>(bus * 256 + target - 256);
}

bool awayFromLists(const Json& domain, const Json& entry, std::uint64_t now) {
    if (away(entry, now)) return true;
    if (!entry.is_object() || !entry.contains("index") || !domain.contains("addressed_devices")) return false;
    const std::uint64_t index = jsonNumber(entry["index"], "physical drive index");
    // The drive entry holds no restart time of its own, so it is hidden through the processor
    // whose device number equals its index.
    for (const auto& sep : domain["addressed_devices"])
        if (away(sep, now) && sep.contains("address") && deviceNumber(jsonNumber(sep["address"], "address")) == index)
            return true;
    return false;
}

Json identifiedDrive(const Json& domain, const Json& drive) {
    Json identified = drive;
    if (!drive.contains("index") || !domain.contains("addressed_devices")) return identified;
    const std::uint64_t index = jsonNumber(drive["index"], "physical drive index");
    for (const auto& sep : domain["addressed_devices"]) {
        if (!sep.is_object() || !sep.contains("firmware") || !sep.contains("address") ||
            deviceNumber(jsonNumber(sep["address"], "address")) != index)
            continue;
        const Json empty = Json::object();
        // A processor without a kept revision yields an empty text, which still replaces the
        // revision in the copy.
        const std::string revision = memberText(sep.contains("inquiry") ? sep["inquiry"] : empty, "revision", "");
        if (!identified.contains("identify_physical_drive") || !identified["identify_physical_drive"].is_object())
            identified["identify_physical_drive"] = Json::object();
        identified["identify_physical_drive"]["sDriveFirmwareRevision"] = revision;
        break;
    }
    return identified;
}

void reportKeptVersion(const Json& entry, ScsiDevice& device) {
    if (!entry.is_object() || !entry.contains("firmware")) return;
    if (!device.settings.is_object()) device.settings = Json::object();
    // The caller must have filled in the revision and the settings before this call, as both are
    // used here. A component without a type counts as type 0.
    device.settings["enclosure_revision"] = device.revision;
    auto versions = device.settings.find("subcomponent_versions");
    if (versions == device.settings.end() || !versions->is_array()) return;
    // Type 0 is the processor itself; the versions of its other components
    // (power supplies, fans...) are no part of its firmware.
    for (auto& version : *versions)
        if (version.is_object() && memberNumber(version, "type", 0) == 0) version["version"] = device.revision;
}

bool handles(const Json& entry, const ScsiCall& call, std::uint64_t now) {
    if (!entry.is_object() || !entry.contains("firmware")) return false;
    return away(entry, now) || KeptFirmwareDownload::isWriteBuffer(call);
}

SepOutcome execute(Json& entry, const ScsiCall& call, std::uint64_t now) {
    // This comes first because handles() lets every command through while the processor is away,
    // including ones that are no WRITE BUFFER and must not reach writeBuffer().
    if (away(entry, now)) return {Completion::invalidCommand(), false};
    SepOutcome outcome = KeptFirmwareDownload::writeBuffer(entry, SEP_DOWNLOAD, call, true);
    // Mode 0F is also how a processor is reset: with nothing deferred it
    // restarts on the firmware it has.
    if (FirmwareOpcodes::bufferMode(call.cdb) == FirmwareOpcodes::MODE_ACTIVATE && outcome.completion.scsiStatus == 0) {
        sepRestart(entry, now);
        // With nothing deferred writeBuffer() reports no change, yet the restart may have stored a
        // return time that has to be kept.
        outcome.changed = true;
    }
    return outcome;
}

}  // namespace StandIn::KeptSepFirmware
