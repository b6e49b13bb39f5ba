// Drive sets and their forms in payload records, checked byte by byte
// against hand-placed payload bytes and a plain set of indexes as reference.
#include "commands/drive_maps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "commands/controller_commands.h"
#include "commands/controller_iterators.h"
#include "commands/drive_map_instances.h"
#include "testing/stand_in_run.h"

namespace drive_maps_test {

namespace {

// A controller with the given limits; nothing is ever sent.
class LimitsDevice : public BMICDevice {
public:
    LimitsDevice(std::uint16_t logical, std::uint16_t physical) : m_logical(logical), m_physical(physical) {}
    bool bigEndianDriveIndex() const override { return false; }
    std::uint16_t maxLogicalDrives() const override { return m_logical; }
    std::uint16_t maxPhysicalDrives() const override { return m_physical; }
    // Fails, so a map that tried to talk to the controller would get no data from this device.
    bool send(BmicRequest&) override { return false; }
    std::uint32_t transferSize(const std::uint8_t&) override { return 0; }
    void setTransferSize(const std::uint8_t&, const std::uint32_t&) override {}

private:
    std::uint16_t m_logical;
    std::uint16_t m_physical;
};

// A payload buffer of `length` bytes (a grown data-in buffer when larger
// than the record), filled with a marker so that every byte a map touches shows.
template <typename P>
Common::copy_ptr<P> markedPayload(std::size_t length, unsigned char marker = 0xEE) {
    // The memset covers `length` bytes, not the size of P, so it relies on the third argument
    // having sized the buffer.
    Common::copy_ptr<P> payload(1, true, length);
    std::memset(payload.get(), marker, length);
    return payload;
}

// Gives writable access to the payload itself, so the offsets in the tests count from the start of
// the record. The pointer is good only while the payload keeps its buffer.
template <typename P>
unsigned char* bytesOf(Common::copy_ptr<P>& payload) {
    return reinterpret_cast<unsigned char*>(payload.get());
}

// Places the low byte first: 600 = 0x0258 with width 2 becomes 0x58, 0x02. The width must not
// exceed 8, or the shift would pass the 64 bits of the value.
void putLittleEndian(unsigned char* at, std::uint64_t width, std::uint64_t value) {
    for (std::uint64_t i = 0; i < width; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Reference: the bit of index n, as a set of indexes has it.
std::vector<unsigned char> referenceBitmap(const std::set<std::uint64_t>& members, std::size_t bytes) {
    std::vector<unsigned char> bitmap(bytes, 0);
    // Index n lands in byte n / 8 at bit n % 8: 127 gives byte 15, bit 7, so 0x80. Indexes past
    // the buffer are dropped, as the map itself is expected to do.
    for (const auto n : members)
        if (n / 8 < bytes) bitmap[n / 8] = static_cast<unsigned char>(bitmap[n / 8] | (1u << (n % 8)));
    return bitmap;
}

// Unlike the payload overload this returns a copy, a snapshot that later changes to the map do not
// reach.
std::vector<unsigned char> bytesOf(const DriveMap& map) { return {map.bytes(), map.bytes() + map.byteSize()}; }

// 128 drives take 16 bytes, so 127 is the last valid index and 128 the first outside. Setting an
// index outside must change nothing, and reading it answers false; a default-constructed map has
// no drives and answers the same way.
TEST(DriveMap, BitsOfA16ByteMapAndBeyondIt) {
    LimitsDevice device(32, 128);
    PhysicalDriveMap map(device);
    ASSERT_EQ(map.byteSize(), 16u);
    EXPECT_EQ(map.entryCount(), 128u);
    map.set(127);
    EXPECT_EQ(map.bytes()[15], 0x80);
    EXPECT_TRUE(map.isSet(127));
    EXPECT_FALSE(map.isSet(128));
    map.set(128);
    EXPECT_EQ(bytesOf(map), referenceBitmap({127}, 16));
    map.set(127, false);
    EXPECT_TRUE(map.empty());
    EXPECT_FALSE(DriveMap().isSet(0));
}

TEST(DriveMap, SetArithmeticAgreesWithASetOfIndexes) {
    LimitsDevice device(32, 200);
    PhysicalDriveMap a(device);
    PhysicalDriveMap b(device);
    ASSERT_EQ(a.byteSize(), 25u);
    // The members sit at the edges where bit arithmetic slips: 7 and 8 on either side of a byte
    // boundary, 63 at the end of a 64-bit word, and 199 as the last bit of the 25 bytes.
    const std::set<std::uint64_t> left = {0, 7, 8, 63, 128, 199};
    const std::set<std::uint64_t> right = {7, 9, 63, 150, 199};
    for (auto n : left) a.set(n);
    for (auto n : right) b.set(n);
    std::set<std::uint64_t> both, either, only;
    // Splits the left set by membership in the right one: both = {7, 63, 199} and only = {0, 8,
    // 128}. The union then has 6 + 5 - 3 = 8 members.
    for (auto n : left) (right.count(n) ? both : only).insert(n);
    either = left;
    either.insert(right.begin(), right.end());

    // Each operation changes its left operand, so it works on a fresh copy and leaves `a` intact
    // for the last check.
    PhysicalDriveMap unionMap = a;
    unionMap |= b;
    EXPECT_EQ(bytesOf(unionMap), referenceBitmap(either, 25));
    EXPECT_EQ(unionMap.count(), either.size());
    PhysicalDriveMap intersection = a;
    intersection &= b;
    EXPECT_EQ(bytesOf(intersection), referenceBitmap(both, 25));
    PhysicalDriveMap difference = a;
    difference.remove(b);
    EXPECT_EQ(bytesOf(difference), referenceBitmap(only, 25));
    // A copy owns its bytes.
    EXPECT_EQ(bytesOf(a), referenceBitmap(left, 25));
}

// Index 190 belongs to byte 23, which the 16-byte map does not have. The union drops it rather
// than growing the map or writing past its end, while 5 arrives as usual.
TEST(DriveMap, UnionWithALargerMapTouchesOnlyTheSmallerOnesBytes) {
    LimitsDevice fixed(32, 128), wide(32, 200);
    PhysicalDriveMap small(fixed);
    PhysicalDriveMap large(wide);
    large.set(5);
    large.set(190);
    small |= large;
    EXPECT_EQ(small.byteSize(), 16u);
    EXPECT_EQ(bytesOf(small), referenceBitmap({5}, 16));
}

// Sizes round up to whole bytes: 33 drives need 5 bytes, the last of them holding a single used
// bit.
TEST(DriveMap, LogicalDriveMapSizes) {
    EXPECT_EQ(LogicalDriveMap(LimitsDevice(32, 128)).byteSize(), 4u);
    EXPECT_EQ(LogicalDriveMap(LimitsDevice(64, 128)).byteSize(), 8u);
    EXPECT_EQ(LogicalDriveMap(LimitsDevice(33, 128)).byteSize(), 5u);
}

// The three forms of the drives of a logical drive in LOGICAL_DRIVE_CONFIG:
// 4 bytes at 46, 16 bytes at 98, and the extended map whose offset is at 250.
struct AssignmentCase {
    const char* name;
    std::uint16_t maxPhysical;
    // 512 is the bare record; a larger value leaves room behind it for the extended map.
    std::size_t payloadLength;
    // Written into the two bytes at 250. It matters only when the limit chooses the extended form.
    std::uint64_t extendedOffset;
    std::uint64_t setAt;   // where the map is read and written
    std::uint64_t size;    // its bytes
    bool clearsBigForm;    // the 16-byte form is cleared on writing
};

class AssignedDrivesForms : public ::testing::TestWithParam<AssignmentCase> {};

// Places a bitmap in the form under test, reads it, writes it into a second record, then checks
// that record byte by byte. The limit of physical drives alone picks the form: up to 128 the 16
// bytes at 98, above that the extended map.
TEST_P(AssignedDrivesForms, ReadAndWriteTheFormTheLimitsChoose) {
    const auto& row = GetParam();
    LimitsDevice device(32, row.maxPhysical);
    auto payload = markedPayload<_LOGICAL_DRIVE_CONFIG>(row.payloadLength);
    putLittleEndian(bytesOf(payload) + 250, 2, row.extendedOffset);
    // The last member is the highest index the limit allows. For a limit of 129 that is 128, bit 0
    // of byte 16, which the 16-byte form could not hold.
    const std::set<std::uint64_t> members = {0, 3, 17, static_cast<std::uint64_t>(row.maxPhysical - 1)};
    const auto bitmap = referenceBitmap(members, row.size);
    // The other forms keep the 0xEE marker, so reading from the wrong place would give a different
    // bitmap.
    std::memcpy(bytesOf(payload) + row.setAt, bitmap.data(), bitmap.size());

    DriveMaps::AssignedDrives drives(device);
    ASSERT_EQ(drives.byteSize(), row.size);
    ASSERT_TRUE(drives.readFrom(payload));
    EXPECT_EQ(bytesOf(drives), bitmap);

    // A fresh marked record is used for writing; in the one just read, the bitmap would already be
    // in place and a write that did nothing would pass.
    auto written = markedPayload<_LOGICAL_DRIVE_CONFIG>(row.payloadLength);
    putLittleEndian(bytesOf(written) + 250, 2, row.extendedOffset);
    ASSERT_TRUE(drives.writeTo(written));
    const unsigned char* out = bytesOf(written);
    // Bytes outside the ranges named here must still hold the marker, which catches a write that
    // strays. The 4-byte form at 46 is expected to be zero in each row, whichever form holds the
    // drives.
    for (std::size_t i = 0; i < row.payloadLength; ++i) {
        unsigned char expected = 0xEE;
        if (i >= 250 && i < 252) expected = out[i];  // the offset member, as set
        if (i >= 46 && i < 50) expected = 0;
        if (row.clearsBigForm && i >= 98 && i < 114) expected = 0;
        if (i >= row.setAt && i < row.setAt + row.size) expected = bitmap[i - row.setAt];
        ASSERT_EQ(out[i], expected) << "byte " << i;
    }
}

// The rows stand on both sides of the switch at 128. Fixed100 carries offset 600 in a 512-byte
// payload, which would be refused if it were looked at, so it shows that the fixed form ignores
// the offset. Extended129 needs 17 bytes, 600 to 616.
INSTANTIATE_TEST_SUITE_P(
    Forms, AssignedDrivesForms,
    ::testing::Values(AssignmentCase{"Fixed100", 100, 512, 600, 98, 16, false},
                      AssignmentCase{"Fixed128", 128, 512, 0, 98, 16, false},
                      AssignmentCase{"Extended129", 129, 1024, 600, 600, 17, true},
                      AssignmentCase{"Extended256", 256, 1024, 600, 600, 32, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Offsets from the controller that point outside the bytes received.
struct MalformedCase {
    const char* name;
    std::size_t payloadLength;
    std::uint64_t extendedOffset;
};

class MalformedExtendedOffsets : public ::testing::TestWithParam<MalformedCase> {};

// A limit of 256 forces the extended form with its 32 bytes. A refused read must leave the map as
// it was, and a refused write must leave the record so, including the smaller forms that a
// successful write clears.
TEST_P(MalformedExtendedOffsets, AreRejectedWithoutTouchingMapOrRecord) {
    const auto& row = GetParam();
    LimitsDevice device(32, 256);
    auto payload = markedPayload<_LOGICAL_DRIVE_CONFIG>(row.payloadLength, 0x5A);
    // The offset member takes bytes 250 and 251, so it can be placed only in a payload of at least
    // 252 bytes; in the 200-byte row this write would overrun the buffer.
    if (row.payloadLength >= 252) putLittleEndian(bytesOf(payload) + 250, 2, row.extendedOffset);
    // Taken after the offset is in place, so the comparison at the end covers the offset bytes
    // too.
    const std::vector<unsigned char> before(bytesOf(payload), bytesOf(payload) + row.payloadLength);

    DriveMaps::AssignedDrives drives(device);
    drives.set(9);
    EXPECT_FALSE(drives.readFrom(payload));
    EXPECT_EQ(bytesOf(drives), referenceBitmap({9}, 32));
    EXPECT_FALSE(drives.writeTo(payload));
    EXPECT_EQ(std::vector<unsigned char>(bytesOf(payload), bytesOf(payload) + row.payloadLength), before);
}

// The end of the map counts, not just its start: offset 1000 lies inside 1024 bytes, but 1000 + 32
// = 1032 does not. Offset 512 in a 512-byte reply starts exactly where the data ends.
INSTANTIATE_TEST_SUITE_P(
    Offsets, MalformedExtendedOffsets,
    ::testing::Values(MalformedCase{"FarBeyondTheReply", 1024, 0xFFFF},
                      MalformedCase{"SetRunsOverTheEnd", 1024, 1000},
                      MalformedCase{"JustPastTheRecord", 512, 512},
                      // A reply too short to hold the offset member itself.
                      MalformedCase{"NoOffsetMember", 200, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The accepted counterpart of the rows above: 992 + 32 = 1024, so the map's last byte is the
// reply's last byte, 1023. Its top bit, 0x80, is index 31 * 8 + 7 = 255.
TEST(DriveMapTemplates, SetEndingExactlyAtTheReplysEndIsAccepted) {
    LimitsDevice device(32, 256);
    auto payload = markedPayload<_LOGICAL_DRIVE_CONFIG>(1024, 0);
    putLittleEndian(bytesOf(payload) + 250, 2, 1024 - 32);
    bytesOf(payload)[1023] = 0x80;
    DriveMaps::AssignedDrives drives(device);
    ASSERT_TRUE(drives.readFrom(payload));
    EXPECT_TRUE(drives.isSet(255));
    EXPECT_FALSE(drives.isSet(256));
}

TEST(DriveMapTemplates, CacheDisabledMapMovesAsOneIntegerAndClearsNothing) {
    LimitsDevice device(32, 128);
    auto payload = markedPayload<_CACHE_CONFIG_STATUS>(512, 0x11);
    // 0x80000005 has bits 0, 2 and 31 set and is stored as 05 00 00 80. Clearing drive 2 turns the
    // first byte into 01 and leaves the fourth at 80.
    putLittleEndian(bytesOf(payload), 4, 0x80000005);
    DriveMaps::CacheDisabledLogicalDrives map(device);
    ASSERT_TRUE(map.readFrom(payload));
    EXPECT_TRUE(map.isSet(0) && map.isSet(2) && map.isSet(31));
    EXPECT_EQ(map.count(), 3u);
    map.set(2, false);
    ASSERT_TRUE(map.writeTo(payload));
    EXPECT_EQ(bytesOf(payload)[0], 0x01);
    EXPECT_EQ(bytesOf(payload)[3], 0x80);
    for (std::size_t i = 4; i < 512; ++i) ASSERT_EQ(bytesOf(payload)[i], 0x11) << i;
}

// 64 logical drives need 8 bytes, more than the 4-byte form at the start of the record, so the map
// goes where the offset at byte 9 points. Drive 40 is bit 0 of byte 5, hence 300 + 5 = 305.
TEST(DriveMapTemplates, LogicalDriveBitmapOfAnExtendedController) {
    LimitsDevice device(64, 128);
    auto payload = markedPayload<_CACHE_CONFIG_STATUS>(512, 0x11);
    putLittleEndian(bytesOf(payload) + 9, 2, 300);
    DriveMaps::CacheDisabledLogicalDrives map(device);
    ASSERT_EQ(map.byteSize(), 8u);
    map.set(40);
    ASSERT_TRUE(map.writeTo(payload));
    EXPECT_EQ(bytesOf(payload)[305], 0x01);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(bytesOf(payload)[i], 0) << "the fixed form is cleared";
}

// With no form for these limits the arrays have no entries, and reading or writing them succeeds
// without touching the payload. True here means that there was nothing to move, so callers need no
// special case for small controllers.
TEST(DriveMapTemplates, ArraysOnlyInTheExtendedFormAreEmptyOnSmallControllers) {
    LimitsDevice device(32, 128);
    auto payload = markedPayload<_ERASE_STATE>(512, 0x33);
    DriveMaps::PhysicalDriveEraseState physical(device);
    DriveMaps::LogicalDriveEraseState logical(device);
    EXPECT_EQ(physical.entryCount(), 0u);
    EXPECT_EQ(logical.entryCount(), 0u);
    EXPECT_TRUE(physical.readFrom(payload));
    EXPECT_TRUE(physical.writeTo(payload));
    EXPECT_TRUE(logical.writeTo(payload));
    for (std::size_t i = 0; i < 512; ++i) ASSERT_EQ(bytesOf(payload)[i], 0x33) << i;
}

// Dividing bytes by entries gives the element width: 400 / 200 = 2 for the erase state, 1600 / 200
// = 8 for the current block.
TEST(DriveMapTemplates, ExtendedArraysHaveTheirElementWidths) {
    LimitsDevice device(64, 200);
    EXPECT_EQ(DriveMaps::PhysicalDriveEraseState(device).entryCount(), 200u);
    EXPECT_EQ(DriveMaps::PhysicalDriveEraseState(device).byteSize(), 400u);
    EXPECT_EQ(DriveMaps::LogicalDriveEraseState(device).byteSize(), 128u);
    EXPECT_EQ(DriveMaps::NewUnitNumbers(device).entryCount(), 64u);
    EXPECT_EQ(DriveMaps::SurfaceAnalysisPassTime(device).entryCount(), 64u);
    EXPECT_EQ(DriveMaps::SurfaceAnalysisCurrentBlock(device).byteSize(), 1600u);
    EXPECT_EQ(DriveMaps::SurfaceAnalysisCurrentBlock(device).entryCount(), 200u);
    EXPECT_EQ(DriveMaps::SpareToReplace(device).entryCount(), 200u);
    // In the fixed forms the count need not follow the limit: with 100 drives two of these arrays
    // still have 128 entries, while the maintenance flags take exactly 100 bytes.
    LimitsDevice small(32, 100);
    EXPECT_EQ(DriveMaps::MaintenanceFlags(small).byteSize(), 100u);
    EXPECT_EQ(DriveMaps::SurfaceAnalysisCurrentBlock(small).entryCount(), 128u);
    EXPECT_EQ(DriveMaps::SpareToReplace(small).entryCount(), 128u);
    EXPECT_EQ(DriveMaps::NewUnitNumbers(small).entryCount(), 32u);
}

// This array is written twice, to the fixed place at 8 and to where the offset at 264 points. The
// other maps clear the forms they do not use; here both must hold the same flags.
TEST(DriveMapTemplates, MaintenanceFlagsAreWrittenWhereTheRecordPointsAndInTheFixedForm) {
    LimitsDevice device(32, 100);
    auto payload = markedPayload<_MAINTENANCE_OPERATION>(512, 0x44);
    putLittleEndian(bytesOf(payload) + 264, 2, 300);
    DriveMaps::MaintenanceFlags flags(device);
    flags.bytes()[0] = 1;
    flags.bytes()[99] = 2;
    ASSERT_TRUE(flags.writeTo(payload));
    EXPECT_EQ(bytesOf(payload)[8], 1);
    EXPECT_EQ(bytesOf(payload)[8 + 99], 2);
    EXPECT_EQ(bytesOf(payload)[300], 1);
    EXPECT_EQ(bytesOf(payload)[399], 2);
    // The 100 one-byte flags fill 300 to 399, so byte 400 is the first that must keep its marker.
    EXPECT_EQ(bytesOf(payload)[400], 0x44);

    // Without an offset member the fixed form alone.
    auto plain = markedPayload<_MAINTENANCE_OPERATION>(512, 0x44);
    // Zero stands for no extended copy. It has to be written explicitly, since the marker bytes
    // would read as offset 0x4444 = 17476, far outside the 512 bytes.
    putLittleEndian(bytesOf(plain) + 264, 2, 0);
    ASSERT_TRUE(flags.writeTo(plain));
    EXPECT_EQ(bytesOf(plain)[8 + 99], 2);
    EXPECT_EQ(bytesOf(plain)[300], 0x44);

    // An offset member pointing past the reply is refused.
    putLittleEndian(bytesOf(plain) + 264, 2, 480);
    EXPECT_FALSE(flags.writeTo(plain));
}

// A limit of 200 selects the extended array, so the 32 bytes at 499 and the 128 bytes at 843 must
// become zero; otherwise a reader of a smaller form would find stale values.
TEST(DriveMapTemplates, ThreeFormArraysClearTheFormsTheyDoNotUse) {
    LimitsDevice device(32, 200);
    auto payload = markedPayload<_LOGICAL_DRIVE_STATUS>(2048, 0x66);
    putLittleEndian(bytesOf(payload) + 1012, 2, 1600);
    DriveMaps::SpareToReplace spares(device);
    spares.bytes()[0] = 7;
    ASSERT_TRUE(spares.writeTo(payload));
    for (std::size_t i = 499; i < 499 + 32; ++i) ASSERT_EQ(bytesOf(payload)[i], 0) << i;
    for (std::size_t i = 843; i < 843 + 128; ++i) ASSERT_EQ(bytesOf(payload)[i], 0) << i;
    EXPECT_EQ(bytesOf(payload)[1600], 7);
    // 200 drives at two bytes each take 400 bytes from 1600, so byte 2000 is the first behind the
    // array.
    EXPECT_EQ(bytesOf(payload)[1600 + 400], 0x66);
}

TEST(DriveMapTemplates, CopiedFromAnotherSetKeepItsBits) {
    LimitsDevice device(32, 128);
    PhysicalDriveMap drives(device);
    drives.set(4);
    drives.set(100);
    DriveMaps::DrivesPresent present(drives, device);
    EXPECT_EQ(bytesOf(present), bytesOf(drives));
    auto payload = markedPayload<_IDENTIFY_CONTROLLER>(512, 0x77);
    ASSERT_TRUE(present.writeTo(payload));
    // Drive 4 is bit 4 of byte 0, and drive 100 = 12 * 8 + 4 is bit 4 of byte 12, so both bytes
    // read 0x10. Drive 4 would fit the 32-drive form as well, yet that form is cleared.
    EXPECT_EQ(bytesOf(payload)[54], 0x10);
    EXPECT_EQ(bytesOf(payload)[54 + 12], 0x10);
    for (std::size_t i = 18; i < 22; ++i) EXPECT_EQ(bytesOf(payload)[i], 0) << "the 32-drive form is cleared";
}

// The drive-present map of the stand-in's controller in slot 5 (drives 0 to
// 5), read through the form a controller with `maxPhysical` indexes uses.
[[noreturn]] void drivesPresent(std::uint16_t maxPhysical, std::size_t mapBytes) {
    StandInTest::ChildChecks checks;
    void* controller = nullptr;
    {
        // The block ends the iterator's life before the command runs; only the handle leaves it.
        // Without a device in slot 5 the handle stays null.
        HostDeviceIterator hosts;
        for (auto it = hosts.begin(); it != hosts.end(); ++it)
            if (hosts.hostDeviceInfo(*it).slot == 5) controller = *it;
    }
    // The limits are given by hand, not learned from the controller, so the caller has to pass a
    // maxPhysical that agrees with the fixture in use.
    ConcreteBMICDevice device(controller, false, 32, maxPhysical);
    SenseControllerCommand<IdentifyControllerTrait> identify;
    checks.expect(identify.execute(device), "identify controller");
    // 0x3F has the six low bits set, which is drives 0 to 5.
    checks.expect(identify.payload()->dwDrivePresentMap == 0x3F, "the 32-drive form");
    DriveMaps::DrivesPresent present(device);
    checks.expect(present.byteSize() == mapBytes, "map size " + std::to_string(present.byteSize()));
    // Takes the owning pointer, not the bare record, because the length of the reply is what an
    // extended offset is checked against.
    checks.expect(present.readFrom(identify.m_payload), "the map lies inside the reply");
    checks.expect(present.count() == 6 && present.isSet(0) && present.isSet(5), "drives 0 to 5");
    checks.expect(!present.isSet(6) && !present.isSet(maxPhysical), "nothing else, nothing beyond");
    checks.finish();
}

class DriveMapsFromTheStandIn : public StandInRun {};

TEST_F(DriveMapsFromTheStandIn, FixedFormOf128Drives) {
    environment("bmic_pages.json");
    EXPECT_CHILD_PASSES(drivesPresent(128, 16));
}

TEST_F(DriveMapsFromTheStandIn, ExtendedFormBehindTheRecord) {
    // Writes a copy of the fixture with a limit of 256 drives added behind the product
    // identification. The anchor text must occur in the fixture exactly as spelled: if it is not
    // found, replace() throws std::out_of_range.
    StandInTest::writeFile(file("wide.json"), [] {
        std::string fixture = StandInTest::readFile(StandInTest::fixturePath("bmic_pages.json"));
        const std::string anchor = "\"sProductID\": \"KR900\",";
        fixture.replace(fixture.find(anchor), anchor.size(), anchor + " \"wMaximumPhysicalDevicesSupported\": 256,");
        return fixture;
    }());
    environment("bmic_pages.json", "", {{"KRNVXM_FIXTURE", file("wide.json")}});
    EXPECT_CHILD_PASSES(drivesPresent(256, 32));
    // The first identify probed, learned 544 bytes and asked again.
    std::vector<std::string> lengths;
    // The second length is the 512-byte record plus the 256 / 8 = 32 bytes of the extended map.
    for (const auto& line : logged("control")) lengths.push_back(line.at("dlen"));
    EXPECT_EQ(lengths, (std::vector<std::string>{"512", "544"}));
}

}  // namespace

}  // namespace drive_maps_test
