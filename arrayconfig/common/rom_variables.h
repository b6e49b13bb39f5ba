// System-ROM environment variables and the two that hold the boot order: KRHORD, the
// boot-controller records, and KRHIPL, the order of the firmware's boot devices, whose
// table is found under the "$IPL" signature in the system BIOS area of physical memory.
#ifndef ARRAYCONFIG_COMMON_ROM_VARIABLES_H
#define ARRAYCONFIG_COMMON_ROM_VARIABLES_H

#include <cstddef>
#include <cstdint>

#include "common/containers.h"
#include "common/string.h"

namespace Common {

enum class RomStatus {
    Success,
    NotSupported,  // no variable store, or no physical-memory device on this machine
    Failed,
};

// The request the driver library's control call takes for a ROM variable.
struct RomVariableRequest {
    const char* name;  // C text
    void* data;        // the caller's buffer
    uint32_t length;   // bytes
    uint32_t reserved; // 0
};
static_assert(sizeof(RomVariableRequest) == 24, "the driver library reads a 24-byte request");
static_assert(offsetof(RomVariableRequest, data) == 8 && offsetof(RomVariableRequest, length) == 16 &&
                  offsetof(RomVariableRequest, reserved) == 20,
              "request layout of the driver library");

const uint32_t ROM_VARIABLE_CONTROL_CODE = 0x8003;
const uint32_t ROM_VARIABLE_MODE_READ = 1;
const uint32_t ROM_VARIABLE_MODE_WRITE = 2;

// Where ROM variables are read and written. The driver-library binding provides the
// real store; until one is installed variables are not supported.
class RomVariableStore {
public:
    virtual ~RomVariableStore();
    virtual bool supportsVariables() = 0;
    virtual RomStatus read(const char* name, void* data, size_t length) = 0;
    virtual RomStatus write(const char* name, const void* data, size_t length) = 0;
};

// Not owned; null removes the store.
void setRomVariableStore(RomVariableStore* store);
RomVariableStore* romVariableStore();

bool romVariablesSupported();
// False, and nothing sent, when variables are not supported. The length is passed in and
// left unchanged.
bool readRomVariable(const char* name, void* data, size_t& length);
bool writeRomVariable(const char* name, const void* data, size_t& length);

// Boot-controller records, the copy of KRHORD. A record is 8 bytes: identity (stored
// with its four bytes reversed), kind, two bytes of the caller, valid flag.
class BootUtils {
public:
    static constexpr size_t RECORD_SIZE = 8;
    static constexpr size_t RECORD_COUNT = 32;
    static constexpr size_t TABLE_SIZE = RECORD_SIZE * RECORD_COUNT;
    static constexpr unsigned TABLE_FULL = 0xFFFF;

    // True when the copy holds what the firmware gave. A failed read leaves the copy
    // invalid and empty, and nothing is ever written from it.
    static bool loadRecords();
    // False, and nothing written, when the copy was not loaded.
    static bool saveRecords();
    static void invalidate();
    // The record's index, or TABLE_FULL when it cannot be added or saved.
    static unsigned addRecord(uint32_t identity, uint8_t kind, uint8_t byte5, uint8_t byte6);
    static int findRecord(uint8_t kind, uint32_t identity);
    static bool isFirstRecord(uint8_t kind, uint32_t identity);
    static bool makeFirstRecord(uint8_t kind, uint32_t identity);
    // Works on the copy only; nothing is written.
    static void moveRecordToFront(size_t index);
    static void clearLastRecord();
    // The identity of record 0, also as "%d" text.
    static uint32_t firstRecordIdText(Common::string& text);

    static unsigned char m_records[TABLE_SIZE];
    static uint64_t m_recordsLength;
    static bool m_bRecordsValid;
};

}  // namespace Common

namespace Collection {
struct IPLTable {
    struct _IPL_TABLE_ENTRY {
        uint16_t deviceType = 0;
        unsigned char location[3] = {0, 0, 0};
        Common::istring typeName;
        Common::istring description;
    };
};
}  // namespace Collection

namespace Common {

// The boot-device order, the copy of KRHIPL: each byte indexes the firmware's
// boot-device table; 255 marks an empty position.
class BootOrder {
public:
    static constexpr size_t ORDER_LENGTH = 16;
    static constexpr unsigned char EMPTY_POSITION = 255;

    // A failed read of KRHIPL leaves the order invalid and empty, so that
    // setFirstBootDevice never writes an order it did not read.
    static bool loadIPLTable();
    static void invalidate();
    static void moveIPLEntryToFront(size_t index);
    static bool setFirstBootDevice(const Common::string& name);
    static Common::list<Common::string> getBootDeviceNames();
    // Reads the firmware area and fills the table from its "$IPL" entries; NotSupported
    // when the machine has no physical-memory device or the area has no signature.
    static RomStatus buildBootDeviceTable();
    // The device an order byte refers to: bytes beyond the table mean its last entry.
    // Absent entries come back with empty texts.
    static Collection::IPLTable::_IPL_TABLE_ENTRY lookupDevice(unsigned char orderByte);
    // The name of a firmware device type, empty for an unknown type.
    static Common::istring deviceTypeName(unsigned char type);

    static unsigned char m_KHRIPLTable[ORDER_LENGTH];
    static uint64_t m_KHRIPLTableLength;
    static bool m_bootDevicesTableValid;
    static Common::map<unsigned long, Collection::IPLTable::_IPL_TABLE_ENTRY> m_systemIPLTable;
};

// Physical memory through a memory device ("/dev/mem" unless set otherwise). The system
// BIOS area 0xE0000-0xFFFFF is read with seek and read, anything else through a
// read-only mapping. A device that does not exist gives NotSupported.
RomStatus readPhysicalMemory(const char* devicePath, unsigned long address, unsigned char* buffer, size_t length);
bool readPhysicalMemory(const unsigned long& address, unsigned char* buffer, const size_t& length);
// Null restores "/dev/mem". The text must outlive its use.
void setPhysicalMemoryPath(const char* path);
const char* physicalMemoryPath();

}  // namespace Common

#endif
