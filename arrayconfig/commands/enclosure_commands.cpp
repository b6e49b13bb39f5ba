#include "commands/enclosure_commands.h"

#include <cstring>

#include "common/synchronization.h"

namespace {

constexpr std::uint8_t RECEIVE = 0x08;
constexpr std::uint8_t SEND = 0x0A;
constexpr std::uint8_t RECEIVE_DIAGNOSTIC_RESULTS = 0x1C;
constexpr std::uint8_t SEP_READ = 0x26;
constexpr std::uint8_t SEP_WRITE = 0x27;
constexpr std::uint8_t WRITE_BUFFER = 0x3B;
constexpr std::uint8_t READ_BUFFER = 0x3C;
constexpr std::uint8_t PAGE_CODE_VALID = 0x01;
constexpr std::uint8_t PAGE_CONFIGURATION = 0x01;
constexpr std::uint8_t PAGE_ELEMENT_DESCRIPTOR = 0x07;
constexpr std::uint8_t BUFFER_MODE_VENDOR = 0x01;
constexpr std::uint8_t BUFFER_VERSIONS = 0xD0;
constexpr std::uint8_t BUFFER_SWITCH = 0x01;
constexpr std::uint8_t SEP_READ_SELECTOR = 0x11;
constexpr std::uint8_t SEP_WRITE_SELECTOR = 0x10;
constexpr std::uint8_t ZONING_ON = 0x02;
constexpr std::uint8_t VENDOR_SEND_FLAGS = 0xE0;
constexpr std::uint8_t SELECTOR_REVISION_TABLE = 0x90;
constexpr std::uint8_t SELECTOR_CHASSIS_SERIAL = 0x93;
constexpr std::uint8_t REVISION_SELECT[4] = {0x90, 0x02, 0xAC};  // + the table offset
constexpr std::uint32_t REVISION_BLOCK = 512;
constexpr std::uint32_t REVISION_REPLY = 8;
constexpr std::uint32_t REVISION_TABLE = 256;
constexpr std::uint8_t REVISION_MARK = 0x73;
constexpr std::uint8_t VERSION_DESCRIPTOR_MARK = 0x10;
constexpr int VERSION_DESCRIPTORS = 20;
constexpr std::size_t PRODUCT_REVISION = 44;
constexpr std::size_t VERSION_TEXT = 4;

// Readiness waits: 2,000 ms steps for up to 240 s after a switch write, 500 ms
// steps for up to 30 s after a chassis serial write.
constexpr int SWITCH_STEP_MS = 2000;
constexpr int SWITCH_LIMIT_MS = 239999;
constexpr int CHASSIS_STEP_MS = 500;
constexpr int CHASSIS_LIMIT_MS = 29999;

// Positions of the element descriptor page whose versions are read: power
// supply, fans, enclosure link modules, expanders, temperature sensors.
constexpr bool READ_POSITION[ReadEnclosureSubcomponentVersions2::POSITIONS] = {
    false, false, false, true, true,  true,  true,  false, false, false, true,
    false, true,  false, false, false, true,  false, true,  true,  false, false};
constexpr int PORT_A_LINK_MODULE = 6;
constexpr int PORT_B_LINK_MODULE = 12;

void sleepPause(int milliseconds) { Common::sleepMilliseconds(milliseconds); }
EnclosureWait::Pause pauseFunction = &sleepPause;

Common::string versionText(const std::uint8_t* field)
{
    char kept[VERSION_TEXT + 1] = {};
    std::size_t count = 0;
    for (std::size_t i = 0; i < VERSION_TEXT; ++i)
        if ((field[i] >= '0' && field[i] <= '9') || field[i] == '.')
            kept[count++] = static_cast<char>(field[i]);
    return Common::string(kept, count);
}

void appendVersion(Common::string& slot, unsigned int& count, const Common::string& version)
{
    if (version.empty())
        return;
    ++count;
    char number[16];
    std::snprintf(number, sizeof number, "(%u) ", count);
    std::string text(slot.c_str(), slot.length());
    if (!text.empty())
        text += ", ";
    text += number;
    text.append(version.c_str(), version.length());
    slot = Common::string(text.c_str(), text.size());
}

// Sends TEST UNIT READY every `step` ms, from `start` ms on, until it
// succeeds or the next attempt would come after `limit` ms.
void waitUntilReady(SCSIDevice& device, int start, int step, int limit)
{
    for (int elapsed = start; elapsed <= limit; elapsed += step) {
        TestUnitReady ready;
        if (ready.execute(device))
            return;
        pauseFunction(step);
    }
}

}  // namespace

void EnclosureWait::setPause(Pause pause) { pauseFunction = pause != nullptr ? pause : &sleepPause; }

bool ReadEnclosureConfigurationDiagnosticPage::send(SCSIDevice& device, ScsiRequest& request)
{
    std::uint8_t cdb[6] = {RECEIVE_DIAGNOSTIC_RESULTS, PAGE_CODE_VALID, PAGE_CONFIGURATION};
    ScsiBytes::storeBigEndian16(cdb + 3, BUFFER_LENGTH);
    if (!transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_IN, m_buffer, TRANSFER_LENGTH))
        return false;
    ScsiBytes::toHost16(m_buffer + 2);
    ScsiBytes::toHost32(m_buffer + 4);
    return true;
}

Common::string ReadEnclosureConfigurationDiagnosticPage::productRevision() const
{
    return versionText(m_buffer + PRODUCT_REVISION);
}

bool ReadEnclosureSubcomponentVersions::send(SCSIDevice& device, ScsiRequest& request)
{
    std::uint8_t cdb[10] = {READ_BUFFER, BUFFER_MODE_VENDOR, BUFFER_VERSIONS};
    ScsiBytes::storeBigEndian24(cdb + 6, LENGTH);
    if (!transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_IN, m_buffer, LENGTH))
        return false;
    ScsiBytes::toHost16(m_buffer + 2);
    return true;
}

bool ReadEnclosureSubcomponentVersions::parseVersions()
{
    unsigned int counts[COMPONENT_TYPES] = {};
    for (int i = 0; i < VERSION_DESCRIPTORS; ++i) {
        const std::uint8_t* descriptor = m_buffer + 4 + 8 * i;
        if (descriptor[0] != VERSION_DESCRIPTOR_MARK)
            break;
        const std::uint8_t type = descriptor[2];
        if (type < COMPONENT_TYPES)
            appendVersion(versions[type], counts[type], versionText(descriptor + 4));
    }
    return true;
}

bool ReadEnclosureSubcomponentVersions2::send(SCSIDevice& device, ScsiRequest& request)
{
    std::uint8_t cdb[6] = {RECEIVE_DIAGNOSTIC_RESULTS, PAGE_CODE_VALID, PAGE_ELEMENT_DESCRIPTOR};
    ScsiBytes::storeBigEndian16(cdb + 3, LENGTH);
    if (!transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_IN, m_buffer, LENGTH))
        return false;
    ScsiBytes::toHost16(m_buffer + 2);
    ScsiBytes::toHost32(m_buffer + 4);
    return true;
}

bool ReadEnclosureSubcomponentVersions2::parseVersions(const std::uint8_t* configurationPage)
{
    // Every offset below comes from the device: each is checked against the
    // page it points into before it is read.
    const std::size_t headers = 12 + static_cast<std::size_t>(configurationPage[11]);
    if (headers + 4 * POSITIONS > ReadEnclosureConfigurationDiagnosticPage::TRANSFER_LENGTH)
        return false;
    constexpr std::size_t ELEMENTS_START = 8;
    std::size_t start = 0;
    bool wellFormed = true;
    for (int k = 0; k < POSITIONS; ++k) {
        const std::size_t elements = configurationPage[headers + 4 * k + 1];
        if (ELEMENTS_START + start + 4 > LENGTH) {
            wellFormed = false;
            break;
        }
        const std::uint8_t* section = m_buffer + ELEMENTS_START + start;
        const std::size_t overall = section[3];
        const std::size_t first = start + overall + 4;
        if (ELEMENTS_START + first + 4 > LENGTH) {
            wellFormed = false;
            break;
        }
        const std::size_t elementLength = m_buffer[ELEMENTS_START + first + 3];
        unsigned int count = 0;
        if (READ_POSITION[k] && elements > 0) {
            if (overall != 0) {
                appendVersion(versions[k], count, versionText(section + 4));
            } else if (elementLength != 0) {
                for (std::size_t i = 0; i < elements; ++i) {
                    const std::size_t at = ELEMENTS_START + first + 4 + i * (elementLength + 4);
                    if (at + VERSION_TEXT > LENGTH) {
                        wellFormed = false;
                        break;
                    }
                    appendVersion(versions[k], count, versionText(m_buffer + at));
                }
            }
        }
        start = (elementLength + 4) * elements + first;
    }
    if (versions[PORT_A_LINK_MODULE].empty())
        versions[PORT_A_LINK_MODULE] = versions[PORT_B_LINK_MODULE];
    else if (versions[PORT_B_LINK_MODULE].empty())
        versions[PORT_B_LINK_MODULE] = versions[PORT_A_LINK_MODULE];
    return wellFormed;
}

bool ReadExpanderAsicRevision::send(SCSIDevice& device, ScsiRequest& request)
{
    std::uint8_t cdb[10] = {READ_BUFFER, BUFFER_MODE_VENDOR, BUFFER_VERSIONS};
    ScsiBytes::storeBigEndian24(cdb + 6, LENGTH);
    if (!transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_IN, m_buffer, LENGTH))
        return false;
    ScsiBytes::toHost32(m_buffer + 20);
    return true;
}

bool ReadSEPConfigurationMode::send(SCSIDevice& device, ScsiRequest& request)
{
    std::uint8_t cdb[10] = {SEP_READ, 0, 0, 0, 0, 0, SEP_READ_SELECTOR};
    ScsiBytes::storeBigEndian16(cdb + 7, LENGTH);
    return transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_IN, m_buffer, LENGTH);
}

bool WriteSEPConfigurationMode::send(SCSIDevice& device, ScsiRequest& request)
{
    const std::uint8_t cdb[10] = {SEP_WRITE, 0, m_mode, 0, 0, 0, SEP_WRITE_SELECTOR};
    return transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_OUT, nullptr, 0);
}

bool ReadSEPZoning::send(SCSIDevice& device, ScsiRequest& request)
{
    std::uint8_t cdb[10] = {SEP_READ, 0, 0, 0, 0, 0, SEP_READ_SELECTOR};
    ScsiBytes::storeBigEndian16(cdb + 7, LENGTH);
    return transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_IN, m_buffer, LENGTH);
}

bool WriteSEPZoning::send(SCSIDevice& device, ScsiRequest& request)
{
    const std::uint8_t cdb[10] = {SEP_WRITE, 0, static_cast<std::uint8_t>(m_enable ? ZONING_ON : 0), 0, 0, 0,
                                  SEP_WRITE_SELECTOR};
    return transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_OUT, nullptr, 0);
}

bool ReadSwitchConfiguration::send(SCSIDevice& device, ScsiRequest& request)
{
    std::uint8_t cdb[10] = {READ_BUFFER, BUFFER_MODE_VENDOR, BUFFER_SWITCH};
    ScsiBytes::storeBigEndian24(cdb + 6, LENGTH);
    if (!transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_IN, m_buffer, LENGTH))
        return false;
    ScsiBytes::toHost16(m_buffer + 2);
    ScsiBytes::toHost16(m_buffer + 16);
    return true;
}

WriteSwitchConfiguration::WriteSwitchConfiguration(const std::uint8_t* configuration)
{
    std::memcpy(m_configuration, configuration, sizeof m_configuration);
}

bool WriteSwitchConfiguration::send(SCSIDevice& device, ScsiRequest& request)
{
    // The two 16-bit fields go out big-endian; the copy is converted once
    // per send from the caller's host-order block.
    std::uint8_t block[sizeof m_configuration];
    std::memcpy(block, m_configuration, sizeof block);
    std::uint16_t field = 0;
    std::memcpy(&field, block + 2, 2);
    ScsiBytes::storeBigEndian16(block + 2, field);
    std::memcpy(&field, block + 16, 2);
    ScsiBytes::storeBigEndian16(block + 16, field);
    std::uint8_t cdb[10] = {WRITE_BUFFER, BUFFER_MODE_VENDOR, BUFFER_SWITCH};
    ScsiBytes::storeBigEndian24(cdb + 6, sizeof block);
    if (!transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_OUT, block, sizeof block))
        return false;
    waitUntilReady(device, 0, SWITCH_STEP_MS, SWITCH_LIMIT_MS);
    return true;
}

bool ReadChassisSerialNumber::send(SCSIDevice& device, ScsiRequest& request)
{
    const std::uint8_t cdb[6] = {RECEIVE, 0, 0, SELECTOR_CHASSIS_SERIAL, LENGTH, 0};
    return transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_IN, m_buffer, LENGTH);
}

WriteChassisSerialNumber::WriteChassisSerialNumber(const std::uint8_t* serial)
{
    std::memcpy(m_serial, serial, sizeof m_serial);
}

bool WriteChassisSerialNumber::send(SCSIDevice& device, ScsiRequest& request)
{
    const std::uint8_t cdb[6] = {SEND, VENDOR_SEND_FLAGS, 0, SELECTOR_CHASSIS_SERIAL, sizeof m_serial, 0};
    if (!transfer(device, request, cdb, sizeof cdb, ScsiDirection::DATA_OUT, m_serial, sizeof m_serial))
        return false;
    pauseFunction(CHASSIS_STEP_MS);
    waitUntilReady(device, CHASSIS_STEP_MS, CHASSIS_STEP_MS, CHASSIS_LIMIT_MS);
    pauseFunction(CHASSIS_STEP_MS);
    return true;
}

bool ReadAutoRevNumber::send(SCSIDevice& device, ScsiRequest& request)
{
    std::uint8_t table[REVISION_TABLE] = {};
    for (std::uint32_t offset = 0; offset < REVISION_TABLE; offset += 4) {
        std::uint8_t block[REVISION_BLOCK] = {};
        std::memcpy(block, REVISION_SELECT, sizeof REVISION_SELECT);
        block[3] = static_cast<std::uint8_t>(offset);
        const std::uint8_t select[6] = {SEND, VENDOR_SEND_FLAGS, 0, SELECTOR_REVISION_TABLE, REVISION_REPLY, 0};
        if (!transfer(device, request, select, sizeof select, ScsiDirection::DATA_OUT, block, sizeof block))
            return false;
        std::uint8_t reply[REVISION_REPLY] = {};
        const std::uint8_t read[6] = {RECEIVE, 0, 0, SELECTOR_REVISION_TABLE, REVISION_REPLY, 0};
        if (!transfer(device, request, read, sizeof read, ScsiDirection::DATA_IN, reply, sizeof reply))
            return false;
        std::memcpy(table + offset, reply + 3, 4);
    }
    // The byte three places after the mark must lie inside the table.
    for (std::uint32_t at = 0; at + 3 < REVISION_TABLE; ++at)
        if (table[at] == REVISION_MARK) {
            *m_output = table[at + 3];
            return true;
        }
    return false;
}
