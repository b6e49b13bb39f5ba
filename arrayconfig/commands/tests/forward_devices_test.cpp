// Forwarding up the device tree: a request of a device below a controller
// leaves through the controller's own access object (its handle, its limits,
// its transfer-size table), however many forwarding levels lie between; a
// device with no parent, or a parent without the interface, sends nothing.
#include "commands/forward_devices.h"

#include <gtest/gtest.h>

#include <string>

#include "commands/scsi_status.h"
#include "core/device.h"
#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace forward_devices_test {

using StandInTest::ChildChecks;

namespace {

// Scenarios of this file against the stand-in.
class ForwardingRun : public StandInRun {};

// Nodes of a small tree. Each is a distinct device, so publishing never merges
// two siblings.
template <class Base>
class Node : public Base {
public:
    explicit Node(const char* name) : m_name(name) {}
    Common::string buildUniqueId() const override { return m_name.c_str(); }
    Common::shared_ptr<Core::Device> clone() const override { return Common::shared_ptr<Core::Device>(); }
    bool isSameDevice(const Core::Device* other) const override { return other == this; }
    Core::OperationReturn accept(Core::VisitorDevice* visitor) override {
        (void)visitor;
        return Core::OperationReturn();
    }

private:
    std::string m_name;
};

class Top : public Node<Core::DeviceComposite> {
public:
    Top() : Node("top") {}
};

class Controller : public Node<Core::DeviceComposite>, public ConcreteBMICDevice, public ConcreteSCSIDevice {
public:
    explicit Controller(void* handle)
        : Node("controller"), ConcreteBMICDevice(handle, true, 64, 256), ConcreteSCSIDevice(handle) {}
};

class Array : public Node<Core::DeviceComposite>, public BMICForwardDevice, public SCSIForwardDevice {
public:
    Array() : Node("array") {}
};

class Drive : public Node<Core::Device>, public BMICForwardDevice, public SCSIForwardDevice {
public:
    Drive() : Node("drive") {}
};

// A parent that has no access objects of its own.
class Plain : public Node<Core::DeviceComposite> {
public:
    Plain() : Node("plain") {}
};

using DevicePtr = Common::shared_ptr<Core::Device>;

struct Tree {
    DevicePtr top{new Top};
    DevicePtr controller;
    DevicePtr array{new Array};
    DevicePtr drive{new Drive};

    explicit Tree(void* handle) : controller(new Controller(handle)) {
        top->publishDevice(controller);
        controller->publishDevice(array);
        array->publishDevice(drive);
    }
    BMICDevice& driveBmic() { return dynamic_cast<BMICDevice&>(*drive); }
    SCSIDevice& driveScsi() { return dynamic_cast<SCSIDevice&>(*drive); }
};

constexpr std::uint8_t INQUIRY[6] = {0x12, 0, 0, 0, 36, 0};

[[noreturn]] void twoLevelsUp() {
    ChildChecks checks;
    Tree tree(StandInHandles::controller());
    BMICDevice& bmic = tree.driveBmic();
    checks.expect(bmic.bigEndianDriveIndex(), "drive-index order of the controller");
    checks.expect(bmic.maxLogicalDrives() == 64 && bmic.maxPhysicalDrives() == 256, "limits of the controller");
    bmic.setTransferSize(0x11, 1234);
    checks.expect(dynamic_cast<BMICDevice&>(*tree.controller).transferSize(0x11) == 1234, "table of the controller");
    checks.expect(dynamic_cast<BMICDevice&>(*tree.array).transferSize(0x11) == 1234, "read through the array");

    std::uint8_t data[4096] = {};
    std::uint8_t sense[SENSE_BUFFER_SIZE] = {};
    BmicRequest request;
    request.opcode = 0x11;
    request.dataBuffer = data;
    request.dataLength = sizeof data;
    request.senseBuffer = sense;
    request.senseLength = SENSE_BUFFER_SIZE;
    checks.expect(bmic.send(request), "BMIC through two forwarders");

    std::uint8_t inquiry[36] = {};
    ScsiRequest scsi;
    scsi.direction = ScsiDirection::DATA_IN;
    scsi.setCdb(INQUIRY, sizeof INQUIRY);
    scsi.dataBuffer = inquiry;
    scsi.dataLength = sizeof inquiry;
    scsi.senseBuffer = sense;
    scsi.senseLength = SENSE_BUFFER_SIZE;
    checks.expect(tree.driveScsi().send(scsi), "SCSI through two forwarders");
    checks.expect(tree.driveScsi().queryFlag() == 0, "query flag");
    checks.finish();
}

TEST_F(ForwardingRun, ARequestTwoLevelsBelowTheControllerLeavesWithItsHandle) {
    environment("raid_levels.json");
    EXPECT_CHILD_PASSES(twoLevelsUp());
    auto lines = logged("control");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["code"], "0x8001");
    EXPECT_EQ(lines[0]["target"], "slot3");
    EXPECT_EQ(lines[0]["opcode"], "0x11");
    EXPECT_EQ(lines[1]["code"], "0x8002");
    EXPECT_EQ(lines[1]["target"], "slot3");
}

TEST(ForwardDevices, NothingToForwardToAnswersZeroOrFalse) {
    // A detached drive, and a drive whose parent has no access objects.
    DevicePtr detached(new Drive);
    DevicePtr plain(new Plain);
    DevicePtr orphan(new Drive);
    DevicePtr top(new Top);
    top->publishDevice(plain);
    plain->publishDevice(orphan);
    for (Core::Device* device : {detached.get(), orphan.get()}) {
        auto& bmic = dynamic_cast<BMICDevice&>(*device);
        auto& scsi = dynamic_cast<SCSIDevice&>(*device);
        EXPECT_FALSE(bmic.bigEndianDriveIndex());
        EXPECT_EQ(bmic.maxLogicalDrives(), 0);
        EXPECT_EQ(bmic.maxPhysicalDrives(), 0);
        bmic.setTransferSize(0x11, 99);
        EXPECT_EQ(bmic.transferSize(0x11), 0u);
        BmicRequest request;
        request.scsiStatus = 0x42;
        EXPECT_FALSE(bmic.send(request));
        EXPECT_EQ(request.scsiStatus, 0x42) << "request untouched";
        ScsiRequest scsiRequest;
        EXPECT_FALSE(scsi.send(scsiRequest));
        EXPECT_EQ(scsi.queryFlag(), 0u);
        EXPECT_FALSE(scsi.rescan());
    }
    // A forwarding object that is no device's part.
    BMICForwardDevice loose;
    EXPECT_EQ(loose.maxPhysicalDrives(), 0);
}

// A command sent through a parentless forwarder fails with every status 0;
// the publishing mends the success such a command used to be reported as.
class NoOpCommand : public SCSIStatus {
public:
    bool execute(BMICDevice& device) {
        resetStatus();
        BmicRequest request;
        return device.send(request);
    }
};

TEST(ForwardDevices, AForwardedSendWithoutParentIsPublishedAsFailure) {
    DevicePtr detached(new Drive);
    NoOpCommand command;
    Core::OperationReturn result;
    EXPECT_FALSE(Operations::sendCommandPublishStatus(command, dynamic_cast<BMICDevice&>(*detached), result));
    EXPECT_STREQ(result.getValueString("ATTR_NAME_STATUS").c_str(), "ATTR_VALUE_STATUS_FAILURE");
}

}  // namespace

}  // namespace forward_devices_test
