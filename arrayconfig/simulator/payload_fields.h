#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "json_values.h"

namespace StandIn {

// How one member of a payload or library record lies in its bytes. Numbers are
// little-endian; Text is a fixed-width text padded with NUL bytes; Bytes is a
// fixed-width byte string; U16Array is width / 2 little-endian 16-bit numbers.
enum class FieldKind { U8, U16, U32, U64, Text, Bytes, U16Array };

struct PayloadField {
    const char* name;
    std::uint32_t offset;
    FieldKind kind;
    std::uint32_t width;  // bytes
};

// A layout names its members as the payload catalogue does (BMIC payloads) or
// in lower case with underscores (the library's own records). Bytes that no
// member names are reserved and stay zero.
struct PayloadLayout {
    const char* name;
    std::uint32_t size;
    std::span<const PayloadField> fields;
};

// BMIC payloads.
const PayloadLayout& identifyControllerLayout();       // IDENTIFY_CONTROLLER, 512
const PayloadLayout& controllerParametersLayout();     // CONTROLLER_PARAMETERS, 512
const PayloadLayout& redundantParametersLayout();      // REDUNDANT_CONTROLLER_PARAMETERS, 512
const PayloadLayout& subsystemParametersLayout();      // SUBSYSTEM_PARAMETERS, 1600
const PayloadLayout& logicalDriveConfigLayout();       // LOGICAL_DRIVE_CONFIG, 512
const PayloadLayout& identifyLogicalDriveLayout();     // IDENTIFY_LOGICAL_DRIVE, 512
const PayloadLayout& expansionAbilityLayout();         // SENSE_EXPANSION_ABILITY, 512
const PayloadLayout& externalBoxParametersLayout();    // EXTERNAL_BOX_PARAMETERS, 512
const PayloadLayout& busParametersLayout();            // SENSE_BUS_PARAMETERS, 1024
const PayloadLayout& mnpStatusLayout();                // MNP_STATUS, 512
const PayloadLayout& mnpDelayLayout();                 // MNP_DELAY, 512
const PayloadLayout& mnpStatisticsLayout();            // SENSE_MNP_STATISTICS, 512
const PayloadLayout& surfaceStatusLayout();            // SURFACE_STATUS, 1536
const PayloadLayout& surfaceDelayLayout();             // SURFACE_DELAY, 512
const PayloadLayout& cacheConfigStatusLayout();        // CACHE_CONFIG_STATUS, 512
const PayloadLayout& flushDisableCacheLayout();        // FLUSH_DISABLE_CACHE, 512
const PayloadLayout& luCacheCreateLayout();            // LU_CACHE_CREATE (and LU_CACHE_SENSE), 512
const PayloadLayout& luCacheStatsLayout();             // LU_CACHE_STATS, 512
const PayloadLayout& luCacheRamInfoLayout();           // LU_CACHE_RAM_INFO, 512
const PayloadLayout& lockManagementLayout();           // LOCK_MANAGEMENT_BUFFER, 4
const PayloadLayout& deferredUpdateStatusLayout();     // SENSE_DEFERRED_UPDATE_STATUS, 156
const PayloadLayout& physicalDriveStatusLayout();      // PHYSICAL_DRIVE_STATUS, 2048
const PayloadLayout& specialInquiryLayout();           // PASS_THROUGH_SPECIAL_INQUIRY, 802
const PayloadLayout& maintenanceLayout();              // MAINTENANCE_OPERATION, 512
const PayloadLayout& eraseStateLayout();               // ERASE_STATE, 512
const PayloadLayout& reorderLogicalDrivesLayout();     // REORDER_LOGICAL_DRIVES, 512
const PayloadLayout& logicalDriveStatusLayout();       // LOGICAL_DRIVE_STATUS, 1536
const PayloadLayout& labelLogicalDriveLayout();        // LABEL_LOGICAL_DRIVE, 512
const PayloadLayout& mirrorDrivePairInfoLayout();      // MIRROR_DRIVE_PAIR_INFO, 1024

// The library's information records.
const PayloadLayout& hostDeviceInfoLayout();      // class 1, 624
const PayloadLayout& fibreDeviceInfoLayout();     // class 2, 24
const PayloadLayout& remoteDeviceInfoLayout();    // class 6, 76
const PayloadLayout& logicalDriveRecordLayout();  // class 7, 328
const PayloadLayout& driverCapabilityLayout();    // class 8, 12
const PayloadLayout& objectNumberLayout();        // class 11, 4
const PayloadLayout& csmiDeviceRecordLayout();    // class 17, 20

const PayloadField* findField(const PayloadLayout& layout, std::string_view name);

// Writes the members of a JSON object into a payload buffer of the layout's
// size. A member the layout does not name, or a value that does not fit its
// field, is a FixtureError.
void writeFields(const PayloadLayout& layout, const Json& members, std::uint8_t* payload);

// Every named member of a payload as JSON, in the form writeFields reads:
// numbers, texts (or {"hex": ...} for a text that is not plain), hexadecimal
// byte strings and arrays of numbers.
Json readFields(const PayloadLayout& layout, const std::uint8_t* payload);

// Throws a FixtureError when a JSON object names a member the layout lacks or
// gives a value that would not fit.
void checkFields(const PayloadLayout& layout, const Json& members, const std::string& where);

}  // namespace StandIn
