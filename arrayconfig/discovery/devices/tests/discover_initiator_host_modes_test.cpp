// The host-mode step of initiator discovery against the stand-in: a storage
// system whose model keeps a host table names each initiator's host mode;
// ports known only from the host table become initiators too; a model
// without host modes sends neither report and names no mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/attributes.h"
#include "discovery/devices/discover_initiator.h"
#include "interface/storage_mod/initiator.h"
#include "schema/array_controller.h"
#include "schema/mod_root.h"
#include "schema/storage_system.h"
#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace discover_initiator_host_modes_test {

namespace {

using StandInTest::ChildChecks;
typedef Common::shared_ptr<Core::Device> Ptr;

std::string text(const Ptr& device, const char* name)
{
    return device->getValueString(name).c_str();
}

void publish(const Ptr& device, const char* name, const char* value)
{
    device->publishAttribute(Core::AttributePair(name, Core::AttributeValue(value)));
}

// discovery_host_modes.json: a parallel-SCSI storage system (connection-name
// and logged-in ids are texts); host-table ports are always 8-byte ids.
// `hostModeModel` names the system as a model with host modes; with
// `reportFails` the host-mode report is refused under both keys.
[[noreturn]] void discoverWithHostModes(bool hostModeModel, bool reportFails = false)
{
    ChildChecks checks;
    Ptr root = (new Schema::ModRoot())->getSharedThis();
    void* host = StandInHandles::controller(StandInHandles::ROOT_HOST_DEVICES, 0);
    Schema::StorageSystem::ControllerPath path;
    path.handle = StandInHandles::child(host, StandInHandles::REMOTE_DEVICE, 0);
    path.active = 1;
    Ptr system(new Schema::StorageSystem(path, 32, 128, "SGV2040X17Q", "VXW VAULT 2040  ", "ATTR_VALUE_BUS_TYPE_SCSI"));
    root->publishDevice(system);
    publish(system, "ATTR_NAME_LOGICAL_DRIVE_COUNT", "1");
    if (hostModeModel)
        publish(system, "ATTR_NAME_STORAGE_SYSTEM_NAME", "ATTR_VALUE_STORAGE_SYSTEM_NAME_HALCYON");
    Ptr controller(new Schema::ArrayController(path.handle, false, 32, 128, "vault1-A"));
    system->publishDevice(controller);
    publish(controller, "ATTR_NAME_BUS_TYPE", "ATTR_VALUE_BUS_TYPE_SCSI");
    publish(controller, "ATTR_NAME_CONTROLLER_NAME", "ATTR_VALUE_CONTROLLER_NAME_KESTRAL");
    publish(controller, "ATTR_NAME_FIRMWARE_VERSION", "2.20");

    Common::shared_ptr<Core::DeviceOperation> discover(new Operations::DiscoverInitiator());
    const Core::OperationReturn result = system->performOperation(discover);
    checks.expect(
        result.isSuccess() != reportFails,
        std::string("result ") + result.getValueString(Interface::StorageMod::Initiator::ATTR_NAME_STATUS).c_str());

    // id -> host mode; "-" for no host-mode attribute.
    std::vector<std::pair<std::string, std::string>> found;
    for (auto child = system->childrenBegin(); child != system->childrenEnd(); ++child) {
        if (text(*child, "ATTR_NAME_TYPE") != Interface::StorageMod::Initiator::ATTR_VALUE_TYPE_INITIATOR)
            continue;
        found.emplace_back(text(*child, "ATTR_NAME_INITIATOR_ID"),
                           (*child)->hasAttribute("ATTR_NAME_HOST_MODE") ? text(*child, "ATTR_NAME_HOST_MODE") : "-");
    }
    // A failed host-mode step publishes no initiator in that visit.
    const std::vector<std::pair<std::string, std::string>> expected =
        reportFails ? std::vector<std::pair<std::string, std::string>>{}
        : hostModeModel
            ? std::vector<std::pair<std::string, std::string>>{{"HOSTA", "Default"},
                                                               {"HOSTB", "Default"},
                                                               {"HOSTC", "Default"},
                                                               // mode 1; the name's control character dropped;
                                                               // the later mode-2 record does not replace it
                                                               {"5001438000AABB01", "WINDOWS"},
                                                               // mode 7 has no name
                                                               {"5001438000AABB02", "Default"}}
            : std::vector<std::pair<std::string, std::string>>{{"HOSTA", "-"}, {"HOSTB", "-"}, {"HOSTC", "-"}};
    checks.expect(found == expected, "initiators and host modes, got " + std::to_string(found.size()));
    checks.finish();
}

class InitiatorHostModes : public StandInRun {
protected:
    // The access-control service actions sent, in order.
    std::vector<std::string> serviceActions() const
    {
        std::vector<std::string> sent;
        for (auto line : logged("control"))
            if (line["code"] == "0x8002" && line["cdb"].substr(0, 2) == "86")
                sent.push_back(line["cdb"].substr(2, 2));
        return sent;
    }
};

TEST_F(InitiatorHostModes, AModelWithHostModesNamesEachInitiatorsMode)
{
    environment("discovery_host_modes.json");
    EXPECT_CHILD_PASSES(discoverWithHostModes(true));
    // The management key is taken: each report once.
    std::vector<std::string> hostReports;
    for (const std::string& action : serviceActions())
        if (action == "18" || action == "19")
            hostReports.push_back(action);
    EXPECT_EQ(hostReports, (std::vector<std::string>{"18", "19"}));
}

TEST_F(InitiatorHostModes, AHostModeReportRefusedUnderBothKeysFailsTheVisit)
{
    // Where the first host-mode report stands among the access-control
    // commands of a good run: the fault rule counts those.
    environment("discovery_host_modes.json");
    EXPECT_CHILD_PASSES(discoverWithHostModes(true));
    const std::vector<std::string> actions = serviceActions();
    const auto first = std::find(actions.begin(), actions.end(), "18");
    ASSERT_NE(first, actions.end());
    const std::string nth = std::to_string(first - actions.begin() + 1);

    // The report under the management key and its retry under the empty key
    // (the next access-control command) are both refused.
    environment("discovery_host_modes.json",
                R"([{"code": "0x8002", "opcode": "0x86", "nth": )" + nth +
                    R"(, "count": 2, "sense_key": 5, "asc": "0x24", "ascq": 0}])");
    EXPECT_CHILD_PASSES(discoverWithHostModes(true, true));
    // The log goes on from the good run: after the refused report both
    // reports are still sent under the empty key.
    const std::vector<std::string> all = serviceActions();
    ASSERT_GE(all.size(), actions.size() + 3);
    EXPECT_EQ(std::vector<std::string>(all.end() - 3, all.end()), (std::vector<std::string>{"18", "18", "19"}));
}

TEST_F(InitiatorHostModes, AModelWithoutHostModesSendsNoHostReport)
{
    environment("discovery_host_modes.json");
    EXPECT_CHILD_PASSES(discoverWithHostModes(false));
    for (const std::string& action : serviceActions())
        EXPECT_TRUE(action != "18" && action != "19") << action;
}

}  // namespace

}  // namespace discover_initiator_host_modes_test
