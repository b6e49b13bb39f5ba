#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "completion.h"

namespace StandIn {

// A firmware image as a device received it through WRITE BUFFER or ATA
// DOWNLOAD MICROCODE.
struct ReceivedImage {
    std::vector<std::uint8_t> bytes;
    std::uint32_t steps = 0;     // transfers that carried data
    std::uint8_t lastMode = 0;   // WRITE BUFFER mode (or 0x92 for ATA) of the last step
    bool activated = false;      // a saving mode was used, or deferred microcode was activated
};

// What SCSI writes change on one simulated target. It lives as long as the
// process: every test runs in a fresh child, and the state file holds only
// the BMIC configuration. Reached only under the library's one lock.
struct ScsiState {
    bool initialised = false;
    std::map<std::uint8_t, std::vector<std::uint8_t>> modePages;  // page code -> page bytes
    std::uint32_t logSelects = 0;
    std::vector<std::uint8_t> lastLogSelect;                      // CDB of the last LOG SELECT
    std::array<std::uint8_t, 2> zoning{};
    std::vector<std::uint8_t> switchConfiguration;                // 352 bytes
    std::array<std::uint8_t, 32> chassisSerial{};
    std::array<std::uint8_t, 256> autoRevTable{};
    std::uint8_t autoRevOffset = 0;                               // selected by the last SEND 0x90
    // Access control.
    bool accessInitialised = false;
    std::array<std::uint8_t, 8> managementKey{};
    bool accessControlEnabled = true;
    std::uint32_t aclGeneration = 1;
    std::vector<std::uint8_t> acePages;                           // the ACE pages as last managed
    std::uint32_t aceCount = 0;
    std::uint32_t attributeGeneration = 1;
    std::vector<std::array<std::uint8_t, 40>> hostAttributes;
    std::vector<std::pair<std::uint8_t, std::string>> hostModes;
    // CISS.
    std::uint32_t scans = 0;
    std::uint32_t sobReads = 0;
    ReceivedImage image;
};

// The state of the target with that key, created on first use.
ScsiState& scsiState(const std::string& key);

}  // namespace StandIn
