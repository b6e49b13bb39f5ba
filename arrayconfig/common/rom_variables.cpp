#include "common/rom_variables.h"

#include "interface/storage_mod/array_controller.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace Common {

namespace {

const char kBootRecordsVariable[] = "KRHORD";
const char kBootOrderVariable[] = "KRHIPL";
const char kDefaultPhysicalMemoryPath[] = "/dev/mem";

// Offsets inside one boot-controller record.
const size_t kRecordKindOffset = 4;
const size_t kRecordByte5Offset = 5;
const size_t kRecordByte6Offset = 6;
const size_t kRecordValidOffset = 7;
// Record 1 with this stored identity is kept behind the record that follows it when
// another record is moved to the front.
const unsigned char kKeptSecondIdentity[4] = {0x0E, 0x11, 0xFF, 0xFF};

// The system BIOS area: read with seek and read; other ranges are mapped.
const unsigned long kBiosAreaStart = 0xE0000;
const unsigned long kBiosAreaLast = 0xFFFFF;
// Where the boot-device table is searched, and how far.
const unsigned long kIPLSearchStart = 0xF0000;
const size_t kIPLSearchLength = 0x10000;
const char kIPLSignature[] = "$IPL";
const size_t kIPLSignatureLength = sizeof kIPLSignature - 1;
// Layout of one firmware boot-device entry (little-endian fields).
const size_t kIPLEntrySize = 16;
const size_t kIPLEntryDescriptionOffset = 8;
const size_t kIPLEntryLocationOffset = 10;
const size_t kIPLEntryBusOffset = 11;
const size_t kIPLMaxEntries = 16;

RomVariableStore* g_romVariableStore = nullptr;
const char* g_physicalMemoryPath = kDefaultPhysicalMemoryPath;

void storeIdentity(uint32_t identity, unsigned char* record)
{
    record[0] = static_cast<unsigned char>(identity >> 24);
    record[1] = static_cast<unsigned char>(identity >> 16);
    record[2] = static_cast<unsigned char>(identity >> 8);
    record[3] = static_cast<unsigned char>(identity);
}

uint32_t storedIdentity(const unsigned char* record)
{
    return (static_cast<uint32_t>(record[0]) << 24) | (static_cast<uint32_t>(record[1]) << 16) |
           (static_cast<uint32_t>(record[2]) << 8) | static_cast<uint32_t>(record[3]);
}

// Bytes up to the end of the last record that is not all zero.
uint64_t usedLength(const unsigned char* records)
{
    size_t used = 0;
    for (size_t i = 0; i < BootUtils::RECORD_COUNT; ++i) {
        const unsigned char* record = records + i * BootUtils::RECORD_SIZE;
        if (std::any_of(record, record + BootUtils::RECORD_SIZE, [](unsigned char b) { return b != 0; }))
            used = i + 1;
    }
    return used * BootUtils::RECORD_SIZE;
}

bool recordMatches(const unsigned char* record, uint8_t kind, uint32_t identity)
{
    return record[kRecordKindOffset] == kind && storedIdentity(record) == identity;
}

uint16_t littleEndian16(const unsigned char* bytes)
{
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

bool deviceIsAbsent(int error)
{
    return error == ENOENT || error == ENODEV || error == ENXIO;
}

RomStatus readAt(int fd, unsigned long address, unsigned char* buffer, size_t length)
{
    size_t done = 0;
    while (done < length) {
        const ssize_t got = pread(fd, buffer + done, length - done, static_cast<off_t>(address + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return RomStatus::Failed;
        done += static_cast<size_t>(got);
    }
    return RomStatus::Success;
}

RomStatus readMapped(int fd, unsigned long address, unsigned char* buffer, size_t length)
{
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0)
        return RomStatus::Failed;
    const unsigned long base = address & ~(static_cast<unsigned long>(pageSize) - 1);
    const size_t lead = address - base;
    if (base > static_cast<unsigned long>(std::numeric_limits<off_t>::max()) ||
        length > std::numeric_limits<size_t>::max() - lead)
        return RomStatus::Failed;
    void* mapped = mmap(nullptr, lead + length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(base));
    if (mapped == MAP_FAILED)
        return RomStatus::Failed;
    std::memcpy(buffer, static_cast<const unsigned char*>(mapped) + lead, length);
    munmap(mapped, lead + length);
    return RomStatus::Success;
}

}  // namespace

// --------------------------------------------------------------- ROM variables

RomVariableStore::~RomVariableStore() {}

void setRomVariableStore(RomVariableStore* store)
{
    g_romVariableStore = store;
}

RomVariableStore* romVariableStore()
{
    return g_romVariableStore;
}

bool romVariablesSupported()
{
    return g_romVariableStore != nullptr && g_romVariableStore->supportsVariables();
}

bool readRomVariable(const char* name, void* data, size_t& length)
{
    if (!romVariablesSupported())
        return false;
    return g_romVariableStore->read(name, data, length) == RomStatus::Success;
}

bool writeRomVariable(const char* name, const void* data, size_t& length)
{
    if (!romVariablesSupported())
        return false;
    return g_romVariableStore->write(name, data, length) == RomStatus::Success;
}

// ------------------------------------------------------------------- BootUtils

unsigned char BootUtils::m_records[BootUtils::TABLE_SIZE] = {};
uint64_t BootUtils::m_recordsLength = 0;
bool BootUtils::m_bRecordsValid = false;

bool BootUtils::loadRecords()
{
    if (m_bRecordsValid)
        return true;
    size_t length = TABLE_SIZE;
    // A variable shorter than the table leaves the rest of the buffer as it
    // was: it must not bring back records of an earlier load.
    std::memset(m_records, 0, sizeof m_records);
    if (!readRomVariable(kBootRecordsVariable, m_records, length)) {
        // Unlike the firmware's table, an empty copy must never be written back: it
        // would wipe every boot-controller record.
        std::memset(m_records, 0, sizeof m_records);
        m_recordsLength = 0;
        return false;
    }
    // The store reports no size. Taken as the whole table, a table would never
    // take a record once it held one; the records in use run to the last one
    // that is not empty, so none of them is ever overwritten or cut off.
    m_recordsLength = usedLength(m_records);
    m_bRecordsValid = true;
    return true;
}

bool BootUtils::saveRecords()
{
    if (!m_bRecordsValid)
        return false;
    invalidate();
    size_t length = static_cast<size_t>(m_recordsLength);
    const bool written = writeRomVariable(kBootRecordsVariable, m_records, length);
    loadRecords();
    return written;
}

void BootUtils::invalidate()
{
    m_bRecordsValid = false;
}

unsigned BootUtils::addRecord(uint32_t identity, uint8_t kind, uint8_t byte5, uint8_t byte6)
{
    if (!m_bRecordsValid)
        return TABLE_FULL;
    // Full at 32 records: a record is appended behind the last one in use.
    if (m_recordsLength >= TABLE_SIZE)
        return TABLE_FULL;
    const size_t index = static_cast<size_t>(m_recordsLength / RECORD_SIZE);
    m_recordsLength += RECORD_SIZE;
    unsigned char* record = m_records + index * RECORD_SIZE;
    storeIdentity(identity, record);
    record[kRecordKindOffset] = kind;
    record[kRecordByte5Offset] = byte5;
    record[kRecordByte6Offset] = byte6;
    record[kRecordValidOffset] = 1;
    if (!saveRecords())
        return TABLE_FULL;
    return static_cast<unsigned>(index);
}

int BootUtils::findRecord(uint8_t kind, uint32_t identity)
{
    loadRecords();
    const size_t count = static_cast<size_t>(m_recordsLength / RECORD_SIZE);
    for (size_t i = 0; i < count; ++i) {
        if (recordMatches(m_records + i * RECORD_SIZE, kind, identity))
            return static_cast<int>(i);
    }
    return -1;
}

bool BootUtils::isFirstRecord(uint8_t kind, uint32_t identity)
{
    loadRecords();
    if (m_recordsLength == 0)
        return false;
    return recordMatches(m_records, kind, identity);
}

bool BootUtils::makeFirstRecord(uint8_t kind, uint32_t identity)
{
    if (!loadRecords())
        return false;
    const int found = findRecord(kind, identity);
    if (found < 0)
        return false;
    if (found == 0)
        return isFirstRecord(kind, identity);
    moveRecordToFront(static_cast<size_t>(found));
    size_t length = static_cast<size_t>(m_recordsLength);
    const bool written = writeRomVariable(kBootRecordsVariable, m_records, length);
    invalidate();
    loadRecords();
    return written && isFirstRecord(kind, identity);
}

void BootUtils::moveRecordToFront(size_t index)
{
    if (index >= RECORD_COUNT)
        return;
    unsigned char moved[TABLE_SIZE] = {};
    std::memcpy(moved, m_records + index * RECORD_SIZE, RECORD_SIZE);
    size_t to = 1;
    for (size_t from = 0; from < RECORD_COUNT; ++from) {
        if (from == index)
            continue;
        std::memcpy(moved + to * RECORD_SIZE, m_records + from * RECORD_SIZE, RECORD_SIZE);
        ++to;
    }
    if (std::memcmp(m_records + RECORD_SIZE, kKeptSecondIdentity, sizeof kKeptSecondIdentity) == 0) {
        unsigned char swap[RECORD_SIZE];
        std::memcpy(swap, moved + RECORD_SIZE, RECORD_SIZE);
        std::memcpy(moved + RECORD_SIZE, moved + 2 * RECORD_SIZE, RECORD_SIZE);
        std::memcpy(moved + 2 * RECORD_SIZE, swap, RECORD_SIZE);
    }
    std::memcpy(m_records, moved, TABLE_SIZE);
    // The swap above can move a record behind the length in use.
    m_recordsLength = std::max<uint64_t>(m_recordsLength, usedLength(m_records));
}

void BootUtils::clearLastRecord()
{
    if (!m_bRecordsValid || m_recordsLength == 0)
        return;
    const size_t last = static_cast<size_t>(m_recordsLength / RECORD_SIZE - 1);
    std::memset(m_records + last * RECORD_SIZE, 0, RECORD_SIZE);
    m_recordsLength = usedLength(m_records);
    saveRecords();
}

uint32_t BootUtils::firstRecordIdText(Common::string& text)
{
    loadRecords();
    const uint32_t identity = storedIdentity(m_records);
    char digits[16];  // "%d" of any 32-bit value and its terminator
    std::snprintf(digits, sizeof digits, "%d", static_cast<int32_t>(identity));
    text = Common::string(digits);
    return identity;
}

// ------------------------------------------------------------------- BootOrder

unsigned char BootOrder::m_KHRIPLTable[BootOrder::ORDER_LENGTH] = {};
uint64_t BootOrder::m_KHRIPLTableLength = 0;
bool BootOrder::m_bootDevicesTableValid = false;
Common::map<unsigned long, Collection::IPLTable::_IPL_TABLE_ENTRY> BootOrder::m_systemIPLTable;

bool BootOrder::loadIPLTable()
{
    if (m_bootDevicesTableValid)
        return true;
    size_t length = ORDER_LENGTH;
    if (!readRomVariable(kBootOrderVariable, m_KHRIPLTable, length)) {
        // An order that was never read must not be written back over the firmware's.
        std::memset(m_KHRIPLTable, EMPTY_POSITION, sizeof m_KHRIPLTable);
        m_KHRIPLTableLength = 0;
        return false;
    }
    m_KHRIPLTableLength = ORDER_LENGTH;
    buildBootDeviceTable();
    m_bootDevicesTableValid = true;
    return true;
}

void BootOrder::invalidate()
{
    m_bootDevicesTableValid = false;
}

void BootOrder::moveIPLEntryToFront(size_t index)
{
    if (index >= ORDER_LENGTH)
        return;
    const unsigned char moved = m_KHRIPLTable[index];
    std::memmove(m_KHRIPLTable + 1, m_KHRIPLTable, index);
    m_KHRIPLTable[0] = moved;
}

bool BootOrder::setFirstBootDevice(const Common::string& name)
{
    if (!loadIPLTable())
        return false;
    for (size_t i = 0; i < m_KHRIPLTableLength; ++i) {
        if (lookupDevice(m_KHRIPLTable[i]).typeName.str() == name) {
            moveIPLEntryToFront(i);
            size_t length = static_cast<size_t>(m_KHRIPLTableLength);
            const bool written = writeRomVariable(kBootOrderVariable, m_KHRIPLTable, length);
            invalidate();
            return written;
        }
    }
    return false;
}

Common::list<Common::string> BootOrder::getBootDeviceNames()
{
    Common::list<Common::string> names;
    loadIPLTable();
    for (size_t i = 0; i < m_KHRIPLTableLength; ++i) {
        if (m_KHRIPLTable[i] != EMPTY_POSITION)
            names.push_back(lookupDevice(m_KHRIPLTable[i]).typeName.str());
    }
    return names;
}

Collection::IPLTable::_IPL_TABLE_ENTRY BootOrder::lookupDevice(unsigned char orderByte)
{
    const unsigned long count = static_cast<unsigned long>(m_systemIPLTable.size());
    unsigned long key = orderByte;
    // An empty table makes the key the largest value, which no entry has.
    if (key >= count)
        key = count - 1;
    auto found = m_systemIPLTable.find(key);
    if (found == m_systemIPLTable.end())
        return Collection::IPLTable::_IPL_TABLE_ENTRY();
    return found->second;
}

Common::istring BootOrder::deviceTypeName(unsigned char type)
{
    switch (type) {
    case 0:
        return Interface::StorageMod::ArrayController::ATTR_VALUE_BOOT_DEVICE_ORDER_RESERVED;
    case 1:
        return Interface::StorageMod::ArrayController::ATTR_VALUE_BOOT_DEVICE_ORDER_FLOPPY;
    case 2:
        return Interface::StorageMod::ArrayController::ATTR_VALUE_BOOT_DEVICE_ORDER_HD;
    case 3:
        return Interface::StorageMod::ArrayController::ATTR_VALUE_BOOT_DEVICE_ORDER_CDROM;
    case 4:
        return Interface::StorageMod::ArrayController::ATTR_VALUE_BOOT_DEVICE_ORDER_PCMCIA;
    case 5:
        return Interface::StorageMod::ArrayController::ATTR_VALUE_BOOT_DEVICE_ORDER_USB;
    case 6:
    case 128:
        return Interface::StorageMod::ArrayController::ATTR_VALUE_BOOT_DEVICE_ORDER_PXE;
    case 16:
        return Interface::StorageMod::ArrayController::ATTR_VALUE_BOOT_DEVICE_ORDER_KRNCONTROLLER;
    case 255:
        return Interface::StorageMod::ArrayController::ATTR_VALUE_BOOT_DEVICE_ORDER_UNKNOWN_DEVICE;
    default:
        return Common::istring();
    }
}

RomStatus BootOrder::buildBootDeviceTable()
{
    std::vector<unsigned char> area(kIPLSearchLength);
    const RomStatus read = readPhysicalMemory(physicalMemoryPath(), kIPLSearchStart, area.data(), area.size());
    if (read != RomStatus::Success)
        return read;  // the table keeps what it had

    size_t signature = 0;
    for (; signature + kIPLSignatureLength <= area.size(); ++signature) {
        if (std::memcmp(area.data() + signature, kIPLSignature, kIPLSignatureLength) == 0)
            break;
    }
    if (signature + kIPLSignatureLength > area.size())
        return RomStatus::NotSupported;
    const size_t first = signature + kIPLSignatureLength;
    if (first + kIPLEntrySize > area.size() || littleEndian16(area.data() + first) == 0)
        return RomStatus::NotSupported;

    for (size_t k = 0; k < kIPLMaxEntries; ++k) {
        const size_t at = first + k * kIPLEntrySize;
        if (at + kIPLEntrySize > area.size())
            break;
        const unsigned char* entry = area.data() + at;
        const uint16_t deviceType = littleEndian16(entry);
        if (deviceType == 0)
            break;
        Collection::IPLTable::_IPL_TABLE_ENTRY device;
        device.deviceType = deviceType;
        device.location[0] = entry[kIPLEntryBusOffset];
        device.location[1] = static_cast<unsigned char>(entry[kIPLEntryLocationOffset] >> 3);
        device.location[2] = static_cast<unsigned char>(entry[kIPLEntryLocationOffset] & 0x03);
        device.typeName = deviceTypeName(static_cast<unsigned char>(deviceType & 0xFF));
        // The firmware's text need not end inside the area: it is cut at the area's end.
        const size_t text = littleEndian16(entry + kIPLEntryDescriptionOffset);
        const char* start = reinterpret_cast<const char*>(area.data() + text);
        device.description = Common::istring(start, strnlen(start, area.size() - text));
        m_systemIPLTable[static_cast<unsigned long>(k)] = device;
    }
    return RomStatus::Success;
}

// ------------------------------------------------------------- physical memory

RomStatus readPhysicalMemory(const char* devicePath, unsigned long address, unsigned char* buffer, size_t length)
{
    if (length == 0)
        return RomStatus::Success;
    if (address > std::numeric_limits<unsigned long>::max() - (length - 1))
        return RomStatus::Failed;
    const unsigned long last = address + (length - 1);

    const int fd = open(devicePath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return deviceIsAbsent(errno) ? RomStatus::NotSupported : RomStatus::Failed;
    const RomStatus status = address >= kBiosAreaStart && last <= kBiosAreaLast ? readAt(fd, address, buffer, length)
                                                                                 : readMapped(fd, address, buffer, length);
    close(fd);
    return status;
}

bool readPhysicalMemory(const unsigned long& address, unsigned char* buffer, const size_t& length)
{
    return readPhysicalMemory(physicalMemoryPath(), address, buffer, length) == RomStatus::Success;
}

void setPhysicalMemoryPath(const char* path)
{
    g_physicalMemoryPath = path != nullptr ? path : kDefaultPhysicalMemoryPath;
}

const char* physicalMemoryPath()
{
    return g_physicalMemoryPath;
}

}  // namespace Common
