// Cache and battery publisher: one SENSE CONTROLLER CACHE CONFIG STATUS
// reply per row (and the IDENTIFY CONTROLLER bits it consults), the
// attributes named by the row checked afterwards (an empty text: absent).
// Expected values are worked out by hand from the reply's layout.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/attributes.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "reads/read_array_controller_info.h"
#include "schema/array_controller.h"

namespace controller_cache_attributes_test {

namespace {

using Operations::ReadArrayControllerInfo;

// One case for check(): a change to the baseline reply and the attributes to look for afterwards.
// Attributes that a row does not list are not examined.
struct Row {
    const char* name;
    // Runs after the baseline is filled in and before publishing, so it can override the baseline.
    // The device is passed too, for rows that depend on an attribute already published on it.
    std::function<void(CACHE_CONFIG_STATUS&, IDENTIFY_CONTROLLER&, Core::Device&)> setUp;
    std::vector<std::pair<std::string, std::string>> expected;
};

void check(const Row& row)
{
    // No handle is given: the publisher receives both replies as arguments, so the test supplies
    // its input without a device behind the controller.
    Common::shared_ptr<Core::Device> device(new Schema::ArrayController(nullptr, false, 32, 128, "cache"));
    // The reference form of dynamic_cast throws std::bad_cast on a wrong type, so no null check is
    // needed.
    auto& controller = dynamic_cast<Schema::ArrayController&>(*device);
    CACHE_CONFIG_STATUS cache;
    IDENTIFY_CONTROLLER identify;
    // Both structures are uninitialised locals. Without the zero fill, a field the row does not
    // set would hold an arbitrary value and could change the result.
    std::memset(&cache, 0, sizeof(cache));
    std::memset(&identify, 0, sizeof(identify));
    // Baseline of a configured cache on a present board. Rows that assign dwCacheFlags replace
    // this value rather than add to it, so they must repeat bit 0 if they want to keep it.
    cache.dwCacheFlags = 1;
    cache.bBoardPresent = 1;
    row.setUp(cache, identify, *device);
    ReadArrayControllerInfo::publishCacheAndBatteryAttributes(controller, cache, identify);
    for (const auto& [name, value] : row.expected) {
        EXPECT_EQ(device->getValueString(name.c_str()).c_str(), value) << row.name << ": " << name;
        // The text comparison alone would also pass for an attribute published with an empty
        // value; this second check demands that it was not published at all.
        if (value.empty()) {
            EXPECT_FALSE(device->hasAttribute(name.c_str())) << row.name << ": " << name;
        }
    }
}

// Short names for the two keys that recur through the rows below.
const char* const STATUS = "ATTR_NAME_CACHE_STATUS";
const char* const STATE = "ATTR_NAME_CACHE_STATE";

// The failed list is a list value, which the text pairs of Row cannot express, so it is read and
// unpacked here directly.
TEST(ControllerCacheAttributes, FailedBatteriesAreListedInAscendingOrder)
{
    Common::shared_ptr<Core::Device> device(new Schema::ArrayController(nullptr, false, 32, 128, "cache"));
    CACHE_CONFIG_STATUS cache;
    IDENTIFY_CONTROLLER identify;
    std::memset(&cache, 0, sizeof(cache));
    std::memset(&identify, 0, sizeof(identify));
    // Set by hand because this test does not go through check(); the cache flags stay zero here.
    cache.bBoardPresent = 1;
    cache.wBatteryCount = 3;
    // 0x0005 has bits 0 and 2 set, so with three batteries the list must hold the zero-based
    // indexes 0 and 2 and skip 1.
    cache.wFailedBatteries = 0x0005;
    ReadArrayControllerInfo::publishCacheAndBatteryAttributes(dynamic_cast<Schema::ArrayController&>(*device), cache,
                                                              identify);
    // Kept in a local because the list pointer taken next refers into this value; reading from a
    // temporary would leave it dangling.
    const Core::AttributeValue value = device->getAttribute("ATTR_NAME_BATTERY_FAILED_LIST");
    const auto* list = value.getValue().get<Common::list<Core::AttributeValue>>();
    // get() yields null when the value holds another type, and the loop below dereferences the
    // pointer, so the test has to stop here.
    ASSERT_NE(list, nullptr);
    std::vector<std::string> indexes;
    for (const Core::AttributeValue& entry : *list)
        indexes.push_back(entry.getValue().toString().c_str());
    EXPECT_EQ(indexes, (std::vector<std::string>{"0", "2"}));
}

TEST(ControllerCacheAttributes, PayloadToAttributes)
{
    // Each row starts from the same baseline and its own device, so rows are independent and their
    // order does not matter.
    const Row rows[] = {
        {"configured with two charged batteries",
         [](CACHE_CONFIG_STATUS& c, IDENTIFY_CONTROLLER&, Core::Device&) {
             c.wBatteryCount = 2;
             // Bits 0 and 1 cover both batteries, which is what turns the battery status to OK.
             c.wBatteryStatus = 0x0003;
         },
         {{STATUS, "ATTR_VALUE_CACHE_STATUS_OK"},
          {STATE, ""},
          {"ATTR_NAME_BATTERY_PACK_COUNT", "2"},
          {"ATTR_NAME_BATTERY_STATUS", "ATTR_VALUE_BATTERY_STATUS_OK"},
          {"ATTR_NAME_CACHE_BOARD_PRESENT", "ATTR_VALUE_CACHE_BOARD_PRESENT_TRUE"}}},
        {"permanently disabled by a write error",
         [](CACHE_CONFIG_STATUS& c, IDENTIFY_CONTROLLER&, Core::Device&) {
             // Bits 1 and 2, with bit 0 dropped. The rows with 0x2 alone expect a temporary
             // disable, so bit 2 makes the difference to a permanent one.
             c.dwCacheFlags = 0x6;
             c.wCacheDisableCode = 18;
         },
         {{STATUS, "ATTR_VALUE_CACHE_STATUS_PERMANENTLY_DISABLED"},
          {STATE, "ATTR_VALUE_CACHE_STATE_DISABLED_WRITE_ERROR"},
          {Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_STATE,
           "ATTR_VALUE_CONTROLLER_STATE_CACHE_PROBLEM"},
          {Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS,
           Interface::StorageMod::ArrayController::ATTR_VALUE_STATUS_NOT_OK}}},
        {"unknown disable code 9",
         [](CACHE_CONFIG_STATUS& c, IDENTIFY_CONTROLLER&, Core::Device&) {
             c.dwCacheFlags = 0x2;
             // This code has no state of its own and ends in the general RUN_JMV state.
             c.wCacheDisableCode = 9;
         },
         {{STATUS, "ATTR_VALUE_CACHE_STATUS_TEMPORARILY_DISABLED"},
          {STATE, "ATTR_VALUE_CACHE_STATE_DISABLED_RUN_JMV"}}},
        {"disable code 40 beyond the table",
         [](CACHE_CONFIG_STATUS& c, IDENTIFY_CONTROLLER&, Core::Device&) {
             c.dwCacheFlags = 0x2;
             // Too large to index the table, so the lookup must be bounded; the result is the same
             // fallback as for code 9, and no controller state is published.
             c.wCacheDisableCode = 40;
         },
         {{STATE, "ATTR_VALUE_CACHE_STATE_DISABLED_RUN_JMV"},
          {Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_STATE, ""}}},
        {"not configured",
         [](CACHE_CONFIG_STATUS& c, IDENTIFY_CONTROLLER&, Core::Device&) { c.dwCacheFlags = 0; },
         {{STATUS, Interface::StorageMod::ArrayController::ATTR_VALUE_CACHE_STATUS_NOT_CONFIGURED}, {STATE, ""}}},
        {"valid data then an incompatible module",
         [](CACHE_CONFIG_STATUS& c, IDENTIFY_CONTROLLER&, Core::Device&) {
             // Bits 0, 3 and 19. Bit 3 alone would report valid data, but the incompatible module
             // of bit 19 has to win and also sets the controller state.
             c.dwCacheFlags = 1u | (1u << 3) | (1u << 19);
         },
         {{STATE, "ATTR_VALUE_CACHE_STATE_DISABLED_INCOMPATIBLE_CACHE_MODULE"},
          {Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_STATE,
           "ATTR_VALUE_CONTROLLER_STATE_INCOMPATIBLE_CACHE_MODULE_ATTACHED"}}},
        {"module at fail-safe speed wins",
         [](CACHE_CONFIG_STATUS& c, IDENTIFY_CONTROLLER& i, Core::Device&) {
             c.dwCacheFlags = 1u | (1u << 3) | (1u << 19);
             // The cache flags are those of the previous row; this single IDENTIFY bit must
             // override both states they ask for.
             i.dwEvenMoreControllerFlags = 1u << 27;
         },
         {{STATE, "ATTR_VALUE_CACHE_STATE_DEGRADED_MODULE_RUNNING_AT_FAILSAFE_SPEED"}}},
        {"one of two batteries charged",
         [](CACHE_CONFIG_STATUS& c, IDENTIFY_CONTROLLER&, Core::Device&) {
             c.wBatteryCount = 2;
             // Two batteries need 0x0003; with bit 0 alone the second one counts as not charged.
             c.wBatteryStatus = 0x0001;
         },
         {{"ATTR_NAME_BATTERY_STATUS", "ATTR_VALUE_BATTERY_STATUS_NOT_FULLY_CHARGED"}}},
        {"failed batteries 0 and 2",
         [](CACHE_CONFIG_STATUS& c, IDENTIFY_CONTROLLER&, Core::Device&) {
             c.wBatteryCount = 3;
             // All three charge bits are set, so the status would be OK if the failed mask below
             // did not take precedence.
             c.wBatteryStatus = 0x0007;
             c.wFailedBatteries = 0x0005;
         },
         {{"ATTR_NAME_BATTERY_STATUS", "ATTR_VALUE_BATTERY_STATUS_FAILED"}}},
        {"no batteries",
         [](CACHE_CONFIG_STATUS&, IDENTIFY_CONTROLLER&, Core::Device&) {},
         {{"ATTR_NAME_BATTERY_PACK_COUNT", "0"}, {"ATTR_NAME_BATTERY_STATUS", ""}}},
        {"no board",
         [](CACHE_CONFIG_STATUS& c, IDENTIFY_CONTROLLER&, Core::Device&) {
             // Overrides the baseline. Battery count and memory size are filled in on purpose, to
             // show that neither is published without a board.
             c.bBoardPresent = 0;
             c.wBatteryCount = 2;
             c.wTotalMemorySize = 64;
         },
         {{"ATTR_NAME_CACHE_BOARD_PRESENT", "ATTR_VALUE_CACHE_BOARD_PRESENT_FALSE"},
          {STATUS, ""},
          {"ATTR_NAME_BATTERY_PACK_COUNT", ""},
          {"ATTR_NAME_CACHE_SIZE_TOTAL", ""}}},
        {"sizes with percentages adding to 100",
         [](CACHE_CONFIG_STATUS& c, IDENTIFY_CONTROLLER&, Core::Device&) {
             // The total is 128 shifted left by 2 and doubled: 512, then 1024. The percentages
             // below add up to 100, and in that case no separate read size is published.
             c.bMemorySizeShiftFactor = 2;
             c.wTotalMemorySize = 128;
             c.bPercentReadCache = 25;
             c.bPercentWriteCache = 75;
         },
         {{"ATTR_NAME_CACHE_SIZE_TOTAL", "1024"},
          {"ATTR_NAME_CACHE_SIZE_TOTAL_BBBWC", "1024"},
          {"ATTR_NAME_CACHE_SIZE_TOTAL_NON_BBBWC", "0"},
          {"ATTR_NAME_CACHE_HAS_BBWC", "ATTR_VALUE_CACHE_HAS_BBWC_TRUE"},
          {"ATTR_NAME_CACHE_SIZE_READ", ""}}},
        {"sizes without percentages",
         [](CACHE_CONFIG_STATUS& c, IDENTIFY_CONTROLLER&, Core::Device&) {
             c.bMemorySizeShiftFactor = 2;
             c.wTotalMemorySize = 128;
             // With the percentages at zero the explicit sizes are used: 32 shifted by 2 and
             // doubled gives 256, and the untouched write size gives 0.
             c.wReadCacheSize = 32;
         },
         {{"ATTR_NAME_CACHE_SIZE_READ", "256"}, {"ATTR_NAME_CACHE_SIZE_WRITE", "0"}}},
        {"transformation cache capped",
         [](CACHE_CONFIG_STATUS& c, IDENTIFY_CONTROLLER&, Core::Device&) {
             c.wBatteryCount = 1;
             c.wBatteryStatus = 1;
             // Doubled this is 80000, which exceeds the 16-bit maximum, so 65535 is expected.
             c.wTotalMemorySize = 40000;
         },
         {{Interface::StorageMod::ArrayController::ATTR_NAME_TRANSFORMATION_CACHE_SIZE, "65535"}}},
        {"large transformation cache allowed",
         [](CACHE_CONFIG_STATUS& c, IDENTIFY_CONTROLLER& i, Core::Device&) {
             c.wBatteryCount = 1;
             c.wBatteryStatus = 1;
             c.wTotalMemorySize = 40000;
             // Bit 2 lifts the cap: the same memory size now yields the full 80000.
             i.bControllerFlags = 0x04;
         },
         {{Interface::StorageMod::ArrayController::ATTR_NAME_TRANSFORMATION_CACHE_SIZE, "80000"}}},
        {"batteries not charged leave no transformation memory",
         [](CACHE_CONFIG_STATUS& c, IDENTIFY_CONTROLLER&, Core::Device&) {
             c.wBatteryCount = 2;
             // One of two batteries is charged, so the size is 0 rather than the 800 that doubling
             // 400 would give.
             c.wBatteryStatus = 1;
             c.wTotalMemorySize = 400;
         },
         {{Interface::StorageMod::ArrayController::ATTR_NAME_TRANSFORMATION_CACHE_SIZE, "0"}}},
        {"dirty cache of a configured controller",
         [](CACHE_CONFIG_STATUS& c, IDENTIFY_CONTROLLER& i, Core::Device& d) {
             c.dwCacheFlags = 0x2;
             c.wCacheDisableCode = 0;
             c.bDetailedTorvellHardwareStatus[2] = 1;
             i.pbFeaturesSupported[3] = 0x06;
             // Published before the publisher runs, because the drive count comes from the device
             // and not from either reply. The row combines it with a disable code of 0, a hardware
             // status byte and two feature bits.
             d.publishAttribute(Core::AttributePair("ATTR_NAME_LOGICAL_DRIVE_COUNT", Core::AttributeValue("3")));
         },
         {{STATE, "ATTR_VALUE_CACHE_STATE_DISABLED_DIRTY_PALVIK_CACHE"},
          {Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_STATE, ""}}},
    };
    for (const Row& row : rows)
        check(row);
}

}  // namespace

}  // namespace controller_cache_attributes_test
