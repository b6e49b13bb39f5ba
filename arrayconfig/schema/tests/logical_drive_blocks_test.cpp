// Raw block access and the disk-signature stamp against the stand-in: the
// block number and extra dword in its command log and the block it keeps.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"
#include "schema/logical_drive.h"
#include "schema/logical_drive_blocks.h"

namespace logical_drive_blocks_test {

namespace {

using StandInTest::ChildChecks;
using Schema::LogicalDriveBlocks::Block;

[[noreturn]] void stamp(std::uint16_t drive, bool storageSystem)
{
    ChildChecks checks;
    ConcreteBMICDevice access(StandInHandles::controller(), false, 32, 128);
    const std::uint32_t signature = 0x11223344;  // little-endian bytes 44 33 22 11
    Block before{};
    checks.expect(Schema::LogicalDriveBlocks::readBlock(access, drive, 0, 1, before), "read before");
    Schema::LogicalDrive::stampDiskSignature(access, drive, storageSystem, &signature);
    Block after{};
    checks.expect(Schema::LogicalDriveBlocks::readBlock(access, drive, 0, 1, after), "read after");
    const bool blank = before[440] == 0 && before[441] == 0 && before[442] == 0 && before[443] == 0;
    Block expected = before;
    if (blank) {
        expected[440] = 0x11;
        expected[441] = 0x22;
        expected[442] = 0x33;
        expected[443] = 0x44;
    }
    checks.expect(after == expected, "block 0 as expected");
    checks.finish();
}

class LogicalDriveBlocks : public StandInRun {
protected:
    struct Access {
        std::string direction;
        unsigned long block;
        std::string extra;
    };
    std::vector<Access> run(std::uint16_t drive, bool storageSystem)
    {
        environment("logical_drive_deletion.json", "", {{"KRNVXM_STATE", file("state.json")}});
        EXPECT_CHILD_PASSES(stamp(drive, storageSystem));
        std::vector<Access> accesses;
        for (auto line : logged("control"))
            if (line["opcode"] == "0x20" || line["opcode"] == "0x30")
                accesses.push_back({line["dir"], std::stoul(line["param"], nullptr, 16), line["extra"]});
        return accesses;
    }
};

TEST_F(LogicalDriveBlocks, ABlankBootRecordGetsTheSignatureMostSignificantByteFirst)
{
    const auto accesses = run(2, false);
    // read (test), read and write (stamp), read (test)
    ASSERT_EQ(accesses.size(), 4u);
    EXPECT_EQ(accesses[1].direction, "in");
    EXPECT_EQ(accesses[1].block, 0u);
    EXPECT_EQ(accesses[1].extra, "0x00000001");
    EXPECT_EQ(accesses[2].direction, "out");
    EXPECT_EQ(accesses[2].extra, "0x00000001");
}

TEST_F(LogicalDriveBlocks, ASignedBootRecordIsNotWritten)
{
    const auto accesses = run(4, false);
    ASSERT_EQ(accesses.size(), 3u);
    for (const auto& access : accesses)
        EXPECT_EQ(access.direction, "in");
}

TEST_F(LogicalDriveBlocks, TheStorageSystemFlagGivesExtraDwordZero)
{
    const auto accesses = run(2, true);
    ASSERT_EQ(accesses.size(), 4u);
    EXPECT_EQ(accesses[1].extra, "0x00000000");
    EXPECT_EQ(accesses[2].extra, "0x00000000");
}

}  // namespace

}  // namespace logical_drive_blocks_test
