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
