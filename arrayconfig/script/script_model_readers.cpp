/*
 * Reads devices of the storage tree and turns what they publish into the short texts and lists a
 * capture script is built from. Functions that list linked drives get them from devicesOf and
 * usually name each with getDriveId, while the unassigned drives and the logical drive lookup come
 * from a DeviceFinder search. Attribute reads start from the raw text, and the display forms pass
 * that text on through one formatter pointer, which is the sole state that changes here. Install
 * the formatter before asking for display texts, or the raw values come back. The remaining
 * functions are plain text and number conversions that need no device.
 */
#include "script/script_model_readers.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "common/size_utils.h"
#include "common/string.h"
#include "core/attribute_text.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "discovery/associations.h"
#include "interface/presentation_mod/array.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/expander.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "interface/storage_mod/storage_enclosure.h"
#include "interface/storage_mod/storage_system.h"
#include "schema/physical_drive.h"
#include "schema/storage_enclosure.h"

namespace QorlDevice = Interface::QORLMod::Device;
namespace StoragePhysicalDrive = Interface::StorageMod::PhysicalDrive;

namespace ScriptModel {

namespace {

// Null means no mapping. Calls read it without a lock, so set it before other threads start
// formatting texts.
DisplayTextFormatter g_formatter = nullptr;

constexpr auto& RAID_VALUE_PREFIX = Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_;
// Bound as a reference so that the constant keeps its declared array type; through a plain pointer
// the sizeof below would measure the pointer and not the text.
constexpr auto& CACHE_RATIO_PREFIX = Interface::StorageMod::ArrayController::ATTR_VALUE_CACHE_RATIO_;
// One less than sizeof, because the array also holds the terminating NUL.
constexpr size_t CACHE_RATIO_PREFIX_LENGTH = sizeof CACHE_RATIO_PREFIX - 1;

const char UNKNOWN_DRIVE_PART[] = "Unknown";

// The association keys collectAssociations follows: device type, linked device type and
// association name run together.
const std::string COLLECTED_ASSOCIATION_KEYS[] = {
    std::string(Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY) +
        StoragePhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE +
        Interface::StorageMod::Array::ASSOCIATION_SPARE_DRIVE,
    std::string(Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY) +
        StoragePhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE +
        Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE,
    std::string(Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM) +
        StoragePhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE +
        Interface::StorageMod::ArrayController::ASSOCIATION_UNASSIGNED_PHYSICAL_DRIVE,
    std::string(Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER) +
        StoragePhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE +
        Interface::StorageMod::ArrayController::ASSOCIATION_UNASSIGNED_PHYSICAL_DRIVE,
};

// Copies by length and not up to the first NUL, so a NUL inside the text does not cut it short.
std::string toStd(const Common::string& text)
{
    return std::string(text.c_str(), text.length());
}

// "Unknown" for the attribute's unknown value.
std::string drivePart(const DevicePtr& drive, const char* name, const char* unknownValue)
{
    // Starts empty and stays so for a null drive or an absent attribute. Absence therefore gives
    // an empty part, and only the published unknown value becomes "Unknown"; getDriveId tests
    // presence separately for this reason.
    std::string text;
    getAttributeText(drive, name, text);
    return text == unknownValue ? std::string(UNKNOWN_DRIVE_PART) : text;
}

// Returns its own list of shared pointers, so callers can loop over it directly and the devices
// stay alive meanwhile. A null device and a missing association both give an empty list. Entries
// are passed on unchecked, so callers test each pointer before using it.
Common::list<DevicePtr> devicesOf(const DevicePtr& device, const std::string& associationName)
{
    Common::list<DevicePtr> devices;
    if (!device || !device->hasAssociation(Common::string(associationName.c_str())))
        return devices;
    Common::shared_ptr<Core::DeviceAssociation> association =
        device->getAssociation(Common::string(associationName.c_str()));
    if (!association)
        return devices;
    for (Core::DeviceList::iterator it = association->devicesBegin(); it != association->devicesEnd(); ++it)
        devices.push_back(*it);
    return devices;
}

}  // namespace

void setDisplayTextFormatter(DisplayTextFormatter formatter)
{
    g_formatter = formatter;
}

std::string formatAttributeValueText(const std::string& attributeName, const std::string& valueText)
{
    return g_formatter != nullptr ? g_formatter(attributeName, valueText) : valueText;
}

bool getAttributeText(const DevicePtr& device, const std::string& name, std::string& out)
{
    if (!device)
        return false;
    const Common::string key(name.c_str());
    if (!device->hasAttribute(key)) {
        out.clear();
        return false;
    }
    out = toStd(device->getValueString(key));
    return true;
}

bool getPrivateAttributeText(const DevicePtr& device, const std::string& name, std::string& out)
{
    if (!device)
        return false;
    const Common::string key(name.c_str());
    if (!device->hasPrivateAttribute(key)) {
        out.clear();
        return false;
    }
    out = toStd(device->getPrivateAttribute(key).toString());
    return true;
}

bool getAttributeDisplayText(const DevicePtr& device, const std::string& name, std::string& out)
{
    if (!device)
        return false;
    std::string raw;
    // An absent attribute returns here, so the formatter is never asked to map a value that does
    // not exist.
    if (!getAttributeText(device, name, raw)) {
        out.clear();
        return false;
    }
    out = formatAttributeValueText(name, raw);
    return true;
}

bool getPrivateAttributeDisplayText(const DevicePtr& device, const std::string& name, std::string& out)
{
    if (!device)
        return false;
    std::string raw;
    if (!getPrivateAttributeText(device, name, raw)) {
        out.clear();
        return false;
    }
    out = formatAttributeValueText(name, raw);
    return true;
}

// The other share is 100 minus the given one, so percentText must hold a number from 0 to 100.
// "25" gives 25_75 as the read share and 75_25 as the write share. "33" is no multiple of 5 and
// gives 50_50. A text without digits parses as 0, which is a multiple of 5, so as the read share
// it gives 0_100.
std::string buildCacheRatioValue(const std::string& percentText, bool isReadShare)
{
    static const std::string prefix(CACHE_RATIO_PREFIX);
    const long long share = std::strtoll(percentText.c_str(), nullptr, 10);
    if (share % 5 != 0)
        return prefix + "50_50";
    const long long other = 100 - share;
    return prefix + std::to_string(isReadShare ? share : other) + "_" + std::to_string(isReadShare ? other : share);
}

bool fileExists(const std::string& name)
{
    // Tests by opening, so an existing file that this process may not read counts as missing.
    std::FILE* file = std::fopen(name.c_str(), "r");
    if (file == nullptr)
        return false;
    std::fclose(file);
    return true;
}

namespace {

// The leading signed decimal number of text, moved by one step up or down.
// strtoll saturates at the limits of its range; a saturated parse stays at the
// limit rather than wrapping past it.
std::string stepNumberText(const std::string& text, bool up)
{
    // Parsing stops at the first character that is no digit, and a text without a number counts as
    // 0: "7abc" moved up gives "8", "-1" gives "0", and an empty text gives "1" up and "-1" down.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (up)
        return std::to_string(value == LLONG_MAX ? value : value + 1);
    return std::to_string(value == LLONG_MIN ? value : value - 1);
}

}  // namespace

std::string incrementNumberText(const std::string& text)
{
    return stepNumberText(text, true);
}

std::string decrementNumberText(const std::string& text)
{
    return stepNumberText(text, false);
}

// Takes digits only, unlike stepNumberText, whose strtoll also accepts leading spaces and a sign.
// "12AB" gives 12, while "-5" and " 5" give 0.
long long leadingNumber(const std::string& text)
{
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        const int digit = c - '0';
        // Tested before multiplying, since signed overflow is undefined. With a 64-bit limit of
        // 9223372036854775807 and value at 922337203685477580, a next digit of 7 still fits
        // exactly, but for 8 the bound drops to 922337203685477579 and the limit is returned.
        if (value > (LLONG_MAX - digit) / 10)
            return LLONG_MAX;
        value = value * 10 + digit;
    }
    return value;
}

std::string stripRaidValuePrefix(const std::string& value)
{
    const std::string prefix(RAID_VALUE_PREFIX);
    // A value shorter than the prefix simply compares unequal, so the substr below never starts
    // past the end. A value that is exactly the prefix also gives an empty text, so an empty
    // answer does not tell the two cases apart.
    if (value.compare(0, prefix.size(), prefix) != 0)
        return std::string();
    return value.substr(prefix.size());
}

void splitCacheRatioValue(const std::string& value, std::string& read, std::string& write)
{
    // Only the length is tested, not the prefix itself, so callers must pass a cache ratio value
    // or an empty text.
    if (value.size() <= CACHE_RATIO_PREFIX_LENGTH) {
        read.clear();
        write.clear();
        return;
    }
    // A remainder of "25_75" splits at index 2 into read "25" and write "75". A remainder without
    // an underscore, such as "50", is used for both shares.
    const std::string rest = value.substr(CACHE_RATIO_PREFIX_LENGTH);
    const size_t separator = rest.find('_');
    if (separator == std::string::npos) {
        read = rest;
        write = rest;
        return;
    }
    read = rest.substr(0, separator);
    write = rest.substr(separator + 1);
}

std::string getLogicalDriveNumberById(const DevicePtr& device, const std::string& id)
{
    // Volume identifiers are hexadecimal texts: one that begins with a letter
    // or a 0 names a drive as well as any other, so only the empty text (no
    // boot volume) is left out.
    if (!device || id.empty())
        return std::string();
    Core::DeviceFinder finder(device);
    finder.addCriterion(Common::pair<Common::string, Core::AttributeValue>(
        Common::string(QorlDevice::ATTR_NAME_TYPE),
        Core::AttributeValue(Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE)));
    Common::list<DevicePtr> drives;
    finder.findAll(drives, Core::DeviceFinder::SEARCH_DOWN);
    for (const DevicePtr& drive : drives) {
        // The comparison is exact, including letter case, and the first match in search order ends
        // the loop. The stored drive number counts from zero while the result counts from one, so
        // a stored "0" is returned as "1".
        if (Core::attributeText(drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_VOLUME_UNIQUE_IDENTIFIER) == id)
            return incrementNumberText(
                Core::attributeText(drive, Interface::StorageMod::LogicalDrive::ATTR_NAME_DRIVE_NUMBER));
    }
    return std::string();
}

std::string getDriveId(const DevicePtr& drive)
{
    if (!drive)
        return UNKNOWN_DRIVE_PART;
    // Presence is recorded apart from the texts because it alone selects the form of the ID. A box
    // or port whose value is unknown is still present and appears as "Unknown" in its place.
    const bool hasPort = drive->hasAttribute(Common::string(Interface::StorageMod::Expander::ATTR_NAME_PORT));
    const bool hasBox = drive->hasAttribute(Common::string(Interface::StorageMod::StorageEnclosure::ATTR_NAME_BOX));
    const bool hasBus = drive->hasAttribute(Common::string(StoragePhysicalDrive::ATTR_NAME_SCSI_BUS));
    const std::string port = drivePart(drive, Interface::StorageMod::Expander::ATTR_NAME_PORT,
                                       Interface::StorageMod::Expander::ATTR_VALUE_PORT_UNKNOWN);
    const std::string box = drivePart(drive, Interface::StorageMod::StorageEnclosure::ATTR_NAME_BOX,
                                      StoragePhysicalDrive::ATTR_VALUE_BOX_UNKNOWN);
    const std::string bay = drivePart(drive, StoragePhysicalDrive::ATTR_NAME_BAY,
                                      StoragePhysicalDrive::ATTR_VALUE_BAY_UNKNOWN);
    // The order of these tests decides which form wins. Port 1I, box 1 and bay 3 give "1I:1:3",
    // and without the port "1:3". The bus is looked at only when there is no box, and it comes
    // ahead of a port on its own.
    if (hasBox && hasPort)
        return port + ":" + box + ":" + bay;
    if (hasBox)
        return box + ":" + bay;
    // The bus is shown counting from one, but the ID is shown as stored: bus 0 with ID 4 gives
    // "1:4".
    if (hasBus)
        return incrementNumberText(
                   Core::attributeText(drive, StoragePhysicalDrive::ATTR_NAME_SCSI_BUS)) +
               ":" + Core::attributeText(drive, StoragePhysicalDrive::ATTR_NAME_SCSI_ID);
    // No box attribute exists on this path, so the box part is empty and both colons remain: port
    // 1I and bay 3 give "1I::3".
    if (hasPort)
        return port + ":" + box + ":" + bay;
    return UNKNOWN_DRIVE_PART;
}

std::string getDriveSizeText(const DevicePtr& drive)
{
    // Both texts start empty because the getters leave them untouched for a null drive; a drive
    // without the attributes gives empty texts too.
    std::string blocks;
    getAttributeText(drive, StoragePhysicalDrive::ATTR_NAME_TOTAL_BLOCKS, blocks);
    std::string interfaceText;
    getAttributeDisplayText(drive, StoragePhysicalDrive::ATTR_NAME_INTERFACE, interfaceText);
    const Common::string size =
        SizeUtils::formatBlocksText(Common::string(blocks.c_str()), SizeUtils::MODE_DECIMAL);
    return toStd(size) + ", " + interfaceText;
}

size_t countUnidentifiedDrives(const DevicePtr& device, const std::string& associationName)
{
    size_t count = 0;
    // The presence of the private attribute is the mark; its value is not read.
    for (const DevicePtr& drive : devicesOf(device, associationName))
        if (drive && drive->hasPrivateAttribute(Common::string(StoragePhysicalDrive::ATTR_NAME_IDENTIFY_FAILED)))
            ++count;
    return count;
}

std::vector<std::string> getAssociatedDriveIds(const DevicePtr& device, const std::string& associationName,
                                               bool withDetails)
{
    std::vector<std::string> ids;
    for (const DevicePtr& drive : devicesOf(device, associationName)) {
        // A null entry still yields "Unknown", so the result keeps one text for each entry of the
        // association and positions match.
        std::string text = getDriveId(drive);
        if (withDetails) {
            text += " (" + getDriveSizeText(drive) + ")";
            // getDriveId and getDriveSizeText accept a null drive, but the direct call here does
            // not, hence the test.
            if (drive &&
                drive->hasAttributeWithValue(
                    Common::string(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS),
                    Common::string(StoragePhysicalDrive::ATTR_VALUE_STATUS_PREDICTIVE_FAILURE)))
                text += " Predictive Fail State";
        }
        ids.push_back(text);
    }
    return ids;
}

std::string formatArrayDriveList(const DevicePtr& device, const std::string& associationName)
{
    std::string list;
    for (const DevicePtr& drive : devicesOf(device, associationName)) {
        // getDriveId never returns an empty text, so a non-empty list means that a drive is
        // already in it and a comma is due.
        if (!list.empty())
            list += ',';
        list += getDriveId(drive);
    }
    return list;
}

std::vector<std::string> getSpareDriveIds(const DevicePtr& controller, const std::string& arrayLabel)
{
    std::vector<std::string> ids;
    if (!controller)
        return ids;
    // Walks the direct children only. The array carrying arrayLabel is left out, so the result
    // holds the spares of the other arrays. A spare linked to two of them is listed twice, as
    // nothing removes duplicates.
    for (Core::DeviceList::iterator child = controller->childrenBegin(); child != controller->childrenEnd(); ++child) {
        if (Core::attributeText(*child, QorlDevice::ATTR_NAME_TYPE) !=
                Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY ||
            Core::attributeText(*child, Interface::PresentationMod::Array::ATTR_NAME_ARRAY_LABEL) == arrayLabel)
            continue;
        for (const std::string& id :
             getAssociatedDriveIds(*child, Interface::StorageMod::Array::ASSOCIATION_SPARE_DRIVE, false))
            ids.push_back(id);
    }
    return ids;
}

std::vector<std::string> getUnassignedDriveIds(const DevicePtr& controller)
{
    std::vector<std::string> ids;
    if (!controller)
        return ids;
    // Selects by the drive type that each drive publishes itself, not by the unassigned-drive
    // association that collectAssociations follows.
    Core::DeviceFinder finder(controller);
    finder.addCriterion(Common::pair<Common::string, Core::AttributeValue>(
        Common::string(QorlDevice::ATTR_NAME_TYPE),
        Core::AttributeValue(StoragePhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE)));
    finder.addCriterion(Common::pair<Common::string, Core::AttributeValue>(
        Common::string(StoragePhysicalDrive::ATTR_NAME_DRIVE_TYPE),
        Core::AttributeValue(StoragePhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED)));
    Common::list<DevicePtr> drives;
    finder.findAll(drives, Core::DeviceFinder::SEARCH_DOWN);
    for (const DevicePtr& drive : drives)
        ids.push_back(getDriveId(drive));
    return ids;
}

std::string getAssociatedDriveInterface(const DevicePtr& device, const std::string& associationName)
{
    for (const DevicePtr& drive : devicesOf(device, associationName)) {
        std::string text;
        // A null drive, a missing attribute and an empty display text all move on to the next
        // drive, so one drive without an interface does not hide that of the others.
        if (getAttributeDisplayText(drive, StoragePhysicalDrive::ATTR_NAME_INTERFACE, text) && !text.empty())
            return text;
    }
    return std::string();
}

std::vector<std::string> getDriveAuthenticationWarnings(const DevicePtr& array)
{
    struct Group {
        const char* association;
        const char* lead;
    };
    // Data drives come first because the groups are walked in this order. Each lead opens with a
    // semicolon and the sentence has no equals sign, which is what lets readIniFile pass over the
    // line as a comment; an equals sign would make it be read as a setting.
    const Group groups[] = {
        {Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE, "; The data hard drive located at: "},
        {Interface::StorageMod::Array::ASSOCIATION_SPARE_DRIVE, "; The spare hard drive located at: "},
    };
    std::vector<std::string> warnings;
    for (const Group& group : groups) {
        for (const DevicePtr& drive : devicesOf(array, group.association)) {
            // Only the explicit failure value gives a warning; a drive with another status adds no
            // line.
            if (drive &&
                drive->hasAttributeWithValue(
                    Common::string(StoragePhysicalDrive::ATTR_NAME_CARRIER_AUTHENTICATION_STATUS),
                    Common::string(
                        StoragePhysicalDrive::ATTR_VALUE_CARRIER_AUTHENTICATION_STATUS_FAIL)))
                warnings.push_back(std::string(group.lead) + getDriveId(drive) +
                                   " could not be authenticated as a genuine VXW hard drive.\n");
        }
    }
    return warnings;
}

Common::list<DevicePtr> collectAssociations(const DevicePtr& device)
{
    Common::list<DevicePtr> related;
    if (!device)
        return related;
    const std::string type = Core::attributeText(device, QorlDevice::ATTR_NAME_TYPE);
    for (Core::AssociationList::iterator a = device->associationsBegin(); a != device->associationsEnd(); ++a) {
        const std::string name = toStd((*a)->getName());
        for (Core::DeviceList::iterator d = (*a)->devicesBegin(); d != (*a)->devicesEnd(); ++d) {
            // The parts must run in the same order as in COLLECTED_ASSOCIATION_KEYS: own type,
            // linked type, association name. A null linked device adds nothing in the middle, so
            // its key lacks the physical drive type that the accepted keys contain.
            const std::string key =
                type + (*d ? Core::attributeText(*d, QorlDevice::ATTR_NAME_TYPE) : std::string()) +
                name;
            for (const std::string& accepted : COLLECTED_ASSOCIATION_KEYS) {
                if (key == accepted) {
                    // Leaving the key loop adds the device once for this entry. Nothing compares
                    // it with earlier entries, so a drive linked through two accepted associations
                    // appears twice.
                    related.push_back(*d);
                    break;
                }
            }
        }
    }
    // Children are added whatever their type and without regard to the keys, after the linked
    // drives. A child that is also a linked drive is therefore in the list a second time.
    for (Core::DeviceList::iterator child = device->childrenBegin(); child != device->childrenEnd(); ++child)
        related.push_back(*child);
    return related;
}

}  // namespace ScriptModel
