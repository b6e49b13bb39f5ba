// SSD caching rules against values worked out by hand: the per-algorithm
// limits read from the controller's cache RAM figures, the cache-disabled map
// of one drive, the link record the cache arguments give, and which devices
// the caching operations are offered on and with what. The controllers here
// have no driver handle: a command fails unsent, so the caching figures stay
// those a case stores.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/attributes.h"
#include "core/device_events.h"
#include "discovery/capability_mask.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "operations/creation/write_create_caching_array.h"
#include "operations/creation/write_create_caching_logical_drive.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/logical_drive.h"
#include "schema/physical_drive.h"
#include "testing/filter_test_tree.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;
namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;
namespace StoragePhysicalDrive = Interface::StorageMod::PhysicalDrive;

namespace caching_rules_test {

namespace {

using namespace FilterTestTree;
using Operations::WriteCreateCachingLogicalDrive;
using Operations::WriteCreateLogicalDrive;

// One 7-byte algorithm group of the cache RAM record, in the order ramInfo writes it. Only header
// is wider than a byte. cacheBits and dataBits are exponents: 10 means 2^10 lines, not ten.
struct Group {
    std::uint8_t type, bytesPerLine;
    std::uint16_t header;
    std::uint8_t perCache, cacheBits, dataBits;
};

// Builds a record by hand from a zeroed structure. validLength is passed separately from groups so
// that a case can let the two disagree. The cases use 9 bytes plus 7 per group: 16 covers one
// group and 37 covers four. Where 37 comes with fewer groups, the rest stay zero, and the expected
// values show that such empty groups do not overwrite a slot already filled.
LU_CACHE_RAM_INFO ramInfo(std::uint16_t validLength, std::uint32_t available, const std::vector<Group>& groups)
{
    LU_CACHE_RAM_INFO info;
    // Zeroing comes before any field is set: bytes no case writes, such as groups a long
    // validLength covers but the case leaves out, must read as zero and not as stack contents.
    std::memset(&info, 0, sizeof info);
    info.wValidDataLength = validLength;
    info.dwMemoryAvailableForLUCacheBytes = available;
    auto* bytes = reinterpret_cast<unsigned char*>(&info);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // Groups start at byte 11 and are 7 bytes apart: group 0 at 11, group 1 at 18, group 3 at
        // 32. They are written by byte, so the layout does not depend on how the compiler would
        // pad Group. The caller must not give more groups than the structure has room for.
        unsigned char* group = bytes + 11 + 7 * i;
        group[0] = groups[i].type;
        group[1] = groups[i].bytesPerLine;
        // The header size is stored low byte first whatever the host's byte order: 4096 is 0x1000,
        // so byte 2 gets 0x00 and byte 3 gets 0x10.
        group[2] = static_cast<unsigned char>(groups[i].header & 0xFF);
        group[3] = static_cast<unsigned char>(groups[i].header >> 8);
        group[4] = groups[i].perCache;
        group[5] = groups[i].cacheBits;
        group[6] = groups[i].dataBits;
    }
    return info;
}

// Stores one record per row and reads the five limits back by algorithm code. The line size is
// (memory - header * perCache) / bytesPerLine as far as these rows show, with perCache 1
// throughout, capped at 512 blocks; line counts are powers of two of the size bits, and volume
// sizes are lines times line size.
TEST(CachingInformation, LimitsPerAlgorithm)
{
    struct Row {
        const char* name;
        LU_CACHE_RAM_INFO info;
        int algorithm;
        std::uint16_t line;
        std::uint64_t dataLines, cacheLines, dataSize, cacheSize;
    };
    // Traced for the second row: 20,000 / 100 = 200 blocks, 2^2 = 4 data lines and 2^1 = 2 cache
    // lines, so 800 and 400 blocks. In the four-group row 20,000 / 25 = 800 is cut to 512, and 16
    // lines give 8,192. Memory of 1,000 under a header of 4,096 must give a line size of 0 and not
    // a wrapped difference; a divisor of 0 gives 0 as well. Bits of 65 and 70 give no lines at
    // all.
    const Row rows[] = {
        // (1,048,576 - 4096) / 64 = 16,320 lines of memory, capped at 512
        // blocks; 2^16 lines of 512 blocks: 33,554,432.
        {"the cap of 512 blocks", ramInfo(16, 1048576, {{1, 64, 4096, 1, 10, 16}}), 1, 512, 65536, 1024,
         33554432, 524288},
        {"no cap below it", ramInfo(16, 20000, {{1, 100, 0, 1, 1, 2}}), 1, 200, 4, 2, 800, 400},
        // A valid length of 16 covers the first group only.
        {"a group the length does not cover", ramInfo(16, 20000, {{1, 100, 0, 1, 1, 2}, {2, 100, 0, 1, 3, 3}}), 2,
         0, 0, 0, 0, 0},
        {"four groups", ramInfo(37, 20000, {{1, 100, 0, 1, 1, 2}, {2, 50, 0, 1, 3, 3}, {3, 1, 0, 1, 1, 1},
                                            {4, 25, 0, 1, 4, 4}}),
         4, 512, 16, 16, 8192, 8192},
        {"an unknown type fills the slot of code 2", ramInfo(37, 20000, {{7, 100, 0, 1, 5, 6}}), 2, 200, 64, 32,
         12800, 6400},
        {"an unknown code reads that slot too", ramInfo(37, 20000, {{2, 100, 0, 1, 5, 6}}), 9, 200, 64, 32, 12800,
         6400},
        // 64 bits: as many lines as the controller can count; the product
        // with 512 blocks is taken modulo 2^64.
        {"64 size bits", ramInfo(16, 1048576, {{1, 64, 0, 1, 64, 64}}), 1, 512, 0x00FFFFFFFFFFFFFFull,
         0x00FFFFFFFFFFFFFFull, 0x00FFFFFFFFFFFFFFull * 512, 0x00FFFFFFFFFFFFFFull * 512},
        {"no bytes per cache line", ramInfo(16, 1048576, {{1, 0, 0, 1, 10, 16}}), 1, 0, 65536, 1024, 0, 0},
        {"less memory than the header", ramInfo(16, 1000, {{1, 64, 4096, 1, 10, 16}}), 1, 0, 65536, 1024, 0, 0},
        {"size bits beyond 64", ramInfo(16, 1048576, {{1, 64, 0, 1, 65, 70}}), 1, 512, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The figures are static and shared by the whole process, so a row must store its own
        // before reading. Storing has to replace what the row before left: the last row expects 0
        // lines for code 1 right after a row that gave it 65,536.
        WriteCreateLogicalDrive::storeCachingInfo(row.info);
        EXPECT_EQ(WriteCreateLogicalDrive::maxCacheLineSize(row.algorithm), row.line);
        EXPECT_EQ(WriteCreateLogicalDrive::maxDataVolumeLines(row.algorithm), row.dataLines);
        EXPECT_EQ(WriteCreateLogicalDrive::maxCacheVolumeLines(row.algorithm), row.cacheLines);
        // The sizes are checked apart from their factors because the product can wrap: (2^56 - 1)
        // * 512 modulo 2^64 is 2^64 - 512, which the row with 64 size bits expects.
        EXPECT_EQ(WriteCreateLogicalDrive::maxDataVolumeSize(row.algorithm), row.dataSize);
        EXPECT_EQ(WriteCreateLogicalDrive::maxCacheVolumeSize(row.algorithm), row.cacheSize);
    }
}

// A cache configuration record as a controller answers it.
CACHE_CONFIG_STATUS cacheRecord(std::uint32_t disabledMap, std::uint8_t disableFlag, std::uint16_t extendedOffset = 0)
{
    CACHE_CONFIG_STATUS record;
    // Zeroing fixes the bytes that are not set below, which matters where whole records are
    // compared with memcmp.
    std::memset(&record, 0, sizeof record);
    record.dwCacheDisabledMap = disabledMap;
    record.bDisableFlag = disableFlag;
    record.wOffsetToExtendedCacheDisabledMap = extendedOffset;
    return record;
}

// In the map a set bit means that the drive's cache is off, so switching a drive on clears its
// bit. The disable flag follows the map: it is 1 once all bits are set and 0 as soon as one drive
// is on.
TEST(CacheDisabledMap, OneDriveSwitchedTheOthersKept)
{
    struct Row {
        const char* name;
        CACHE_CONFIG_STATUS record;
        std::uint16_t number;
        bool on;
        std::uint32_t disabledMap;
        unsigned disableFlag;
    };
    // From 0xFFFFFFF0, drives 0 to 3 are on. Drive 5 on clears 0x20 and gives 0xFFFFFFD0; drive 2
    // off sets 0x04 and gives 0xFFFFFFF4. With the flag at 1 the stored map of 0 is not believed:
    // it counts as 0xFFFFFFFF, and clearing bit 3 leaves 0xFFFFFFF7. Drive 40 has no bit among 32,
    // yet the call still succeeds.
    const Row rows[] = {
        {"one drive on", cacheRecord(0xFFFFFFF0, 0), 5, true, 0xFFFFFFD0, 0},
        {"one drive off", cacheRecord(0xFFFFFFF0, 0), 2, false, 0xFFFFFFF4, 0},
        {"the last drive off turns the cache off", cacheRecord(0xFFFFFFFE, 0), 0, false, 0xFFFFFFFF, 1},
        {"a record with the cache off counts every drive off", cacheRecord(0x00000000, 1), 3, true, 0xFFFFFFF7, 0},
        {"a number beyond the map changes nothing else", cacheRecord(0xFFFFFFF0, 0), 40, true, 0xFFFFFFF0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // updateCacheMap edits the record in place, so each row works on a copy of its constant
        // input.
        CACHE_CONFIG_STATUS record = row.record;
        // The last argument is the number of drives the map must cover: 32 keeps the work in
        // dwCacheDisabledMap, while 64 moves it to the extended map, as the next test shows.
        ASSERT_TRUE(WriteCreateLogicalDrive::updateCacheMap(record, row.number, row.on, 32));
        EXPECT_EQ(static_cast<std::uint32_t>(record.dwCacheDisabledMap), row.disabledMap);
        EXPECT_EQ(static_cast<unsigned>(record.bDisableFlag), row.disableFlag);
    }
}

// With 64 drives the map is 8 bytes at an offset the record itself names, and the 32-bit map is
// cleared, here from 0x12345678 to 0. Since the offset comes from the record, it has to be checked
// before anything is written through it.
TEST(CacheDisabledMap, SixtyFourDrivesUseTheExtendedMapInsideTheRecord)
{
    // This offset lies behind the named fields, and the 8 bytes from 300 to 307 still fit in the
    // record.
    constexpr std::uint16_t OFFSET = 300;
    CACHE_CONFIG_STATUS record = cacheRecord(0x12345678, 0, OFFSET);
    auto* bytes = reinterpret_cast<unsigned char*>(&record);
    // All 64 drives start as off, so switching one on must clear exactly one bit: 42 = 5 * 8 + 2,
    // and 0xFF without 0x04 is 0xFB. The other seven bytes prove that no neighbour was touched.
    std::memset(bytes + OFFSET, 0xFF, 8);
    ASSERT_TRUE(WriteCreateLogicalDrive::updateCacheMap(record, 42, true, 64));
    EXPECT_EQ(static_cast<std::uint32_t>(record.dwCacheDisabledMap), 0u);
    EXPECT_EQ(static_cast<unsigned>(record.bDisableFlag), 0u);
    EXPECT_EQ(bytes[OFFSET + 5], 0xFB);  // bit 2 of byte 5 is drive 42
    for (int i : {0, 1, 2, 3, 4, 6, 7})
        EXPECT_EQ(bytes[OFFSET + i], 0xFF) << i;

    // An offset among the named fields, or a map running past the record,
    // would write over what the record holds or past it: refused untouched.
    for (std::uint16_t offset : {std::uint16_t{9}, std::uint16_t{200}, std::uint16_t{505}}) {
        SCOPED_TRACE(offset);
        CACHE_CONFIG_STATUS bad = cacheRecord(0x12345678, 0, offset);
        // Kept to compare the whole record afterwards. A refusal must come before the first write,
        // so even dwCacheDisabledMap, which the accepted case clears, has to keep 0x12345678.
        const CACHE_CONFIG_STATUS before = bad;
        EXPECT_FALSE(WriteCreateLogicalDrive::updateCacheMap(bad, 42, true, 64));
        EXPECT_EQ(std::memcmp(&bad, &before, sizeof bad), 0);
    }
}

// The operation with its arguments set as the actioneers set them.
class Link : public WriteCreateLogicalDrive {
public:
    Link& with(const char* name, const char* value)
    {
        // The value goes in as text, counts included, so parsing and range checks are left to
        // buildCacheLink. Returning the object lets calls be chained.
        setArgument(Argument(eActionApply, Core::AttributePair(name, Core::AttributeValue(value))));
        return *this;
    }
};

// buildCacheLink starts from defaults and replaces them with the arguments given. A value it does
// not know, or a count out of range, is reported and leaves the default in the record. The line
// size of 256 differs: it is a known value, so it is stored and then reported as too large for the
// algorithm.
TEST(CacheLinkArguments, EachArgumentAndItsLimit)
{
    struct Row {
        const char* name;
        std::vector<std::pair<const char*, const char*>> arguments;
        const char* invalid;  // the argument named, or null
        unsigned algorithm, policy, writes, reads, line;
    };
    // The defaults are algorithm 1, write policy 2, no command limits and lines of 128 blocks. For
    // the command counts 64 is accepted and 65 refused. The count \"12x\" is refused as a whole
    // and not read as 12. With two bad arguments the result has room for one name, and the later
    // finding replaces the earlier.
    const Row rows[] = {
        {"defaults", {}, nullptr, 1, 2, 0, 0, 128},
        {"every value given",
         {{StorageLogicalDrive::ATTR_NAME_CACHE_ALGORITHM,
           StorageLogicalDrive::ATTR_VALUE_CACHE_ALGORITHM_HASHING},
          {StorageLogicalDrive::ATTR_NAME_CACHE_LINE_SIZE,
           Interface::StorageMod::ArrayController::ATTR_VALUE_CACHE_LINE_SIZE_64},
          {StorageLogicalDrive::ATTR_NAME_CACHE_WRITE_POLICY,
           StorageLogicalDrive::ATTR_VALUE_CACHE_WRITE_POLICY_WRITEBACKSAFE},
          {Interface::StorageMod::ArrayController::ATTR_NAME_MAX_LU_WRITE_COMMANDS, "64"},
          {Interface::StorageMod::ArrayController::ATTR_NAME_MAX_LU_READ_COMMANDS, "7"}},
         nullptr,
         1,
         3,
         64,
         7,
         64},
        {"an unknown algorithm",
         {{StorageLogicalDrive::ATTR_NAME_CACHE_ALGORITHM, "FASTEST"}},
         StorageLogicalDrive::ATTR_NAME_CACHE_ALGORITHM,
         1,
         2,
         0,
         0,
         128},
        // The figures below allow lines of 128 blocks for HASHING.
        {"a line above the algorithm's largest",
         {{StorageLogicalDrive::ATTR_NAME_CACHE_LINE_SIZE,
           Interface::StorageMod::ArrayController::ATTR_VALUE_CACHE_LINE_SIZE_256}},
         StorageLogicalDrive::ATTR_NAME_CACHE_LINE_SIZE,
         1,
         2,
         0,
         0,
         256},
        {"an unknown line size",
         {{StorageLogicalDrive::ATTR_NAME_CACHE_LINE_SIZE, "100"}},
         StorageLogicalDrive::ATTR_NAME_CACHE_LINE_SIZE,
         1,
         2,
         0,
         0,
         128},
        {"an unknown write policy",
         {{StorageLogicalDrive::ATTR_NAME_CACHE_WRITE_POLICY, "SOMETIMES"}},
         StorageLogicalDrive::ATTR_NAME_CACHE_WRITE_POLICY,
         1,
         2,
         0,
         0,
         128},
        {"65 commands",
         {{Interface::StorageMod::ArrayController::ATTR_NAME_MAX_LU_WRITE_COMMANDS, "65"}},
         Interface::StorageMod::ArrayController::ATTR_NAME_MAX_LU_WRITE_COMMANDS,
         1,
         2,
         0,
         0,
         128},
        // Read as 8 bits, 300 would be 44 and pass.
        {"300 commands",
         {{Interface::StorageMod::ArrayController::ATTR_NAME_MAX_LU_READ_COMMANDS, "300"}},
         Interface::StorageMod::ArrayController::ATTR_NAME_MAX_LU_READ_COMMANDS,
         1,
         2,
         0,
         0,
         128},
        {"a count that is no number",
         {{Interface::StorageMod::ArrayController::ATTR_NAME_MAX_LU_READ_COMMANDS, "12x"}},
         Interface::StorageMod::ArrayController::ATTR_NAME_MAX_LU_READ_COMMANDS,
         1,
         2,
         0,
         0,
         128},
        {"the last invalid argument is named",
         {{StorageLogicalDrive::ATTR_NAME_CACHE_ALGORITHM, "FASTEST"},
          {Interface::StorageMod::ArrayController::ATTR_NAME_MAX_LU_WRITE_COMMANDS, "65"}},
         Interface::StorageMod::ArrayController::ATTR_NAME_MAX_LU_WRITE_COMMANDS,
         1,
         2,
         0,
         0,
         128},
    };
    // 1024 bytes at 8 bytes per cache line: lines of at most 128 blocks.
    WriteCreateLogicalDrive::storeCachingInfo(ramInfo(16, 1024, {{1, 8, 0, 1, 10, 16}}));
    // 1024 / 8 = 128, so the default line size sits exactly on the limit and 256 is the first step
    // above it. The rows depend on this, so the test stops here if the stored figures give
    // anything else.
    ASSERT_EQ(WriteCreateLogicalDrive::maxCacheLineSize(1), 128);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new operation for each row, so that arguments of an earlier row cannot reach a later
        // one.
        Link link;
        for (const auto& argument : row.arguments)
            link.with(argument.first, argument.second);
        LU_CACHE_CREATE record;
        // The result starts as a success and buildCacheLink changes it only to report a bad
        // argument; a valid row therefore expects it as it was.
        Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
        // 7 is an arbitrary number for the primary, chosen so that it can be recognised in
        // wPrimaryLUN below.
        link.buildCacheLink(record, 7, result);
        if (row.invalid != nullptr) {
            EXPECT_EQ(result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS),
                      Common::string(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID));
            EXPECT_EQ(result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_ARGUMENT_NAME),
                      Common::string(row.invalid));
        } else {
            EXPECT_TRUE(result.isSuccess());
        }
        // The record is packed: its fields are read into values first.
        EXPECT_EQ(static_cast<unsigned>(record.wPrimaryLUN), 7u);
        // The fields are checked for refused rows too: the record is filled in even when the
        // result says that it must not be sent, so a caller has to look at the result first.
        EXPECT_EQ(static_cast<unsigned>(record.bCachingAlgorithm), row.algorithm);
        EXPECT_EQ(static_cast<unsigned>(record.bWritePolicy), row.policy);
        EXPECT_EQ(static_cast<unsigned>(record.dwCacheLineSizeBlocks), row.line);
        EXPECT_EQ(static_cast<unsigned>(record.bMaxWriteCommands), row.writes);
        EXPECT_EQ(static_cast<unsigned>(record.bMaxReadCommands), row.reads);
        // No argument touches these two: the warm depth is 3 and the valid length 0 in all rows.
        EXPECT_EQ(static_cast<unsigned>(record.bWarmDepth), 3u);
        EXPECT_EQ(static_cast<unsigned>(record.wValidDataLength), 0u);
    }
}

// Sets the process-wide debug switch for one scope.
class AcousticDebug {
public:
    // The old value is saved in the initialiser list, which runs before the body overwrites the
    // switch.
    explicit AcousticDebug(bool on) : m_saved(Interface::StorageMod::CapabilityMaskSwitches::m_EnableAcousticDebug)
    {
        Interface::StorageMod::CapabilityMaskSwitches::m_EnableAcousticDebug = on;
    }
    // Putting the value back in the destructor also covers a test that leaves early through a
    // failed ASSERT; otherwise the switch would stay on for the tests that follow in the same
    // process.
    ~AcousticDebug() { Interface::StorageMod::CapabilityMaskSwitches::m_EnableAcousticDebug = m_saved; }

private:
    // The value found on entry, not simply false, so that nested scopes unwind correctly.
    bool m_saved;
};

// Copies the static list into a vector with its order kept, so that a comparison checks the order
// of the codes as well as which are present.
std::vector<int> supported()
{
    return std::vector<int>(WriteCreateCachingLogicalDrive::m_supportedAlgorithms.begin(),
                            WriteCreateCachingLogicalDrive::m_supportedAlgorithms.end());
}

// Calling pFilterImpl is what loads the list here; the object returned is not needed. The last
// list loaded stays in place after the debug switch is restored, so other tests load it again
// before they rely on it.
TEST(CachingAlgorithms, HashingAloneUnlessTheDebugSwitchIsOn)
{
    WriteCreateCachingLogicalDrive operation;
    (void)operation.pFilterImpl();
    EXPECT_EQ(supported(), std::vector<int>{1});
    // With the switch on the filter is asked for twice: the list must be rebuilt on each call,
    // since appending would show up as repeated codes in the comparison below.
    AcousticDebug debug(true);
    (void)operation.pFilterImpl();
    (void)operation.pFilterImpl();
    EXPECT_EQ(supported(), (std::vector<int>{1, 4, 2, 3}));
}

// maxCacheableBlocks takes the largest data volume over the supported algorithms, but passes over
// any whose largest line is under 64 blocks.
TEST(CachingAlgorithms, TheLargestCacheablePrimaryNeedsLinesOf64Blocks)
{
    // The switch has to be on before the list is loaded. Otherwise only code 1 would be supported,
    // and codes 4 and 2 could not count whatever their figures.
    AcousticDebug debug(true);
    WriteCreateCachingLogicalDrive::loadSupportedAlgorithms();
    // HASHING: lines of 32 blocks only; SIMPLE: 64 blocks, 2^10 lines;
    // ONELINE: 128 blocks, 2^9 lines. The largest that counts: 65,536.
    WriteCreateLogicalDrive::storeCachingInfo(
        ramInfo(37, 1024, {{1, 32, 0, 1, 20, 20}, {4, 16, 0, 1, 10, 10}, {2, 8, 0, 1, 9, 9}}));
    // Code 1 has 1024 / 32 = 32 blocks times 2^20 lines, 33,554,432 in all, and would win if it
    // were not passed over. Code 4 gives 64 * 1,024 and code 2 gives 128 * 512, both 65,536.
    EXPECT_EQ(WriteCreateCachingLogicalDrive::maxCacheableBlocks(), 65536u);
    // Storing this single group drops the figures of codes 4 and 2, although both are still in the
    // supported list. Only lines of 32 blocks remain, so the answer is 0: no primary can be
    // cached.
    WriteCreateLogicalDrive::storeCachingInfo(ramInfo(16, 1024, {{1, 32, 0, 1, 20, 20}}));
    EXPECT_EQ(WriteCreateCachingLogicalDrive::maxCacheableBlocks(), 0u);
}

// --- Where the caching operations are offered. ---

const Attributes CONTROLLER_OK = {
    {Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS, Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK},
    {Interface::StorageMod::ArrayController::ATTR_NAME_CACHE_STATUS,
     Interface::StorageMod::ArrayController::ATTR_VALUE_CACHE_STATUS_OK}};

// Primaries of 2^21 blocks and more up to 2^16 lines of 512 blocks.
void storeTypicalFigures()
{
    // The supported list and the figures are both process-wide, and earlier tests leave other
    // values in them. A filter test therefore sets both before it builds its tree.
    WriteCreateCachingLogicalDrive::loadSupportedAlgorithms();
    // These figures put the upper limit at 65,536 * 512 = 33,554,432 blocks, which is why the
    // filter rows use 33554433 as the first size too big. The lower limit of 2,097,152 does not
    // come from them.
    WriteCreateLogicalDrive::storeCachingInfo(ramInfo(16, 1048576, {{1, 64, 4096, 1, 10, 16}}));
}

// Attributes of a logical drive that passes the caching checks apart from its size, which the
// caller gives as decimal text. Tests start from this and spoil one attribute at a time.
Attributes dataDrive(const char* blocks)
{
    return {{Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS, Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK},
            {StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_TYPE,
             StorageLogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_DATA},
            {StorageLogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
             StorageLogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_NONE},
            {StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS, blocks}};
}

// Publishing a device gives it an id of its own: a test's id comes after.
Ptr withId(const Ptr& device, const char* id)
{
    device->publishAttribute(Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID, id));
    return device;
}

// An unassigned drive, in order unless another status is given. A test then varies only the
// interface or the status.
Attributes physical(const char* interface, const char* status = Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK)
{
    return {{StoragePhysicalDrive::ATTR_NAME_DRIVE_TYPE,
             StoragePhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED},
            {Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS, status},
            {StoragePhysicalDrive::ATTR_NAME_INTERFACE, interface}};
}

// A controller in order: a data array with one logical drive, and the
// unassigned drives given.
struct CachingScenario {
    // Handles to the nodes that tests change or hand to a filter once the tree stands; primary is
    // the logical drive inside dataArray.
    Ptr controller, dataArray, primary;
};

CachingScenario cachingScenario(const Ptr& root, const char* primaryBlocks,
                                const std::vector<Attributes>& unassigned)
{
    CachingScenario tree;
    tree.controller = addController(root, "1", CONTROLLER_OK);
    tree.dataArray = addArray(tree.controller, 0, {0, 1},
                              {{Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE,
                                Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_DATA}});
    tree.primary = withId(addLogicalDrive(tree.dataArray, 0, dataDrive(primaryBlocks)), "LD-PRIMARY");
    // Keys for the unassigned drives start at 2 because 0 and 1 belong to the data array. Arrays
    // that tests add later take 5 and 6, so a scenario has room for up to three unassigned drives.
    unsigned key = 2;
    for (const Attributes& drive : unassigned)
        addPhysicalDrive(tree.controller, std::to_string(key++), drive);
    return tree;
}

const Attributes SAS_SSD = physical(StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SAS_SSD);

// Returns the reason the filter gives for one device, empty when the operation is offered. It also
// checks that the two agree: available without a reason, or unavailable with one.
std::string cachingArrayReason(const Ptr& device)
{
    Operations::WriteCreateCachingArray operation;
    const Core::FilterReturn result = operation.pFilterImpl()->apply(device);
    EXPECT_EQ(result.isAvailable(), reasonOf(result).empty());
    return reasonOf(result);
}

// Rows with a single fault show which reason it gives; the row with two shows which step comes
// first. Sizes are tried on both sides of each limit: 2,097,152 is accepted and 2,097,151 is not,
// and 33,554,433 is one block past the largest.
TEST(CachingArrayFilter, EveryReasonInStepOrder)
{
    struct Row {
        const char* name;
        // A function and not a finished tree, because the table is made before a root exists: each
        // row is built later, under its own root.
        std::function<Ptr(const Ptr&)> build;
        std::string reason;
    };
    const std::vector<Row> rows = {
        {"all in order", [](const Ptr& root) { return cachingScenario(root, "2097152", {SAS_SSD}).controller; }, ""},
        {"a SATA solid-state drive serves as well",
         [](const Ptr& root) {
             return cachingScenario(root, "3000000",
                                    {physical(StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SATA_SSD)})
                 .controller;
         },
         ""},
        {"no SSD caching",
         [](const Ptr& root) {
             const CachingScenario tree = cachingScenario(root, "3000000", {SAS_SSD});
             publishPrivate(*tree.controller,
                            {{Interface::StorageMod::ArrayController::ATTR_NAME_SSD_CACHING_SUPPORTED,
                              Interface::StorageMod::ArrayController::ATTR_VALUE_SSD_CACHING_SUPPORTED_FALSE}});
             return tree.controller;
         },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_SUPPORTED},
        {"a transforming array comes before the cache array",
         [](const Ptr& root) {
             const CachingScenario tree = cachingScenario(root, "3000000", {SAS_SSD});
             // The cache array gets the lower number, 1, and the transforming one 2. The expected
             // reason is still the transformation, so the order comes from the filter's steps and
             // not from the order of the arrays.
             addArray(tree.controller, 1, {5},
                      {{Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE,
                        Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_CACHE}});
             addArray(tree.controller, 2, {6},
                      {{Interface::StorageMod::Array::ATTR_NAME_IS_ARRAY_TRANSFORMING,
                        Interface::StorageMod::Array::ATTR_VALUE_IS_ARRAY_TRANSFORMING_TRUE}});
             return tree.controller;
         },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_TRANSFORMING},
        {"a cache array after a cacheable drive",
         [](const Ptr& root) {
             // The primary is cacheable and a solid-state drive is free, so the second array is
             // all that can stand in the way.
             const CachingScenario tree = cachingScenario(root, "3000000", {SAS_SSD});
             addArray(tree.controller, 1, {5},
                      {{Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE,
                        Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_CACHE}});
             return tree.controller;
         },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_CACHE_ARRAY_EXISTS},
        {"no array at all",
         [](const Ptr& root) {
             // A usable solid-state drive is present, so the missing volumes alone decide the
             // reason.
             const Ptr controller = addController(root, "1", CONTROLLER_OK);
             addPhysicalDrive(controller, "2", SAS_SSD);
             return controller;
         },
         Interface::ConfigMod::LogicalDrive::ATTR_VALUE_UNAVAILABLE_REASON_NO_CACHEABLE_VOLUMES},
        {"a primary one block too small",
         [](const Ptr& root) { return cachingScenario(root, "2097151", {SAS_SSD}).controller; },
         Interface::ConfigMod::LogicalDrive::ATTR_VALUE_UNAVAILABLE_REASON_NO_CACHEABLE_VOLUMES},
        {"a primary beyond every algorithm",
         [](const Ptr& root) { return cachingScenario(root, "33554433", {SAS_SSD}).controller; },
         Interface::ConfigMod::LogicalDrive::ATTR_VALUE_UNAVAILABLE_REASON_NO_CACHEABLE_VOLUMES},
        {"a primary on the I/O bypass path",
         [](const Ptr& root) {
             // 3,000,000 blocks lie within the limits: without the bypass setting published next,
             // this tree would be accepted.
             const CachingScenario tree = cachingScenario(root, "3000000", {SAS_SSD});
             tree.primary->publishAttribute(Core::AttributePair(
                 StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_ACCELERATOR,
                 Interface::StorageMod::ArrayController::ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_IO_BYPASS));
             return tree.controller;
         },
         Interface::ConfigMod::LogicalDrive::ATTR_VALUE_UNAVAILABLE_REASON_NO_CACHEABLE_VOLUMES},
        {"hard disks only",
         [](const Ptr& root) {
             return cachingScenario(root, "3000000",
                                    {physical(StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SAS)})
                 .controller;
         },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_UNASSIGNED_SSD_DRIVES_FOR_CREATION_NOT_AVAILABLE},
        {"a failed solid-state drive beside a hard disk",
         [](const Ptr& root) {
             // Neither drive will do, for different reasons: the hard disk is in order but the
             // wrong kind, and the solid-state drive is the right kind but failed. A filter that
             // looked for the two properties on separate drives would wrongly accept this pair.
             return cachingScenario(root, "3000000",
                                    {physical(StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SAS),
                                     physical(StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SAS_SSD,
                                              "ATTR_VALUE_STATUS_FAILED")})
                 .controller;
         },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_UNASSIGNED_SSD_DRIVES_FOR_CREATION_NOT_AVAILABLE},
        {"a solid-state drive in predictive failure beside a hard disk",
         [](const Ptr& root) {
             // The same pair with a predictive failure in place of a failed status is accepted:
             // such a drive still counts as available for creation.
             return cachingScenario(
                        root, "3000000",
                        {physical(StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SAS),
                         physical(StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SAS_SSD,
                                  StoragePhysicalDrive::ATTR_VALUE_STATUS_PREDICTIVE_FAILURE)})
                 .controller;
         },
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Repeated for each row so that no row depends on figures left by another.
        storeTypicalFigures();
        // A new root per row keeps the trees apart, and it lives until the end of the iteration,
        // after the filter has finished with the device.
        TestSchema::ScopedRoot root;
        EXPECT_EQ(cachingArrayReason(row.build(root.get())), row.reason);
    }
}

// The texts of the instances of a capability class, in order.
std::vector<std::string> instanceValues(const Common::shared_ptr<Core::Capability>& cls, const char* name)
{
    std::vector<std::string> values;
    // Child order is kept, because the tests check the order in which choices are offered as well
    // as the set.
    for (auto child = cls->childrenBegin(); child != cls->childrenEnd(); ++child)
        values.push_back((*child)->getValueString(name).c_str());
    return values;
}

// Walks the capability tree by level: the class of interfaces, its instances, then below an
// interface the class of drives with their ids. Interfaces without a usable drive do not appear.
TEST(CachingArrayCapabilities, SolidStateDrivesOnlyAndNeverAFailedOne)
{
    TestSchema::ScopedRoot root;
    const CachingScenario tree = cachingScenario(root.get(), "3000000", {});
    // The drives are added with SATA first, yet the choices below are expected with SAS
    // solid-state first, so the order offered is not the order of adding. The failed drive shares
    // its interface with a good one and can therefore be missed only at the level of drive ids.
    const std::vector<std::pair<const char*, Attributes>> drives = {
        {"SATA-SSD", physical(StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SATA_SSD)},
        {"SAS-HDD", physical(StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SAS)},
        {"SAS-SSD", physical(StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SAS_SSD)},
        {"FAILED-SSD",
         physical(StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SAS_SSD, "ATTR_VALUE_STATUS_FAILED")},
    };
    for (const auto& [id, attributes] : drives)
        withId(addPhysicalDrive(tree.controller, id, attributes), id);
    Operations::WriteCreateCachingArray operation;
    const auto capabilities = operation.buildCapabilities(tree.controller);
    // Checked with ASSERT because the next line dereferences the first child.
    ASSERT_NE(capabilities->childrenBegin(), capabilities->childrenEnd());
    const auto interfaces = *capabilities->childrenBegin();
    EXPECT_EQ(instanceValues(interfaces, StoragePhysicalDrive::ATTR_NAME_INTERFACE),
              (std::vector<std::string>{StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SAS_SSD,
                                        StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SATA_SSD}));
    // The first interface instance is the SAS solid-state one, as the list above has just
    // established, and it must be the one marked as default.
    const auto sas = *interfaces->childrenBegin();
    EXPECT_TRUE(sas->hasAttributeWithValue(Interface::QORLMod::Capability::ATTR_NAME_DEFAULT_VALUE,
                                           Interface::QORLMod::Capability::ATTR_VALUE_DEFAULT_VALUE_TRUE));
    EXPECT_EQ(instanceValues(*sas->childrenBegin(), Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID),
              std::vector<std::string>{"SAS-SSD"});

    // A plain array takes the hard disk as well, and never the failed drive.
    Operations::WriteCreateArray plain;
    // The pointer to the class is copied into a variable of its own, so it stays valid after the
    // temporary capabilities object of this statement is gone.
    const auto plainInterfaces = *plain.buildCapabilities(tree.controller)->childrenBegin();
    EXPECT_EQ(instanceValues(plainInterfaces, StoragePhysicalDrive::ATTR_NAME_INTERFACE),
              (std::vector<std::string>{StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SAS_SSD,
                                        StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SAS,
                                        StoragePhysicalDrive::ATTR_VALUE_INTERFACE_SATA_SSD}));
    // The same two steps down as above, in one expression: first interface instance, its class of
    // drives, and then their ids.
    EXPECT_EQ(instanceValues(*(*plainInterfaces->childrenBegin())->childrenBegin(),
                             Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID),
              std::vector<std::string>{"SAS-SSD"});
}

// The same check as cachingArrayReason for the operation that creates the cache drive. The device
// may be a primary or an array. Asking for the filter also reloads the supported algorithms, so
// with the debug switch off only code 1 counts.
std::string cachingDriveReason(const Ptr& device)
{
    WriteCreateCachingLogicalDrive operation;
    const Core::FilterReturn result = operation.pFilterImpl()->apply(device);
    EXPECT_EQ(result.isAvailable(), reasonOf(result).empty());
    return reasonOf(result);
}

// The scenario with a caching array that has room for a cache drive.
Ptr addCachingArray(const CachingScenario& tree)
{
    // Status OK, an offset of 0 and 10,000,000 free blocks give the array room, so that neither
    // its state nor its space is what a row ends up testing.
    return addArray(
        tree.controller, 1, {5, 6},
        {{Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE,
          Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_CACHE},
         {Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS, Interface::StorageMod::Array::ATTR_VALUE_STATUS_OK},
         {Interface::StorageMod::Array::ATTR_NAME_NEXT_DATA_OFFSET, "0"},
         {Interface::StorageMod::Array::ATTR_NAME_FREE_BLOCKS, "10000000"}});
}

std::function<Ptr(const Ptr&)> primaryWith(const char* blocks, const char* name = nullptr, const char* value = nullptr)
{
    // The lambda copies the pointers, not the text behind them. The strings must outlive the
    // builder, which literals and the attribute constants do.
    return [=](const Ptr& root) {
        const CachingScenario tree = cachingScenario(root, blocks, {});
        addCachingArray(tree);
        // Published after the tree is built, so it replaces what dataDrive set, such as the status
        // or the caching association. Without a name the primary stays in order.
        if (name != nullptr)
            tree.primary->publishAttribute(Core::AttributePair(name, value));
        return tree.primary;
    };
}

// On a primary the filter gives a reason specific to that drive, such as too small or too big,
// where the array filter reports only that there are no cacheable volumes.
TEST(CachingLogicalDriveFilter, OnThePrimaryEveryReasonInStepOrder)
{
    struct Row {
        const char* name;
        std::function<Ptr(const Ptr&)> build;
        std::string reason;
    };
    // Apart from the row without a caching array, the trees have one with room. Each row then has
    // one fault, and sizes not under test are 3,000,000 blocks, inside both limits.
    const std::vector<Row> rows = {
        {"all in order", primaryWith("2097152"), ""},
        {"no caching array", [](const Ptr& root) { return cachingScenario(root, "3000000", {}).primary; },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NO_CACHING_ARRAY},
        {"status not OK",
         primaryWith("3000000", Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS, "ATTR_VALUE_STATUS_FAILED"),
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_STATUS_NOT_OK},
        {"already cached",
         primaryWith("3000000", StorageLogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
                     StorageLogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_PRIMARY_LUN),
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_ALREADY_CACHED},
        {"not a data drive",
         primaryWith("3000000", StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_TYPE,
                     "ATTR_VALUE_LOGICAL_DRIVE_TYPE_CACHE"),
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_A_PRIMARY_VOLUME},
        {"on the I/O bypass path",
         primaryWith("3000000", StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_ACCELERATOR,
                     Interface::StorageMod::ArrayController::ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_IO_BYPASS),
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_SUPPORTED_WITH_IO_BYPASS},
        {"one block too small", primaryWith("2097151"),
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_SIZE_TOO_SMALL},
        {"one block too big", primaryWith("33554433"),
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_SIZE_TOO_BIG},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        storeTypicalFigures();
        TestSchema::ScopedRoot root;
        EXPECT_EQ(cachingDriveReason(row.build(root.get())), row.reason);
    }
    // A maximum below the minimum (2^10 lines of 512 blocks): a primary
    // between them is too big and too small; the later reason stays.
    WriteCreateCachingLogicalDrive::loadSupportedAlgorithms();
    // Now the upper limit is 2^10 * 512 = 524,288 blocks, below the lower limit of 2,097,152. A
    // primary of 1,000,000 blocks fails both checks, and the result shows that the check for too
    // small is the last to set the reason.
    WriteCreateLogicalDrive::storeCachingInfo(ramInfo(16, 1048576, {{1, 64, 4096, 1, 10, 10}}));
    TestSchema::ScopedRoot root;
    EXPECT_EQ(cachingDriveReason(primaryWith("1000000")(root.get())),
              ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_SIZE_TOO_SMALL);
}

// The same filter applied to an array: it must be a caching array, and the controller must have at
// least one primary worth caching. A primary of 2,097,151 blocks, one too few, leaves the caching
// array with nothing to serve.
TEST(CachingLogicalDriveFilter, OnArrays)
{
    struct Row {
        const char* name;
        std::function<Ptr(const Ptr&)> build;
        std::string reason;
    };
    const std::vector<Row> rows = {
        {"the caching array", [](const Ptr& root) { return addCachingArray(cachingScenario(root, "3000000", {})); },
         ""},
        {"a data array", [](const Ptr& root) { return cachingScenario(root, "3000000", {}).dataArray; },
         ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_A_CACHING_ARRAY},
        {"nothing to cache", [](const Ptr& root) { return addCachingArray(cachingScenario(root, "2097151", {})); },
         Interface::ConfigMod::LogicalDrive::ATTR_VALUE_UNAVAILABLE_REASON_NO_CACHEABLE_VOLUMES},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        storeTypicalFigures();
        TestSchema::ScopedRoot root;
        EXPECT_EQ(cachingDriveReason(row.build(root.get())), row.reason);
    }
}

// A cache drive for a primary it cannot serve, or with link arguments the
// link would refuse, is refused before the first command: this controller
// has no handle, so any command would end the run with another result.
TEST(CachingLogicalDriveRequest, ABadPrimaryOrLinkIsRefusedBeforeAnyCommand)
{
    // primaryId and arguments are kept apart so that a row can leave the primary out altogether,
    // which is a different case from naming one that does not exist.
    struct Row {
        const char* name;
        const char* primaryId;  // null: no argument
        std::vector<std::pair<const char*, const char*>> arguments;
        const char* status;
    };
    // Two kinds of refusal are told apart by status: a primary that is missing or unfit gives
    // ARGUMENT_INVALID, a bad link argument gives FAILURE. The CacheLinkArguments test shows
    // buildCacheLink naming the argument for these same two values; the request reports neither
    // the name nor that status.
    const Row rows[] = {
        {"no primary named", nullptr, {}, Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID},
        {"an id no device has", "LD-NONE", {}, Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID},
        {"an id of a physical drive",
         "PD-SSD",
         {},
         Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID},
        {"a primary already cached",
         "LD-CACHED",
         {},
         Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID},
        {"a cache drive", "LD-CACHE", {}, Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID},
        {"an unknown write policy",
         "LD-PRIMARY",
         {{StorageLogicalDrive::ATTR_NAME_CACHE_WRITE_POLICY, "SOMETIMES"}},
         Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE},
        {"too many read commands",
         "LD-PRIMARY",
         {{Interface::StorageMod::ArrayController::ATTR_NAME_MAX_LU_READ_COMMANDS, "300"}},
         Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        storeTypicalFigures();
        TestSchema::ScopedRoot root;
        // Every row gets the same tree holding all the candidates, and only the id it names
        // decides the outcome.
        const CachingScenario tree = cachingScenario(root.get(), "3000000", {});
        withId(addPhysicalDrive(tree.controller, "9"), "PD-SSD");
        const Ptr cachingArray = addCachingArray(tree);
        Attributes cached = dataDrive("3000000");
        // dataDrive already lists this attribute as NONE. The entry appended here gives it a
        // second value, and the row relies on the later one taking effect.
        cached.push_back({StorageLogicalDrive::ATTR_NAME_CACHING_ASSOCIATION,
                          StorageLogicalDrive::ATTR_VALUE_CACHING_ASSOCIATION_PRIMARY_LUN});
        withId(addLogicalDrive(tree.dataArray, 1, cached), "LD-CACHED");
        withId(addLogicalDrive(cachingArray, 2,
                               {{StorageLogicalDrive::ATTR_NAME_LOGICAL_DRIVE_TYPE,
                                 "ATTR_VALUE_LOGICAL_DRIVE_TYPE_CACHE"}}),
               "LD-CACHE");
        WriteCreateCachingLogicalDrive operation;
        // Captures the operation by reference, so the arguments land in the very object that is
        // visited below.
        auto set = [&operation](const char* name, const char* value) {
            operation.setArgument(Core::DeviceOperation::Argument(Core::DeviceOperation::eActionApply,
                                                                  Core::AttributePair(name, Core::AttributeValue(value))));
        };
        set(StorageLogicalDrive::ATTR_NAME_RAID, StorageLogicalDrive::ATTR_VALUE_RAID_0);
        set(StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS, "2097152");
        set(StorageLogicalDrive::ATTR_NAME_SECTORS, "32");
        // A null id sends no argument at all, not an empty one.
        if (row.primaryId != nullptr)
            set(StorageLogicalDrive::ATTR_NAME_PRIMARY_LUN_TO_CACHE, row.primaryId);
        for (const auto& argument : row.arguments)
            set(argument.first, argument.second);
        // The request is run directly on the array, without asking the filter first, so the
        // refusal has to come from the operation's own checks. The cast to a reference throws if
        // the node is not an array, which fails the test instead of passing on a null pointer.
        const Core::OperationReturn result = operation.visit(dynamic_cast<Schema::Array&>(*cachingArray));
        EXPECT_EQ(result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS),
                  Common::string(row.status));
        // Only the status: no argument name, no command details.
        EXPECT_EQ(result.attributeCount(), 1u);
    }
}

}  // namespace

}  // namespace caching_rules_test
