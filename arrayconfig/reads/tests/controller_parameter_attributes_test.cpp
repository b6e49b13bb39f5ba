// Payload-to-attribute tables for the controller publishers: each row sets
// a few payload fields and names the attributes the controller must carry
// afterwards (an empty expected text: the attribute must be absent). The
// expected values are read off the controller's payload definitions by
// hand, not taken from an earlier run.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/attributes.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/host_bus_adapter.h"
#include "interface/storage_mod/logical_drive.h"
#include "reads/read_array_controller_info.h"
#include "schema/array.h"
#include "schema/array_controller.h"
#include "schema/logical_drive.h"
#include "schema/mod_root.h"

namespace StorageArrayController = Interface::StorageMod::ArrayController;

namespace controller_parameter_attributes_test {

namespace {

using Operations::ReadArrayControllerInfo;

// Attributes that a row does not list are not checked, so a row pins down just the names it gives.
typedef std::vector<std::pair<std::string, std::string>> Expectations;

// Holds one controller device and the helpers that seed it before a publisher runs and compare it
// afterwards. Most tables build a new one for each row, so an attribute published for one row
// cannot satisfy or spoil the next.
struct Controller {
    Common::shared_ptr<Core::Device> device{new Schema::ArrayController(nullptr, false, 32, 128, "table")};
    // The device is kept as its base type because the publish and lookup calls go through that,
    // while the publishers want the concrete type. The reference form of dynamic_cast throws
    // std::bad_cast on a wrong type instead of giving a null.
    Schema::ArrayController& get() { return dynamic_cast<Schema::ArrayController&>(*device); }

    void set(const char* name, const char* value)
    {
        device->publishAttribute(Core::AttributePair(name, Core::AttributeValue(value)));
    }
    // Seeds the private attributes that some publishers depend on, such as the VOD and SAE flags.
    // The text is turned into a Common::string first, so the Any is built from a string object and
    // not from a bare character pointer.
    void setPrivate(const char* name, const char* value)
    {
        device->publishPrivateAttribute(Core::PrivateAttributePair(name, Common::Any(Common::string(value))));
    }
    // Compares each listed pair and carries on after a mismatch, since the EXPECT macros do not
    // end the test. The row text goes into the failure message because several rows share one call
    // site.
    void expect(const Expectations& expected, const std::string& row)
    {
        for (const auto& [name, value] : expected) {
            // Empty text is taken as absence, so an attribute that is present with an empty value
            // fails here, and a row has no way to ask for that case.
            if (value.empty())
                EXPECT_FALSE(device->hasAttribute(name.c_str())) << row << ": " << name;
            else
                EXPECT_EQ(device->getValueString(name.c_str()).c_str(), value) << row << ": " << name;
        }
    }
    // Reads back a private attribute, which the cache ratio test needs for the default ratio. The
    // std::string is built from the character pointer before the temporaries in the return
    // expression are destroyed, so the result does not dangle.
    std::string privateText(const char* name)
    {
        return device->getPrivateAttribute(name).toString().c_str();
    }
};

// Builds an identify payload in which nothing but the logical drive count can be non-zero. A count
// of 0 matters to several publishers: the parameter, MNP delay and cache ratio tables expect fixed
// defaults for it in place of the payload's settings.
IDENTIFY_CONTROLLER identifyWith(std::uint8_t logicalDrives)
{
    IDENTIFY_CONTROLLER identify;
    // A local payload struct starts with indeterminate bytes, so without this a stray flag bit
    // could steer a publisher into another branch.
    std::memset(&identify, 0, sizeof(identify));
    identify.bConfiguredLogicalDrives = logicalDrives;
    return identify;
}

// Runs the same publisher twice on one controller, first with nothing below it and then with three
// arrays, so the second run also has to replace the counts left by the first.
TEST(ControllerPublishers, LogicalDriveCountsByTypeBelowTheController)
{
    // The root is held in a shared pointer for the whole test, and the controller is placed below
    // it before arrays are added below the controller.
    Common::shared_ptr<Core::Device> root = (new Schema::ModRoot())->getSharedThis();
    Controller controller;
    root->publishDevice(controller.device);
    // With no arrays, the three counts must still be published as the text 0 and not be left out.
    ReadArrayControllerInfo::publishLogicalDriveCounts(controller.get());
    controller.expect({{StorageArrayController::ATTR_NAME_DATA_LOGICAL_DRIVE_COUNT, "0"},
                       {StorageArrayController::ATTR_NAME_CACHE_ARRAY_COUNT, "0"},
                       {StorageArrayController::ATTR_NAME_CACHE_LOGICAL_DRIVE_COUNT, "0"}},
                      "no arrays");

    // Being static, this lives until the program ends, past the maps built from it. It takes the
    // same 32 and 128 as the controller in the fixture.
    static ConcreteBMICDevice limits(nullptr, false, 32, 128);
    // The last entry is a cache array without drives: it must raise the array count but not the
    // drive count, which shows that arrays are counted for themselves and not through their
    // drives.
    const struct {
        const char* arrayType;
        std::vector<const char*> driveTypes;
    } arrays[] = {{Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_DATA,
                   {Interface::StorageMod::LogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_DATA,
                    Interface::StorageMod::LogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_DATA,
                    Interface::StorageMod::LogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_SPLIT_MIRROR_SET_BACKUP}},
                  {Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_CACHE,
                   {Interface::StorageMod::LogicalDrive::ATTR_VALUE_LOGICAL_DRIVE_TYPE_CACHE}},
                  {Interface::StorageMod::Array::ATTR_VALUE_ARRAY_TYPE_CACHE, {}}};
    // Both counters run on across the arrays, so numbers stay unique below the controller: arrays
    // get 0, 1 and 2, and the drives get 0 to 2 in the data array and 3 in the first cache array.
    std::uint16_t arrayNumber = 0;
    std::uint16_t driveNumber = 0;
    for (const auto& entry : arrays) {
        PhysicalDriveMap dataDrives(limits);
        // This has to come before the constructor call below, which increments arrayNumber among
        // its arguments. Array 0 thus gets data drive 0, array 1 gets drive 1 and array 2 gets
        // drive 2, while the other drive maps stay as constructed.
        dataDrives.set(arrayNumber);
        Common::shared_ptr<Core::Device> array(new Schema::Array(
            arrayNumber++, LogicalDriveMap(limits), dataDrives, PhysicalDriveMap(limits), PhysicalDriveMap(limits),
            PhysicalDriveMap(limits), PhysicalDriveMap(limits), Schema::Array::LogicalDriveRecords(), 0, 0));
        controller.device->publishDevice(array);
        // The array type and the drive types further down are set by hand once each device is in
        // the tree. They must be in place before the counts are published again, because the
        // expected figures differ by type.
        array->publishAttribute(Core::AttributePair(Interface::StorageMod::Array::ATTR_NAME_ARRAY_TYPE,
                                                    Core::AttributeValue(entry.arrayType)));
        for (const char* type : entry.driveTypes) {
            Common::shared_ptr<Core::Device> drive(
                new Schema::LogicalDrive(driveNumber++, "", "", "", "", nullptr, false, ""));
            array->publishDevice(drive);
            drive->publishAttribute(Core::AttributePair(
                Interface::StorageMod::LogicalDrive::ATTR_NAME_LOGICAL_DRIVE_TYPE, Core::AttributeValue(type)));
        }
    }
    ReadArrayControllerInfo::publishLogicalDriveCounts(controller.get());
    // The data array holds two data drives and a split-mirror backup, and the backup is not
    // counted, hence 2. Two cache arrays, one of them empty, give 2, and the single cache drive
    // gives 1.
    controller.expect({{StorageArrayController::ATTR_NAME_DATA_LOGICAL_DRIVE_COUNT, "2"},
                       {StorageArrayController::ATTR_NAME_CACHE_ARRAY_COUNT, "2"},
                       {StorageArrayController::ATTR_NAME_CACHE_LOGICAL_DRIVE_COUNT, "1"}},
                      "data, split-mirror backup and cache drives");
}

// The three numbers go into the identify payload's swapped-cable flag fields, in the order in
// which the groups are expected to override one another. The two texts are the results.
struct DisabledRow {
    const char* name;
    std::uint8_t swapped;
    std::uint8_t moreSwapped;
    std::uint16_t zmr;
    const char* status;
    const char* unsupportedSas;
};

// Several flag groups can be set at once but there is a single status attribute, so the order of
// evaluation is part of the behaviour: a later group replaces what an earlier one chose.
TEST(ControllerPublishers, DisabledConfigStatusTakesTheLastMatchingGroup)
{
    // In the parity RAID row, 0x10 in the second field beats bit 2 of the first. In the ZMR row,
    // bits 2, 5, 6 and 7 of the first field and bits 3, 4 and 6 of the second are set, yet bits 4
    // and 5 of the third decide. Bit 9 of the third raises the unsupported SAS attribute and
    // leaves the status at OK.
    const DisabledRow rows[] = {
        {"nothing set", 0, 0, 0,
         StorageArrayController::ATTR_VALUE_CONTROLLER_DISABLED_CONFIG_STATUS_OK,
         StorageArrayController::ATTR_VALUE_CONTROLLER_HAS_UNSUPPORTED_SAS_DRIVES_FALSE},
        {"bits 2 and 7", 0x84, 0, 0,
         StorageArrayController::ATTR_VALUE_CONTROLLER_DISABLED_CONFIG_STATUS_NOT_BACKWARDS_COMPATIBLE,
         StorageArrayController::ATTR_VALUE_CONTROLLER_HAS_UNSUPPORTED_SAS_DRIVES_FALSE},
        {"bits 5 and 6", 0x60, 0, 0,
         StorageArrayController::ATTR_VALUE_CONTROLLER_DISABLED_CONFIG_STATUS_MAX_VOLUMES_REACHED,
         StorageArrayController::ATTR_VALUE_CONTROLLER_HAS_UNSUPPORTED_SAS_DRIVES_FALSE},
        {"parity RAID", 0x04, 0x10, 0,

             StorageArrayController::ATTR_VALUE_CONTROLLER_DISABLED_CONFIG_STATUS_HAS_UNSUPPORTED_PARITY_RAID,
         StorageArrayController::ATTR_VALUE_CONTROLLER_HAS_UNSUPPORTED_SAS_DRIVES_FALSE},
        {"ZMR decides over all before", 0xE4, 0x58, 0x0030,
         StorageArrayController::ATTR_VALUE_CONTROLLER_DISABLED_CONFIG_STATUS_BAD_VOLUME_POS_ON_ZMR,
         StorageArrayController::ATTR_VALUE_CONTROLLER_HAS_UNSUPPORTED_SAS_DRIVES_FALSE},
        {"bit 9 alone", 0, 0, 0x0200,
         StorageArrayController::ATTR_VALUE_CONTROLLER_DISABLED_CONFIG_STATUS_OK,
         StorageArrayController::ATTR_VALUE_CONTROLLER_HAS_UNSUPPORTED_SAS_DRIVES_TRUE},
    };
    for (const DisabledRow& row : rows) {
        Controller controller;
        IDENTIFY_CONTROLLER identify = identifyWith(1);
        identify.bSwappedCableFlags = row.swapped;
        identify.bMoreSwappedCableFlags = row.moreSwapped;
        identify.wYetMoreSwappedCableFlags = row.zmr;
        ReadArrayControllerInfo::publishDisabledConfigStatus(controller.get(), identify);
        // The R5-without-cache attribute is expected to be absent in each row, whatever the flags
        // are.
        controller.expect(
            {{StorageArrayController::ATTR_NAME_CONTROLLER_DISABLED_CONFIG_STATUS, row.status},
             {StorageArrayController::ATTR_NAME_CONTROLLER_HAS_UNSUPPORTED_SAS_DRIVES,
              row.unsupportedSas},
             {StorageArrayController::ATTR_NAME_CONTROLLER_HAS_R5_WITHOUT_CACHE, ""}},
            row.name);
    }
}

// The mode, status and reason go into the redundancy payload. The controller state is kept apart
// from the other expectations so that each row has to say something about it, even if that is
// absence.
struct RedundancyRow {
    const char* name;
    std::uint8_t mode;
    std::uint8_t status;
    std::uint8_t reason;
    Expectations expected;
    const char* state;  // the controller state afterwards; empty: none
};

// The publisher looks at the controller mode before the status and the failure reason, so the
// table varies all three together.
TEST(ControllerPublishers, RedundancyOfARemoteController)
{
    // With mode 0, the status bit and reason 8 are ignored and no redundancy state or status
    // appears. Mode bit 0 with status bit 2 clear gives standby, and mode bit 1 with it set gives
    // primary. Mode 0x08 gives active, and reason 8 then also yields a failed status, a not-OK
    // operation status and a controller state.
    const RedundancyRow rows[] = {
        {"mode 0",
         0,
         0x04,
         8,
         {{StorageArrayController::ATTR_NAME_IO_SLOT, "1"},
          {StorageArrayController::ATTR_NAME_SUPPORTS_DISABLE_OTHER_CONTROLLER,
           StorageArrayController::ATTR_VALUE_SUPPORTS_DISABLE_OTHER_CONTROLLER_TRUE},
          {StorageArrayController::ATTR_NAME_REDUNDANT_STATE, ""},
          {StorageArrayController::ATTR_NAME_REDUNDANCY_STATUS, ""}},
         ""},
        {"mode bit 0, status bit 2 clear",
         0x01,
         0,
         0,
         {{StorageArrayController::ATTR_NAME_REDUNDANT_STATE,
           StorageArrayController::ATTR_VALUE_REDUNDANT_STATE_STANDBY},
          {StorageArrayController::ATTR_NAME_REDUNDANCY_STATUS,
           StorageArrayController::ATTR_VALUE_REDUNDANCY_STATUS_OK},
          {StorageArrayController::ATTR_NAME_REDUNDANCY_STATE, ""}},
         ""},
        {"mode bit 1, status bit 2 set",
         0x02,
         0x04,
         0,
         {{StorageArrayController::ATTR_NAME_REDUNDANT_STATE,
           StorageArrayController::ATTR_VALUE_REDUNDANT_STATE_PRIMARY}},
         ""},
        {"failure reason 8",
         0x08,
         0,
         8,
         {{StorageArrayController::ATTR_NAME_REDUNDANT_STATE,
           StorageArrayController::ATTR_VALUE_REDUNDANT_STATE_ACTIVE},
          {StorageArrayController::ATTR_NAME_REDUNDANCY_STATE,
           StorageArrayController::ATTR_VALUE_REDUNDANCY_STATE_FAIL_DRIVE_DISPARITY},
          {StorageArrayController::ATTR_NAME_REDUNDANCY_STATUS,
           StorageArrayController::ATTR_VALUE_REDUNDANCY_STATUS_FAILED},
          {Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS,
           StorageArrayController::ATTR_VALUE_STATUS_NOT_OK}},
         StorageArrayController::ATTR_VALUE_CONTROLLER_STATE_CONTROLLER_REDUNDANCY_PROBLEM},
    };
    for (const RedundancyRow& row : rows) {
        Controller controller;
        // The location must be set before the publisher is called, since these attributes are
        // expected on a remote controller and not on a local one.
        controller.set(StorageArrayController::ATTR_NAME_LOCATION, StorageArrayController::ATTR_VALUE_LOCATION_REMOTE);
        // An old value shows that mode 0 removes the attribute and does not just skip it. In the
        // other rows it has to be overwritten.
        controller.set(StorageArrayController::ATTR_NAME_REDUNDANT_STATE, "left from before");
        REDUNDANT_CONTROLLER_PARAMETERS redundant;
        std::memset(&redundant, 0, sizeof(redundant));
        // These two fields are the same in each row. The mode 0 row checks the IO slot and the
        // disable-other-controller support, so both are published even when no redundancy mode is
        // active.
        redundant.bSupportedControllerModes = 0x04;
        redundant.bSlotControlFlags = 0x03;
        redundant.bCurrentControllerMode = row.mode;
        redundant.bControllerStatus = row.status;
        redundant.bRedundantFailureReason = row.reason;
        ReadArrayControllerInfo::publishRedundancyAttributes(controller.get(), redundant);
        controller.expect(row.expected, row.name);
        controller.expect({{StorageArrayController::ATTR_NAME_CONTROLLER_STATE, row.state}}, row.name);
    }
}

// Does not mark the controller as remote and expects no IO slot, an attribute that the remote
// controller receives even in mode 0.
TEST(ControllerPublishers, RedundancyIsLeftAloneOnALocalController)
{
    Controller controller;
    REDUNDANT_CONTROLLER_PARAMETERS redundant;
    std::memset(&redundant, 0, sizeof(redundant));
    ReadArrayControllerInfo::publishRedundancyAttributes(controller.get(), redundant);
    controller.expect({{StorageArrayController::ATTR_NAME_IO_SLOT, ""}}, "local");
}

// Here vod is not a payload field: it decides whether the private VOD attribute is set on the
// controller beforehand. The other numbers go into the identify and parameter payloads.
struct ParameterRow {
    const char* name;
    std::uint8_t logicalDrives;
    bool vod;
    std::uint16_t queueDepth;
    std::uint8_t configurationFlags;
    Expectations expected;
};

// Two conditions stand before the payload values: without the VOD flag four settings are not
// published, and without logical drives they get fixed defaults.
TEST(ControllerPublishers, ControllerParameters)
{
    // Queue depth 0xFFFF becomes automatic, while 3 is not published at all. With no logical
    // drives, a depth of 8 still gives automatic, the elevator sort is enabled although the
    // payload says 1, and both policies are disabled although 0x0C enables them in the second row.
    // Coalescing is true for 0x0C and false for 0x80, and does not depend on the VOD flag.
    const ParameterRow rows[] = {
        {"no VOD flag: the four settings untouched",
         2,
         false,
         8,
         0x0C,
         {{StorageArrayController::ATTR_NAME_ELEVATOR_SORT, ""},
          {StorageArrayController::ATTR_NAME_QUEUE_DEPTH, ""},
          {StorageArrayController::ATTR_NAME_DEGRADED_PERFORMANCE_OPTIMIZATION, ""},
          {StorageArrayController::ATTR_NAME_INCONSISTENCY_REPAIR_POLICY, ""},
          {StorageArrayController::ATTR_NAME_POST_PROMPT_TIMEOUT, "15"},
          {StorageArrayController::ATTR_NAME_FIRMWARE_REQUEST_COALESCING,
           StorageArrayController::ATTR_VALUE_FIRMWARE_REQUEST_COALESCING_TRUE}}},
        {"queue depth 0xFFFF",
         2,
         true,
         0xFFFF,
         0x0C,
         {{StorageArrayController::ATTR_NAME_QUEUE_DEPTH,
           StorageArrayController::ATTR_VALUE_QUEUE_DEPTH_AUTOMATIC},
          {StorageArrayController::ATTR_NAME_ELEVATOR_SORT,
           StorageArrayController::ATTR_VALUE_ELEVATOR_SORT_DISABLED},
          {StorageArrayController::ATTR_NAME_DEGRADED_PERFORMANCE_OPTIMIZATION,
           StorageArrayController::ATTR_VALUE_DEGRADED_PERFORMANCE_OPTIMIZATION_ENABLED},
          {StorageArrayController::ATTR_NAME_INCONSISTENCY_REPAIR_POLICY,
           StorageArrayController::ATTR_VALUE_INCONSISTENCY_REPAIR_POLICY_ENABLED}}},
        {"queue depth 3 publishes nothing",
         2,
         true,
         3,
         0x80,
         {{StorageArrayController::ATTR_NAME_QUEUE_DEPTH, ""},
          {StorageArrayController::ATTR_NAME_FIRMWARE_REQUEST_COALESCING,
           StorageArrayController::ATTR_VALUE_FIRMWARE_REQUEST_COALESCING_FALSE}}},
        {"no logical drives",
         0,
         true,
         8,
         0x0C,
         {{StorageArrayController::ATTR_NAME_QUEUE_DEPTH,
           StorageArrayController::ATTR_VALUE_QUEUE_DEPTH_AUTOMATIC},
          {StorageArrayController::ATTR_NAME_ELEVATOR_SORT,
           StorageArrayController::ATTR_VALUE_ELEVATOR_SORT_ENABLED},
          {StorageArrayController::ATTR_NAME_DEGRADED_PERFORMANCE_OPTIMIZATION,
           StorageArrayController::ATTR_VALUE_DEGRADED_PERFORMANCE_OPTIMIZATION_DISABLED},
          {StorageArrayController::ATTR_NAME_INCONSISTENCY_REPAIR_POLICY,
           StorageArrayController::ATTR_VALUE_INCONSISTENCY_REPAIR_POLICY_DISABLED},
          {StorageArrayController::ATTR_NAME_EXPAND_PRIORITY,
           StorageArrayController::ATTR_VALUE_EXPAND_PRIORITY_MEDIUM}}},
    };
    for (const ParameterRow& row : rows) {
        Controller controller;
        // When the row has no VOD support the attribute is left unset, not set to a false value,
        // so the publisher meets a missing attribute.
        if (row.vod)
            controller.setPrivate(StorageArrayController::ATTR_NAME_VOD_SUPPORTED,
                                  StorageArrayController::ATTR_VALUE_VOD_SUPPORTED_TRUE);
        CONTROLLER_PARAMETERS parameters;
        std::memset(&parameters, 0, sizeof(parameters));
        // The timeout is expected as 15 even in the row without the VOD flag, so it lies outside
        // that condition.
        parameters.bPOSTPromptTimeout = 15;
        // With logical drives present, a state of 1 is expected to read as elevator sort disabled.
        parameters.bElevatorState = 1;
        parameters.wQueueDepth = row.queueDepth;
        parameters.bControllerConfigurationFlags = row.configurationFlags;
        ReadArrayControllerInfo::publishControllerParameters(controller.get(), identifyWith(row.logicalDrives),
                                                             parameters, Common::string());
        controller.expect(row.expected, row.name);
    }
}

// Each boot volume is 16 raw bytes, written as 32 uppercase hexadecimal digits with byte 0 first.
TEST(ControllerPublishers, BootVolumesAsHexadecimalWhenTheControllerHasThem)
{
    Controller controller;
    IDENTIFY_CONTROLLER identify = identifyWith(1);
    // Bit 28 of this field is the condition for publishing the boot volumes, so it has to be set
    // before the call.
    identify.dwYetMoreControllerFlags = 1u << 28;
    CONTROLLER_PARAMETERS parameters;
    std::memset(&parameters, 0, sizeof(parameters));
    parameters.sPrimaryBootLUN[0] = 0x01;
    // The field holds plain chars, and 0xAB is negative where char is signed. The expected text
    // ends in AB, so the conversion must not let the sign extend into more digits.
    parameters.sPrimaryBootLUN[15] = static_cast<char>(0xAB);
    ReadArrayControllerInfo::publishControllerParameters(controller.get(), identify, parameters, Common::string());
    // The secondary volume was never filled in and is still published as 32 zeros: an unset volume
    // is not treated as absent.
    controller.expect(
        {{StorageArrayController::ATTR_NAME_BOOT_VOLUME_PRIMARY, "010000000000000000000000000000AB"},
         {StorageArrayController::ATTR_NAME_BOOT_VOLUME_SECONDARY, "00000000000000000000000000000000"}},
        "boot volumes");
}

// The flags go to the identify payload and the delay to the surface status.
struct SurfaceRow {
    const char* name;
    std::uint32_t yetMoreFlags;
    std::uint16_t delay;
    Expectations expected;
};

TEST(ControllerPublishers, SurfaceAnalysisDelay)
{
    // The plain delay is the payload value divided by ten without the remainder, so 25 gives 2 and
    // 1 gives 0, while the extended one keeps the full 25. A delay of 1 also turns the aggressive
    // mode on. With bit 11 set, neither delay is published although the payload holds 25.
    const SurfaceRow rows[] = {
        {"delay 25",
         0,
         25,
         {{StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_DELAY, "2"},
          {StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_DELAY_EXTENDED, "25"},
          {StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_MODE_AGGRESSIVE,
           StorageArrayController::ATTR_VALUE_SURFACE_ANALYSIS_MODE_AGGRESSIVE_FALSE},
          {StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_PRIORITY, ""}}},
        {"delay 1 is aggressive",
         0,
         1,
         {{StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_DELAY, "0"},
          {StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_MODE_AGGRESSIVE,
           StorageArrayController::ATTR_VALUE_SURFACE_ANALYSIS_MODE_AGGRESSIVE_TRUE}}},
        {"bit 11 only removes",
         1u << 11,
         25,
         {{StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_DELAY, ""},
          {StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_DELAY_EXTENDED, ""}}},
    };
    for (const SurfaceRow& row : rows) {
        Controller controller;
        // The old value makes the bit 11 row show removal, since a publisher that merely returned
        // early would leave it in place.
        controller.set(StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_DELAY, "old");
        IDENTIFY_CONTROLLER identify = identifyWith(1);
        identify.dwYetMoreControllerFlags = row.yetMoreFlags;
        Common::copy_ptr<SURFACE_STATUS> surface(1, false, sizeof(SURFACE_STATUS));
        std::memset(surface.get(), 0, sizeof(SURFACE_STATUS));
        surface->wSurfaceDelay = row.delay;
        ReadArrayControllerInfo::publishSurfaceAnalysisAttributes(controller.get(), identify, surface);
        controller.expect(row.expected, row.name);
    }
}

// The surface status gives the place of a further block as an offset, which must be checked
// against the size of the reply before anything is read there.
TEST(ControllerPublishers, SurfaceScheduleOutsideTheReplyIsNotRead)
{
    Controller controller;
    // Without this flag the priority would be missing anyway, as the delay 25 row of the previous
    // table shows, and the bounds check would not be reached.
    controller.setPrivate(StorageArrayController::ATTR_NAME_SAE_ENABLED,
                          StorageArrayController::ATTR_VALUE_SAE_ENABLED_TRUE);
    Common::copy_ptr<SURFACE_STATUS> surface(1, false, sizeof(SURFACE_STATUS));
    std::memset(surface.get(), 0, sizeof(SURFACE_STATUS));
    surface->wSurfaceDelay = 30;
    // The offset itself still lies inside the reply but leaves just four bytes after it, so
    // comparing the start alone would not be enough.
    surface->dwOffsetToControllerSurfaceAnalysis = sizeof(SURFACE_STATUS) - 4;
    ReadArrayControllerInfo::publishSurfaceAnalysisAttributes(controller.get(), identifyWith(1), surface);
    // A bad offset costs the priority and nothing else here: the delay of 30 is still published as
    // 3.
    controller.expect({{StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_PRIORITY, ""},
                       {StorageArrayController::ATTR_NAME_SURFACE_ANALYSIS_DELAY, "3"}},
                      "offset past the reply");
}

TEST(ControllerPublishers, MnpDelay)
{
    // One payload with a delay of 45 serves all three rows, so the differing results come from the
    // VOD flag and the drive count: removed without the flag, 60 with no logical drives, and 45 as
    // configured.
    MNP_STATUS mnp;
    std::memset(&mnp, 0, sizeof(mnp));
    mnp.wMNPDelay = 45;
    const struct {
        const char* name;
        bool vod;
        std::uint8_t logicalDrives;
        const char* delay;
    } rows[] = {{"no VOD flag", false, 1, ""}, {"no logical drives", true, 0, "60"}, {"configured", true, 3, "45"}};
    for (const auto& row : rows) {
        Controller controller;
        // In the row without the VOD flag this value must be gone afterwards, and in the other two
        // it must be replaced.
        controller.set(StorageArrayController::ATTR_NAME_MNP_DELAY, "old");
        if (row.vod)
            controller.setPrivate(StorageArrayController::ATTR_NAME_VOD_SUPPORTED,
                                  StorageArrayController::ATTR_VALUE_VOD_SUPPORTED_TRUE);
        ReadArrayControllerInfo::publishMNPDelay(controller.get(), identifyWith(row.logicalDrives), mnp);
        controller.expect({{StorageArrayController::ATTR_NAME_MNP_DELAY, row.delay}}, row.name);
    }
}

// Sizes and percentages are two separate ways for the payload to state the split. Each row expects
// both the ratio in use and the default ratio.
struct RatioRow {
    const char* name;
    const char* location;
    std::uint8_t logicalDrives;
    std::uint16_t read, write, total, unprotected;
    std::uint8_t percentRead, percentWrite;
    const char* ratio;
    const char* defaultRatio;
};

TEST(ControllerPublishers, CacheRatio)
{
    const char* local = StorageArrayController::ATTR_VALUE_LOCATION_LOCAL;
    const char* remote = StorageArrayController::ATTR_VALUE_LOCATION_REMOTE;
    // The cases are tried in order. Equal total and unprotected sizes win even with no logical
    // drives. Percentages are used if they add to 100, otherwise the sizes count: 128 and 384 of
    // 512 are 25 and 75 percent, and 169 and 338 are 33 and 66, which go to the nearest five as 35
    // and 65. The remote 100 of 512 is about 19 percent but gives 10, so the local calculation
    // does not carry over. In the last row, unprotected is 4 so that a zero total does not match
    // the first case.
    const RatioRow rows[] = {
        {"total equals unprotected", local, 0, 128, 384, 512, 512, 0, 0, "ATTR_VALUE_CACHE_RATIO_100_0",
         "ATTR_VALUE_CACHE_RATIO_100_0"},
        {"no logical drives: the default", local, 0, 128, 384, 512, 0, 25, 75, "ATTR_VALUE_CACHE_RATIO_50_50",
         "ATTR_VALUE_CACHE_RATIO_50_50"},
        {"percentages adding to 100", local, 1, 0, 0, 512, 0, 25, 75, "ATTR_VALUE_CACHE_RATIO_25_75",
         "ATTR_VALUE_CACHE_RATIO_50_50"},
        {"no read or write cache", local, 1, 0, 0, 512, 0, 0, 0, "ATTR_VALUE_CACHE_RATIO_100_0",
         "ATTR_VALUE_CACHE_RATIO_50_50"},
        {"local 128/384 of 512", local, 1, 128, 384, 512, 0, 0, 0, "ATTR_VALUE_CACHE_RATIO_25_75",
         "ATTR_VALUE_CACHE_RATIO_50_50"},
        {"local 33 and 66 percent round to 35 and 65", local, 1, 169, 338, 512, 0, 0, 0,
         "ATTR_VALUE_CACHE_RATIO_35_65", "ATTR_VALUE_CACHE_RATIO_50_50"},
        {"remote 100 of 512", remote, 1, 100, 0, 512, 0, 0, 0, "ATTR_VALUE_CACHE_RATIO_10_90",
         "ATTR_VALUE_CACHE_RATIO_50_50"},
        {"zero total memory divides by nothing", local, 1, 100, 0, 0, 4, 0, 0, "ATTR_VALUE_CACHE_RATIO_50_50",
         "ATTR_VALUE_CACHE_RATIO_50_50"},
    };
    for (const RatioRow& row : rows) {
        Controller controller;
        controller.set(StorageArrayController::ATTR_NAME_LOCATION, row.location);
        CACHE_CONFIG_STATUS cache;
        std::memset(&cache, 0, sizeof(cache));
        cache.wReadCacheSize = row.read;
        cache.wWriteCacheSize = row.write;
        cache.wTotalMemorySize = row.total;
        cache.wNonBatteryBackedMemorySize = row.unprotected;
        cache.bPercentReadCache = row.percentRead;
        cache.bPercentWriteCache = row.percentWrite;
        ReadArrayControllerInfo::publishCacheRatio(controller.get(), identifyWith(row.logicalDrives), cache);
        controller.expect({{StorageArrayController::ATTR_NAME_CACHE_RATIO, row.ratio}}, row.name);
        // The default ratio is a private attribute, so it cannot go through the expectation list.
        // It is published even where the ratio in use differs, as with 25_75 beside 50_50.
        EXPECT_EQ(controller.privateText(StorageArrayController::ATTR_NAME_DEFAULT_CACHE_RATIO), row.defaultRatio)
            << row.name;
    }
}

// Covers three conditions: the SAS feature flag for ports and port name, a non-zero port name, and
// the length that the payload states for itself.
TEST(ControllerPublishers, SubsystemInformation)
{
    // Without SAS features the port name and counts are ignored, but the serial number is still
    // published. Internal 2 and external 1 add up to 3 ports. The last row states a length of
    // 1258, which is enough for the data width of 72 but not for the transfer rate.
    struct {
        const char* name;
        bool sas;
        std::uint8_t portByte;
        std::uint32_t length;
        Expectations expected;
    } rows[] = {
        {"local without SAS features",
         false,
         0x50,
         1600,
         {{Interface::StorageMod::HostBusAdapter::ATTR_NAME_WWN_PORT, ""},
          {StorageArrayController::ATTR_NAME_PORTS, ""},
          {StorageArrayController::ATTR_NAME_CONTROLLER_SERIAL_NUMBER, "PCKRB0CRH8Y042"}}},
        {"SAS with an all-zero port name",
         true,
         0,
         1600,
         {{Interface::StorageMod::HostBusAdapter::ATTR_NAME_WWN_PORT, ""},
          {StorageArrayController::ATTR_NAME_PORTS_INTERNAL, "2"},
          {StorageArrayController::ATTR_NAME_PORTS_EXTERNAL, "1"},
          {StorageArrayController::ATTR_NAME_PORTS, "3"}}},
        {"SAS with a port name",
         true,
         0x50,
         1258,
         {{Interface::StorageMod::HostBusAdapter::ATTR_NAME_WWN_PORT, "5000000000000050"},
          {StorageArrayController::ATTR_NAME_CACHE_MODULE_MEMORY_DATA_WIDTH, "72"},
          {StorageArrayController::ATTR_NAME_CACHE_MODULE_MEMORY_TRANSFER_RATE, ""}}},
    };
    for (const auto& row : rows) {
        Controller controller;
        IDENTIFY_CONTROLLER identify = identifyWith(0);
        identify.bMoreControllerFlags = row.sas ? 0x20 : 0;
        // The publisher below is not given the identify payload, so the SAS flag reaches it
        // through the controller and must be stored there first.
        controller.get().updateIdentifyFlags(identify);
        controller.setPrivate(StorageArrayController::ATTR_NAME_CONTROLLER_FIRMWARE_FAMILY,
                              "ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_PALVIK");
        SUBSYSTEM_PARAMETERS subsystem;
        std::memset(&subsystem, 0, sizeof(subsystem));
        // Setting the first and last of the eight bytes shows that the whole name is converted:
        // 0x50 at both ends gives 5000000000000050.
        subsystem.bPortName[0] = row.portByte;
        subsystem.bPortName[7] = row.portByte;
        // A control character inside the serial number is dropped.
        std::memcpy(subsystem.sControllerSerialNumber, "PCKRB0\nCRH8Y042", 15);
        subsystem.bInternalPortCount = 2;
        subsystem.bExternalPortCount = 1;
        // The struct is full size in each row and the rate is always filled in, so it is this
        // stated length that keeps the rate from being published in the last row.
        subsystem.dwTotalStructureLength = row.length;
        subsystem.wCacheModuleDataWidth = 72;
        subsystem.wCacheModuleXferRate = 1600;
        ReadArrayControllerInfo::publishSubsystemInformation(controller.get(), subsystem);
        controller.expect(row.expected, row.name);
    }
}

}  // namespace

}  // namespace controller_parameter_attributes_test
