// Identity publisher: one IDENTIFY CONTROLLER reply per row, the attributes
// the row names checked afterwards (public texts, or private texts marked
// with a leading '*'; an empty expected text: absent). Expected values are
// worked out by hand from the reply's layout.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "interface/storage_mod/array_controller.h"
#include "reads/read_array_controller_info.h"
#include "schema/array_controller.h"

namespace controller_identity_attributes_test {

namespace {

using Operations::ReadArrayControllerInfo;

// One case for check(): a change to an all-zero reply and the attributes expected from it.
struct Row {
    const char* name;
    std::function<void(IDENTIFY_CONTROLLER&)> reply;
    // Public and private attributes may be mixed in one row; the marker belongs to the key and is
    // stripped before the lookup.
    std::vector<std::pair<std::string, std::string>> expected;
    // Placed last with a default, so rows that do not depend on the firmware family can leave it
    // out.
    const char* family = "";
};

void check(const Row& row)
{
    // The limits 32 and 128 given here are the numbers the first row expects for logical volumes
    // and drives per array, although its reply is all zero.
    Common::shared_ptr<Core::Device> device(new Schema::ArrayController(nullptr, false, 32, 128, "identity"));
    auto& controller = dynamic_cast<Schema::ArrayController&>(*device);
    device->publishAttribute(
        Core::AttributePair(Interface::StorageMod::ArrayController::ATTR_NAME_LOCATION,
                            Core::AttributeValue(Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_LOCAL)));
    // The family must be on the device before publishing, since it changes how the same reply is
    // read: feature byte 0 with 0x40 gives split mirror support without a family, but not for
    // PALVIK.
    device->publishPrivateAttribute(
        Core::PrivateAttributePair(Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_FIRMWARE_FAMILY,
                                   Common::Any(Common::string(row.family))));
    IDENTIFY_CONTROLLER identify;
    // Clears the uninitialised local, so a row sets just the fields it is about and the rest read
    // as zero. It also leaves zero bytes after the short texts that some rows copy in.
    std::memset(&identify, 0, sizeof(identify));
    row.reply(identify);
    ReadArrayControllerInfo::publishIdentifyAttributes(controller, identify);
    for (const auto& [key, value] : row.expected) {
        // The marker selects the lookup: private attributes are fetched as an Any and turned into
        // text, public ones are read through getValueString.
        const bool isPrivate = key[0] == '*';
        const std::string name = isPrivate ? key.substr(1) : key;
        // Both branches yield a character pointer that is copied into found within this statement,
        // while the temporaries behind it still exist.
        const std::string found = isPrivate ? device->getPrivateAttribute(name.c_str()).toString().c_str()
                                            : device->getValueString(name.c_str()).c_str();
        EXPECT_EQ(found, value) << row.name << ": " << name;
        // Absence is checked for public attributes alone, as hasAttribute is the counterpart of
        // the public lookup. An empty expected text on a private key would be compared as text and
        // nothing more.
        if (value.empty() && !isPrivate) {
            EXPECT_FALSE(device->hasAttribute(name.c_str())) << row.name << ": " << name;
        }
    }
}

TEST(ControllerIdentityAttributes, PayloadToAttributes)
{
    // The first row fixes the results of a zero reply, and they are not all negative: hot plug,
    // parity RAID and the recovery ROM come out as supported. Later rows show which bits move a
    // result away from that.
    const Row rows[] = {
        {"empty reply of a local controller", [](IDENTIFY_CONTROLLER&) {},
         {{"ATTR_NAME_CONTROLLER_ZMR_MODE", "ATTR_VALUE_CONTROLLER_ZMR_MODE_FALSE"},
          {"ATTR_NAME_LOGICAL_DRIVE_COUNT", "0"},
          {"ATTR_NAME_PHYSICAL_DRIVE_COUNT", "0"},
          {"ATTR_NAME_HOTPLUG_SUPPORTED", "ATTR_VALUE_HOTPLUG_SUPPORTED_TRUE"},
          {"ATTR_NAME_PARITY_RAID_SUPPORTED", "ATTR_VALUE_PARITY_RAID_SUPPORTED_TRUE"},
          {"ATTR_NAME_HARDWARE_REVISION", "ATTR_VALUE_HARDWARE_REVISION_UNKNOWN"},
          {"ATTR_NAME_PORTS", "0"},
          {"ATTR_NAME_FIRMWARE_BUILD", ""},
          {"ATTR_NAME_NVRAM_CHECKSUM_STATUS", ""},
          {"*ATTR_NAME_IO_BYPASS_SUPPORTED", "ATTR_VALUE_IO_BYPASS_SUPPORTED_FALSE"},
          {"*ATTR_NAME_RECOVERY_ROM_SUPPORTED", "ATTR_VALUE_RECOVERY_ROM_SUPPORTED_TRUE"},
          {"*ATTR_NAME_MAX_DRIVES_PER_ARRAY", "128"},
          {"*ATTR_NAME_MAX_LOGICAL_VOLUMES", "32"}}},
        {"ZMR mode",
         [](IDENTIFY_CONTROLLER& r) {
             // ZMR mode takes this flag together with the ROM status below; the next row keeps
             // both and turns the mode off with a daughterboard type of 1.
             r.dwYetMoreControllerFlags = 1u << 5;
             r.bActiveROMStatus = 0x20;
         },
         {{"ATTR_NAME_CONTROLLER_ZMR_MODE", "ATTR_VALUE_CONTROLLER_ZMR_MODE_TRUE"},
          {"*ATTR_NAME_MINIMUM_MEMORY_RAID", "ATTR_VALUE_MINIMUM_MEMORY_RAID_TRUE"}}},
        {"ZMR needs no daughterboard",
         [](IDENTIFY_CONTROLLER& r) {
             r.dwYetMoreControllerFlags = 1u << 5;
             r.bActiveROMStatus = 0x20;
             r.bDaughterboardType = 1;
         },
         {{"ATTR_NAME_CONTROLLER_ZMR_MODE", "ATTR_VALUE_CONTROLLER_ZMR_MODE_FALSE"}}},
        {"present and external drives counted once",
         [](IDENTIFY_CONTROLLER& r) {
             // 0x0F marks drives 0 to 3 and 0x3C marks drives 2 to 5, so the union has six. The
             // top bit of byte 15 adds one more, giving 7, where adding up the maps separately
             // would give 9.
             r.pbBigDrivePresentMap[0] = 0x0F;
             r.pbBigExternalDriveMap[0] = 0x3C;
             r.pbBigExternalDriveMap[15] = 0x80;
         },
         {{"ATTR_NAME_PHYSICAL_DRIVE_COUNT", "7"}}},
        {"extended logical-drive count",
         [](IDENTIFY_CONTROLLER& r) {
             // 0xFF in the byte-sized count hands over to the 16-bit field, so 40 is published and
             // not 255.
             r.bConfiguredLogicalDrives = 0xFF;
             r.wExtendedLogicalUnitCount = 40;
         },
         {{"ATTR_NAME_LOGICAL_DRIVE_COUNT", "40"}}},
        {"memory in 2 KiB units and revision letter",
         [](IDENTIFY_CONTROLLER& r) {
             // Three units of 2048 bytes give 6144.
             r.wTotalAvailableMemorySize = 3;
             r.cMarketingRevision = 'C';
             // A nonzero build number is published as decimal text; the first row shows that zero
             // publishes no attribute.
             r.wFirmwareBuildNumber = 12;
         },
         {{"ATTR_NAME_CONTROLLER_MEMORY_SIZE", "6144"},
          {"ATTR_NAME_HARDWARE_REVISION", "C"},
          {"ATTR_NAME_FIRMWARE_BUILD", "12"}}},
        {"lower-case revision is unknown", [](IDENTIFY_CONTROLLER& r) { r.cMarketingRevision = 'c'; },
         {{"ATTR_NAME_HARDWARE_REVISION", "ATTR_VALUE_HARDWARE_REVISION_UNKNOWN"}}},
        {"SAS without drives per bus",
         [](IDENTIFY_CONTROLLER& r) {
             // With this flag set and the drives per bus left at zero, 256 is expected as the
             // drives per port. The port count is left out although two protocol chips are
             // reported.
             r.bMoreControllerFlags = 0x20;
             r.bProtocolChipCount = 2;
         },
         {{"ATTR_NAME_DRIVES_PER_PORT", "256"},
          {"ATTR_NAME_PORTS", ""},
          {"*ATTR_NAME_FIRMWARE_SUPPORTS_REORDER_COMMAND", "ATTR_VALUE_FIRMWARE_SUPPORTS_REORDER_COMMAND_FALSE"}}},
        {"encryption",
         [](IDENTIFY_CONTROLLER& r) {
             // Bit 0 of feature byte 8 announces encryption. The row after this one has a status
             // word but not this bit, and expects no enabled attribute.
             r.pbFeaturesSupported[8] = 0x01;
             // Bits 0 and 3 together: encryption enabled, the self-test failed and the NVRAM test
             // passed.
             r.wEncryptionStatus = 0x0009;
         },
         {{"*ATTR_NAME_ENCRYPTION_SUPPORTED", "ATTR_VALUE_ENCRYPTION_SUPPORTED_TRUE"},
          {"ATTR_NAME_ENCRYPTION_ENABLED", "ATTR_VALUE_ENCRYPTION_ENABLED_TRUE"},
          {"ATTR_NAME_ENCRYPTION_SELFTEST_STATUS", "ATTR_VALUE_ENCRYPTION_SELFTEST_STATUS_FAILED"},
          {"ATTR_NAME_ENCRYPTION_CSP_NVRAM_STATUS", "ATTR_VALUE_ENCRYPTION_CSP_NVRAM_STATUS_PASSED"}}},
        {"no encryption: no encryption state", [](IDENTIFY_CONTROLLER& r) { r.wEncryptionStatus = 0x0001; },
         {{"ATTR_NAME_ENCRYPTION_ENABLED", ""}}},
        {"later flags present",
         [](IDENTIFY_CONTROLLER& r) {
             r.dwYetMoreControllerFlags = 1u << 9;
             // Long enough for the later flags to count. The next row repeats the same flags with
             // a length of 268, and there they must be ignored: the checksum status is absent and
             // rapid parity initialization is reported as unsupported.
             r.dwFixedStructureLength = 300;
             r.dwEvenMoreControllerFlags = 2u | (1u << 16);
         },
         {{"ATTR_NAME_NVRAM_CHECKSUM_STATUS", "ATTR_VALUE_NVRAM_CHECKSUM_STATUS_USING_BACKUP"},
          {"ATTR_NAME_NCQ_SUPPORTED", "ATTR_VALUE_NCQ_SUPPORTED_TRUE"},
          {"*ATTR_NAME_RAPID_PARITY_INITIALIZATION_SUPPORTED",
           "ATTR_VALUE_RAPID_PARITY_INITIALIZATION_SUPPORTED_TRUE"}}},
        {"later flags beyond a short reply",
         [](IDENTIFY_CONTROLLER& r) {
             r.dwYetMoreControllerFlags = 1u << 9;
             // The flag bits are still filled in below, so this row fails if the publisher reads
             // them without consulting the length.
             r.dwFixedStructureLength = 268;
             r.dwEvenMoreControllerFlags = 2u | (1u << 16);
         },
         {{"ATTR_NAME_NVRAM_CHECKSUM_STATUS", ""},
          {"*ATTR_NAME_RAPID_PARITY_INITIALIZATION_SUPPORTED",
           "ATTR_VALUE_RAPID_PARITY_INITIALIZATION_SUPPORTED_FALSE"}}},
        {"ADG range", [](IDENTIFY_CONTROLLER& r) { r.bADGSupport = 0xC5; },
         {{"ATTR_NAME_IS_ADG_SUPPORTED", "ATTR_VALUE_IS_ADG_SUPPORTED_TRUE"}}},
        {"family branch",
         [](IDENTIFY_CONTROLLER& r) {
             // The row after this one sets the same bit without a family and expects the opposite
             // split mirror result.
             r.pbFeaturesSupported[0] = 0x40;
             // Hot plug is reported as supported for a zero reply, so the FALSE expected here
             // depends on what this row adds.
             r.pbFeaturesSupported[2] = 0x08;
             // Copies four characters without a terminator; the zero fill in check() supplies the
             // bytes after them.
             std::memcpy(r.sOptionRomFWRev, "1.20", 4);
         },
         {{"ATTR_NAME_HOTPLUG_SUPPORTED", "ATTR_VALUE_HOTPLUG_SUPPORTED_FALSE"},
          {"*ATTR_NAME_SPLIT_MIRROR_SUPPORTED", "ATTR_VALUE_SPLIT_MIRROR_SUPPORTED_FALSE"},
          {"ATTR_NAME_PALVIK_OPTION_ROM_FW_REVISION", "1.20"}},
         "ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_PALVIK"},
        {"split mirror outside the family", [](IDENTIFY_CONTROLLER& r) { r.pbFeaturesSupported[0] = 0x40; },
         {{"*ATTR_NAME_SPLIT_MIRROR_SUPPORTED", "ATTR_VALUE_SPLIT_MIRROR_SUPPORTED_TRUE"},
          {"ATTR_NAME_PALVIK_OPTION_ROM_FW_REVISION", ""}}},
        {"compile stamp", [](IDENTIFY_CONTROLLER& r) {
             r.wOffsetToExtendedDrivePresentMap = 300;
             // Twenty characters without the terminator, so the publisher has to take the length
             // from the field and not rely on a zero inside the text.
             std::memcpy(r.sFirmwareCompileTimeStamp, "Dec 01 2026 10:00:00", 20);
             std::memcpy(r.sDDFFVersion, "0102", 4);
         },
         {{"ATTR_NAME_FIRMWARE_COMPILE_STAMP", "Dec 01 2026 10:00:00"},
          {"*ATTR_NAME_DDFF_VERSION", "ATTR_VALUE_DDFF_VERSION_SAS_AND_SATA"}}},
    };
    for (const Row& row : rows)
        check(row);
}

}  // namespace

}  // namespace controller_identity_attributes_test
