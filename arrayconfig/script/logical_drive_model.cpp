/*
 * Takes a snapshot of a logical drive as text and writes it as one section of a capture. Reading
 * looks upward from the drive for the controller's cache board, for the storage system's host
 * grants and for the mode under which a preferred path is recorded; the two writers then use the
 * members only. Whether the drive caches another one picks the section's form in both writers,
 * which share the helpers that join lists and choose the caching word.
 */
#include "script/logical_drive_model.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "common/size_utils.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "discovery/associations.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/initiator.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/storage_system.h"
#include "schema/logical_drive.h"
#include "script/capture_setting.h"
#include "script/capture_text.h"
#include "script/script_model_readers.h"

namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace {

using ScriptModel::getAttributeDisplayText;
using ScriptModel::getAttributeText;
using ScriptModel::incrementNumberText;

// The display text the string mapper gives a cache board that is present.
const char CACHE_BOARD_PRESENT_TEXT[] = "True";

// Stripe sizes are kept in blocks; two make a KiB.
constexpr long BLOCKS_PER_KB = 2;

std::string unsignedText(unsigned long long value)
{
    return std::to_string(value);
}

// The separator goes only between entries: "1" and "2" with ";" give "1;2", a single entry stays
// bare and an empty list gives an empty text.
std::string join(const std::vector<std::string>& entries, const char* separator)
{
    std::string text;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0)
            text += separator;
        text += entries[i];
    }
    return text;
}

// The word of the Caching line, or nothing. The INI and XML forms differ only for I/O
// bypass and for an SSD-cached drive, which XML leaves out.
bool cachingWord(const LogicalDrive& drive, bool xml, std::string& word)
{
    // A drive that reports an accelerator value is judged by it alone: a value without a word here
    // returns false and the line is left out, without falling back to the cache board. The SSD
    // cache value ends that way too when xml is set.
    if (!drive.m_accelerator.empty()) {
        if (drive.m_accelerator ==
            Interface::StorageMod::ArrayController::ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_IO_BYPASS)
            word = xml ? "IOACCEL" : "IOBypass";
        else if (drive.m_accelerator == StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_CONTROLLER_CACHE)
            word = "Enabled";
        else if (drive.m_accelerator == StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_ALL_DISABLED)
            word = "Disabled";
        else if (drive.m_accelerator == StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_SSD_CACHE && !xml)
            word = drive.m_arrayAccelerator;
        else
            return false;
        return true;
    }
    // Reached only when no accelerator value was read. The array accelerator's display text counts
    // only while the controller's cache board is present; an empty board text gives no line.
    if (drive.m_cacheBoardPresent == CACHE_BOARD_PRESENT_TEXT) {
        word = drive.m_arrayAccelerator;
        return true;
    }
    return false;
}

// Serves both the drive and its storage system. A null device, or one without the association,
// gives an empty list, so the caller need not test the result of its upward search first.
std::vector<Common::shared_ptr<Core::Device>> associatedDevices(const Common::shared_ptr<Core::Device>& device)
{
    std::vector<Common::shared_ptr<Core::Device>> devices;
    const Common::string name(StorageLogicalDrive::ASSOCIATION_INITIATOR_WITH_ACCESS);
    if (device && device->hasAssociation(name)) {
        Common::shared_ptr<Core::DeviceAssociation> associated = device->getAssociation(name);
        for (Core::DeviceList::iterator it = associated->devicesBegin(); it != associated->devicesEnd(); ++it)
            devices.push_back(*it);
    }
    return devices;
}

std::string initiatorIdOf(const Common::shared_ptr<Core::Device>& initiator)
{
    std::string id;
    getAttributeText(initiator, Interface::StorageMod::Initiator::ATTR_NAME_INITIATOR_ID, id);
    return id;
}

// The hosts that may use the drive. A host granted every drive of its storage
// system is linked to the storage system, not to the drive, and a script
// grants access only drive by drive: such a host is listed with every drive,
// so that a restore of the capture gives it back each volume it saw. The
// hosts are then listed in the order they sit below the storage system, the
// order of a drive's own list, so that a capture of the restored storage
// system lists them alike.
std::vector<std::string> initiatorsWithAccess(const Common::shared_ptr<Core::Device>& drive)
{
    std::vector<Common::shared_ptr<Core::Device>> granted = associatedDevices(drive);
    Core::DeviceFinder systemFinder(drive);
    systemFinder.addCriterion(Common::pair<Common::string, Core::AttributeValue>(
        Common::string(Interface::QORLMod::Device::ATTR_NAME_TYPE),
        Core::AttributeValue(Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM)));
    const Common::shared_ptr<Core::Device> system = systemFinder.findFirst(Core::DeviceFinder::SEARCH_UP);
    const std::vector<Common::shared_ptr<Core::Device>> grantedAll = associatedDevices(system);

    std::vector<std::string> ids;
    // Without a system-wide grant the drive's own association holds the whole answer, in its own
    // order, and the search down the storage system is spared.
    if (grantedAll.empty()) {
        for (const Common::shared_ptr<Core::Device>& initiator : granted)
            ids.push_back(initiatorIdOf(initiator));
        return ids;
    }
    // The merged list is only a set to test against, duplicates included. The loop below walks the
    // storage system's initiators instead, so a host granted both ways is written once: with A
    // granted on the drive, A and B on the system, and B sitting first, the result is B, A.
    granted.insert(granted.end(), grantedAll.begin(), grantedAll.end());
    Common::list<Common::shared_ptr<Core::Device>> initiators;
    Core::DeviceFinder finder(system);
    finder.addCriterion(Common::pair<Common::string, Core::AttributeValue>(
        Common::string(Interface::QORLMod::Device::ATTR_NAME_TYPE),
        Core::AttributeValue(Interface::StorageMod::Initiator::ATTR_VALUE_TYPE_INITIATOR)));
    finder.findAll(initiators, Core::DeviceFinder::SEARCH_DOWN);
    // Devices are matched by object identity, not by identifier, so the associations and the
    // search must lead to the same device objects. A granted host that the search does not reach
    // is not listed.
    for (auto it = initiators.begin(); it != initiators.end(); ++it)
        if (std::any_of(granted.begin(), granted.end(),
                        [&](const Common::shared_ptr<Core::Device>& device) { return device.get() == it->get(); }))
            ids.push_back(initiatorIdOf(*it));
    return ids;
}

}  // namespace

LogicalDrive::LogicalDrive(Common::shared_ptr<Core::Device> device)
{
    readDevice(device);
}

// Compares the type value as read, so it answers false while m_type is still empty.
bool LogicalDrive::isCachingLogicalDrive() const
{
    return m_type == StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_CACHE;
}

// May be called again to refresh the picture. A null device replaces the kept pointer but leaves
// the texts of an earlier read as they were.
void LogicalDrive::readDevice(Common::shared_ptr<Core::Device> device)
{
    if (m_device.get() != device.get())
        m_device = device;
    if (!device)
        return;

    const std::uint64_t usableBlocks = SizeUtils::parseBlocks(
        device->getValueString(Common::string(StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS)));
    // The size is kept twice because whole megabytes round down: one block short of 100 MB gives
    // 99 here, and only the block count still tells the exact size.
    m_sizeMB = unsignedText(usableBlocks / SizeUtils::BLOCKS_PER_MB);
    m_sizeBlocks = unsignedText(usableBlocks);

    // Only printIni mentions this state, as a remark in the heading.
    m_rpiInProgress = device->hasAttributeWithValue(
        Common::string(StorageLogicalDrive::ATTR_NAME_STATUS),
        Common::string(StorageLogicalDrive::ATTR_VALUE_STATUS_RPI_IN_PROGRESS));

    getAttributeText(device, StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_TYPE, m_type);
    getAttributeText(device, StorageLogicalDrive::ATTR_NAME_PRIMARY_LUN, m_primaryLun);
    getAttributeText(device, StorageLogicalDrive::ATTR_NAME_IS_VOLUME_HIDDEN, m_hidden);
    getAttributeText(device, StorageLogicalDrive::ATTR_NAME_SECTORS, m_sectors);
    getAttributeText(device, StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_ACCELERATOR, m_accelerator);
    std::string stripeBlocks;
    getAttributeText(device, StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE, stripeBlocks);
    // Integer division: 512 blocks give 256. A text without a leading number parses as 0 and is
    // kept as "0".
    m_stripSizeKB = unsignedText(static_cast<unsigned long long>(std::strtol(stripeBlocks.c_str(), nullptr, 10) /
                                                                 BLOCKS_PER_KB));

    Core::DeviceFinder finder(device);
    finder.addCriterion(Common::pair<Common::string, Core::AttributeValue>(
        Common::string(Interface::QORLMod::Device::ATTR_NAME_TYPE),
        Core::AttributeValue(Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)));
    // The board flag belongs to the controller, which need not be the direct parent, hence a
    // search. When none is found the text stays as it was, empty on a first read, and cachingWord
    // then depends on the accelerator value alone.
    Common::shared_ptr<Core::Device> controller = finder.findFirst(Core::DeviceFinder::SEARCH_UP);
    if (controller)
        getAttributeDisplayText(controller, Interface::StorageMod::ArrayController::ATTR_NAME_CACHE_BOARD_PRESENT,
                                m_cacheBoardPresent);

    getAttributeDisplayText(device, StorageLogicalDrive::ATTR_NAME_ARRAY_ACCELERATOR, m_arrayAccelerator);
    std::string text;
    getAttributeText(device, StorageLogicalDrive::ATTR_NAME_RAID, text);
    m_raid = ScriptModel::stripRaidValuePrefix(text);
    getAttributeText(device, StorageLogicalDrive::ATTR_NAME_DRIVE_NUMBER, text);
    m_number = incrementNumberText(text);
    getAttributeText(device, StorageLogicalDrive::ATTR_NAME_DATA_OFFSET, m_dataOffset);
    getAttributeText(device, StorageLogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT, m_parityGroups);

    m_initiatorsWithAccess = initiatorsWithAccess(device);

    // Everything from here on concerns the preferred path alone, and each failed test leaves the
    // method. A field read after this point would be missed for those drives, so new reads belong
    // above.
    const Common::string pathName(Interface::StorageMod::ArrayController::ASSOCIATION_PREFERRED_PATH);
    if (!device->hasAssociation(pathName) || !device->hasParent())
        return;
    Common::shared_ptr<Core::Device> array = device->getParent();
    if (!array || !array->hasParent())
        return;
    Common::shared_ptr<Core::Device> owner = array->getParent();
    if (!owner || owner->getValueString(Common::string(
                      Interface::StorageMod::StorageSystem::ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE)) !=
                      Interface::StorageMod::StorageSystem::ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_EXPLICIT)
        return;
    std::vector<std::string> slots;
    Common::shared_ptr<Core::DeviceAssociation> paths = device->getAssociation(pathName);
    for (Core::DeviceList::iterator it = paths->devicesBegin(); it != paths->devicesEnd(); ++it) {
        const Common::string slotName(Interface::StorageMod::ArrayController::ATTR_NAME_IO_SLOT);
        // Null entries and devices without a slot are passed over. Slots "0" and "1" end up as
        // "1;2" after the join below.
        if (*it && (*it)->hasAttribute(slotName)) {
            const Common::string slot = (*it)->getValueString(slotName);
            slots.push_back(incrementNumberText(std::string(slot.c_str(), slot.length())));
        }
    }
    if (!slots.empty())
        m_preferredPath = join(slots, ";");
}

void LogicalDrive::printIni(std::FILE* file) const
{
    using CaptureText::iniValue;
    const bool caching = isCachingLogicalDrive();
    if (caching) {
        std::fprintf(file, "\n; Caching Logical Drive Specifications\n");
        std::fprintf(file, "CachingLogicalDrive= %s\n", iniValue(m_number).c_str());
        // The number is kept zero-based as read and raised only on writing, here and in printXml,
        // so that it matches the LogicalDrive number of the drive it points to.
        if (!m_primaryLun.empty())
            std::fprintf(file, "CachedLogicalDrive= %s\n", iniValue(incrementNumberText(m_primaryLun)).c_str());
    } else {
        // The line end is held back until the remarks are out, so that they stay on the heading's
        // comment line; an earlier line break would put them outside the comment.
        std::fprintf(file, "\n; Logical Drive Specifications");
        if (m_hidden == StorageLogicalDrive::ATTR_VALUE_IS_VOLUME_HIDDEN_TRUE)
            std::fprintf(file, " (This drive is hidden from the OS)");
        if (m_rpiInProgress)
            std::fprintf(file, " (This drive is undergoing Rapid Parity Initialization)");
        std::fprintf(file, "\n");
        std::fprintf(file, "LogicalDrive= %s\n", iniValue(m_number).c_str());
    }
    CaptureSetting::writeIni(file, "RAID", m_raid);
    if (!m_parityGroups.empty())
        CaptureSetting::writeIni(file, "NumberOfParityGroups", m_parityGroups);
    std::fprintf(file, "Size= %s\n", iniValue(m_sizeMB).c_str());
    // A caching drive too is restored to the block through its count.
    std::fprintf(file, "; SizeBlocks= %s\n", iniValue(m_sizeBlocks).c_str());
    // A caching drive gets none of these three settings, even where their members hold a value.
    if (!caching) {
        CaptureSetting::writeIni(file, "Sectors", m_sectors);
        CaptureSetting::writeIni(file, "StripSize", m_stripSizeKB);
        std::string word;
        if (cachingWord(*this, false, word))
            CaptureSetting::writeIni(file, "Caching", word);
    }
    // A script names one controller of a pair; a path of several controllers
    // stays a comment.
    if (!m_preferredPath.empty())
        CaptureSetting::writeIni(file, "PreferredPath", m_preferredPath);
    if (!m_initiatorsWithAccess.empty())
        std::fprintf(file, "SSPAdaptersWithAccess = %s\n", iniValue(join(m_initiatorsWithAccess, ", ")).c_str());
}

// Follows printIni field by field, with differences to keep in mind when changing either: the
// elements are Raid and StripeSize where the INI keys are RAID and StripSize, and a running parity
// initialization gets no remark.
void LogicalDrive::printXml(std::FILE* file) const
{
    using CaptureText::xmlComment;
    using CaptureText::xmlText;
    const bool caching = isCachingLogicalDrive();
    if (caching) {
        std::fprintf(file, "\t\t<CachingLogicalDrive ID=\"%s\">\n", xmlText(m_number).c_str());
        if (!m_primaryLun.empty())
            std::fprintf(file, "\t\t\t<CachedLogicalDrive>%s</CachedLogicalDrive>\n",
                         xmlText(incrementNumberText(m_primaryLun)).c_str());
    } else {
        std::fprintf(file, "\t\t<LogicalDrive ID=\"%s\">\n", xmlText(m_number).c_str());
        if (m_hidden == StorageLogicalDrive::ATTR_VALUE_IS_VOLUME_HIDDEN_TRUE)
            std::fprintf(file, "\t\t\t<!--this LogicalDrive is hidden from the OS-->\n");
    }
    CaptureSetting::writeXml(file, "\t\t\t", "Raid", m_raid);
    if (!m_parityGroups.empty())
        CaptureSetting::writeXml(file, "\t\t\t", "NumberOfParityGroups", m_parityGroups);
    std::fprintf(file, "\t\t\t<Size>%s</Size>\n", xmlText(m_sizeMB).c_str());
    // XML forbids a double hyphen inside a comment, so this value goes through xmlComment and not
    // xmlText.
    std::fprintf(file, "\t\t\t<!--SizeBlocks= %s -->\n", xmlComment(m_sizeBlocks).c_str());
    if (!caching) {
        CaptureSetting::writeXml(file, "\t\t\t", "Sectors", m_sectors);
        CaptureSetting::writeXml(file, "\t\t\t", "StripeSize", m_stripSizeKB);
        std::string word;
        if (cachingWord(*this, true, word))
            CaptureSetting::writeXml(file, "\t\t\t", "Caching", word);
    }
    if (!m_preferredPath.empty())
        CaptureSetting::writeXml(file, "\t\t\t", "PreferredPath", m_preferredPath);
    if (!m_initiatorsWithAccess.empty())
        std::fprintf(file, "\t\t\t<SSPAdaptersWithAccess>%s</SSPAdaptersWithAccess>\n",
                     xmlText(join(m_initiatorsWithAccess, ", ")).c_str());
    // Chosen by the same flag as the start tag, so that the two match.
    std::fprintf(file, caching ? "\t\t</CachingLogicalDrive>\n" : "\t\t</LogicalDrive>\n");
}
