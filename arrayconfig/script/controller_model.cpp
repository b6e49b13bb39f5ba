/*
 * Reads one controller or storage system from the device tree into strings, and writes them as an
 * INI or XML section of the capture. The constructor does the reading: the device type decides
 * where identity and firmware come from, then the common settings and the child arrays follow.
 * Matching, sorting and writing work from what was stored then. The two writers run in parallel
 * and share the heading and the grammar check, so a setting added to one form normally needs its
 * counterpart in the other.
 */
#include "script/controller_model.h"

#include <tuple>

#include "common/string_utils.h"
#include "core/attribute_text.h"
#include "discovery/associations.h"
#include "interface/presentation_mod/storage_system.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/host_bus_adapter.h"
#include "interface/storage_mod/initiator.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/storage_system.h"
#include "schema/array_controller.h"
#include "schema/controller_devices.h"
#include "schema/storage_system.h"
#include "script/capture_setting.h"
#include "script/capture_text.h"
#include "script/script_model_readers.h"

namespace StorageArrayController = Interface::StorageMod::ArrayController;

namespace {

using ScriptModel::getAttributeDisplayText;
using ScriptModel::getAttributeText;
using ScriptModel::getPrivateAttributeText;

// Compared with the display text of the location, not with the raw attribute value, so it must
// match that wording exactly.
const char LOCAL_LOCATION_TEXT[] = "Local";
// Controllers with an unknown slot and no cabinet all get this same id, so it does not tell them
// apart.
const char UNKNOWN_SLOT_ID[] = "Unknown Slot";

// The INI capture lists unassigned drives five to a comment line.
constexpr size_t UNASSIGNED_DRIVES_PER_LINE = 5;

// A null device has an empty type, which fails the type comparisons below, so callers may pass a
// child or an association without testing it first.
std::string typeOf(const Common::shared_ptr<Core::Device>& device)
{
    return device ? Core::attributeText(device, Interface::QORLMod::Device::ATTR_NAME_TYPE) : std::string();
}

bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    return StringUtils::toUpper(a) == StringUtils::toUpper(b);
}

// Drops blanks only; tabs and other white space stay.
std::string withoutSpaces(const std::string& text)
{
    std::string result;
    for (char c : text) {
        if (c != ' ')
            result.push_back(c);
    }
    return result;
}

// The format must hold exactly one %s and comes from the caller's literals, while the device's
// text is passed as the argument, so a percent sign in a captured name is printed as it is.
void printIfSet(std::FILE* file, const char* format, const std::string& value)
{
    if (!value.empty())
        std::fprintf(file, format, value.c_str());
}

// A controller setting line, when the value is set.
void printIfSetting(std::FILE* file, const char* key, const std::string& value)
{
    if (!value.empty())
        CaptureSetting::writeIni(file, key, value);
}

// The single tab is the depth of an element directly inside the Controller element.
void printIfSettingXml(std::FILE* file, const char* element, const std::string& value)
{
    if (!value.empty())
        CaptureSetting::writeXml(file, "\t", element, value);
}

using CaptureText::iniValue;
using CaptureText::xmlComment;
using CaptureText::xmlText;

}  // namespace

// Compares a script's identifier with the texts the controller stores, prefixes included: a WWN
// kept as "WWN 50" is matched by "wwn 50" but not by "50" alone. Case and outer white space of the
// identifier do not matter.
bool controllerIdentifierMatches(const std::string& identifier, const std::string& id, const std::string& wwnPort,
                                 const std::string& boxName, const std::string& serialNumber)
{
    const std::string trimmed = StringUtils::trim(identifier);
    // An empty identifier would equal the empty WWN, box name or serial number of every
    // controller that lacks one, so a "Controller=" line without a value would select
    // every local controller, destructive commands included.
    if (trimmed.empty())
        return false;
    for (const std::string* candidate : {&id, &wwnPort, &boxName, &serialNumber}) {
        if (equalsIgnoringCase(trimmed, *candidate))
            return true;
    }
    // Inner blanks are ignored for the id alone, so "slot1" finds "SLOT 1", and an IOCABINET list
    // may have blanks after its commas. The other candidates must match with their blanks in
    // place.
    return equalsIgnoringCase(withoutSpaces(trimmed), withoutSpaces(id));
}

// Reads everything the later methods need. A null device leaves the members at their defaults. A
// device that is neither an array controller nor a storage system gets no identity here, only the
// common settings and its arrays.
Controller::Controller(Common::shared_ptr<Core::Device> device) : m_device(device)
{
    if (!m_device)
        return;
    getPrivateAttributeText(m_device, StorageArrayController::ATTR_NAME_CONTROLLER_FIRMWARE_FAMILY, m_firmwareFamily);
    const std::string type = typeOf(m_device);
    getAttributeText(m_device, Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS, m_status);
    getAttributeText(m_device, StorageArrayController::ATTR_NAME_CONTROLLER_STATE, m_controllerState);

    if (type == StorageArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER) {
        readLocalIdentity();
        getAttributeText(m_device, StorageArrayController::ATTR_NAME_FIRMWARE_VERSION, m_firmwareVersion);
        getAttributeText(m_device, StorageArrayController::ATTR_NAME_FIRMWARE_BUILD, m_firmwareBuild);
        getAttributeText(m_device, StorageArrayController::ATTR_NAME_PALVIK_OPTION_ROM_FW_REVISION, m_optionRomVersion);
        getAttributeText(m_device, StorageArrayController::ATTR_NAME_PALVIK_OPTION_ROM_FW_BUILD, m_optionRomBuild);
        m_unassignedDrives = ScriptModel::getAssociatedDriveIds(
            m_device, StorageArrayController::ASSOCIATION_UNASSIGNED_PHYSICAL_DRIVE, true);
        // Kept beside the list because the capture run turns a count above zero into an error, and
        // an error keeps the file from being written.
        m_unidentifiedUnassignedDrives = ScriptModel::countUnidentifiedDrives(
            m_device, StorageArrayController::ASSOCIATION_UNASSIGNED_PHYSICAL_DRIVE);
        getAttributeDisplayText(m_device, StorageArrayController::ATTR_NAME_LOCATION, m_location);
    } else if (type == Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM) {
        readStorageSystem();
    }
    // Runs for storage systems as well, where the attributes are asked of the storage system's own
    // device and not of the controllers behind it.
    readCommonSettings();

    // Arrays are stored in child order. The writers later pick them by index, so this vector must
    // not be reordered between the grouping into sections and the printing.
    for (Core::DeviceList::iterator child = m_device->childrenBegin(); child != m_device->childrenEnd(); ++child) {
        if (typeOf(*child) == Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY)
            m_arrays.emplace_back(*child);
    }
}

// Builds the id a script uses for a local controller. The slot gives a first id, such as "SLOT 3",
// and an I/O cabinet, when there is one, replaces it with the longer form.
void Controller::readLocalIdentity()
{
    getAttributeDisplayText(m_device, StorageArrayController::ATTR_NAME_CONTROLLER_NAME, m_name);
    getAttributeText(m_device, StorageArrayController::ATTR_NAME_CONTROLLER_SERIAL_NUMBER, m_serialNumber);
    // The prefix becomes part of the stored text, so the heading prints it and an identifier must
    // include it to match. It is added only to a number that was read, or an empty one would no
    // longer look empty.
    if (!m_serialNumber.empty())
        m_serialNumber = "SerialNumber " + m_serialNumber;

    getAttributeText(m_device, StorageArrayController::ATTR_NAME_SLOT, m_slotText);
    if (m_slotText != StorageArrayController::ATTR_VALUE_SLOT_UNKNOWN) {
        m_id = "SLOT " + m_slotText;
        // The number is kept apart from the text for sorting. It is limited before the cast: a
        // slot text of 3000000000 would not fit an int and is stored as 2147483647.
        const long long slot = ScriptModel::leadingNumber(m_slotText);
        m_slotNumber = slot > INT_MAX ? INT_MAX : static_cast<int>(slot);
    } else {
        m_id = UNKNOWN_SLOT_ID;
    }

    getAttributeText(m_device, StorageArrayController::ATTR_NAME_IO_CABINET, m_ioCabinet);
    getAttributeText(m_device, StorageArrayController::ATTR_NAME_IO_BAY, m_ioBay);
    getAttributeText(m_device, StorageArrayController::ATTR_NAME_IO_CHASSIS, m_ioChassis);
    // The cabinet alone decides; bay and chassis are used as read, even when empty. Cabinet 0, bay
    // 1, chassis 2 and slot 3 give "IOCABINET 0,IOBAY 1,IOCHASSIS 2,SLOT 3". The raw slot text
    // goes in, so an unknown slot appears with the attribute's own value here and not as "Unknown
    // Slot".
    m_hasIoLocation = !m_ioCabinet.empty();
    if (m_hasIoLocation)
        m_id = "IOCABINET " + m_ioCabinet + ",IOBAY " + m_ioBay + ",IOCHASSIS " + m_ioChassis + ",SLOT " + m_slotText;
}

// Sets the id by precedence: the node name, then the chassis serial number, then the box name. A
// node name overwrites an earlier id, while the other two only fill an empty one, so a repeated
// call for a second controller of the same storage system keeps the best id found.
void Controller::readStorageSystemIdentity(const Common::shared_ptr<Core::Device>& storageSystem)
{
    // A controller whose storage system is gone reads as one without attributes: the
    // identity stays as it was.
    if (!storageSystem)
        return;
    std::string text;
    if (getAttributeText(storageSystem, Interface::StorageMod::StorageSystem::ATTR_NAME_NODE_NAME, text))
        m_id = "WWN " + text;
    if (getAttributeText(storageSystem, Interface::StorageMod::StorageSystem::ATTR_NAME_CHASSIS_SERIAL_NUMBER, text)) {
        // Stored bare here, unlike a local controller's number, so matching and the heading use
        // the number alone. The prefix goes into the id only.
        m_serialNumber = text;
        if (m_id.empty())
            m_id = "SerialNumber " + text;
    }
    getAttributeText(storageSystem, Interface::StorageMod::StorageSystem::ATTR_NAME_BOX_NAME, m_boxName);
    if (m_id.empty())
        m_id = m_boxName;
}

// Takes name, state and port from the storage system itself, then visits its associations for what
// only the array controllers and initiators know. Without an associated array controller, no id,
// firmware version or drive list is set here.
void Controller::readStorageSystem()
{
    getAttributeDisplayText(m_device, Interface::PresentationMod::StorageSystem::ATTR_NAME_MARKETING_NAME, m_name);
    // This copy becomes the ChassisName setting. The box name used for matching is read
    // separately, from the parent of an associated controller.
    getAttributeText(m_device, Interface::StorageMod::StorageSystem::ATTR_NAME_BOX_NAME, m_chassisName);
    getAttributeDisplayText(m_device, Interface::StorageMod::StorageSystem::ATTR_NAME_SSP_STATE, m_sspState);
    getAttributeDisplayText(m_device,
                            Interface::StorageMod::StorageSystem::ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE,
                            m_preferredPathMode);
    getAttributeText(m_device, Interface::StorageMod::StorageSystem::ATTR_NAME_NODE_NAME, m_wwnPort);
    if (!m_wwnPort.empty())
        m_wwnPort = "WWN " + m_wwnPort;

    // The loop has no early end: initiators are collected from the whole list, and each array
    // controller met may overwrite what an earlier one set.
    for (const ScriptModel::DevicePtr& related : ScriptModel::collectAssociations(m_device)) {
        const std::string type = typeOf(related);
        if (type == StorageArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER) {
            readStorageSystemIdentity(related->getParent());
            // The last array controller met gives the firmware and location, the first
            // the active controller's WWN.
            getAttributeText(related, StorageArrayController::ATTR_NAME_FIRMWARE_VERSION, m_firmwareVersion);
            getAttributeText(related, StorageArrayController::ATTR_NAME_FIRMWARE_BUILD, m_firmwareBuild);
            getAttributeDisplayText(related, StorageArrayController::ATTR_NAME_LOCATION, m_location);
            // The prefix makes the text non-empty at once, so later controllers fail this test and
            // the first one stays.
            if (m_activeControllerWwn.empty()) {
                std::string port;
                getAttributeText(related, Interface::StorageMod::HostBusAdapter::ATTR_NAME_WWN_PORT, port);
                m_activeControllerWwn = "WWN " + port;
            }
            // An assignment, not an append: the drives of the last controller met stand for the
            // storage system, and a drive that two controllers both list is not written twice. The
            // count below must come from the same controller as the list.
            m_unassignedDrives = ScriptModel::getAssociatedDriveIds(
                related, StorageArrayController::ASSOCIATION_UNASSIGNED_PHYSICAL_DRIVE, true);
            m_unidentifiedUnassignedDrives = ScriptModel::countUnidentifiedDrives(
                related, StorageArrayController::ASSOCIATION_UNASSIGNED_PHYSICAL_DRIVE);
        } else if (type == Interface::StorageMod::Initiator::ATTR_VALUE_TYPE_INITIATOR) {
            m_initiators.emplace_back(related);
        }
    }
}

// Reads the settings that both kinds of device are asked for. The order matters for the cache
// values: the ratio is split into the read and write parts first, and a split cache then replaces
// both with sizes.
void Controller::readCommonSettings()
{
    getAttributeDisplayText(m_device, StorageArrayController::ATTR_NAME_REBUILD_PRIORITY, m_rebuildPriority);
    getAttributeDisplayText(m_device, StorageArrayController::ATTR_NAME_EXPAND_PRIORITY, m_expandPriority);
    getAttributeText(m_device, StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_DELAY, m_surfaceScanDelay);
    getAttributeText(m_device, StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_DELAY_EXTENDED, m_surfaceScanMode);
    getAttributeDisplayText(m_device, Interface::StorageMod::StorageSystem::ATTR_NAME_DRIVE_WRITE_CACHE,
                            m_driveWriteCache);
    getPrivateAttributeText(m_device,
                            StorageArrayController::ATTR_NAME_FIRMWARE_SUPPORTS_NOBATTERY_WRITE_CACHE,
                            m_noBatteryWriteCacheSupported);
    getAttributeDisplayText(m_device, Interface::StorageMod::LogicalDrive::ATTR_NAME_NO_BATTERY_WRITE_CACHE,
                            m_noBatteryWriteCache);
    getPrivateAttributeText(m_device, StorageArrayController::ATTR_NAME_ACE_SUPPORTED, m_aceSupported);
    getPrivateAttributeText(m_device, StorageArrayController::ATTR_NAME_ACE_ENABLED, m_aceEnabled);
    std::string ratio;
    getAttributeText(m_device, StorageArrayController::ATTR_NAME_CACHE_RATIO, ratio);
    ScriptModel::splitCacheRatioValue(ratio, m_readCache, m_writeCache);
    getAttributeText(m_device, StorageArrayController::ATTR_NAME_MNP_DELAY, m_mnpDelay);
    getAttributeDisplayText(m_device, StorageArrayController::ATTR_NAME_INCONSISTENCY_REPAIR_POLICY, m_irpEnable);
    getAttributeDisplayText(m_device, StorageArrayController::ATTR_NAME_DEGRADED_PERFORMANCE_OPTIMIZATION, m_dpoEnable);
    getAttributeDisplayText(m_device, StorageArrayController::ATTR_NAME_ELEVATOR_SORT, m_elevatorSort);
    getAttributeDisplayText(m_device, StorageArrayController::ATTR_NAME_QUEUE_DEPTH, m_queueDepth);
    getPrivateAttributeText(m_device, StorageArrayController::ATTR_NAME_PREDICTIVE_SPARE_REBUILD,
                            m_predictiveSpareRebuild);
    getPrivateAttributeText(m_device, StorageArrayController::ATTR_NAME_ROAMING_SPARES_SUPPORTED,
                            m_roamingSpareSupport);
    std::string volume;
    getAttributeText(m_device, StorageArrayController::ATTR_NAME_BOOT_VOLUME_PRIMARY, volume);
    // The attribute identifies the volume by its id, but the capture names a boot volume by
    // logical drive number, so it is looked up on this controller.
    m_bootVolumePrimary = ScriptModel::getLogicalDriveNumberById(m_device, volume);
    getAttributeText(m_device, StorageArrayController::ATTR_NAME_BOOT_VOLUME_SECONDARY, volume);
    m_bootVolumeSecondary = ScriptModel::getLogicalDriveNumberById(m_device, volume);
    getPrivateAttributeText(m_device, StorageArrayController::ATTR_NAME_HAS_SPLITCACHE, m_hasSplitCache);
    // From here the two cache members hold sizes instead of shares of the ratio. The writers test
    // the same flag to know which they have, and write sizes as comments only.
    if (m_hasSplitCache == StorageArrayController::ATTR_VALUE_HAS_SPLITCACHE_TRUE) {
        getAttributeText(m_device, StorageArrayController::ATTR_NAME_CACHE_SIZE_READ, m_readCache);
        getAttributeText(m_device, StorageArrayController::ATTR_NAME_CACHE_SIZE_WRITE, m_writeCache);
    }
    getAttributeText(m_device, StorageArrayController::ATTR_NAME_CONTROLLER_STATE, m_controllerState);
}

// A local controller has no WWN or box name set by its identity reading, so empty candidates are
// normal here and the matching function has to reject an empty identifier itself.
bool Controller::matchesIdentifier(std::string identifier) const
{
    return controllerIdentifierMatches(identifier, m_id, m_wwnPort, m_boxName, m_serialNumber);
}

// Looks at the state alone. The writers also require a status that is not OK before they replace
// the settings with the upgrade notice.
bool Controller::needsUpdatedStorageModVersion() const
{
    return m_controllerState == StorageArrayController::ATTR_VALUE_CONTROLLER_STATE_NEED_UPDATED_STORAGEMOD_VERSION;
}

// For a storage system this is the location of the last associated array controller, so one
// without such a controller does not count as local.
bool Controller::isLocal() const
{
    return m_location == LOCAL_LOCATION_TEXT;
}

// Orders local controllers before the others, local ones by position and the rest by serial
// number. Equal controllers give false both ways, as std::sort requires.
bool Controller::SortPredicate(Controller const* a, Controller const* b)
{
    const bool aLocal = a->isLocal();
    const bool bLocal = b->isLocal();
    if (aLocal != bLocal)
        return aLocal;
    // std::string compares as unsigned characters, a proper prefix first.
    if (!aLocal)
        return a->m_serialNumber < b->m_serialNumber;
    using ScriptModel::leadingNumber;
    // Compared as numbers from left to right, the slot deciding only when cabinet, bay and chassis
    // are equal. SLOT 2 therefore comes before SLOT 10, which a text comparison would reverse.
    return std::make_tuple(leadingNumber(a->m_ioCabinet), leadingNumber(a->m_ioBay), leadingNumber(a->m_ioChassis),
                           a->m_slotNumber) < std::make_tuple(leadingNumber(b->m_ioCabinet), leadingNumber(b->m_ioBay),
                                                              leadingNumber(b->m_ioChassis), b->m_slotNumber);
}

// Writes the descriptive lines of both forms. In XML it also opens the Controller element, which
// writeXml must close; in INI it writes comments only, and the Controller= line is left to
// writeSettingsIni.
void Controller::writeHeading(std::FILE* file, bool xml) const
{
    const char* label =
        m_firmwareFamily == StorageArrayController::ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_PALVIK
            ? "RAID Stack Version"
            : "FirmwareVersion";
    if (xml) {
        std::fprintf(file, "<Controller ID=\"%s\">\n", xmlText(m_id).c_str());
        // The comment stays open so that the build can be added when there is one; the closing
        // mark follows in a separate call.
        std::fprintf(file, "\t<!-- Controller VXW %s, %s %s", xmlComment(m_name).c_str(), label,
                     xmlComment(m_firmwareVersion).c_str());
        printIfSet(file, ", Build %s", xmlComment(m_firmwareBuild));
        std::fprintf(file, " -->\n");
        if (!m_optionRomVersion.empty())
            // Made safe as a whole: a version ending in "-" would otherwise meet the
            // joining dash as "--".
            std::fprintf(file, "\t<!-- Option ROM Firmware Version %s -->\n",
                         xmlComment(m_optionRomVersion + "-" + m_optionRomBuild).c_str());
        printIfSet(file, "\t<!-- Active Array Controller for this Storage System: %s -->\n",
                   xmlComment(m_activeControllerWwn));
        printIfSet(file, "\t<!-- %s -->\n", xmlComment(m_serialNumber));
        return;
    }
    std::fprintf(file, "\n; Controller Specifications\n");
    std::fprintf(file, "; Controller VXW %s, %s %s", iniValue(m_name).c_str(), label,
                 iniValue(m_firmwareVersion).c_str());
    printIfSet(file, ", Build %s", iniValue(m_firmwareBuild));
    std::fprintf(file, "\n");
    // An INI comment has no rule about double dashes, so the two parts can be cleaned separately
    // and joined by the format.
    if (!m_optionRomVersion.empty())
        std::fprintf(file, "; Option ROM Firmware Version %s-%s\n", iniValue(m_optionRomVersion).c_str(),
                     iniValue(m_optionRomBuild).c_str());
    printIfSet(file, "; Active Array Controller for this Storage System: %s\n", iniValue(m_activeControllerWwn));
    printIfSet(file, "; %s\n", iniValue(m_serialNumber));
}

// For the two blocked states the section ends after its notice. It then holds nothing but
// comments, without a Controller= line, so applying the capture does not address that controller.
void Controller::writeIni(std::FILE* file) const
{
    writeHeading(file, false);
    if (m_status == StorageArrayController::ATTR_VALUE_STATUS_NOT_OK &&
        m_controllerState ==
            StorageArrayController::ATTR_VALUE_CONTROLLER_STATE_NEED_UPDATED_STORAGEMOD_VERSION) {
        std::fprintf(file, "; APPLICATION UPGRADE REQUIRED: This controller has been configured with a more recent "
                           "version of software.\n");
        std::fprintf(file, "; \tTo prevent data loss, configuration changes to this controller are not allowed.\n");
        std::fprintf(file, "; \tPlease upgrade to the latest version to be able to configure this controller.\n");
        return;
    }
    if (m_status == StorageArrayController::ATTR_VALUE_STATUS_NOT_OK &&
        m_controllerState ==
            StorageArrayController::ATTR_VALUE_CONTROLLER_STATE_INCOMPATIBLE_CACHE_MODULE_ATTACHED) {
        std::fprintf(file, "; INCOMPATIBLE CACHE MODULE ATTACHED to this controller. \n");
        std::fprintf(file, "; Access to all storage connected to this controller has been disabled.\n");
        std::fprintf(file, "; Replace the Cache Module to re-enable all storage.\n");
        return;
    }
    writeSettingsIni(file);
}

void Controller::writeSettingsIni(std::FILE* file) const
{
    // Written without the grammar check, so it is never turned into a comment; the settings below
    // it belong to the controller it names.
    std::fprintf(file, "Controller= %s\n", iniValue(m_id).c_str());
    // Split cache sizes are shown for information and stay comments. Otherwise the two values form
    // a pair, and if either is missing neither is written.
    if (m_hasSplitCache == StorageArrayController::ATTR_VALUE_HAS_SPLITCACHE_TRUE) {
        std::fprintf(file, "; ReadCache= %s\n", iniValue(m_readCache).c_str());
        std::fprintf(file, "; WriteCache= %s\n", iniValue(m_writeCache).c_str());
    } else if (!m_readCache.empty() && !m_writeCache.empty()) {
        CaptureSetting::writeIni(file, "ReadCache", m_readCache);
        CaptureSetting::writeIni(file, "WriteCache", m_writeCache);
    }
    // The priorities go to the grammar check even when empty, unlike the settings written through
    // printIfSetting, which leave no trace when they were not read.
    CaptureSetting::writeIni(file, "RebuildPriority", m_rebuildPriority);
    CaptureSetting::writeIni(file, "ExpandPriority", m_expandPriority);
    // Every value but "1" and "0" counts as idle, an empty one included. The delay is written in
    // that case only, as the other two modes are complete without it.
    if (m_surfaceScanMode == "1") {
        std::fprintf(file, "SurfaceScanMode= High\n");
    } else if (m_surfaceScanMode == "0") {
        std::fprintf(file, "SurfaceScanMode= Disabled\n");
    } else {
        std::fprintf(file, "SurfaceScanMode= Idle\n");
        CaptureSetting::writeIni(file, "SurfaceScanDelay", m_surfaceScanDelay);
    }
    printIfSetting(file, "DriveWriteCache", m_driveWriteCache);
    // A value may have been read although the firmware does not support the setting, so the
    // support flag decides whether the line appears at all.
    if (m_noBatteryWriteCacheSupported ==
        StorageArrayController::ATTR_VALUE_FIRMWARE_SUPPORTS_NOBATTERY_WRITE_CACHE_TRUE)
        printIfSetting(file, "NoBatteryWriteCache", m_noBatteryWriteCache);
    printIfSetting(file, "BootVolumePrimary", m_bootVolumePrimary);
    printIfSetting(file, "BootVolumeSecondary", m_bootVolumeSecondary);
    // These five settings are captured only while the enabled flag is set; their values are read
    // in any case.
    if (m_aceEnabled == StorageArrayController::ATTR_VALUE_ACE_ENABLED_TRUE) {
        printIfSetting(file, "MNPDelay", m_mnpDelay);
        printIfSetting(file, "IRPEnable", m_irpEnable);
        printIfSetting(file, "DPOEnable", m_dpoEnable);
        printIfSetting(file, "ElevatorSortEnable", m_elevatorSort);
        printIfSetting(file, "QueueDepth", m_queueDepth);
    }
    printIfSetting(file, "ChassisName", m_chassisName);
    // The path mode depends on the state: without an SSP state it is left out, even if it was
    // read.
    if (!m_sspState.empty()) {
        CaptureSetting::writeIni(file, "SSPState", m_sspState);
        printIfSetting(file, "PreferredPathMode", m_preferredPathMode);
    }
    // A value that is set but is not the enabled one is written as "Disable"; only an empty one
    // leaves the line out.
    if (!m_predictiveSpareRebuild.empty())
        std::fprintf(file, "PredictiveSpareActivation= %s\n",
                     m_predictiveSpareRebuild ==
                             StorageArrayController::ATTR_VALUE_PREDICTIVE_SPARE_REBUILD_ENABLED
                         ? "Enable"
                         : "Disable");
    if (!m_unassignedDrives.empty()) {
        std::fprintf(file, "; Unassigned Drives\n; ");
        for (size_t i = 0; i < m_unassignedDrives.size(); ++i) {
            // Index 0 is tested first because 0 % 5 is 0 as well and would start a second line at
            // once. With seven drives, indexes 0 to 4 share the first line, and index 5 begins a
            // new one with its own "; ", without which the rest would be read as script text.
            const char* format = i == 0 ? "%s" : (i % UNASSIGNED_DRIVES_PER_LINE == 0 ? "\n; %s" : ", %s");
            std::fprintf(file, format, iniValue(m_unassignedDrives[i]).c_str());
        }
        std::fprintf(file, "\n");
    }
    // The sections decide the order and what is printed of an array; section.array is an index
    // into the same vector that was passed in.
    for (const ArraySection& section : captureSections(m_arrays))
        m_arrays[section.array].printIni(file, section);
    for (const Initiator& initiator : m_initiators)
        initiator.printIni(file);
}

void Controller::writeXml(std::FILE* file) const
{
    writeHeading(file, true);
    if (m_status == StorageArrayController::ATTR_VALUE_STATUS_NOT_OK &&
        m_controllerState ==
            StorageArrayController::ATTR_VALUE_CONTROLLER_STATE_NEED_UPDATED_STORAGEMOD_VERSION) {
        std::fprintf(file, "\t<!-- APPLICATION UPGRADE REQUIRED: This controller has been configured with a more "
                           "recent version of software. To prevent data loss, configuration changes to this "
                           "controller are not allowed. Please upgrade to the latest version to be able to "
                           "configure this controller.-->\n");
    } else if (m_status == StorageArrayController::ATTR_VALUE_STATUS_NOT_OK &&
               m_controllerState ==
                   StorageArrayController::ATTR_VALUE_CONTROLLER_STATE_INCOMPATIBLE_CACHE_MODULE_ATTACHED) {
        std::fprintf(file, "\t<!-- INCOMPATIBLE CACHE MODULE ATTACHED to this controller. Access to all storage "
                           "connected to this controller has been disabled. Replace the Cache Module to re-enable "
                           "all storage.-->\n");
    } else {
        writeSettingsXml(file);
    }
    // Reached from all three branches, because the heading has already opened the element; an
    // early return as in the INI form would leave the document malformed.
    std::fprintf(file, "</Controller>\n\n");
}

// Applies the same conditions as the INI form, one tab deep inside the open Controller element.
// The id is not repeated, as the heading has put it in the ID attribute.
void Controller::writeSettingsXml(std::FILE* file) const
{
    if (m_hasSplitCache == StorageArrayController::ATTR_VALUE_HAS_SPLITCACHE_TRUE) {
        std::fprintf(file, "\t<!-- ReadCache %s -->\n", xmlComment(m_readCache).c_str());
        std::fprintf(file, "\t<!-- WriteCache %s -->\n", xmlComment(m_writeCache).c_str());
    } else if (!m_readCache.empty() && !m_writeCache.empty()) {
        CaptureSetting::writeXml(file, "\t", "ReadCache", m_readCache);
        CaptureSetting::writeXml(file, "\t", "WriteCache", m_writeCache);
    }
    CaptureSetting::writeXml(file, "\t", "RebuildPriority", m_rebuildPriority);
    CaptureSetting::writeXml(file, "\t", "ExpandPriority", m_expandPriority);
    // The same rule as in the INI form: anything but "1" or "0" is written as Idle, followed by
    // the delay.
    if (m_surfaceScanMode == "1") {
        std::fprintf(file, "\t<SurfaceScanMode>High</SurfaceScanMode>\n");
    } else if (m_surfaceScanMode == "0") {
        std::fprintf(file, "\t<SurfaceScanMode>Disabled</SurfaceScanMode>\n");
    } else {
        std::fprintf(file, "\t<SurfaceScanMode>Idle</SurfaceScanMode>\n");
        CaptureSetting::writeXml(file, "\t", "SurfaceScanDelay", m_surfaceScanDelay);
    }
    printIfSettingXml(file, "DriveWriteCache", m_driveWriteCache);
    if (m_noBatteryWriteCacheSupported ==
        StorageArrayController::ATTR_VALUE_FIRMWARE_SUPPORTS_NOBATTERY_WRITE_CACHE_TRUE)
        printIfSettingXml(file, "NoBatteryWriteCache", m_noBatteryWriteCache);
    printIfSettingXml(file, "BootVolumePrimary", m_bootVolumePrimary);
    printIfSettingXml(file, "BootVolumeSecondary", m_bootVolumeSecondary);
    if (m_aceEnabled == StorageArrayController::ATTR_VALUE_ACE_ENABLED_TRUE) {
        printIfSettingXml(file, "MNPDelay", m_mnpDelay);
        printIfSettingXml(file, "IRPEnable", m_irpEnable);
        printIfSettingXml(file, "DPOEnable", m_dpoEnable);
        printIfSettingXml(file, "ElevatorSortEnable", m_elevatorSort);
        printIfSettingXml(file, "QueueDepth", m_queueDepth);
    }
    // Stands before ChassisName here but after the SSP settings in the INI form, so the two
    // captures do not list their settings in the same order.
    if (!m_predictiveSpareRebuild.empty())
        std::fprintf(file, "\t<PredictiveSpareActivation>%s</PredictiveSpareActivation>\n",
                     m_predictiveSpareRebuild ==
                             StorageArrayController::ATTR_VALUE_PREDICTIVE_SPARE_REBUILD_ENABLED
                         ? "Enable"
                         : "Disable");
    printIfSettingXml(file, "ChassisName", m_chassisName);
    if (!m_sspState.empty()) {
        CaptureSetting::writeXml(file, "\t", "SSPState", m_sspState);
        printIfSettingXml(file, "PreferredPathMode", m_preferredPathMode);
    }
    if (!m_unassignedDrives.empty()) {
        // The first drive is printed with the opening text so that each later one can bring its
        // own comma. The test for an empty list protects the access to index 0. All drives share
        // one comment, without the line breaks of the INI form.
        std::fprintf(file, "\t<!-- Unassigned Drives %s", xmlComment(m_unassignedDrives[0]).c_str());
        for (size_t i = 1; i < m_unassignedDrives.size(); ++i)
            std::fprintf(file, ", %s", xmlComment(m_unassignedDrives[i]).c_str());
        std::fprintf(file, " -->\n");
    }
    for (const ArraySection& section : captureSections(m_arrays))
        m_arrays[section.array].printXml(file, section);
    // Initiators come last, still inside the Controller element that writeXml closes after this
    // call.
    for (const Initiator& initiator : m_initiators)
        initiator.printXml(file);
}
