// The array controller: key matching and merging, the capability flags of
// IDENTIFY CONTROLLER, the child order that keeps arrays last and the
// code-to-text mappers.
#include "schema/array_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/attributes.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "testing/schema_tree.h"

namespace array_controller_test {

namespace {

using namespace SchemaTree;

Schema::ArrayController& of(const Ptr& device)
{
    return dynamic_cast<Schema::ArrayController&>(*device);
}

std::vector<std::string> childIds(const Ptr& parent)
{
    std::vector<std::string> ids;
    for (auto it = parent->childrenBegin(); it != parent->childrenEnd(); ++it)
        ids.push_back(id(*it));
    return ids;
}

TEST(ArrayController, SameKeyMergesDifferentKeyIsAnotherDevice)
{
    Ptr root = SchemaTree::root();
    Ptr first = attach(root, controller("slot1"));
    publish(first, "ATTR_NAME_GONE", "x");
    Ptr twin = controller("slot1");
    publish(twin, "ATTR_NAME_NEW", "y");
    EXPECT_FALSE(root->publishDevice(twin));
    EXPECT_FALSE(first->hasAttribute("ATTR_NAME_GONE")) << "a merge replaces the whole attribute set";
    EXPECT_TRUE(first->hasAttribute("ATTR_NAME_NEW"));
    EXPECT_EQ(id(first), "AC:slot1");
    EXPECT_EQ(type(first), Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER);

    Ptr other = controller("slot2");
    publish(other, "ATTR_NAME_NEW", "y");
    EXPECT_TRUE(root->publishDevice(other));
    EXPECT_FALSE(first->isSameDevice(other.get()));
}

TEST(ArrayController, FlagsFromIdentifyController)
{
    Ptr device = controller("k");
    Schema::ArrayController& ac = of(device);
    EXPECT_TRUE(ac.isRAID5Allowed());
    EXPECT_FALSE(ac.isRAID1ADMSupported() || ac.getIdentifyMoreFlagsBit6() || ac.isLargeLogicalDriveSupported() ||
                 ac.isSASFeaturesSupported() || ac.isControllerFlagsBit7Clear() || ac.isMirrorGroupInfoSupported());

    struct Row {
        const char* name;
        void (*set)(IDENTIFY_CONTROLLER&);
        bool (Schema::ArrayController::*flag)() const;
        bool expected;
    };
    const Row rows[] = {
        {"RAID 5 disabled bit", [](IDENTIFY_CONTROLLER& i) { i.dwYetMoreControllerFlags = 1; },
         &Schema::ArrayController::isRAID5Allowed, false},
        {"RAID 5 other bits", [](IDENTIFY_CONTROLLER& i) { i.dwYetMoreControllerFlags = 0xFFFFFFFE; },
         &Schema::ArrayController::isRAID5Allowed, true},
        {"RAID 1ADM", [](IDENTIFY_CONTROLLER& i) { i.pbFeaturesSupported[5] = 0x02; },
         &Schema::ArrayController::isRAID1ADMSupported, true},
        {"RAID 1ADM other element", [](IDENTIFY_CONTROLLER& i) { i.pbFeaturesSupported[4] = 0x02; },
         &Schema::ArrayController::isRAID1ADMSupported, false},
        {"bit 6", [](IDENTIFY_CONTROLLER& i) { i.bMoreControllerFlags = 0x40; },
         &Schema::ArrayController::getIdentifyMoreFlagsBit6, true},
        {"large drives", [](IDENTIFY_CONTROLLER& i) { i.bMoreControllerFlags = 0x80; },
         &Schema::ArrayController::isLargeLogicalDriveSupported, true},
        {"SAS", [](IDENTIFY_CONTROLLER& i) { i.bMoreControllerFlags = 0x20; },
         &Schema::ArrayController::isSASFeaturesSupported, true},
        {"mirror groups", [](IDENTIFY_CONTROLLER& i) { i.bMoreControllerFlags = 0x10; },
         &Schema::ArrayController::isMirrorGroupInfoSupported, true},
        {"controller flags bit 7 clear", [](IDENTIFY_CONTROLLER& i) { i.bControllerFlags = 0x7F; },
         &Schema::ArrayController::isControllerFlagsBit7Clear, true},
        {"controller flags bit 7 set", [](IDENTIFY_CONTROLLER& i) { i.bControllerFlags = 0x80; },
         &Schema::ArrayController::isControllerFlagsBit7Clear, false},
    };
    for (const Row& row : rows) {
        IDENTIFY_CONTROLLER identify{};
        row.set(identify);
        ac.updateIdentifyFlags(identify);
        EXPECT_EQ((ac.*row.flag)(), row.expected) << row.name;
    }
}

TEST(ArrayController, AMergeTakesOverEveryFlagButRAID1ADM)
{
    Ptr root = SchemaTree::root();
    Ptr existing = attach(root, controller("k"));
    IDENTIFY_CONTROLLER none{};
    none.bControllerFlags = 0x80;
    none.dwYetMoreControllerFlags = 1;
    none.pbFeaturesSupported[5] = 0x02;
    of(existing).updateIdentifyFlags(none);
    Ptr twin = controller("k");
    IDENTIFY_CONTROLLER all{};
    all.bMoreControllerFlags = 0xF0;
    of(twin).updateIdentifyFlags(all);
    root->publishDevice(twin);
    const Schema::ArrayController& merged = of(existing);
    EXPECT_TRUE(merged.isRAID5Allowed());
    EXPECT_TRUE(merged.getIdentifyMoreFlagsBit6());
    EXPECT_TRUE(merged.isLargeLogicalDriveSupported());
    EXPECT_TRUE(merged.isSASFeaturesSupported());
    EXPECT_TRUE(merged.isMirrorGroupInfoSupported());
    EXPECT_TRUE(merged.isControllerFlagsBit7Clear());
    EXPECT_TRUE(merged.isRAID1ADMSupported()) << "kept from the existing object";
}

TEST(ArrayController, ArraysStayLastAmongTheChildren)
{
    Ptr root = SchemaTree::root();
    Ptr ac = attach(root, controller("k"));
    attach(ac, array(0, {0}));
    attach(ac, array(1, {1}));
    attach(ac, logicalDrive(9));  // any non-array child
    attach(ac, array(2, {2}));
    attach(ac, logicalDrive(8));
    EXPECT_EQ(childIds(ac), (std::vector<std::string>{"AC:k,LD:9", "AC:k,LD:8", "AC:k,A:0", "AC:k,A:1", "AC:k,A:2"}));
    EXPECT_FALSE(isLogical(Ptr()));
    EXPECT_TRUE(isLogical(array(0, {})));
}

TEST(ArrayController, PublishControllerState)
{
    Ptr device = controller("k");
    of(device).publishControllerState("ATTR_VALUE_CONTROLLER_STATE_X");
    EXPECT_EQ(std::string(device->getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS).c_str()),
              Interface::StorageMod::ArrayController::ATTR_VALUE_STATUS_NOT_OK);
    EXPECT_EQ(
        std::string(device->getValueString(Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_STATE).c_str()),
        "ATTR_VALUE_CONTROLLER_STATE_X");
}

TEST(ArrayControllerTexts, Priorities)
{
    struct Row {
        std::uint16_t count;
        std::uint8_t byte;
        const char* expand;
        const char* rebuild;
    };
    const Row rows[] = {
        {0, 0, "ATTR_VALUE_EXPAND_PRIORITY_MEDIUM", "ATTR_VALUE_REBUILD_PRIORITY_MEDIUM"},
        {0, 200, "ATTR_VALUE_EXPAND_PRIORITY_MEDIUM", "ATTR_VALUE_REBUILD_PRIORITY_MEDIUM"},
        {1, 0, "ATTR_VALUE_EXPAND_PRIORITY_LOW", "ATTR_VALUE_REBUILD_PRIORITY_LOW"},
        {1, 1, "ATTR_VALUE_EXPAND_PRIORITY_MEDIUM", "ATTR_VALUE_REBUILD_PRIORITY_MEDIUM"},
        {1, 117, "ATTR_VALUE_EXPAND_PRIORITY_MEDIUM", "ATTR_VALUE_REBUILD_PRIORITY_MEDIUM"},
        {1, 118, "ATTR_VALUE_EXPAND_PRIORITY_HIGH", "ATTR_VALUE_REBUILD_PRIORITY_HIGH"},
        {1, 255, "ATTR_VALUE_EXPAND_PRIORITY_HIGH", "ATTR_VALUE_REBUILD_PRIORITY_HIGH"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Schema::ArrayController::expandPriorityText(row.count, row.byte), row.expand)
            << row.count << "/" << int(row.byte);
        EXPECT_EQ(Schema::ArrayController::rebuildPriorityText(row.count, row.byte), row.rebuild)
            << row.count << "/" << int(row.byte);
    }
}

TEST(ArrayControllerTexts, SurfaceAnalysis)
{
    struct Row {
        std::uint16_t count;
        std::uint32_t value;
        std::uint16_t mode;
        const char* expected;
    };
    const Row rows[] = {
        {0, 5, 1, "ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_IDLE"},
        {1, 0, 1, "ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_IDLE"},
        {1, 5, 0, "ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_DISABLED"},
        {1, 5, 1, "ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_LOW"},
        {1, 5, 0x40, "ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_MEDIUM"},
        {1, 5, 0x76, "ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_HIGH"},
        {1, 5, 2, "ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_IDLE"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Schema::ArrayController::surfaceAnalysisPriorityText(row.count, row.value, row.mode), row.expected)
            << row.mode;
}

TEST(ArrayControllerTexts, CodeTables)
{
    using AC_ = Schema::ArrayController;
    struct Row {
        const char* name;
        Common::string actual;
        const char* expected;
    };
    const Row rows[] = {
        {"redundancy 0", AC_::redundancyStateText(0), ""},
        {"redundancy 1", AC_::redundancyStateText(1), "ATTR_VALUE_REDUNDANCY_STATE_FAIL_NOT_INSTALLED"},
        {"redundancy 7", AC_::redundancyStateText(7), "ATTR_VALUE_REDUNDANCY_STATE_FAIL_DRIVE_DISPARITY"},
        {"redundancy 8", AC_::redundancyStateText(8), "ATTR_VALUE_REDUNDANCY_STATE_FAIL_DRIVE_DISPARITY"},
        {"redundancy 10", AC_::redundancyStateText(10), "ATTR_VALUE_REDUNDANCY_STATE_FAIL_EXPANSION_IN_PROGRESS"},
        {"redundancy 11", AC_::redundancyStateText(11), "ATTR_VALUE_REDUNDANCY_STATE_FAIL_UNKNOWN_REASON"},
        {"redundancy 200", AC_::redundancyStateText(200), "ATTR_VALUE_REDUNDANCY_STATE_FAIL_UNKNOWN_REASON"},
        {"support 0", AC_::driveSupportStatusText(0), "ATTR_VALUE_QMA_SUPPORT_DRIVE_SUPPORTED"},
        {"support 5", AC_::driveSupportStatusText(5), "ATTR_VALUE_QMA_SUPPORT_UNSUPPORTED_CONFIGURATION_DATA_ON_DRIVE"},
        {"support 6", AC_::driveSupportStatusText(6), "ATTR_VALUE_QMA_SUPPORT_UNKNOWN"},
        {"cache 0", AC_::cacheDisableCodeText(0),
         "ATTR_VALUE_CACHE_DISABLE_CODE_TEMPORARY_DISABLE_CONFIG_SIGNATURE_MISMATCH"},
        {"cache 13", AC_::cacheDisableCodeText(13),
         "ATTR_VALUE_CACHE_DISABLE_CODE_TEMPORARY_DISABLE_TORVELL_FLASH_MEMORY_ERASING"},
        {"cache 14", AC_::cacheDisableCodeText(14), "ATTR_VALUE_CACHE_DISABLE_CODE_UNKNOWN"},
        {"cache 15", AC_::cacheDisableCodeText(15), "ATTR_VALUE_CACHE_DISABLE_CODE_UNKNOWN"},
        {"cache 16", AC_::cacheDisableCodeText(16),
         "ATTR_VALUE_CACHE_DISABLE_CODE_PERMANENT_DISABLE_MIRROR_COMPARE_TEST_FAILURE"},
        {"cache 31", AC_::cacheDisableCodeText(31),
         "ATTR_VALUE_CACHE_DISABLE_CODE_PERMANENT_DISABLE_INCOMPATIBLE_CACHE_MODULE"},
        {"cache 32", AC_::cacheDisableCodeText(32), "ATTR_VALUE_CACHE_DISABLE_CODE_UNKNOWN"},
        {"path 0", AC_::pathSelectionMethodText(0), "ATTR_VALUE_DEVICE_PATH_SELECTION_METHOD_AUTOMATIC"},
        {"path 4", AC_::pathSelectionMethodText(4),
         "ATTR_VALUE_DEVICE_PATH_SELECTION_METHOD_ACTIVE_ACTIVE_LOAD_BALANCED"},
        {"path 5", AC_::pathSelectionMethodText(5), "ATTR_VALUE_DEVICE_PATH_SELECTION_METHOD_UNKNOWN"},
        {"mode 0", AC_::forcedTransferModeText(0), "ATTR_VALUE_FORCED_TRANSFER_MODE_AUTOMATIC_DETECTION"},
        {"mode 1", AC_::forcedTransferModeText(1), "ATTR_VALUE_FORCED_TRANSFER_MODE_ASYNCHRONOUS"},
        {"mode 2", AC_::forcedTransferModeText(2), "ATTR_VALUE_FORCED_TRANSFER_MODE_AUTOMATIC_DETECTION"},
        {"mode 10", AC_::forcedTransferModeText(10), "ATTR_VALUE_FORCED_TRANSFER_MODE_ULTRA_320_ENABLE"},
        {"mode 11", AC_::forcedTransferModeText(11), "ATTR_VALUE_FORCED_TRANSFER_MODE_AUTOMATIC_DETECTION"},
        {"width 1", AC_::forcedTransferWidthText(1), "ATTR_VALUE_FORCED_TRANSFER_WIDTH_NARROW"},
        {"width 0", AC_::forcedTransferWidthText(0), "ATTR_VALUE_FORCED_TRANSFER_WIDTH_AUTOMATIC_DETECTION"},
        {"width 2", AC_::forcedTransferWidthText(2), "ATTR_VALUE_FORCED_TRANSFER_WIDTH_AUTOMATIC_DETECTION"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.actual, row.expected) << row.name;
}

}  // namespace

}  // namespace array_controller_test
