#include "core/device_association.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/device.h"
#include "testing/test_schema.h"

namespace device_association_test {

namespace {

using Common::shared_ptr;
using Core::Device;
using Core::DeviceAssociation;

std::vector<const Device*> linked(DeviceAssociation& association)
{
    std::vector<const Device*> devices;
    for (auto entry = association.devicesBegin(); entry != association.devicesEnd(); ++entry)
        devices.push_back(entry->get());
    return devices;
}

TEST(DeviceAssociation, LinksInOrderWithoutDuplicateTest)
{
    shared_ptr<Device> first(new TestSchema::Drive(1));
    shared_ptr<Device> second(new TestSchema::Drive(2));
    DeviceAssociation association("ASSOCIATION_DATA_DRIVE");
    EXPECT_STREQ(association.getName().c_str(), "ASSOCIATION_DATA_DRIVE");
    EXPECT_EQ(association.size(), 0u);

    EXPECT_TRUE(association.publishDevice(first));
    EXPECT_TRUE(association.addDevice(second));
    EXPECT_TRUE(association.publishDevice(first));
    EXPECT_EQ(linked(association), (std::vector<const Device*>{first.get(), second.get(), first.get()}));
    EXPECT_EQ(first.useCount(), 3);
}

TEST(DeviceAssociation, UnlinkByIdentity)
{
    shared_ptr<Device> first(new TestSchema::Drive(1));
    shared_ptr<Device> second(new TestSchema::Drive(2));
    shared_ptr<Device> twinOfFirst(new TestSchema::Drive(1));
    DeviceAssociation association("ASSOCIATION_SPARE_DRIVE");
    association.publishDevice(first);
    association.publishDevice(second);
    association.publishDevice(first);

    // The same device by key but another object is not listed.
    EXPECT_TRUE(association.unpublishDevice(twinOfFirst) == association.devicesEnd());
    EXPECT_EQ(association.size(), 3u);

    auto next = association.unpublishDevice(first);
    ASSERT_TRUE(next != association.devicesEnd());
    EXPECT_EQ(next->get(), second.get());
    EXPECT_EQ(linked(association), (std::vector<const Device*>{second.get(), first.get()}));
    EXPECT_TRUE(association.unpublishDevice(first) == association.devicesEnd());
    EXPECT_EQ(linked(association), (std::vector<const Device*>{second.get()}));
}

}  // namespace

}  // namespace device_association_test
