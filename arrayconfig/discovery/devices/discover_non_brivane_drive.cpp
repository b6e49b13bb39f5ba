/*
 * Finds the drives behind a NonBrivaneController by asking the devices in the driver library one
 * at a time. visit() collects their handles through AdapterDeviceIterator, reads a kind byte for
 * each and sends the drive down either the SCSI or the ATA identify path. Both paths fill a
 * NonBrivaneDriveIdentity, and only a drive whose path returned true gets its identifier and
 * attributes and is then published. A library that cannot be loaded is told apart from one that
 * lists no devices: in the first case the children already known are kept.
 */
#include "discovery/devices/discover_non_brivane_drive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "commands/ata_command.h"
#include "commands/command_cache.h"
#include "commands/handle_iterator.h"
#include "commands/scsi_command.h"
#include "commands/vexmar_library.h"
#include "core/attributes.h"
#include "discovery/devices/discovery_support.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/expander.h"
#include "interface/storage_mod/non_brivane_controller.h"
#include "interface/storage_mod/non_brivane_physical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "interface/storage_mod/sep.h"
#include "interface/storage_mod/storage_enclosure.h"
#include "schema/non_brivane_physical_drive.h"
#include "schema/physical_drive.h"

namespace Operations {

namespace {

// The library refreshes its view of the adapters' devices when this root
// type is opened.
constexpr std::uint32_t OBJECT_TYPE_REFRESH = 5;
constexpr std::uint32_t OBJECT_TYPE_ADAPTER_DEVICE = 0x800D;
constexpr std::uint32_t INFO_CLASS_DEVICE_RECORD = 15;
constexpr std::uint32_t DEVICE_RECORD_SIZE = 629;
constexpr std::size_t DEVICE_KIND_OFFSET = 6;
// Kind 1 leads to identifyScsiDrive, kinds 2 and 3 to identifyAtaDrive. A device of another kind
// is not published.
constexpr std::uint8_t DEVICE_KIND_SAS = 1;
constexpr std::uint8_t DEVICE_KIND_SATA = 2;
constexpr std::uint8_t DEVICE_KIND_SATA_OTHER = 3;

// IDENTIFY DEVICE fields, as bytes of the reply.
constexpr std::size_t ATA_SERIAL = 20;
constexpr std::size_t ATA_SERIAL_LENGTH = 20;
constexpr std::size_t ATA_FIRMWARE = 46;
constexpr std::size_t ATA_FIRMWARE_LENGTH = 8;
constexpr std::size_t ATA_MODEL = 54;
constexpr std::size_t ATA_MODEL_LENGTH = 40;
constexpr std::size_t ATA_SECTORS = 200;
constexpr std::size_t ATA_WORLD_WIDE_NAME = 216;
constexpr std::size_t ATA_ROTATION = 434;
// A firmware field filled to all 8 characters carries a vendor prefix; the
// revision proper is its last 4.
constexpr std::size_t FULL_FIRMWARE_TAIL = 4;

// ATA and SCSI both report a rotation rate of 1 for a medium that does not rotate. A rate of 0,
// which the SAS path starts from, therefore ends up as a plain SAS drive and not as an SSD.
constexpr std::uint16_t NON_ROTATING = 1;
constexpr unsigned NON_BRIVANE_DRIVE_SCSI_TIMEOUT = 15;
constexpr std::uint32_t INQUIRY_LENGTH = 96;
constexpr std::size_t NON_BRIVANE_DRIVE_PRODUCT_ID = 16;
constexpr std::size_t NON_BRIVANE_DRIVE_PRODUCT_ID_LENGTH = 16;
constexpr std::size_t NON_BRIVANE_DRIVE_PRODUCT_REVISION = 32;
constexpr std::size_t NON_BRIVANE_DRIVE_PRODUCT_REVISION_LENGTH = 4;
constexpr std::uint8_t PAGE_SUPPORTED = 0x00;
constexpr std::uint8_t PAGE_SERIAL = 0x80;
constexpr std::uint8_t PAGE_IDENTIFICATION = 0x83;
constexpr std::uint8_t PAGE_BLOCK_CHARACTERISTICS = 0xB1;
// The supported-page list is read only as far as the 96-byte buffer holds it.
constexpr std::size_t SUPPORTED_PAGES_MAX = INQUIRY_LENGTH - 4;
constexpr std::uint32_t BLOCK_CHARACTERISTICS_LENGTH = 64;
constexpr std::uint8_t MODE_PAGE_GEOMETRY = 0x04;
constexpr std::uint32_t MODE_SENSE_LENGTH = 32;
// The geometry page starts at byte 8 of the reply and holds its rotation rate at byte 20 of the
// page, so 8 + 20 = 28.
constexpr std::size_t MODE_ROTATION = 28;
constexpr std::uint8_t CODE_SET_BINARY = 1;
constexpr std::uint8_t DESIGNATOR_NAA = 3;
// Eight bytes print as 16 hex digits, which is the length the all-zero test in identifyAtaDrive
// compares against.
constexpr std::size_t WWID_BYTES = 8;
constexpr std::uint32_t LAST_LBA_TOO_LARGE = 0xFFFFFFFF;
constexpr std::uint32_t BASE_BLOCK = 512;
// 2 to the power 9 is 512, so a right shift by this many bits divides by BASE_BLOCK.
constexpr unsigned BASE_BLOCK_SHIFT = 9;

// Compares against a fixed set of characters, so the result does not depend on the current locale.
bool nonBrivaneDriveIsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Device text without control characters, then without surrounding (or
// only trailing) blanks.
std::string deviceText(const std::uint8_t* at, std::size_t length, bool trimLeading)
{
    const Common::string printable = DiscoverySupport::printableText(reinterpret_cast<const char*>(at), length);
    std::string text(printable.c_str(), printable.length());
    // Text made up only of blanks becomes empty here, and addAttribute later drops it. With
    // trimLeading off, "  AB  " becomes "  AB"; with it on, "AB".
    while (!text.empty() && nonBrivaneDriveIsBlank(text.back()))
        text.pop_back();
    std::size_t first = 0;
    while (trimLeading && first < text.size() && nonBrivaneDriveIsBlank(text[first]))
        ++first;
    return text.substr(first);
}

// Writes two upper-case digits per byte in memory order, keeping leading zeros: the bytes 0x05
// 0xC0 give "05C0". The fixed width makes the length of the result exactly twice the count.
std::string nonBrivaneDriveHexBytes(const std::uint8_t* at, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", at[i]);
        text += digits;
    }
    return text;
}

std::uint16_t littleEndian16(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

// Starts at the highest byte and shifts the lower ones in behind it, so the result does not depend
// on the host's byte order. The bytes 00 01 followed by six zeros give 256.
std::uint64_t littleEndian64(const std::uint8_t* at)
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}

// Leaves out empty values, so callers can pass on whatever a drive returned without testing it
// first. The order of the calls is the order in which visit() publishes.
void addAttribute(NonBrivaneDriveIdentity& identity, const char* name, const std::string& value)
{
    if (!value.empty())
        identity.attributes.emplace_back(name, value);
}

// Sends a command with the cache lookup bypassed, so that the answer comes from the drive itself
// and not from a stored reply. There is no retry here; callers treat a failed optional query as a
// missing value and carry on.
template <typename Command>
bool sendOnce(Command& command, SCSIDevice& drive)
{
    command.setBypassCacheLookup(true);
    command.setTimeout(NON_BRIVANE_DRIVE_SCSI_TIMEOUT);
    return command.execute(drive);
}

// Holds the handles of the devices below one controller. The whole list is gathered in the
// constructor, so loaded() has its final value before the first handle is used.
class AdapterDeviceIterator : public VQHandleIterator {
public:
    explicit AdapterDeviceIterator(void* controller)
    {
        void* refresh = nullptr;
        // The refresh object is opened only for its side effect and closed at once. This has to
        // come before enumerate(), or the list could be taken from the older view. A failed
        // refresh is ignored and the enumeration still runs.
        if (CacheMod::openObject(nullptr, OBJECT_TYPE_REFRESH, &refresh, 0, 0) == VexmarLibrary::STATUS_SUCCESS)
            VexmarLibrary::closeObject(refresh);
        if (VexmarLibrary::load() != VexmarLibrary::STATUS_SUCCESS)
            return;
        m_loaded = true;
        enumerate(controller, OBJECT_TYPE_ADAPTER_DEVICE, 0, [this](void* child) { add(child); });
    }

    // Reads the whole device record to get a single byte of it. On false, kind is left untouched
    // and the caller skips the device.
    static bool deviceKind(void* device, std::uint8_t& kind)
    {
        std::uint8_t record[DEVICE_RECORD_SIZE];
        if (!readInfo(device, INFO_CLASS_DEVICE_RECORD, record, sizeof record))
            return false;
        kind = record[DEVICE_KIND_OFFSET];
        return true;
    }

    bool loaded() const { return m_loaded; }

private:
    bool m_loaded = false;
};

// Returns a default FilterReturn for every device and sets no unavailable reason.
class DiscoverNonBrivanePhysicalDriveFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        (void)device;
        return Core::FilterReturn();
    }
};

}  // namespace

// Fills the identity from a single IDENTIFY DEVICE reply. It returns false only when that command
// fails, in which case identity has not been touched.
bool identifyAtaDrive(VQDevice& drive, NonBrivaneDriveIdentity& identity)
{
    ATAIdentify identify;
    if (!identify.execute(drive))
        return false;
    const std::uint8_t* data = identify.data();
    const std::string wwn = nonBrivaneDriveHexBytes(data + ATA_WORLD_WIDE_NAME, WWID_BYTES);
    const std::string serial = deviceText(data + ATA_SERIAL, ATA_SERIAL_LENGTH, true);
    // A drive without a world wide name reports zeros there, which print as 16 '0' characters.
    // Such a name cannot tell drives apart, so the serial number becomes the identifier and no
    // WWID attribute is added.
    if (wwn != std::string(2 * WWID_BYTES, '0')) {
        identity.identifier = wwn;
        addAttribute(identity, Interface::StorageMod::Expander::ATTR_NAME_WWID, wwn);
    } else if (!serial.empty()) {
        identity.identifier = serial;
    }
    addAttribute(identity, Interface::StorageMod::PhysicalDrive::ATTR_NAME_INTERFACE,
                 littleEndian16(data + ATA_ROTATION) == NON_ROTATING
                     ? Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SATA_SSD
                     : Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SATA);
    addAttribute(identity, Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS,
                 std::to_string(littleEndian64(data + ATA_SECTORS)));
    addAttribute(identity, Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_MODEL,
                 deviceText(data + ATA_MODEL, ATA_MODEL_LENGTH, true));
    addAttribute(identity, Interface::StorageMod::StorageEnclosure::ATTR_NAME_SERIAL_NUMBER, serial);
    std::string firmware = deviceText(data + ATA_FIRMWARE, ATA_FIRMWARE_LENGTH, false);
    // Leading blanks were kept in the text, so they count towards the 8 characters. "ABCD1234" is
    // cut to "1234", while "ABC1234" has 7 characters and stays whole.
    if (firmware.size() == ATA_FIRMWARE_LENGTH)
        firmware = firmware.substr(ATA_FIRMWARE_LENGTH - FULL_FIRMWARE_TAIL);
    addAttribute(identity, Interface::StorageMod::SEP::ATTR_NAME_FIRMWARE_REVISION, firmware);
    return true;
}

// Collects the identity through several commands, of which only the inquiry and a usable NAA name
// are required. A failed serial, rotation or capacity query leaves its starting value and the
// drive can still be published.
bool identifyScsiDrive(SCSIDevice& drive, NonBrivaneDriveIdentity& identity)
{
    std::uint8_t buffer[INQUIRY_LENGTH] = {};
    SCSIIdentify inquiry(buffer, INQUIRY_LENGTH);
    // Byte 0 zero: a connected direct-access block device.
    if (!sendOnce(inquiry, drive) || buffer[0] != 0)
        return false;
    // Model and revision are copied out now because the supported-pages query below reuses the
    // same buffer.
    const std::string model = deviceText(buffer + NON_BRIVANE_DRIVE_PRODUCT_ID, NON_BRIVANE_DRIVE_PRODUCT_ID_LENGTH, false);
    const std::string revision = deviceText(buffer + NON_BRIVANE_DRIVE_PRODUCT_REVISION, NON_BRIVANE_DRIVE_PRODUCT_REVISION_LENGTH, false);
    std::string wwid;
    std::string serial;
    std::uint16_t rotation = 0;
    std::uint64_t blocks = 0;

    bool serialPage = false;
    bool identificationPage = false;
    bool characteristicsPage = false;
    // The optional pages are requested only when the drive lists them. If this query fails, all
    // three flags stay false: there is then no WWID, and the function ends by returning false.
    SCSIReadVPDPage supported(buffer, INQUIRY_LENGTH, PAGE_SUPPORTED);
    if (sendOnce(supported, drive)) {
        // The page count is big-endian in bytes 2 and 3 and the page codes start at byte 4. A
        // count of 300 would still be read only up to the 92 codes that fit in 96 bytes.
        const std::size_t count = static_cast<std::size_t>((buffer[2] << 8) + buffer[3]);
        for (std::size_t k = 0; k < count && k < SUPPORTED_PAGES_MAX; ++k) {
            serialPage = serialPage || buffer[4 + k] == PAGE_SERIAL;
            identificationPage = identificationPage || buffer[4 + k] == PAGE_IDENTIFICATION;
            characteristicsPage = characteristicsPage || buffer[4 + k] == PAGE_BLOCK_CHARACTERISTICS;
        }
    }
    if (identificationPage) {
        VPDPage83 page;
        if (sendOnce(page, drive) && page.begin() != page.end()) {
            // Only the first descriptor of the page is considered. A name longer than 8 bytes is
            // cut to its first 8, so the identifier has 16 hex digits like an ATA world wide name.
            const IdentificationDescriptor& first = *page.begin();
            // A designator shorter than an NAA name is not one.
            if (first.codeSet == CODE_SET_BINARY && first.identifierType == DESIGNATOR_NAA &&
                first.identifier.length() >= WWID_BYTES)
                wwid = nonBrivaneDriveHexBytes(reinterpret_cast<const std::uint8_t*>(first.identifier.c_str()), WWID_BYTES);
        }
    }
    if (serialPage) {
        std::uint8_t page[VPDPage80::LENGTH] = {};
        VPDPage80 serialNumber(page);
        if (sendOnce(serialNumber, drive)) {
            // The page's own count, held to the bytes received.
            const std::size_t length = std::min<std::size_t>(page[3], VPDPage80::LENGTH - 4);
            serial = deviceText(page + 4, length, false);
        }
    }
    // The rotation rate has two sources. A drive that does not list the characteristics page is
    // asked for the geometry mode page instead; a listed page that fails to read is not replaced
    // by the mode page, and the rate stays 0.
    if (characteristicsPage) {
        std::uint8_t page[BLOCK_CHARACTERISTICS_LENGTH] = {};
        SCSIReadVPDPage characteristics(page, BLOCK_CHARACTERISTICS_LENGTH, PAGE_BLOCK_CHARACTERISTICS);
        if (sendOnce(characteristics, drive))
            rotation = static_cast<std::uint16_t>((page[4] << 8) + page[5]);
    } else {
        std::uint8_t page[MODE_SENSE_LENGTH] = {};
        SCSIModeSense geometry(page, MODE_SENSE_LENGTH, MODE_PAGE_GEOMETRY, 0);
        // The mask drops the two top bits of the byte, which are flags and not part of the page
        // code. The check keeps a reply carrying some other page from being read as a rotation
        // rate.
        if (sendOnce(geometry, drive) && (page[8] & 0x3F) == MODE_PAGE_GEOMETRY)
            rotation = static_cast<std::uint16_t>((page[MODE_ROTATION] << 8) + page[MODE_ROTATION + 1]);
    }

    std::uint8_t capacity10[SCSIReadCapacity10::LENGTH] = {};
    SCSIReadCapacity10 readCapacity10(0, capacity10);
    if (sendOnce(readCapacity10, drive)) {
        std::uint32_t last32 = 0;
        std::uint32_t blockLength = 0;
        // The fields are copied without any byte swapping, so they are used in the order in which
        // the command leaves them in the buffer.
        std::memcpy(&last32, capacity10, sizeof last32);
        std::memcpy(&blockLength, capacity10 + 4, sizeof blockLength);
        std::uint64_t last = last32;
        bool known = true;
        // The 10-byte command reports this value when the last block address does not fit in 32
        // bits. The 16-byte command then supplies both the address and the block length; if it
        // fails, known turns false and blocks stays 0.
        if (last32 == LAST_LBA_TOO_LARGE) {
            std::uint8_t capacity16[SCSIReadCapacity16::LENGTH] = {};
            SCSIReadCapacity16 readCapacity16(0, capacity16);
            known = sendOnce(readCapacity16, drive);
            std::memcpy(&last, capacity16, sizeof last);
            std::memcpy(&blockLength, capacity16 + 8, sizeof blockLength);
        }
        if (known) {
            // The drive reports the address of its last block, so the count is one more. Larger
            // blocks are converted to 512-byte units: last = 999 with 4096-byte blocks gives 1000
            // * 4096 / 512 = 8000. The product is formed in 128 bits because it can exceed 64
            // before the shift.
            blocks = last + 1;
            if (blockLength > BASE_BLOCK)
                blocks = (static_cast<unsigned __int128>(blockLength) * (last + 1)) >> BASE_BLOCK_SHIFT;
        }
    }

    // The WWID is the only identifier on this path; the serial number does not stand in for it as
    // it does for ATA drives. Nothing has been written to identity up to this point, so a rejected
    // drive leaves it empty.
    if (wwid.empty())
        return false;
    identity.identifier = wwid;
    addAttribute(identity, Interface::StorageMod::Expander::ATTR_NAME_WWID, wwid);
    addAttribute(identity, Interface::StorageMod::PhysicalDrive::ATTR_NAME_INTERFACE,
                 rotation == NON_ROTATING ? Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SAS_SSD
                                          : Interface::StorageMod::PhysicalDrive::ATTR_VALUE_INTERFACE_SAS);
    addAttribute(identity, Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_MODEL, model);
    addAttribute(identity, Interface::StorageMod::StorageEnclosure::ATTR_NAME_SERIAL_NUMBER, serial);
    addAttribute(identity, Interface::StorageMod::SEP::ATTR_NAME_FIRMWARE_REVISION, revision);
    addAttribute(identity, Interface::StorageMod::PhysicalDrive::ATTR_NAME_TOTAL_BLOCKS, std::to_string(blocks));
    return true;
}

DiscoverNonBrivanePhysicalDrive::DiscoverNonBrivanePhysicalDrive() : Core::DeviceOperation(DiscoverySupport::ALL_DISCOVERY_PASSES) {}

DiscoverNonBrivanePhysicalDrive::~DiscoverNonBrivanePhysicalDrive() = default;

// Reports success whether or not any drive could be identified. Devices that cannot be read or
// identified are skipped one by one and do not stop the others.
Core::OperationReturn DiscoverNonBrivanePhysicalDrive::visit(Schema::NonBrivaneController& controller)
{
    AdapterDeviceIterator devices(controller.ConcreteSCSIDevice::handle());
    // Without the library nothing can be learned about the drives; dropping
    // the known ones would make a passing outage look like removed drives.
    if (!devices.loaded()) {
        DiscoverySupport::keepKnownChildren(
            controller, Interface::StorageMod::NonBrivanePhysicalDrive::ATTR_VALUE_TYPE_NON_BRIVANE_PHYSICAL_DRIVE);
        return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    }
    for (auto handle = devices.begin(); handle != devices.end(); ++handle) {
        std::uint8_t kind = 0;
        if (!AdapterDeviceIterator::deviceKind(*handle, kind))
            continue;
        Schema::NonBrivanePhysicalDrive* drive = new Schema::NonBrivanePhysicalDrive(*handle);
        // The shared pointer takes ownership at once, so a drive dropped by the continue below is
        // freed. The raw pointer is kept for calls on the concrete type and is valid as long as
        // published lives.
        const Common::shared_ptr<Core::Device> published(drive);
        NonBrivaneDriveIdentity identity;
        bool known = false;
        if (kind == DEVICE_KIND_SAS)
            known = identifyScsiDrive(static_cast<ConcreteSCSIDevice&>(*drive), identity);
        else if (kind == DEVICE_KIND_SATA || kind == DEVICE_KIND_SATA_OTHER)
            known = identifyAtaDrive(static_cast<ConcreteVQDevice&>(*drive), identity);
        if (!known)
            continue;
        // Identifier and attributes are set before publishDevice, so the controller receives a
        // drive that is already complete.
        drive->setIdentifier(Common::string(identity.identifier.c_str()));
        for (const auto& [name, value] : identity.attributes)
            drive->publishAttribute(
                Core::AttributePair(Common::string(name.c_str()), Core::AttributeValue(Common::string(value.c_str()))));
        controller.publishDevice(published);
    }
    return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
}

Common::string DiscoverNonBrivanePhysicalDrive::getName() const
{
    return Common::string(Interface::StorageMod::NonBrivaneController::OPERATION_DISCOVER_NON_BRIVANE_PHYSICAL_DRIVES);
}

int DiscoverNonBrivanePhysicalDrive::getKind() const
{
    return DiscoverySupport::DISCOVER_KIND;
}

Common::shared_ptr<Core::Filter> DiscoverNonBrivanePhysicalDrive::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new DiscoverNonBrivanePhysicalDriveFilter());
}

}  // namespace Operations
