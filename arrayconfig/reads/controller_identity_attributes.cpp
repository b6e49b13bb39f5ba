// The identity publisher: one IDENTIFY CONTROLLER reply turned into the
// controller's identity, limits, feature flags and encryption state. Flags
// take the value pair named after their key (ATTR_NAME_X: ATTR_VALUE_X_TRUE
// and ATTR_VALUE_X_FALSE).
#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "commands/controller_commands.h"
#include "commands/drive_map_instances.h"
#include "commands/scsi_status.h"
#include "common/size_utils.h"
#include "core/attributes.h"
#include "discovery/capability_mask.h"
#include "interface/config_mod/array.h"
#include "interface/flash_mod/array_controller.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/physical_drive.h"
#include "reads/attribute_publishing.h"
#include "reads/read_array_controller_info.h"
#include "schema/array_controller.h"
#include "schema/owning_controller.h"

namespace StorageArrayController = Interface::StorageMod::ArrayController;

namespace Operations {

namespace {

using namespace AttributePublishing;

// Controllers of these two families take their hotplug support from feature bits and are denied
// split mirroring. Others are taken to support hotplug.
constexpr auto& DRAVELON_FAMILY = StorageArrayController::ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_DRAVELON;
constexpr auto& PALVIK_FAMILY = StorageArrayController::ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_PALVIK;
// The maker's product data: the model that always offers video on demand
// and the model with an ADG enabler module.
constexpr auto& VOD_MODEL = StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_HARROWAY;
constexpr auto& ADG_ENABLER_MODEL = StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_DUNMERE;
// The one non-zero module status that counts as OK. Zero publishes no status, and other values are
// published as failed.
constexpr std::uint8_t ADG_ENABLER_OK = 7;
// Both ends belong to the range, so 0xC0 and 0xC9 mean support while 0xBF and 0xCA do not.
constexpr std::uint8_t ADG_SUPPORT_FIRST = 0xC0;
constexpr std::uint8_t ADG_SUPPORT_LAST = 0xC9;
// wTotalAvailableMemorySize counts 2 KiB units.
constexpr std::uint32_t MEMORY_UNIT = 2048;
// A SAS controller reporting no drives per port addresses up to 256.
constexpr unsigned SAS_DRIVES_PER_PORT = 256;
// The compile stamp lies at 244; an offset member beyond it shows that the
// fixed part of the reply reaches past the stamp.
constexpr std::uint16_t COMPILE_STAMP_END = 244;
// Divisor from bytes to the KB values of the SSD cache sizes. The division drops any remainder.
constexpr std::uint32_t KILOBYTE = 1024;
// bNVRAMFlags bits 2 and 3: HBA mode on.
constexpr std::uint8_t HBA_MODE_FLAGS = 0x0C;
// dwEvenMoreControllerFlags counts only when the fixed part reaches it.
constexpr std::uint32_t EVEN_MORE_FLAGS_OFFSET = 268;

// The value texts of a flag key. Interned, so that a private flag holds a
// pointer that is the same for the same text, as a pointer to a constant is.
const char* flagValue(const char* name, const char* suffix)
{
    // Nodes of a std::set do not move when others are added, and nothing is erased here, so a
    // pointer handed out stays valid while the set exists. Swapping it for a container that
    // relocates its strings would break attributes already published.
    static std::set<std::string> texts;
    std::string text(name);
    const std::string prefix(StorageArrayController::ATTR_NAME_);
    // Only a prefix at the very start is exchanged. A key without it keeps its text and just gains
    // the suffix.
    if (text.compare(0, prefix.size(), prefix) == 0)
        text.replace(0, prefix.size(), StorageArrayController::ATTR_VALUE_);
    text += suffix;
    // insert returns the entry already there if the text is known, which is what makes the pointer
    // the same on repeated calls.
    return texts.insert(text).first->c_str();
}

// Publishes a flag as text, and publishes false as well as true, so a reader can tell a cleared
// flag from one that was not reported.
void publicFlag(Core::Device& device, const char* name, bool set)
{
    publishText(device, name, flagValue(name, set ? "_TRUE" : "_FALSE"));
}

void privateFlag(Core::Device& device, const char* name, bool set)
{
    // The value stored is the interned pointer itself, not a string object, so it must come from
    // flagValue and not from a temporary text.
    publishPrivate(device, name, Common::Any(flagValue(name, set ? "_TRUE" : "_FALSE")));
}

// Tests bit n of one feature byte. There is no range check, so callers must keep to bytes that
// exist in the reply. Those used below run from 0 to 8.
bool feature(const IDENTIFY_CONTROLLER& identify, unsigned byte, unsigned n)
{
    return bit(identify.pbFeaturesSupported[byte], n);
}

}  // namespace

// Publishes the reply roughly field by field, with a few values that depend on each other or on
// further commands. It relies on location, controller name and firmware family being on the
// controller already. In turn it sets the logical drive count that
// publishCacheAndBatteryAttributes reads, so it belongs before that call. It returns nothing, and
// the extra commands use a local status, so their failure only leaves attributes out.
void ReadArrayControllerInfo::publishIdentifyAttributes(Schema::ArrayController& controller,
                                                        const IDENTIFY_CONTROLLER& identify)
{
    const std::uint32_t yetMore = identify.dwYetMoreControllerFlags;
    // The controller is given the new reply before it is asked about SAS features. The answer
    // taken here then steers the port count, the reorder flag and the drives per port, so keep
    // this step first.
    controller.updateIdentifyFlags(identify);
    const bool sas = controller.isSASFeaturesSupported();

    // The three conditions must hold together. Bit 5 alone is also published further down, as
    // minimum-memory RAID.
    publicFlag(controller, StorageArrayController::ATTR_NAME_CONTROLLER_ZMR_MODE,
               bit(yetMore, 5) && bit(identify.bActiveROMStatus, 5) && identify.bDaughterboardType == 0);
    // Zero publishes nothing. The value goes to the owning controller, which need not be this
    // object, so code that looks for it must search there. If no shared pointer or no owner is
    // found, the step is skipped.
    if (identify.dwMaximumSafeFullStripeSizeMB != 0) {
        const Common::shared_ptr<Core::Device> self = controller.getSharedThis();
        const Common::shared_ptr<Core::Device> owner = self ? findOwningController(self) : self;
        if (owner)
            publishPrivate(*owner, StorageArrayController::ATTR_NAME_MAX_SAFE_FULL_STRIPE_SIZE,
                           // Reported in MiB, published in blocks.
                           Common::Any(static_cast<unsigned long long>(identify.dwMaximumSafeFullStripeSizeMB) *
                                       static_cast<unsigned long long>(SizeUtils::BLOCKS_PER_MB)));
    }
    // Either of the two bytes being non-zero is enough, and which cable is concerned is not kept.
    privateFlag(controller, StorageArrayController::ATTR_NAME_HAS_SWAPPED_CABLE_FLAGS,
                identify.bSwappedCableFlags != 0 || identify.bMoreSwappedCableFlags != 0);
    // Published in bytes: a reported 256 becomes 524288.
    publishValue(controller, StorageArrayController::ATTR_NAME_CONTROLLER_MEMORY_SIZE,
                 Common::Any(static_cast<unsigned int>(identify.wTotalAvailableMemorySize * MEMORY_UNIT)));

    // Drive counts are published for the local controller only. For any other location these two
    // attributes are not touched here, which also affects the dirty-cache test in the cache
    // publisher.
    if (hasText(controller, StorageArrayController::ATTR_NAME_LOCATION,
                StorageArrayController::ATTR_VALUE_LOCATION_LOCAL)) {
        // The one-byte count uses 0xFF as a marker for the wider field. A value of 12 is published
        // as it stands, while 255 means that wExtendedLogicalUnitCount is taken instead.
        publishNumber(controller, StorageArrayController::ATTR_NAME_LOGICAL_DRIVE_COUNT,
                      identify.bConfiguredLogicalDrives == 0xFF ? identify.wExtendedLogicalUnitCount
                                                                : identify.bConfiguredLogicalDrives);
        // The maps are read through the payload's bounds: an offset member
        // that points outside the reply reads as no drives.
        Common::copy_ptr<IDENTIFY_CONTROLLER> payload(1, false, sizeof(IDENTIFY_CONTROLLER));
        // The maps read from a payload pointer, while only a reference is at hand, so the reply is
        // copied into a buffer of its own. Both maps then use the same copy.
        std::memcpy(payload.get(), &identify, sizeof(IDENTIFY_CONTROLLER));
        DriveMaps::DrivesPresent present(controller);
        DriveMaps::ExternalDrives external(controller);
        present.readFrom(payload);
        external.readFrom(payload);
        // The maps are merged before counting, so that a drive marked in both is not counted
        // twice, as it would be if two counts were added.
        present |= external;
        publishNumber(controller, StorageArrayController::ATTR_NAME_PHYSICAL_DRIVE_COUNT, present.count());
    }
    privateFlag(controller, StorageArrayController::ATTR_NAME_FIRMWARE_SUPPORTS_NOBATTERY_WRITE_CACHE,
                bit(yetMore, 27));

    // The family is a private attribute and has to be set before this point. If it is missing, the
    // controller is handled like one outside both families.
    const bool familyBranch =
        hasPrivateText(controller, StorageArrayController::ATTR_NAME_CONTROLLER_FIRMWARE_FAMILY,
                       DRAVELON_FAMILY) ||
        hasPrivateText(controller, StorageArrayController::ATTR_NAME_CONTROLLER_FIRMWARE_FAMILY,
                       PALVIK_FAMILY);
    // The default for controllers outside the two families, whose hotplug bits are not consulted.
    bool hotplug = true;
    if (familyBranch) {
        privateFlag(controller, StorageArrayController::ATTR_NAME_FIRMWARE_SUPPORTS_DRAVELON_HOTPLUG,
                    feature(identify, 2, 0));
        privateFlag(controller, StorageArrayController::ATTR_NAME_FIRMWARE_ENABLES_DRAVELON_HOTPLUG,
                    feature(identify, 2, 1));
        privateFlag(controller, StorageArrayController::ATTR_NAME_PALVIK_BASE_SUPPORT, feature(identify, 2, 3));
        // Without base support the option ROM revision and build are not published, so a reader
        // has to allow for their absence.
        if (feature(identify, 2, 3)) {
            publishText(controller, StorageArrayController::ATTR_NAME_PALVIK_OPTION_ROM_FW_REVISION,
                        fieldText(identify.sOptionRomFWRev));
            publishNumber(controller, StorageArrayController::ATTR_NAME_PALVIK_OPTION_ROM_FW_BUILD,
                          identify.wOptionRomFWBuild);
        }
        // The order of names is the order of bits: the first belongs to bit 4 of feature byte 2
        // and the last to bit 7. Reordering the list would silently exchange the flags.
        const char* const byte2[] = {StorageArrayController::ATTR_NAME_PALVIK_ACCEL_PCI_INSTALLED,
                                     StorageArrayController::ATTR_NAME_PALVIK_ACCEL_PCI_FUNCTIONAL,
                                     StorageArrayController::ATTR_NAME_PALVIK_I2C_FUNCTIONAL,
                                     StorageArrayController::ATTR_NAME_PALVIK_SAS_SUPPORTED};
        for (unsigned i = 0; i < 4; ++i)
            privateFlag(controller, byte2[i], feature(identify, 2, 4 + i));
        // Matched by position to bits 0 to 2 of feature byte 3. The cache publisher tests bits 1
        // and 2 directly before it looks for dirty data, so the two places must agree on their
        // meaning.
        const char* const byte3[] = {StorageArrayController::ATTR_NAME_PALVIK_SAS_ENABLED,
                                     Interface::FlashMod::ArrayController::ATTR_NAME_PALVIK_CACHE_SUPPORTED,
                                     Interface::FlashMod::ArrayController::ATTR_NAME_PALVIK_CACHE_INSTALLED};
        for (unsigned i = 0; i < 3; ++i)
            privateFlag(controller, byte3[i], feature(identify, 3, i));
        // Public hotplug support follows the enabling bit, not the supporting bit 0. Firmware that
        // supports hotplug but has it switched off is therefore published as not supporting it.
        hotplug = feature(identify, 2, 1);
    }

    const bool encryption = feature(identify, 8, 0);
    privateFlag(controller, StorageArrayController::ATTR_NAME_ENCRYPTION_SUPPORTED, encryption);
    // The encryption status word is read only when encryption is supported. Otherwise the support
    // flag is false and none of the detailed attributes are published.
    if (encryption) {
        // One word holds all that follows: bits 0 to 2 are modes, 3 to 5 test results and 6 to 12
        // states. A value of 0x0041 has bits 0 and 6 set, so encryption is enabled, a data rekey
        // is in progress and the three tests have passed.
        const std::uint16_t status = identify.wEncryptionStatus;
        publicFlag(controller, StorageArrayController::ATTR_NAME_ENCRYPTION_ENABLED, bit(status, 0));
        publicFlag(controller, StorageArrayController::ATTR_NAME_ENCRYPTION_FIPS_ENABLED, bit(status, 1));
        publicFlag(controller, StorageArrayController::ATTR_NAME_ENCRYPTION_STANDALONE_MODE_ENABLED, bit(status, 2));
        const char* const tests[] = {StorageArrayController::ATTR_NAME_ENCRYPTION_SELFTEST_STATUS,
                                     StorageArrayController::ATTR_NAME_ENCRYPTION_CSP_NVRAM_STATUS,
                                     StorageArrayController::ATTR_NAME_ENCRYPTION_RTC_SRAM_STATUS};
        // Here a set bit means failure. These keys take a PASSED or FAILED ending, so flagValue is
        // called directly instead of through publicFlag.
        for (unsigned i = 0; i < 3; ++i)
            publishText(controller, tests[i], flagValue(tests[i], bit(status, 3 + i) ? "_FAILED" : "_PASSED"));
        const char* const states[] = {
            StorageArrayController::ATTR_NAME_ENCRYPTION_DATA_REKEY_IN_PROGRESS,
            StorageArrayController::ATTR_NAME_ENCRYPTION_KEY_REKEY_IN_PROGRESS,
            StorageArrayController::ATTR_NAME_ENCRYPTION_IKEY_REKEY_IN_PROGRESS,
            StorageArrayController::ATTR_NAME_ENCRYPTION_BUSY,
            StorageArrayController::ATTR_NAME_ENCRYPTION_LOCAL_KEY_CACHE_ENABLED,
            StorageArrayController::ATTR_NAME_ENCRYPTION_CRYPTO_OFFICER_PASSWORD_SET,
            StorageArrayController::ATTR_NAME_ENCRYPTION_USER_PASSWORD_SET};
        // The list order fixes the bit, from data rekey at bit 6 to the user password at bit 12.
        // New states have to be added at the end.
        for (unsigned i = 0; i < 7; ++i)
            publicFlag(controller, states[i], bit(status, 6 + i));
    }

    const bool ssdCaching = feature(identify, 6, 0);
    privateFlag(controller, StorageArrayController::ATTR_NAME_SSD_CACHING_SUPPORTED, ssdCaching);
    if (ssdCaching) {
        // The RAID-level flags need this switch as well as the firmware's bit. With the switch off
        // all three are published as false, even where caching itself is supported.
        const bool debug = Interface::StorageMod::CapabilityMaskSwitches::m_EnableAcousticDebug;
        privateFlag(controller, StorageArrayController::ATTR_NAME_SSD_CACHING_RAID1_RAID10_ENABLED,
                    debug && feature(identify, 6, 1));
        privateFlag(controller, StorageArrayController::ATTR_NAME_SSD_CACHING_RAID5_RAID50_ENABLED,
                    debug && feature(identify, 6, 2));
        privateFlag(controller, StorageArrayController::ATTR_NAME_SSD_CACHING_RAID6_RAID60_ENABLED,
                    debug && feature(identify, 6, 3));
        // A failed read leaves the sizes out; it is no failure of the read.
        SenseControllerCacheRamInfo ramInfo;
        // The command gets its own status object, so an error ends here and does not reach the
        // result of the whole read.
        Core::OperationReturn local(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
        if (sendCommandPublishStatus(ramInfo, controller, local)) {
            LU_CACHE_RAM_INFO info;
            // The copy is limited by both the structure and the received payload, so a short reply
            // is not read past its end and a long one does not overrun info.
            std::memcpy(&info, ramInfo.payload(), std::min(sizeof(info), ramInfo.m_payload.size()));
            // Whole KB only: 1536 bytes are published as 1.
            publishPrivate(controller,
                           StorageArrayController::ATTR_NAME_SSD_CACHING_MEMORY_AVAILABLE_KB,
                           Common::Any(static_cast<unsigned int>(info.dwMemoryAvailableForLUCacheBytes / KILOBYTE)));
            publishPrivate(controller, StorageArrayController::ATTR_NAME_SSD_CACHING_MEMORY_USED_KB,
                           Common::Any(static_cast<unsigned int>(info.dwMemoryUsedForLUCacheBytes / KILOBYTE)));
        }
    }
    privateFlag(controller, Interface::ConfigMod::Array::ATTR_NAME_NWAY_MIRRORING_SUPPORTED, feature(identify, 5, 0));
    // Published after the family branch because that is where the default may have been replaced.
    publicFlag(controller, StorageArrayController::ATTR_NAME_HOTPLUG_SUPPORTED, hotplug);
    // False only for a SAS controller with bit 2 clear. Without SAS features the command is taken
    // as supported and the bit is ignored.
    privateFlag(controller, StorageArrayController::ATTR_NAME_FIRMWARE_SUPPORTS_REORDER_COMMAND,
                !(sas && !bit(yetMore, 2)));
    privateFlag(controller, StorageArrayController::ATTR_NAME_MPG_SUPPORTED, bit(yetMore, 4));
    privateFlag(controller, StorageArrayController::ATTR_NAME_MINIMUM_MEMORY_RAID, bit(yetMore, 5));
    publicFlag(controller, StorageArrayController::ATTR_NAME_NCQ_SUPPORTED, bit(yetMore, 9));
    // The bit has the opposite sense: set means that parity RAID is not available. The recovery
    // ROM flag below is inverted in the same way.
    publicFlag(controller, StorageArrayController::ATTR_NAME_PARITY_RAID_SUPPORTED, !bit(yetMore, 0));
    privateFlag(controller, StorageArrayController::ATTR_NAME_ALTERNATE_QMA_CACHE_ALGORITHM, bit(yetMore, 10));
    privateFlag(controller, StorageArrayController::ATTR_NAME_ALTERNATE_QMA_SURFACE_DELAY_ALGORITHM, bit(yetMore, 11));
    privateFlag(controller, StorageArrayController::ATTR_NAME_ALTERNATE_QMA_PREFERRED_PATH_ALGORITHM, bit(yetMore, 12));
    privateFlag(controller, StorageArrayController::ATTR_NAME_MULTI_PATH_SUPPORTED, bit(yetMore, 17));
    privateFlag(controller, StorageArrayController::ATTR_NAME_RECOVERY_ROM_SUPPORTED,
                !bit(identify.bActiveROMStatus, 4));
    privateFlag(controller, StorageArrayController::ATTR_NAME_BOOT_VOLUME_SUPPORTED, bit(yetMore, 28));
    publicFlag(controller, StorageArrayController::ATTR_NAME_ZONING_ENABLED, bit(yetMore, 19));
    publicFlag(controller, StorageArrayController::ATTR_NAME_HBA_MODE_SUPPORTED, bit(yetMore, 25));
    // Whether HBA mode is on is not part of this reply and takes a second command, sent only if
    // the mode is supported. If that command fails, the enabled attribute is left out, which is
    // not the same as false.
    if (bit(yetMore, 25)) {
        SenseControllerCommand<SenseControllerParametersTrait> parameters;
        Core::OperationReturn local(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
        if (sendCommandPublishStatus(parameters, controller, local))
            publicFlag(controller, StorageArrayController::ATTR_NAME_HBA_MODE_ENABLED,
                       (parameters.payload()->bNVRAMFlags & HBA_MODE_FLAGS) != 0);
    }
    privateFlag(controller, Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_ERASE_SUPPORTED,
                feature(identify, 0, 0));
    // A first value from the feature bit. For the VOD model it is overridden further down, so that
    // test has to stay after this line.
    privateFlag(controller, StorageArrayController::ATTR_NAME_VOD_SUPPORTED, feature(identify, 0, 2));
    privateFlag(controller, StorageArrayController::ATTR_NAME_ACE_SUPPORTED, feature(identify, 0, 4));
    // Both split mirror flags are forced to false for the two families, whatever their feature
    // bits say.
    privateFlag(controller, StorageArrayController::ATTR_NAME_SPLIT_MIRROR_SUPPORTED,
                !familyBranch && feature(identify, 0, 6));
    privateFlag(controller, StorageArrayController::ATTR_NAME_ONLINE_SPLIT_MIRROR_SUPPORTED,
                !familyBranch && feature(identify, 4, 6));
    // Surface analysis is configurable exactly where it is supported.
    privateFlag(controller, StorageArrayController::ATTR_NAME_SAE_ENABLED, feature(identify, 1, 0));
    privateFlag(controller, StorageArrayController::ATTR_NAME_SAE_SUPPORTED, feature(identify, 1, 0));
    privateFlag(controller, StorageArrayController::ATTR_NAME_RAID_50_SUPPORTED, feature(identify, 1, 2));
    privateFlag(controller, StorageArrayController::ATTR_NAME_RAID_60_SUPPORTED, feature(identify, 1, 4));
    privateFlag(controller, StorageArrayController::ATTR_NAME_DUAL_DOMAIN_SUPPORTED, feature(identify, 1, 6));
    privateFlag(controller, StorageArrayController::ATTR_NAME_MOVE_LUN_SUPPORTED, feature(identify, 4, 2));
    privateFlag(controller, StorageArrayController::ATTR_NAME_LUN_PROFILING_SUPPORTED, feature(identify, 4, 4));
    // This model has the flag set to true even if its feature bit is clear.
    if (hasText(controller, StorageArrayController::ATTR_NAME_CONTROLLER_NAME, VOD_MODEL))
        privateFlag(controller, StorageArrayController::ATTR_NAME_VOD_SUPPORTED, true);

    // SAS controllers get no port count from this field, and the attribute is not published for
    // them here.
    if (!sas)
        publishNumber(controller, StorageArrayController::ATTR_NAME_PORTS, identify.bProtocolChipCount);
    // Zero in the reply means that no limit is given, and the controller object's own maximum is
    // used. The logical volume limit below follows the same rule. Both are stored as unsigned
    // short, so readers of the private value must ask for that type.
    publishPrivate(controller, StorageArrayController::ATTR_NAME_MAX_DRIVES_PER_ARRAY,
                   Common::Any(static_cast<unsigned short>(identify.wMaximumPhysicalDrivesPerLogicalUnit != 0
                                                               ? identify.wMaximumPhysicalDrivesPerLogicalUnit
                                                               : controller.maxPhysicalDrives())));
    publishPrivate(controller, StorageArrayController::ATTR_NAME_MAX_LOGICAL_VOLUMES,
                   Common::Any(static_cast<unsigned short>(identify.wMaximumLogicalDevicesSupported != 0
                                                               ? identify.wMaximumLogicalDevicesSupported
                                                               : controller.maxLogicalDrives())));
    // A zero is replaced by 256 only with SAS features. On other controllers it is published as
    // zero.
    publishNumber(controller, StorageArrayController::ATTR_NAME_DRIVES_PER_PORT,
                  identify.bDrivesPerBus == 0 && sas ? SAS_DRIVES_PER_PORT : identify.bDrivesPerBus);
    if (identify.wFirmwareBuildNumber != 0)
        publishNumber(controller, StorageArrayController::ATTR_NAME_FIRMWARE_BUILD, identify.wFirmwareBuildNumber);
    const char revision = identify.cMarketingRevision;
    // The single character needs a terminator to serve as text. Only the capitals A to Z are
    // accepted, so a zero byte or a lowercase letter gives the unknown revision.
    const char revisionText[2] = {revision, '\0'};
    publishText(controller, StorageArrayController::ATTR_NAME_HARDWARE_REVISION,
                revision >= 'A' && revision <= 'Z'
                    ? revisionText
                    : StorageArrayController::ATTR_VALUE_HARDWARE_REVISION_UNKNOWN);
    publishText(controller, StorageArrayController::ATTR_NAME_INACTIVE_FIRMWARE_REVISION,
                fieldText(identify.sROMInactiveRev));
    // Cast to unsigned because char may be signed, which would turn bytes from 128 upward into
    // negative numbers.
    const auto stampStart = static_cast<unsigned char>(identify.sFirmwareCompileTimeStamp[0]);
    // Two conditions guard the stamp: the reply must reach past it, and its first byte must be a
    // non-zero ASCII character. An offset of 244 is not enough, while 245 is. An empty stamp
    // starts with 0 and is skipped.
    if (identify.wOffsetToExtendedDrivePresentMap > COMPILE_STAMP_END && stampStart >= 1 && stampStart <= 127)
        publishText(controller, StorageArrayController::ATTR_NAME_FIRMWARE_COMPILE_STAMP,
                    fieldText(identify.sFirmwareCompileTimeStamp));

    const std::uint32_t even = identify.dwEvenMoreControllerFlags;
    // Published only when both bits are set, and there is no matching false value. Bit 13 is the
    // one that makes the cache publisher report read and write sizes without a total.
    if (bit(even, 13) && bit(even, 26))
        publishText(controller, StorageArrayController::ATTR_NAME_SPLITCACHE_READ_ALLOCATION_ERROR,
                    StorageArrayController::ATTR_VALUE_SPLITCACHE_READ_ALLOCATION_ERROR_TRUE);
    // A length of 268 ends just before the flag word, so it counts as absent, while 272 includes
    // all four bytes. The first flag word must also be non-zero. The flags below combine their bit
    // with this result, so that bytes outside the reported length are not taken for features.
    const bool evenPresent = yetMore != 0 && identify.dwFixedStructureLength > EVEN_MORE_FLAGS_OFFSET;
    if (evenPresent) {
        static const char* const CHECKSUM[] = {
            StorageArrayController::ATTR_VALUE_NVRAM_CHECKSUM_STATUS_OK,
            StorageArrayController::ATTR_VALUE_NVRAM_CHECKSUM_STATUS_NO_BOARD_ID,
            StorageArrayController::ATTR_VALUE_NVRAM_CHECKSUM_STATUS_USING_BACKUP,
            StorageArrayController::ATTR_VALUE_NVRAM_CHECKSUM_STATUS_FAILED};
        // The lowest two bits select the text, and the mask keeps the index within the four
        // entries. A flag word ending in binary 10 gives USING_BACKUP.
        publishText(controller, StorageArrayController::ATTR_NAME_NVRAM_CHECKSUM_STATUS, CHECKSUM[even & 3u]);
    }
    // When the word is absent this flag and the similar ones below are still published, as false,
    // unlike the checksum status, which is then left out.
    privateFlag(controller,
                StorageArrayController::ATTR_NAME_GREATER_THAN_2TIB_PHYSICAL_DRIVES_SUPPORTED,
                evenPresent && bit(even, 9));
    privateFlag(controller, StorageArrayController::ATTR_NAME_IS_TOFU_SUPPORTED, evenPresent && bit(even, 7));
    privateFlag(controller, StorageArrayController::ATTR_NAME_IS_ROLLBACK_SUPPORTED, evenPresent && bit(even, 22));
    privateFlag(controller, StorageArrayController::ATTR_NAME_RAPID_PARITY_INITIALIZATION_SUPPORTED,
                evenPresent && bit(even, 16));
    // A constant, not taken from the reply, so this feature is reported as unsupported for each
    // controller.
    privateFlag(controller, StorageArrayController::ATTR_NAME_IO_BYPASS_SUPPORTED, false);
    privateFlag(controller, StorageArrayController::ATTR_NAME_ROAMING_SPARES_SUPPORTED, evenPresent && bit(even, 18));
    privateFlag(controller, StorageArrayController::ATTR_NAME_ENHANCED_RPI_SUPPORTED, evenPresent && bit(even, 23));

    publicFlag(controller, StorageArrayController::ATTR_NAME_IS_ADG_SUPPORTED,
               identify.bADGSupport >= ADG_SUPPORT_FIRST && identify.bADGSupport <= ADG_SUPPORT_LAST);
    // The enabler status is published only for this model, and only if the module reports
    // something other than zero.
    if (hasText(controller, StorageArrayController::ATTR_NAME_CONTROLLER_NAME, ADG_ENABLER_MODEL) &&
        identify.bAccessModuleStatus != 0)
        publishText(controller, StorageArrayController::ATTR_NAME_ADG_ENABLER_STATUS,
                    identify.bAccessModuleStatus == ADG_ENABLER_OK
                        ? StorageArrayController::ATTR_VALUE_ADG_ENABLER_STATUS_OK
                        : StorageArrayController::ATTR_VALUE_ADG_ENABLER_STATUS_FAILED);
    // The two revisions are kept as the raw values of the reply, without conversion to text.
    publishPrivate(controller, StorageArrayController::ATTR_NAME_CPLD_REVISION, Common::Any(identify.bCPLDRevision));
    publishPrivate(controller, StorageArrayController::ATTR_NAME_CPU_REVISION, Common::Any(identify.bCPURev));
    publicFlag(controller, StorageArrayController::ATTR_NAME_DIAGNOSTIC_MODE_ENABLED,
               bit(identify.bControllerFlags, 1));
    // Built with the field's full size because the characters need not be followed by a
    // terminator. The comparisons take in the whole field, not just a beginning that matches.
    const std::string ddff(identify.sDDFFVersion, sizeof(identify.sDDFFVersion));
    // The last two digits decide the text: 01 stands for SAS only and 02 for SAS and SATA, each
    // with either 01 or 02 in front. For any other version the attribute is not published.
    if (ddff == "0101" || ddff == "0201")
        publishPrivateText(controller, StorageArrayController::ATTR_NAME_DDFF_VERSION,
                           Interface::FlashMod::ArrayController::ATTR_VALUE_DDFF_VERSION_SAS_ONLY);
    else if (ddff == "0102" || ddff == "0202")
        publishPrivateText(controller, StorageArrayController::ATTR_NAME_DDFF_VERSION,
                           Interface::FlashMod::ArrayController::ATTR_VALUE_DDFF_VERSION_SAS_AND_SATA);
}

}  // namespace Operations
