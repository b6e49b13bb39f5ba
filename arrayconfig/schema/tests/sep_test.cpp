#include "schema/sep.h"

#include <gtest/gtest.h>

#include "schema/expander.h"
#include "schema/storage_enclosure.h"
#include "testing/device_tree_builders.h"

namespace sep_test {

namespace {

using namespace TreeBuilders;

int g_controllerHandle = 0;
int g_otherHandle = 0;

// A target whose address carries b6 and b7 at bytes 6 and 7 and low in the
// bytes below them.
ConcretePassThruDevice::Target target(void* handle, std::uint8_t b6, std::uint8_t b7, std::uint64_t low = 0x1234)
{
    ConcretePassThruDevice::Target where;
    where.controllerHandle = handle;
    where.address = (static_cast<std::uint64_t>(b7) << 56) | (static_cast<std::uint64_t>(b6) << 48) | low;
    return where;
}

TEST(SEPClass, DeviceNumbers)
{
    const struct {
        const char* name;
        Schema::SEP processor;
        unsigned number;
    } rows[] = {
        {"from a number", Schema::SEP(17), 17},
        {"bus 1 target 5", Schema::SEP(target(&g_controllerHandle, 0x05, 0x01)), 5},
        {"bus 0 wraps", Schema::SEP(target(&g_controllerHandle, 0x05, 0x00)), 65285},
        {"null handle keeps the stored number", Schema::SEP(target(nullptr, 0x05, 0x01)), 65535},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.processor.getDeviceNumber(), row.number);
        EXPECT_EQ(text(row.processor, "ATTR_NAME_DEVICE_NUMBER"), std::to_string(row.number));
        EXPECT_EQ(text(row.processor, "ATTR_NAME_TYPE"), "ATTR_VALUE_TYPE_SEP");
    }
}

TEST(SEPClass, SameDevice)
{
    const Schema::SEP byNumber(5);
    const Schema::SEP byTarget(target(&g_controllerHandle, 0x05, 0x01));
    const Schema::SEP sameAddressOtherHandle(target(&g_otherHandle, 0x05, 0x01));
    const Schema::SEP otherAddress(target(&g_controllerHandle, 0x06, 0x01));
    const Schema::SEP zeroAddress(target(&g_controllerHandle, 0, 0, 0));
    const Schema::Expander expander(target(&g_controllerHandle, 0x05, 0x01));
    EXPECT_TRUE(byNumber.isSameDevice(&byTarget));
    // The reverse compares addresses: the number-made one has address 0.
    EXPECT_FALSE(byTarget.isSameDevice(&byNumber));
    EXPECT_TRUE(zeroAddress.isSameDevice(&byNumber));
    EXPECT_TRUE(byTarget.isSameDevice(&sameAddressOtherHandle));
    EXPECT_FALSE(byTarget.isSameDevice(&otherAddress));
    EXPECT_FALSE(byTarget.isSameDevice(&expander));
    EXPECT_FALSE(byTarget.isSameDevice(nullptr));
}

TEST(SEPClass, UniqueIdUsesTheOwningController)
{
    Tree tree;
    const DevicePtr controller = attach(tree.root(), newController("2"));
    const DevicePtr enclosure = attach(controller, new Schema::StorageEnclosure(0, "S", "I", 0));
    const DevicePtr processor = attach(enclosure, new Schema::SEP(target(&g_controllerHandle, 0x03, 0x02)));
    // Bus 2 target 3.
    EXPECT_EQ(idOf(processor), "AC:2,S:259");
}

TEST(SEPClass, FeatureRules)
{
    const struct {
        const char* name;
        const char* productId;  // null: not published
        const char* revision;   // null: not published
        bool configurationMode;
        bool zoning;
    } rows[] = {
        {"configuration mode at 2", "SBX12 Drive Bay ", "2", true, false},
        {"configuration mode at 2.00 with a blank", "SBX25 Drive Bay ", " 2.00", true, false},
        {"configuration mode at 1.99", "SBX12 Drive Bay ", "1.99", false, false},
        {"trailing blanks missing", "SBX12 Drive Bay", "5.0", false, false},
        {"zoning at 3.1", "DCX620 Encl     ", "3.1", false, true},
        {"zoning at 3.10", "DCX640 Encl     ", "3.10", false, true},
        {"zoning at 3.09", "DCX600 Encl     ", "3.09", false, false},
        {"not a number", "DCX600 Encl     ", "A.B", false, false},
        {"no revision", "SBX12 Drive Bay ", nullptr, false, false},
        {"no product", nullptr, "9.0", false, false},
        {"unknown product", "OTHER BOX       ", "9.0", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Schema::SEP processor(1);
        if (row.productId != nullptr)
            processor.publishAttribute(Core::AttributePair("ATTR_NAME_PRODUCT_ID", row.productId));
        if (row.revision != nullptr)
            processor.publishAttribute(Core::AttributePair("ATTR_NAME_FIRMWARE_REVISION", row.revision));
        EXPECT_EQ(processor.isConfigurationModeSupported(), row.configurationMode);
        EXPECT_EQ(processor.isZoningSupported(), row.zoning);
    }
}

TEST(SEPClass, RevisionAndTypeTexts)
{
    EXPECT_FLOAT_EQ(Schema::SEP::revisionToNumber("  3.1abc"), 3.1f);
    EXPECT_FLOAT_EQ(Schema::SEP::revisionToNumber("x"), 0.0f);
    EXPECT_FLOAT_EQ(Schema::SEP::revisionToNumber(""), 0.0f);
    const char* const types[] = {"ATTR_VALUE_SEP_TYPE_SIMPLE", "ATTR_VALUE_SEP_TYPE_DIRECT_SGPIO",
                                 "ATTR_VALUE_SEP_TYPE_SGPIO_OVER_SMP", "ATTR_VALUE_SEP_TYPE_SSP",
                                 "ATTR_VALUE_SEP_TYPE_DIRECT_I2C", "ATTR_VALUE_SEP_TYPE_SIMPLE"};
    for (int code = 0; code < 6; ++code)
        EXPECT_STREQ(Schema::SEP::typeText(static_cast<std::uint8_t>(code)).c_str(), types[code]);
    EXPECT_STREQ(Schema::SEP::typeText(200).c_str(), "ATTR_VALUE_SEP_TYPE_SIMPLE");
}

TEST(SEPClass, CloneKeepsTargetAndNumber)
{
    const Schema::SEP processor(target(&g_controllerHandle, 0x07, 0x01));
    const DevicePtr copy = processor.clone();
    const auto& cloned = dynamic_cast<const Schema::SEP&>(*copy);
    EXPECT_EQ(cloned.target().controllerHandle, &g_controllerHandle);
    EXPECT_EQ(cloned.target().address, processor.target().address);
    EXPECT_EQ(cloned.getDeviceNumber(), 7);
}

}  // namespace

}  // namespace sep_test
