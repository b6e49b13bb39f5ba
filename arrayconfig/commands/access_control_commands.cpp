#include "commands/access_control_commands.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/log.h"

namespace {

constexpr std::uint8_t ACCESS_CONTROL_IN = 0x86;
constexpr std::uint8_t ACCESS_CONTROL_OUT = 0x87;
constexpr std::uint8_t SERVICE_REPORT_ACL = 0x00;
constexpr std::uint8_t SERVICE_MANAGE_ACL = 0x00;
constexpr std::uint8_t SERVICE_DISABLE_ACCESS_CONTROLS = 0x01;
constexpr std::uint8_t SERVICE_FIRST_GENERATION_MANAGE = 0x01;
constexpr std::uint8_t SERVICE_HOST_MODES = 0x18;
constexpr std::uint8_t SERVICE_HOST_ATTRIBUTES = 0x19;
constexpr std::uint8_t SERVICE_ACTION_MASK = 0x1F;
constexpr std::size_t KEY_LENGTH = 8;

constexpr std::uint32_t REPORT_HEADER = 8;
constexpr std::uint32_t ACE_PAGE_HEAD = 32;
constexpr std::uint32_t LU_DESCRIPTOR = 20;
constexpr std::uint32_t ACE_PAGE_FIXED_LENGTH = 28;  // page length of a page without descriptors
constexpr std::uint32_t ACCESS_IDENTIFIER_LENGTH = 24;
constexpr std::uint8_t PAGE_GRANT_REVOKE = 0x00;
constexpr std::uint8_t PAGE_GRANT_ALL = 0x01;
constexpr std::uint8_t NO_ACCESS = 0x80;
constexpr std::uint8_t FLAT_SPACE_LUN = 0x40;
constexpr std::uint16_t DEFAULT_MAX_LOGICAL_UNITS = 32;
// A REPORT ACL length is chosen by the device; a larger one than any ACL of
// 91 pages needs is not allocated: the header, and per page its head and one
// descriptor for each logical drive the controller can hold. Whatever the
// limit, no reply takes more than 1 MiB.
constexpr std::uint64_t MAX_ACL_REPORT_LENGTH = 1u << 20;
constexpr std::uint32_t MANAGE_HEADER = 28;

constexpr std::uint32_t HOST_MODES_LENGTH = 2588;
constexpr std::uint32_t HOST_MODE_RECORD = 20;
constexpr std::uint32_t HOST_MODE_NAME = 16;
constexpr std::uint32_t HOST_ATTRIBUTES_LENGTH = 5088;
constexpr std::uint32_t HOST_ATTRIBUTE_RECORD = 40;
constexpr std::uint32_t MAX_HOST_ATTRIBUTE_RECORDS = 127;
constexpr std::uint8_t MARK_FLAG = 0x80;

constexpr std::uint32_t FIRST_GENERATION_REPORT_LENGTH = 2568;
constexpr std::uint32_t FIRST_GENERATION_REPORT_START = 32;
constexpr std::uint32_t FIRST_GENERATION_RECORD = 40;
constexpr std::uint32_t FIRST_GENERATION_MANAGE_HEADER = 20;
constexpr std::uint32_t FIRST_GENERATION_MAX_ENTRIES = 64;

// The records of a report that fit both the buffer and the length the device
// announced (bytes 0-3 count the bytes after themselves).
std::uint32_t recordsReceived(const std::uint8_t* reply, std::uint32_t bufferLength, std::uint32_t recordSize,
                              std::uint32_t maximum)
{
    const std::uint64_t announced = ScsiBytes::loadBigEndian32(reply);
    if (announced < 4)
        return 0;
    const std::uint64_t received = std::min<std::uint64_t>(announced + 4, bufferLength);
    if (received < REPORT_HEADER)
        return 0;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>((received - REPORT_HEADER) / recordSize, maximum));
}

}  // namespace

AccessControlSettings& accessControlSettings()
{
    static AccessControlSettings settings;
    return settings;
}

void AccessControlCommand::placeKey(std::uint8_t* at, const Common::string& key)
{
    std::memset(at, 0, KEY_LENGTH);
    std::memcpy(at, key.c_str(), std::min<std::size_t>(key.length(), KEY_LENGTH));
}

bool AccessControlCommand::accessIn(SCSIDevice& device, ScsiRequest& request, std::uint8_t serviceAction,
                                    std::uint8_t* buffer, std::uint32_t length)
{
    std::uint8_t cdb[16] = {ACCESS_CONTROL_IN, static_cast<std::uint8_t>(serviceAction & SERVICE_ACTION_MASK)};
    placeKey(cdb + 2, m_key);
    ScsiBytes::storeBigEndian32(cdb + 10, length);
    const bool good = transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_IN, buffer, length);
    std::memset(cdb + 2, 0, KEY_LENGTH);  // the key does not outlive the command block it travelled in
    return good;
}

bool AccessControlCommand::accessOut(SCSIDevice& device, ScsiRequest& request, std::uint8_t serviceAction,
                                     std::uint8_t* buffer, std::uint32_t parameterListLength,
                                     std::uint32_t transferLength)
{
    std::uint8_t cdb[16] = {ACCESS_CONTROL_OUT, static_cast<std::uint8_t>(serviceAction & SERVICE_ACTION_MASK)};
    ScsiBytes::storeBigEndian32(cdb + 10, parameterListLength);
    return transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_OUT, buffer, transferLength);
}

bool SSP2ReportACL::send(SCSIDevice& device, ScsiRequest& request)
{
    m_aces->clear();
    std::uint8_t header[REPORT_HEADER] = {};
    if (!accessIn(device, request, SERVICE_REPORT_ACL, header, sizeof header))
        return false;
    std::uint64_t total = static_cast<std::uint64_t>(ScsiBytes::loadBigEndian32(header)) + 4;
    if (m_generation != nullptr)
        *m_generation = ScsiBytes::loadBigEndian32(header + 4);
    const std::uint32_t cap = device.queryFlag();
    if (cap != 0 && cap < total)
        total = cap;
    const auto* bmic = dynamic_cast<const BMICDevice*>(&device);
    const std::uint64_t logicalUnits = bmic != nullptr ? bmic->maxLogicalDrives() : DEFAULT_MAX_LOGICAL_UNITS;
    const std::uint64_t largestList = REPORT_HEADER + MAX_PAGES * (ACE_PAGE_HEAD + LU_DESCRIPTOR * logicalUnits);
    total = std::clamp<std::uint64_t>(total, REPORT_HEADER, std::min(largestList, MAX_ACL_REPORT_LENGTH));
    std::vector<std::uint8_t> reply(total, 0);
    const auto length = static_cast<std::uint32_t>(total);
    if (!accessIn(device, request, SERVICE_REPORT_ACL, reply.data(), length))
        return false;
    const std::uint64_t announced = static_cast<std::uint64_t>(ScsiBytes::loadBigEndian32(reply.data())) + 4;
    if (announced == 4)
        return true;
    // Walk only what both the device announced and the buffer holds; a page
    // or descriptor list that runs past it makes the whole reply untrusted.
    const std::uint64_t end = std::min<std::uint64_t>(announced, length);
    Common::list<AccessControlEntry> found;
    std::uint64_t at = REPORT_HEADER;
    for (std::uint32_t pages = 0; at + 12 < end && pages < MAX_PAGES; ++pages) {
        if (at + ACE_PAGE_HEAD > end) {
            rejectReply();
            return false;
        }
        const std::uint8_t* page = reply.data() + at;
        AccessControlEntry entry;
        entry.accessIdType = page[5];
        if (entry.accessIdType == AccessControlEntry::TRANSPORT_ID) {
            entry.protocolId = page[8] & 0x0F;
            if (entry.protocolId == AccessControlEntry::PROTOCOL_FIBRE_CHANNEL)
                std::memcpy(entry.identifier, page + 16, sizeof entry.identifier);
            else if (entry.protocolId == AccessControlEntry::PROTOCOL_SAS)
                std::memcpy(entry.identifier, page + 12, sizeof entry.identifier);
        } else {
            std::memcpy(entry.identifier, page + 8, sizeof entry.identifier);
            std::memcpy(entry.identifier2, page + 16, sizeof entry.identifier2);
        }
        entry.grantAll = page[0] == PAGE_GRANT_ALL;
        const std::uint32_t pageLength = ScsiBytes::loadBigEndian16(page + 2);
        const std::uint32_t descriptors =
            pageLength < ACE_PAGE_FIXED_LENGTH ? 0 : (pageLength - ACE_PAGE_FIXED_LENGTH) / LU_DESCRIPTOR;
        if (at + ACE_PAGE_HEAD + static_cast<std::uint64_t>(LU_DESCRIPTOR) * descriptors > end) {
            rejectReply();
            return false;
        }
        for (std::uint32_t i = 0; i < descriptors; ++i) {
            const std::uint8_t* descriptor = page + ACE_PAGE_HEAD + LU_DESCRIPTOR * i;
            entry.logicalUnits.push_back(static_cast<unsigned short>((descriptor[4] & 0x3F) * 256 + descriptor[5]));
        }
        found.push_back(entry);
        at += ACE_PAGE_HEAD + static_cast<std::uint64_t>(LU_DESCRIPTOR) * descriptors;
    }
    *m_aces = found;
    return true;
}

bool SSP2ManageACL::send(SCSIDevice& device, ScsiRequest& request)
{
    const auto* bmic = dynamic_cast<const BMICDevice*>(&device);
    const std::uint32_t maximum = bmic != nullptr ? bmic->maxLogicalDrives() : DEFAULT_MAX_LOGICAL_UNITS;
    const std::uint32_t count =
        std::min<std::uint32_t>(static_cast<std::uint32_t>(m_aces->size()), SSP2ReportACL::MAX_PAGES);
    std::vector<std::uint8_t> buffer(MANAGE_HEADER + ACE_PAGE_HEAD * count + LU_DESCRIPTOR * maximum * count, 0);
    placeKey(buffer.data() + 4, m_key);
    placeKey(buffer.data() + 12, m_newKey);
    ScsiBytes::storeBigEndian32(buffer.data() + 24, m_generation);
    std::uint32_t at = MANAGE_HEADER;
    std::uint32_t written = 0;
    for (const auto& ace : *m_aces) {
        if (written++ == count)
            break;
        std::uint8_t* page = buffer.data() + at;
        ScsiBytes::storeBigEndian16(page + 6, ACCESS_IDENTIFIER_LENGTH);
        if (ace.accessIdType == AccessControlEntry::TRANSPORT_ID) {
            page[5] = AccessControlEntry::TRANSPORT_ID;
            page[8] = ace.protocolId & 0x0F;
            if (ace.protocolId == AccessControlEntry::PROTOCOL_FIBRE_CHANNEL)
                std::memcpy(page + 16, ace.identifier, sizeof ace.identifier);
            else if (ace.protocolId == AccessControlEntry::PROTOCOL_SAS)
                std::memcpy(page + 12, ace.identifier, sizeof ace.identifier);
        } else {
            page[4] = NO_ACCESS;
            page[5] = AccessControlEntry::ACCESS_ID;
            std::memcpy(page + 8, ace.identifier, sizeof ace.identifier);
            std::memcpy(page + 16, ace.identifier2, sizeof ace.identifier2);
        }
        if (ace.grantAll) {
            page[0] = PAGE_GRANT_ALL;
            ScsiBytes::storeBigEndian16(page + 2, ACE_PAGE_FIXED_LENGTH);
            at += ACE_PAGE_HEAD;
            continue;
        }
        page[0] = PAGE_GRANT_REVOKE;
        // Descriptors in ascending order, each unit once, only below the
        // maximum; the page length counts exactly the descriptors written,
        // so that a unit out of range cannot make the page claim bytes of
        // the next one.
        std::uint32_t descriptors = 0;
        for (std::uint32_t unit = 0; unit < maximum; ++unit) {
            if (std::find(ace.logicalUnits.begin(), ace.logicalUnits.end(), unit) == ace.logicalUnits.end())
                continue;
            std::uint8_t* descriptor = page + ACE_PAGE_HEAD + LU_DESCRIPTOR * descriptors;
            descriptor[4] = static_cast<std::uint8_t>(FLAT_SPACE_LUN | ((unit / 256) & 0x3F));
            descriptor[5] = static_cast<std::uint8_t>(unit & 0xFF);
            descriptor[12] = descriptor[4];
            descriptor[13] = descriptor[5];
            ++descriptors;
        }
        ScsiBytes::storeBigEndian16(page + 2, static_cast<std::uint16_t>(ACE_PAGE_FIXED_LENGTH + LU_DESCRIPTOR * descriptors));
        at += ACE_PAGE_HEAD + LU_DESCRIPTOR * descriptors;
    }
    const bool good = accessOut(device, request, SERVICE_MANAGE_ACL, buffer.data(), at,
                                static_cast<std::uint32_t>(buffer.size()));
    std::fill(buffer.begin(), buffer.begin() + MANAGE_HEADER, 0);  // keys
    return good;
}

bool SSP2DisableACL::send(SCSIDevice& device, ScsiRequest& request)
{
    std::uint8_t parameters[12] = {};
    placeKey(parameters + 4, m_key);
    const bool good =
        accessOut(device, request, SERVICE_DISABLE_ACCESS_CONTROLS, parameters, sizeof parameters, sizeof parameters);
    std::memset(parameters, 0, sizeof parameters);
    return good;
}

bool ReportHostModes::send(SCSIDevice& device, ScsiRequest& request)
{
    m_modes->clear();
    std::vector<std::uint8_t> reply(HOST_MODES_LENGTH, 0);
    if (!accessIn(device, request, SERVICE_HOST_MODES, reply.data(), HOST_MODES_LENGTH))
        return false;
    if (m_generation != nullptr)
        *m_generation = ScsiBytes::loadBigEndian32(reply.data() + 4);
    const std::uint32_t records =
        recordsReceived(reply.data(), HOST_MODES_LENGTH, HOST_MODE_RECORD, (HOST_MODES_LENGTH - REPORT_HEADER) / HOST_MODE_RECORD);
    for (std::uint32_t i = 0; i < records; ++i) {
        const std::uint8_t* record = reply.data() + REPORT_HEADER + HOST_MODE_RECORD * i;
        const char* name = reinterpret_cast<const char*>(record + 4);
        (*m_modes)[record[0]] = Common::string(name, strnlen(name, HOST_MODE_NAME));
    }
    return true;
}

bool ReportHostAttributes::send(SCSIDevice& device, ScsiRequest& request)
{
    m_entries->clear();
    std::vector<std::uint8_t> reply(HOST_ATTRIBUTES_LENGTH, 0);
    if (!accessIn(device, request, SERVICE_HOST_ATTRIBUTES, reply.data(), HOST_ATTRIBUTES_LENGTH))
        return false;
    if (m_generation != nullptr)
        *m_generation = ScsiBytes::loadBigEndian32(reply.data() + 4);
    const std::uint32_t records =
        recordsReceived(reply.data(), HOST_ATTRIBUTES_LENGTH, HOST_ATTRIBUTE_RECORD, MAX_HOST_ATTRIBUTE_RECORDS);
    for (std::uint32_t i = 0; i < records; ++i) {
        const std::uint8_t* record = reply.data() + REPORT_HEADER + HOST_ATTRIBUTE_RECORD * i;
        HostAttributeEntry entry;
        entry.recordType = record[0];
        entry.recordFlags = record[1];
        std::memcpy(entry.identifier1, record + 8, 8);
        std::memcpy(entry.identifier2, record + 16, 8);
        std::memcpy(entry.identifier3, record + 24, 8);
        std::memcpy(&entry.attributeValue, record + 32, 4);
        m_entries->push_back(entry);
    }
    return true;
}

bool MaintainHostAttributes::send(SCSIDevice& device, ScsiRequest& request)
{
    const auto count = static_cast<std::uint32_t>(m_entries->size());
    std::vector<std::uint8_t> buffer(MANAGE_HEADER + HOST_ATTRIBUTE_RECORD * static_cast<std::size_t>(count), 0);
    placeKey(buffer.data() + 4, m_key);
    placeKey(buffer.data() + 12, m_newKey);
    ScsiBytes::storeBigEndian32(buffer.data() + 24, m_generation);
    std::uint32_t i = 0;
    for (const auto& entry : *m_entries) {
        if (i == MAX_HOST_ATTRIBUTE_RECORDS)
            break;
        std::uint8_t* record = buffer.data() + MANAGE_HEADER + HOST_ATTRIBUTE_RECORD * i++;
        record[0] = entry.recordType;
        record[1] = entry.markFlag ? MARK_FLAG : 0;
        std::memcpy(record + 8, entry.identifier1, 8);
        std::memcpy(record + 16, entry.identifier2, 8);
        std::memcpy(record + 24, entry.identifier3, 8);
    }
    const auto length = static_cast<std::uint32_t>(buffer.size());
    const bool good = accessOut(device, request, SERVICE_HOST_ATTRIBUTES, buffer.data(), length, length);
    std::fill(buffer.begin(), buffer.begin() + MANAGE_HEADER, 0);
    return good;
}

bool SSP1ReportACL::send(SCSIDevice& device, ScsiRequest& request)
{
    m_entries->clear();
    std::vector<std::uint8_t> reply(FIRST_GENERATION_REPORT_LENGTH, 0);
    if (!accessIn(device, request, SERVICE_REPORT_ACL, reply.data(), FIRST_GENERATION_REPORT_LENGTH))
        return false;
    Common::Log::write("Data Buffer: ");
    Common::Log::hexDump(reply.data(), static_cast<int>(reply.size()));
    if (m_flag != nullptr)
        *m_flag = reply[1] & 0x01;
    const std::uint32_t fit = (FIRST_GENERATION_REPORT_LENGTH - FIRST_GENERATION_REPORT_START) / FIRST_GENERATION_RECORD;
    const std::uint32_t count = std::min<std::uint32_t>(ScsiBytes::loadBigEndian16(reply.data() + 2), fit);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* record = reply.data() + FIRST_GENERATION_REPORT_START + FIRST_GENERATION_RECORD * i;
        FirstGenerationAclEntry entry;
        std::memcpy(entry.firstIdentifier, record + 8, 8);
        std::memcpy(entry.secondIdentifier, record, 8);
        m_entries->push_back(entry);
    }
    return true;
}

bool SSP1ManageACL::send(SCSIDevice& device, ScsiRequest& request)
{
    constexpr std::uint8_t ENABLE = 0x01, DISABLE = 0x02, VALID = 0x80;
    const std::uint32_t count =
        std::min<std::uint32_t>(static_cast<std::uint32_t>(m_entries->size()), FIRST_GENERATION_MAX_ENTRIES);
    std::vector<std::uint8_t> buffer(FIRST_GENERATION_MANAGE_HEADER + FIRST_GENERATION_RECORD * count, 0);
    placeKey(buffer.data(), m_key);
    placeKey(buffer.data() + 8, m_newKey);
    buffer[17] = static_cast<std::uint8_t>(VALID | (m_action != 0 ? ENABLE : DISABLE));
    std::uint32_t i = 0;
    for (const auto& entry : *m_entries) {
        if (i == count)
            break;
        // Fixed record bytes of the first-generation layout.
        std::uint8_t* record = buffer.data() + FIRST_GENERATION_MANAGE_HEADER + FIRST_GENERATION_RECORD * i++;
        record[1] = 0x26;
        record[2] = entry.flag & 0x01;
        record[10] = 0x01;
        record[11] = 0x1C;
        record[12] = 0x03;
        std::memcpy(record + 24, entry.secondIdentifier, 8);
        std::memcpy(record + 32, entry.firstIdentifier, 8);
    }
    const auto length = static_cast<std::uint32_t>(buffer.size());
    const bool good = accessOut(device, request, SERVICE_FIRST_GENERATION_MANAGE, buffer.data(), length, length);
    std::fill(buffer.begin(), buffer.begin() + FIRST_GENERATION_MANAGE_HEADER, 0);
    return good;
}
