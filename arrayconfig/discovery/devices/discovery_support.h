// What the discover operations below a controller share: the attribute texts
// they test that the device classes do not declare, the logical-drive count of
// an IDENTIFY CONTROLLER reply, and the rule that keeps known children when a
// visit cannot finish.
#ifndef ARRAYCONFIG_DISCOVERY_DEVICES_DISCOVERY_SUPPORT_H
#define ARRAYCONFIG_DISCOVERY_DEVICES_DISCOVERY_SUPPORT_H

#include <cstddef>
#include <cstdint>

#include "commands/drive_maps.h"
#include "commands/payloads/controller_payloads.h"
#include "commands/payloads/physical_drive_payloads.h"
#include "common/pointers.h"
#include "common/string.h"
#include "core/attributes.h"
#include "core/device.h"
#include "core/device_operation.h"
#include "schema/array_controller.h"

namespace Core {
// Texts of attributes that controller discovery and the controller reads
// publish. The location value is the array controller's own.
// Published by physical-drive discovery.
}  // namespace Core

namespace Operations::DiscoverySupport {

// The kind every discover operation below a controller reports, and the
// passes it runs in: all of them.
inline constexpr int DISCOVER_KIND = Core::DeviceOperation::KIND_DISCOVER;
inline constexpr int ALL_DISCOVERY_PASSES = Core::DeviceOperation::PHASES_FIRST_PASSES;

// bConfiguredLogicalDrives, or the extended count when that byte says 255.
constexpr std::uint8_t EXTENDED_COUNT_MARK = 0xFF;
inline std::uint16_t configuredLogicalDrives(const IDENTIFY_CONTROLLER& identify)
{
    return identify.bConfiguredLogicalDrives == EXTENDED_COUNT_MARK ? identify.wExtendedLogicalUnitCount
                                                                     : identify.bConfiguredLogicalDrives;
}

// bMoreControllerFlags bit 5: the controller has SAS features.
constexpr std::uint8_t MORE_FLAGS_SAS_FEATURES = 0x20;
inline bool hasSasFeatures(const IDENTIFY_CONTROLLER& identify)
{
    return (identify.bMoreControllerFlags & MORE_FLAGS_SAS_FEATURES) != 0;
}

// True when the device carries the attribute with exactly this text.
bool hasText(const Core::Device& device, const char* name, const char* value);

// The shared pointer of a visited device (its parent's entry, or the root's
// own pointer); empty for a device that hangs nowhere.
Common::shared_ptr<Core::Device> sharedOf(Core::Device& device);

// The drive indexes that lie in a drive-cage box, as physical-drive and
// tape-drive discovery split their devices: on a cage its own box; on a
// parallel-SCSI controller every server cage box (probed with SENSE BUS
// PARAMETERS); on a SAS controller the bus maps of the boxes that answer as
// cages or with bays, up to the announced enclosure count.
void buildCageMap(Core::Device& device, BMICDevice& access, const IDENTIFY_CONTROLLER& identify, bool sas,
                  PhysicalDriveMap& cages);

// A visit that fails part-way publishes nothing, and the pass would then
// detach every known child of the kind it discovers: a single transient
// command failure would drop arrays or drives from the tree, and a capture
// would silently omit them. Instead every known child of that type is
// published again as its own twin, which clears its stale mark and leaves
// its data as it was; the failure stays in the visit's result.
void keepKnownChildren(Core::Device& parent, const char* typeValue);

// Free text from a device or another host, with every control character
// (below 0x20 and 0x7F) removed, so that a reply cannot break the lines of a
// capture or error file.
Common::string printableText(const char* text, std::size_t length);

inline bool bit(std::uint64_t value, unsigned n)
{
    return ((value >> n) & 1u) != 0;
}

// Vendor texts of the server drive cages, blank-padded to the 8 characters
// of the inquiry field, and the product prefix they carry.
inline constexpr const char* CAGE_VENDORS[] = {"KORRIN  ", "VXW     "};
inline constexpr char CAGE_PRODUCT_PREFIX[] = "TERRAVEN";

// True when the box answered its inquiry as a server drive cage.
bool isServerCage(const SENSE_BUS_PARAMETERS& box);

}  // namespace Operations::DiscoverySupport

#endif
