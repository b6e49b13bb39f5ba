// Where a join writes its drive map: on a controller of more than 128 drives
// the map goes where the controller's own block says
// (`wOffsetToExtendedDriveAssignmentMap`, byte 250), 32 bytes for 256 drives.
// A map that would run past the 512-byte block is refused with the block as
// it was, never written over whatever follows the block.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "operations/split_mirror/split_mirror_support.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "testing/schema_tree.h"

namespace split_mirror_join_map_test {

using SchemaTree::Ptr;

TEST(SplitMirrorJoinMap, StaysInsideTheBlock)
{
    const Ptr top = SchemaTree::root();
    const Ptr controller(new Schema::ArrayController(nullptr, true, 32, 256, "wide"));
    SchemaTree::attach(top, controller);
    const Ptr target = SchemaTree::attach(controller, SchemaTree::array(1, {2, 3}));
    auto& access = dynamic_cast<Schema::Array&>(*target);
    struct Row {
        const char* name;
        std::uint16_t offset;
        bool written;
    };
    const Row rows[] = {
        {"ending at the block's last byte", 480, true},
        {"one byte past the block", 481, false},
        {"far past the block", 0xFFFF, false},
    };
    constexpr std::size_t BLOCK = sizeof(LOGICAL_DRIVE_CONFIG);
    static_assert(BLOCK == 512);
    for (const Row& row : rows) {
        Common::copy_ptr<LOGICAL_DRIVE_CONFIG> block(1, false, BLOCK);
        auto* bytes = reinterpret_cast<std::uint8_t*>(block.get());
        for (std::size_t i = 0; i < BLOCK; ++i)
            bytes[i] = 0xA5;
        block->wOffsetToExtendedDriveAssignmentMap = row.offset;
        const std::vector<std::uint8_t> before(bytes, bytes + BLOCK);
        EXPECT_EQ(Operations::SplitMirror::writeJoinFields(access, block, SchemaTree::drives({2, 3, 4, 5}), false, 2, 7),
                  row.written)
            << row.name;
        if (!row.written) {
            EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + BLOCK), before) << row.name;
            continue;
        }
        // Drives 2 to 5 in the map's first byte, the other 31 clear; beside
        // it the count, the two-way level and the join request.
        EXPECT_EQ(bytes[480], 0x3C) << row.name;
        for (std::size_t i = 481; i < BLOCK; ++i)
            EXPECT_EQ(bytes[i], 0) << row.name << " byte " << i;
        // Copied out: the packed record's fields need not be aligned.
        const LOGICAL_DRIVE_CONFIG written = *block;
        EXPECT_EQ(std::uint16_t{written.wAssignedDrives}, 4) << row.name;
        EXPECT_EQ(std::uint16_t{written.wFaultToleranceMode}, 2) << row.name;
        EXPECT_EQ(std::uint8_t{written.bBreakUpFlags}, 2) << row.name;
        EXPECT_EQ(std::uint32_t{written.dwOtherVolumeSignature}, 0u) << row.name;
        EXPECT_EQ(std::uint16_t{written.wOtherVolumeDriveNumber}, 7) << row.name;
    }
}

}  // namespace split_mirror_join_map_test
