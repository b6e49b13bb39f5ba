#include "common/rom_variables.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace rom_variables_test {

namespace {

using Bytes = std::vector<unsigned char>;
using Common::BootOrder;
using Common::BootUtils;
using Common::RomStatus;

std::string bytes(const Common::string& s)
{
    return std::string(s.c_str(), s.length());
}

// Keeps variables in memory and records every call, so a test can tell exactly what was
// read and written.
class FakeStore : public Common::RomVariableStore {
public:
    struct Call {
        std::string operation;
        std::string name;
        size_t length;
        bool operator==(const Call&) const = default;
    };

    bool supportsVariables() override { return supported; }

    RomStatus read(const char* name, void* data, size_t length) override
    {
        calls.push_back({"read", name, length});
        if (failReads.count(name) != 0)
            return RomStatus::Failed;
        const Bytes& value = variables[name];
        std::memset(data, 0, length);
        std::memcpy(data, value.data(), std::min(length, value.size()));
        return RomStatus::Success;
    }

    RomStatus write(const char* name, const void* data, size_t length) override
    {
        calls.push_back({"write", name, length});
        if (failWrites.count(name) != 0)
            return RomStatus::Failed;
        const unsigned char* from = static_cast<const unsigned char*>(data);
        variables[name] = Bytes(from, from + length);
        return RomStatus::Success;
    }

    size_t writes() const
    {
        size_t count = 0;
        for (const Call& call : calls)
            count += call.operation == "write" ? 1 : 0;
        return count;
    }

    bool supported = true;
    std::set<std::string> failReads;
    std::set<std::string> failWrites;
    std::map<std::string, Bytes> variables;
    std::vector<Call> calls;
};

// One boot-controller record as the firmware keeps it: the identity's bytes reversed
// (most significant first), kind, two caller bytes, valid flag.
Bytes record(const Bytes& storedIdentity, unsigned char kind, unsigned char b5 = 0, unsigned char b6 = 0,
             unsigned char valid = 1)
{
    Bytes r = storedIdentity;
    r.push_back(kind);
    r.push_back(b5);
    r.push_back(b6);
    r.push_back(valid);
    return r;
}

// A record whose identity bytes and kind are the index, to follow records as they move.
Bytes numbered(unsigned char index)
{
    return record({index, 0, 0, index}, index);
}

Bytes table(const std::vector<Bytes>& records)
{
    Bytes t;
    for (const Bytes& r : records)
        t.insert(t.end(), r.begin(), r.end());
    t.resize(BootUtils::TABLE_SIZE, 0);
    return t;
}

// Every record of the table in use, numbered 0 to 31.
std::vector<Bytes> allNumbered()
{
    std::vector<Bytes> records;
    for (unsigned char i = 0; i < BootUtils::RECORD_COUNT; ++i)
        records.push_back(numbered(i));
    return records;
}

Bytes copyOfRecords()
{
    return Bytes(BootUtils::m_records, BootUtils::m_records + BootUtils::TABLE_SIZE);
}

class RomVariables : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_missingDevice = ::testing::TempDir() + "rom_variables_test_no_such_memory_device";
        Common::setRomVariableStore(&m_store);
        Common::setPhysicalMemoryPath(m_missingDevice.c_str());
        BootUtils::invalidate();
        BootOrder::invalidate();
        BootOrder::m_systemIPLTable.clear();
    }

    void TearDown() override
    {
        Common::setRomVariableStore(nullptr);
        Common::setPhysicalMemoryPath(nullptr);
        BootUtils::invalidate();
        BootOrder::invalidate();
        BootOrder::m_systemIPLTable.clear();
        if (!m_image.empty())
            std::remove(m_image.c_str());
    }

    // A physical-memory image: `area` at 0xF0000 and `tail` just above 1 MiB, the rest a
    // hole in a sparse file.
    void useImage(const Bytes& area, const Bytes& tail = Bytes(16, 0x7E))
    {
        m_image = ::testing::TempDir() + "rom_variables_test_memory_" + std::to_string(getpid());
        std::FILE* f = std::fopen(m_image.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fseek(f, 0xF0000, SEEK_SET), 0);
        ASSERT_EQ(std::fwrite(area.data(), 1, area.size(), f), area.size());
        ASSERT_EQ(std::fwrite(tail.data(), 1, tail.size(), f), tail.size());
        std::fclose(f);
        Common::setPhysicalMemoryPath(m_image.c_str());
    }

    FakeStore m_store;
    std::string m_missingDevice;
    std::string m_image;
};

// ------------------------------------------------------------- variable access

TEST_F(RomVariables, WithoutAStoreNothingIsSupported)
{
    Common::setRomVariableStore(nullptr);
    unsigned char data[4] = {};
    size_t length = sizeof data;
    EXPECT_FALSE(Common::romVariablesSupported());
    EXPECT_FALSE(Common::readRomVariable("KRHIPL", data, length));
    EXPECT_FALSE(Common::writeRomVariable("KRHIPL", data, length));
}

TEST_F(RomVariables, AStoreWithoutVariablesIsNeverCalled)
{
    m_store.supported = false;
    unsigned char data[4] = {};
    size_t length = sizeof data;
    EXPECT_FALSE(Common::romVariablesSupported());
    EXPECT_FALSE(Common::readRomVariable("KRHIPL", data, length));
    EXPECT_FALSE(Common::writeRomVariable("KRHIPL", data, length));
    EXPECT_EQ(BootUtils::addRecord(1, 2, 3, 4), BootUtils::TABLE_FULL);
    EXPECT_FALSE(BootOrder::setFirstBootDevice("ATTR_VALUE_BOOT_DEVICE_ORDER_HD"));
    EXPECT_TRUE(m_store.calls.empty());
}

TEST_F(RomVariables, ReadAndWritePassTheLengthThrough)
{
    m_store.variables["X"] = {1, 2, 3};
    unsigned char data[3] = {};
    size_t length = sizeof data;
    ASSERT_TRUE(Common::readRomVariable("X", data, length));
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(Bytes(data, data + 3), (Bytes{1, 2, 3}));
    data[0] = 9;
    ASSERT_TRUE(Common::writeRomVariable("X", data, length));
    EXPECT_EQ(m_store.variables["X"], (Bytes{9, 2, 3}));
    m_store.failReads.insert("X");
    EXPECT_FALSE(Common::readRomVariable("X", data, length));
    EXPECT_EQ(m_store.calls, (std::vector<FakeStore::Call>{{"read", "X", 3}, {"write", "X", 3}, {"read", "X", 3}}));
}

// ------------------------------------------------------------ boot controllers

TEST_F(RomVariables, AddRecordToAnEmptyTable)
{
    m_store.variables["KRHORD"] = Bytes(BootUtils::TABLE_SIZE, 0);
    ASSERT_TRUE(BootUtils::loadRecords());
    EXPECT_EQ(BootUtils::addRecord(0x12345678u, 3, 0xAA, 0xBB), 0u);
    // Only the new record is saved.
    EXPECT_EQ(m_store.variables["KRHORD"], (Bytes{0x12, 0x34, 0x56, 0x78, 3, 0xAA, 0xBB, 1}));
    EXPECT_EQ(m_store.calls, (std::vector<FakeStore::Call>{
                                 {"read", "KRHORD", 256}, {"write", "KRHORD", 8}, {"read", "KRHORD", 256}}));
    EXPECT_EQ(BootUtils::findRecord(3, 0x12345678u), 0);
    EXPECT_TRUE(BootUtils::isFirstRecord(3, 0x12345678u));
}

TEST_F(RomVariables, AddRecordGoesBehindTheLastRecordInUse)
{
    // Record 25 is the last one in use, with empty records before it: the
    // new record becomes record 26, and all 27 are written.
    Bytes t(BootUtils::TABLE_SIZE, 0);
    t[200] = 1;
    m_store.variables["KRHORD"] = t;
    ASSERT_TRUE(BootUtils::loadRecords());
    EXPECT_EQ(BootUtils::addRecord(0x01020304u, 2, 3, 4), 26u);
    Bytes expected(t.begin(), t.begin() + 208);
    for (const unsigned char b : {1, 2, 3, 4, 2, 3, 4, 1})
        expected.push_back(b);
    EXPECT_EQ(m_store.variables["KRHORD"], expected);
    EXPECT_EQ(BootUtils::findRecord(2, 0x01020304u), 26);
}

TEST_F(RomVariables, AFullTableTakesNoRecord)
{
    std::vector<Bytes> full = allNumbered();
    m_store.variables["KRHORD"] = table(full);
    ASSERT_TRUE(BootUtils::loadRecords());
    EXPECT_EQ(BootUtils::addRecord(0x01020304u, 2, 3, 4), BootUtils::TABLE_FULL);
    EXPECT_EQ(m_store.writes(), 0u);
    EXPECT_EQ(m_store.variables["KRHORD"], table(full));
}

TEST_F(RomVariables, AddRecordWhoseSaveFailsReportsFailure)
{
    m_store.variables["KRHORD"] = Bytes(BootUtils::TABLE_SIZE, 0);
    m_store.failWrites.insert("KRHORD");
    ASSERT_TRUE(BootUtils::loadRecords());
    EXPECT_EQ(BootUtils::addRecord(1, 2, 3, 4), BootUtils::TABLE_FULL);
}

TEST_F(RomVariables, AFailedReadOfTheRecordsIsNeverFollowedByAWrite)
{
    const Bytes firmware = table({numbered(0), numbered(1)});
    m_store.variables["KRHORD"] = firmware;
    m_store.failReads.insert("KRHORD");

    // Every path that could write the records back.
    EXPECT_FALSE(BootUtils::loadRecords());
    EXPECT_EQ(BootUtils::addRecord(0x01020304u, 5, 6, 7), BootUtils::TABLE_FULL);
    EXPECT_FALSE(BootUtils::makeFirstRecord(1, 0x01000001u));
    EXPECT_FALSE(BootUtils::makeFirstRecord(0, 0));
    BootUtils::clearLastRecord();
    EXPECT_FALSE(BootUtils::saveRecords());
    EXPECT_EQ(BootUtils::findRecord(0, 0), -1);
    EXPECT_FALSE(BootUtils::isFirstRecord(0, 0));
    Common::string text;
    EXPECT_EQ(BootUtils::firstRecordIdText(text), 0u);

    EXPECT_EQ(m_store.writes(), 0u);
    EXPECT_EQ(m_store.variables["KRHORD"], firmware);
}

TEST_F(RomVariables, AddRecordWithoutALoadedCopyWritesNothing)
{
    m_store.variables["KRHORD"] = Bytes(BootUtils::TABLE_SIZE, 0);
    EXPECT_EQ(BootUtils::addRecord(1, 2, 3, 4), BootUtils::TABLE_FULL);
    EXPECT_TRUE(m_store.calls.empty());
}

TEST_F(RomVariables, FindAndFirstRecord)
{
    m_store.variables["KRHORD"] = table({record({0xFF, 0xFF, 0xFF, 0xFE}, 2), record({0, 0, 0, 42}, 3),
                                         record({0, 0, 0, 42}, 4)});
    EXPECT_EQ(BootUtils::findRecord(3, 42), 1);
    EXPECT_EQ(BootUtils::findRecord(4, 42), 2);
    EXPECT_EQ(BootUtils::findRecord(2, 42), -1);
    EXPECT_EQ(BootUtils::findRecord(2, 0xFFFFFFFEu), 0);
    EXPECT_TRUE(BootUtils::isFirstRecord(2, 0xFFFFFFFEu));
    EXPECT_FALSE(BootUtils::isFirstRecord(3, 42));
    Common::string text;
    EXPECT_EQ(BootUtils::firstRecordIdText(text), 0xFFFFFFFEu);
    EXPECT_EQ(bytes(text), "-2");
    // Loading happens once until the copy is invalidated.
    EXPECT_EQ(m_store.calls.size(), 1u);
}

TEST_F(RomVariables, MoveRecordToFront)
{
    struct Case {
        const char* name;
        std::vector<Bytes> records;
        size_t index;
        std::vector<Bytes> expected;
    };
    std::vector<Bytes> full;
    for (unsigned char i = 0; i < 32; ++i)
        full.push_back(numbered(i));
    std::vector<Bytes> lastFirst = {numbered(31)};
    for (unsigned char i = 0; i < 31; ++i)
        lastFirst.push_back(numbered(i));

    const Bytes kept = record({0x0E, 0x11, 0xFF, 0xFF}, 9);
    const std::vector<Bytes> withKept = {numbered(0), kept, numbered(2), numbered(3), numbered(4), numbered(5), numbered(6)};
    const std::vector<Bytes> keptMoved = {numbered(5), kept, numbered(0), numbered(2), numbered(3), numbered(4), numbered(6)};

    const Case cases[] = {
        {"last of a full table", full, 31, lastFirst},
        {"record 1 with the kept identity stays behind the record after it", withKept, 5, keptMoved},
        {"middle record", {numbered(0), numbered(1), numbered(2)}, 1, {numbered(1), numbered(0), numbered(2)}},
        {"first record", {numbered(0), numbered(1)}, 0, {numbered(0), numbered(1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BootUtils::invalidate();
        m_store.variables["KRHORD"] = table(c.records);
        ASSERT_TRUE(BootUtils::loadRecords());
        BootUtils::moveRecordToFront(c.index);
        EXPECT_EQ(copyOfRecords(), table(c.expected));
    }
    EXPECT_EQ(m_store.writes(), 0u);
}

TEST_F(RomVariables, MakeFirstRecord)
{
    const Bytes a = record({0, 0, 0, 1}, 7);
    const Bytes b = record({0, 0, 0, 2}, 7);
    const Bytes c = record({0, 0, 0, 3}, 7);

    m_store.variables["KRHORD"] = table({a, b, c});
    EXPECT_TRUE(BootUtils::makeFirstRecord(7, 3));
    // The three records in use are written, nothing behind them.
    Bytes moved = table({c, a, b});
    moved.resize(3 * BootUtils::RECORD_SIZE);
    EXPECT_EQ(m_store.variables["KRHORD"], moved);
    EXPECT_EQ(m_store.calls, (std::vector<FakeStore::Call>{
                                 {"read", "KRHORD", 256}, {"write", "KRHORD", 24}, {"read", "KRHORD", 256}}));

    // Already first: nothing written.
    m_store.calls.clear();
    EXPECT_TRUE(BootUtils::makeFirstRecord(7, 3));
    EXPECT_EQ(m_store.writes(), 0u);

    // Absent: nothing written.
    EXPECT_FALSE(BootUtils::makeFirstRecord(8, 3));
    EXPECT_EQ(m_store.writes(), 0u);

    // A failed write is a failure, and the copy is reloaded from the firmware.
    m_store.failWrites.insert("KRHORD");
    EXPECT_FALSE(BootUtils::makeFirstRecord(7, 2));
    EXPECT_EQ(copyOfRecords(), table({c, a, b}));
}

TEST_F(RomVariables, ClearLastRecord)
{
    std::vector<Bytes> full = allNumbered();
    m_store.variables["KRHORD"] = table(full);
    ASSERT_TRUE(BootUtils::loadRecords());
    BootUtils::clearLastRecord();
    full.pop_back();
    Bytes kept = table(full);
    kept.resize(full.size() * BootUtils::RECORD_SIZE);
    EXPECT_EQ(m_store.variables["KRHORD"], kept);
}

// ------------------------------------------------------------------ boot order

const size_t kAreaSize = 0x10000;

struct Device {
    uint16_t type;
    unsigned char locationByte10;
    unsigned char locationByte11;
    uint16_t descriptionOffset;
};

// A firmware area with the "$IPL" signature at `signature` followed by the entries.
Bytes firmwareArea(size_t signature, const std::vector<Device>& devices)
{
    Bytes area(kAreaSize, 0);
    std::memcpy(area.data() + signature, "$IPL", 4);
    size_t at = signature + 4;
    for (const Device& d : devices) {
        area[at] = static_cast<unsigned char>(d.type);
        area[at + 1] = static_cast<unsigned char>(d.type >> 8);
        area[at + 8] = static_cast<unsigned char>(d.descriptionOffset);
        area[at + 9] = static_cast<unsigned char>(d.descriptionOffset >> 8);
        area[at + 10] = d.locationByte10;
        area[at + 11] = d.locationByte11;
        at += 16;
    }
    return area;
}

void putText(Bytes& area, size_t at, const std::string& text, bool terminated = true)
{
    std::memcpy(area.data() + at, text.data(), text.size());
    if (terminated)
        area[at + text.size()] = 0;
}

Bytes order(const Bytes& positions)
{
    Bytes o = positions;
    o.resize(BootOrder::ORDER_LENGTH, BootOrder::EMPTY_POSITION);
    return o;
}

std::vector<std::string> names(const Common::list<Common::string>& list)
{
    std::vector<std::string> out;
    for (const Common::string& s : list)
        out.push_back(bytes(s));
    return out;
}

const char* const kFloppy = "ATTR_VALUE_BOOT_DEVICE_ORDER_FLOPPY";
const char* const kHD = "ATTR_VALUE_BOOT_DEVICE_ORDER_HD";
const char* const kCDROM = "ATTR_VALUE_BOOT_DEVICE_ORDER_CDROM";
const char* const kUSB = "ATTR_VALUE_BOOT_DEVICE_ORDER_USB";
const char* const kPXE = "ATTR_VALUE_BOOT_DEVICE_ORDER_PXE";

// Four devices: floppy, hard disk, USB, CD-ROM, with their descriptions.
Bytes fourDevices()
{
    Bytes area = firmwareArea(0x2000, {{1, 0x00, 0x00, 0x3000}, {2, 0x2B, 0x05, 0x3020}, {5, 0x00, 0x00, 0x3040},
                                       {3, 0x00, 0x00, 0x3060}});
    putText(area, 0x3000, "Floppy");
    putText(area, 0x3020, "Array controller");
    putText(area, 0x3040, "USB stick");
    putText(area, 0x3060, "CD");
    return area;
}

TEST_F(RomVariables, BootDeviceTableFromTheFirmwareArea)
{
    useImage(fourDevices());
    m_store.variables["KRHIPL"] = order({3, 0, 1});
    EXPECT_EQ(names(BootOrder::getBootDeviceNames()), (std::vector<std::string>{kCDROM, kFloppy, kHD}));
    ASSERT_EQ(BootOrder::m_systemIPLTable.size(), 4u);

    const Collection::IPLTable::_IPL_TABLE_ENTRY disk = BootOrder::lookupDevice(1);
    EXPECT_EQ(disk.deviceType, 2);
    // Byte 11, then bits 3 to 7 and bits 0 and 1 of byte 10 (0x2B = 00101 0 11).
    EXPECT_EQ(disk.location[0], 0x05);
    EXPECT_EQ(disk.location[1], 0x05);
    EXPECT_EQ(disk.location[2], 0x03);
    EXPECT_EQ(bytes(disk.description.str()), "Array controller");
    // Order bytes beyond the table mean its last entry.
    EXPECT_EQ(bytes(BootOrder::lookupDevice(9).typeName.str()), kCDROM);
    EXPECT_EQ(bytes(BootOrder::lookupDevice(9).description.str()), "CD");
}

TEST_F(RomVariables, SetFirstBootDevice)
{
    useImage(fourDevices());
    m_store.variables["KRHIPL"] = order({3, 0, 1});
    EXPECT_TRUE(BootOrder::setFirstBootDevice(kHD));
    EXPECT_EQ(m_store.variables["KRHIPL"], order({1, 3, 0}));
    EXPECT_EQ(m_store.calls, (std::vector<FakeStore::Call>{{"read", "KRHIPL", 16}, {"write", "KRHIPL", 16}}));

    // The order is read again after a write.
    EXPECT_TRUE(BootOrder::setFirstBootDevice(kCDROM));
    EXPECT_EQ(m_store.variables["KRHIPL"], order({3, 1, 0}));

    // Names compare exactly; a device that is not in the order is not found.
    m_store.calls.clear();
    EXPECT_FALSE(BootOrder::setFirstBootDevice("attr_value_boot_device_order_hd"));
    EXPECT_FALSE(BootOrder::setFirstBootDevice(kUSB));
    EXPECT_EQ(m_store.writes(), 0u);

    m_store.failWrites.insert("KRHIPL");
    EXPECT_FALSE(BootOrder::setFirstBootDevice(kHD));
}

TEST_F(RomVariables, AFailedReadOfTheOrderIsNeverFollowedByAWrite)
{
    useImage(fourDevices());
    m_store.variables["KRHIPL"] = order({3, 0, 1});
    m_store.failReads.insert("KRHIPL");
    EXPECT_FALSE(BootOrder::setFirstBootDevice(kHD));
    EXPECT_FALSE(BootOrder::setFirstBootDevice(kFloppy));
    EXPECT_TRUE(BootOrder::getBootDeviceNames().empty());
    EXPECT_EQ(m_store.writes(), 0u);
}

TEST_F(RomVariables, DeviceTypeNames)
{
    Bytes area = firmwareArea(0x10, {{6, 0, 0, 0}, {0x80, 0, 0, 0}, {0x0110, 0, 0, 0}, {7, 0, 0, 0}, {0xFF, 0, 0, 0}});
    useImage(area);
    m_store.variables["KRHIPL"] = order({0, 1, 2, 3, 4});
    EXPECT_EQ(names(BootOrder::getBootDeviceNames()),
              (std::vector<std::string>{kPXE, kPXE, "ATTR_VALUE_BOOT_DEVICE_ORDER_KRNCONTROLLER", "",
                                        "ATTR_VALUE_BOOT_DEVICE_ORDER_UNKNOWN_DEVICE"}));
}

TEST_F(RomVariables, FirmwareAreaLayouts)
{
    struct Case {
        const char* name;
        Bytes area;
        RomStatus status;
        size_t entries;
    };
    Bytes noSignature(kAreaSize, 0);
    Bytes twentyDevices = firmwareArea(0x100, std::vector<Device>(20, Device{2, 0, 0, 0}));
    // The signature 36 bytes before the end leaves room for two whole entries.
    Bytes nearTheEnd = firmwareArea(kAreaSize - 36, {{1, 0, 0, 0}, {2, 0, 0, 0}});
    Bytes entriesStartTooLate(kAreaSize, 0);
    std::memcpy(entriesStartTooLate.data() + kAreaSize - 18, "$IPL", 4);
    entriesStartTooLate[kAreaSize - 14] = 1;
    Bytes signatureAtTheVeryEnd(kAreaSize, 0);
    std::memcpy(signatureAtTheVeryEnd.data() + kAreaSize - 4, "$IPL", 4);
    const Case cases[] = {
        {"no signature", noSignature, RomStatus::NotSupported, 0},
        {"first entry of type 0", firmwareArea(0x100, {{0, 0, 0, 0}, {2, 0, 0, 0}}), RomStatus::NotSupported, 0},
        {"entries start beyond 0xFFF0", entriesStartTooLate, RomStatus::NotSupported, 0},
        {"signature in the last four bytes", signatureAtTheVeryEnd, RomStatus::NotSupported, 0},
        {"a type 0 entry ends the table", firmwareArea(0x100, {{1, 0, 0, 0}, {0, 0, 0, 0}, {2, 0, 0, 0}}),
         RomStatus::Success, 1},
        {"at most sixteen entries", twentyDevices, RomStatus::Success, 16},
        {"entries end with the area", nearTheEnd, RomStatus::Success, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BootOrder::m_systemIPLTable.clear();
        useImage(c.area);
        EXPECT_EQ(BootOrder::buildBootDeviceTable(), c.status);
        EXPECT_EQ(BootOrder::m_systemIPLTable.size(), c.entries);
    }
}

TEST_F(RomVariables, DescriptionUnterminatedAtTheEndOfTheArea)
{
    Bytes area = firmwareArea(0x40, {{2, 0, 0, 0xFFFC}, {3, 0, 0, 0xFFFF}});
    putText(area, 0xFFFC, "ABCD", false);
    useImage(area);
    ASSERT_EQ(BootOrder::buildBootDeviceTable(), RomStatus::Success);
    EXPECT_EQ(bytes(BootOrder::lookupDevice(0).description.str()), "ABCD");
    EXPECT_EQ(bytes(BootOrder::lookupDevice(1).description.str()), "D");
}

TEST_F(RomVariables, AbsentMemoryDeviceIsNotSupported)
{
    unsigned char buffer[16];
    EXPECT_EQ(Common::readPhysicalMemory(m_missingDevice.c_str(), 0xF0000, buffer, sizeof buffer), RomStatus::NotSupported);
    EXPECT_EQ(Common::readPhysicalMemory(m_missingDevice.c_str(), 0x1000, buffer, sizeof buffer), RomStatus::NotSupported);
    const unsigned long address = 0xF0000;
    const size_t length = sizeof buffer;
    EXPECT_FALSE(Common::readPhysicalMemory(address, buffer, length));
    EXPECT_EQ(BootOrder::buildBootDeviceTable(), RomStatus::NotSupported);

    // The boot order still loads; no device is found, so nothing is written.
    m_store.variables["KRHIPL"] = order({0, 2});
    EXPECT_EQ(names(BootOrder::getBootDeviceNames()), (std::vector<std::string>{"", ""}));
    EXPECT_FALSE(BootOrder::setFirstBootDevice(kHD));
    EXPECT_EQ(m_store.writes(), 0u);
}

TEST_F(RomVariables, PhysicalMemoryReads)
{
    Bytes area(kAreaSize);
    for (size_t i = 0; i < area.size(); ++i)
        area[i] = static_cast<unsigned char>(i * 7 + (i >> 8));
    const Bytes tail = {'t', 'a', 'i', 'l', '-', 'e', 'n', 'd'};
    useImage(area, tail);

    struct Case {
        const char* name;
        unsigned long address;
        Bytes expected;
    };
    Bytes straddling(16);
    std::copy(area.end() - 8, area.end(), straddling.begin());
    std::copy(tail.begin(), tail.end(), straddling.begin() + 8);
    const Case cases[] = {
        {"the whole firmware area (seek and read)", 0xF0000, area},
        {"inside the area", 0xF1234, Bytes(area.begin() + 0x1234, area.begin() + 0x1244)},
        {"across the end of the area (mapped)", 0xFFFF8, straddling},
        {"below the area (mapped)", 0x1000, Bytes(8, 0)},
        {"above 1 MiB (mapped)", 0x100002, Bytes(tail.begin() + 2, tail.end())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes buffer(c.expected.size(), 0xA5);
        EXPECT_EQ(Common::readPhysicalMemory(m_image.c_str(), c.address, buffer.data(), buffer.size()), RomStatus::Success);
        EXPECT_EQ(buffer, c.expected);
    }

    unsigned char one = 0;
    EXPECT_EQ(Common::readPhysicalMemory(m_image.c_str(), 0xF0000, &one, 0), RomStatus::Success);
    EXPECT_EQ(Common::readPhysicalMemory(m_image.c_str(), ULONG_MAX, &one, 2), RomStatus::Failed);
    // A device that opens but cannot be read is a failure, not "not supported".
    Bytes buffer(16);
    EXPECT_EQ(Common::readPhysicalMemory(::testing::TempDir().c_str(), 0xF0000, buffer.data(), buffer.size()),
              RomStatus::Failed);
}

}  // namespace

}  // namespace rom_variables_test
