#include "schema/drive_groups.h"

#include <gtest/gtest.h>

#include <vector>

#include "schema/logical_drive.h"
#include "testing/device_tree_builders.h"

namespace drive_groups_test {

namespace {

using namespace TreeBuilders;

std::vector<unsigned short> listOf(Schema::DriveIndexList& list)
{
    return std::vector<unsigned short>(list.begin(), list.end());
}

// Both group classes behave alike; each case runs for both.
template <class Group>
struct GroupTraits;
template <>
struct GroupTraits<Schema::MirrorGroup> {
    static constexpr const char* TYPE = "ATTR_VALUE_TYPE_MIRROR_GROUP";
    static constexpr const char* NUMBER = "ATTR_NAME_MIRROR_GROUP_NUMBER";
    static constexpr const char* TAG = ",MG:";
};
template <>
struct GroupTraits<Schema::ParityGroup> {
    static constexpr const char* TYPE = "ATTR_VALUE_TYPE_PARITY_GROUP";
    static constexpr const char* NUMBER = "ATTR_NAME_PARITY_GROUP_NUMBER";
    static constexpr const char* TAG = ",PG:";
};

template <class Group>
class DriveGroupClass : public ::testing::Test {};
using GroupClasses = ::testing::Types<Schema::MirrorGroup, Schema::ParityGroup>;
TYPED_TEST_SUITE(DriveGroupClass, GroupClasses);

TYPED_TEST(DriveGroupClass, PublishesTypeAndNumber)
{
    using Traits = GroupTraits<TypeParam>;
    const unsigned char numbers[] = {0, 3, 255};
    for (unsigned char number : numbers) {
        TypeParam group(number, Schema::DriveIndexList{4, 4, 1});
        EXPECT_EQ(text(group, "ATTR_NAME_TYPE"), Traits::TYPE);
        EXPECT_EQ(text(group, Traits::NUMBER), std::to_string(number));
        EXPECT_EQ(listOf(group.getDriveMap()), (std::vector<unsigned short>{4, 4, 1}));
    }
    TypeParam empty(0, Schema::DriveIndexList{});
    EXPECT_TRUE(empty.getDriveMap().empty());
}

TYPED_TEST(DriveGroupClass, IdentityAndMerge)
{
    using Traits = GroupTraits<TypeParam>;
    Tree tree;
    const DevicePtr controller = attach(tree.root(), newController("1"));
    const DevicePtr owner = attach(controller, new Schema::LogicalDrive(0, "0", "0", "0", "0", nullptr, false, ""));
    const DevicePtr first = attach(controller, new Schema::LogicalDrive(1, "0", "0", "0", "0", nullptr, false, ""));
    const DevicePtr group = attach(owner, new TypeParam(3, Schema::DriveIndexList{1, 2}));
    EXPECT_EQ(idOf(group), idOf(owner) + Traits::TAG + "3");
    const DevicePtr elsewhere = attach(first, new TypeParam(3, Schema::DriveIndexList{}));
    EXPECT_NE(idOf(elsewhere), idOf(group));
    EXPECT_TRUE(group->isSameDevice(elsewhere.get()));

    const DevicePtr merged = attach(owner, new TypeParam(3, Schema::DriveIndexList{7, 8, 9}));
    EXPECT_EQ(merged.get(), group.get());
    EXPECT_EQ(listOf(dynamic_cast<TypeParam&>(*group).getDriveMap()), (std::vector<unsigned short>{7, 8, 9}));

    const Schema::MirrorGroup mirror(3, Schema::DriveIndexList{});
    const Schema::ParityGroup parity(3, Schema::DriveIndexList{});
    EXPECT_NE(group->isSameDevice(&mirror), group->isSameDevice(&parity));
    EXPECT_FALSE(group->isSameDevice(nullptr));
    const TypeParam otherNumber(4, Schema::DriveIndexList{});
    EXPECT_FALSE(group->isSameDevice(&otherNumber));
}

TYPED_TEST(DriveGroupClass, CloneHasItsOwnList)
{
    TypeParam group(2, Schema::DriveIndexList{5});
    const DevicePtr copy = group.clone();
    auto& cloned = dynamic_cast<TypeParam&>(*copy);
    cloned.getDriveMap().push_back(6);
    EXPECT_EQ(listOf(group.getDriveMap()), (std::vector<unsigned short>{5}));
    EXPECT_EQ(listOf(cloned.getDriveMap()), (std::vector<unsigned short>{5, 6}));
}

}  // namespace

}  // namespace drive_groups_test
