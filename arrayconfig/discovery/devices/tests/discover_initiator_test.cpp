// Initiator discovery against the driver-library stand-in: ids from the
// connection-name table and the logged-in devices of a storage system with
// access control on, their names and states, and the blank id that must not
// end the list.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "commands/access_control_commands.h"
#include "core/attributes.h"
#include "discovery/devices/discover_initiator.h"
#include "interface/storage_mod/initiator.h"
#include "schema/array_controller.h"
#include "schema/mod_root.h"
#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace discover_initiator_test {

namespace {

using StandInTest::ChildChecks;
typedef Common::shared_ptr<Core::Device> Ptr;

std::string text(const Ptr& device, const char* name)
{
    return device->getValueString(name).c_str();
}

// devices_initiators.json: the storage system reached through host device
// fc0, as storage-system discovery leaves it, with a parallel-SCSI
// controller below it (ids in text form).
[[noreturn]] void discoverInitiators()
{
    ChildChecks checks;
    Ptr root = (new Schema::ModRoot())->getSharedThis();
    void* host = StandInHandles::controller(StandInHandles::ROOT_HOST_DEVICES, 0);
    Schema::StorageSystem::ControllerPath path;
    path.handle = StandInHandles::child(host, StandInHandles::REMOTE_DEVICE, 0);
    path.active = 1;
    Ptr system(new Schema::StorageSystem(path, 32, 128, "SGV2040X17Q", "VXW VAULT 2040  ", "ATTR_VALUE_BUS_TYPE_SCSI"));
    root->publishDevice(system);
    system->publishAttribute(Core::AttributePair("ATTR_NAME_LOGICAL_DRIVE_COUNT", Core::AttributeValue("1")));
    Ptr controller(new Schema::ArrayController(path.handle, false, 32, 128, "vault1-A"));
    system->publishDevice(controller);
    controller->publishAttribute(
        Core::AttributePair("ATTR_NAME_BUS_TYPE", Core::AttributeValue("ATTR_VALUE_BUS_TYPE_SCSI")));

    // An access list as another host left it: HOSTD may reach logical units 1
    // and 5, HOSTA every logical unit.
    {
        Common::list<AccessControlEntry> aces;
        AccessControlEntry restricted;
        std::memcpy(restricted.identifier, "HOSTD", 5);
        restricted.logicalUnits.push_back(1);
        restricted.logicalUnits.push_back(5);
        aces.push_back(restricted);
        AccessControlEntry everything;
        std::memcpy(everything.identifier, "HOSTA", 5);
        everything.grantAll = true;
        aces.push_back(everything);
        Common::list<AccessControlEntry> current;
        unsigned int generation = 0;
        SSP2ReportACL report(&current, &generation);
        report.setRequesterKey(accessControlSettings().managementKey);
        checks.expect(report.execute(dynamic_cast<Schema::StorageSystem&>(*system)), "access list read");
        SSP2ManageACL manage(&aces, accessControlSettings().managementKey, generation);
        manage.setRequesterKey(accessControlSettings().managementKey);
        checks.expect(manage.execute(dynamic_cast<Schema::StorageSystem&>(*system)), "access list written");
    }
    Common::shared_ptr<Core::DeviceOperation> discover(new Operations::DiscoverInitiator());
    checks.expect(discover->getFilter()->apply(system).isAvailable(), "available on a configured storage system");
    const Core::OperationReturn result = system->performOperation(discover);
    checks.expect(
        result.isSuccess(),
        std::string("result ") + result.getValueString(Interface::StorageMod::Initiator::ATTR_NAME_STATUS).c_str());
    checks.expect(text(system, "ATTR_NAME_SSP_STATE") == "ATTR_VALUE_SSP_STATE_ENABLED", "presentation enabled");

    struct Expected {
        const char* name;
        const char* status;
    };
    const std::map<std::string, Expected> expected = {
        {"HOSTA", {"web01", "ATTR_VALUE_STATUS_OFFLINE"}},
        {"HOSTB", {"db01", "ATTR_VALUE_STATUS_ONLINE"}},
        {"HOSTC", {"", "ATTR_VALUE_STATUS_ONLINE"}},
        {"HOSTD", {"", "ATTR_VALUE_STATUS_OFFLINE"}},
    };
    std::vector<std::string> ids;
    for (auto child = system->childrenBegin(); child != system->childrenEnd(); ++child) {
        if (text(*child, "ATTR_NAME_TYPE") != Interface::StorageMod::Initiator::ATTR_VALUE_TYPE_INITIATOR)
            continue;
        const std::string id = text(*child, "ATTR_NAME_INITIATOR_ID");
        ids.push_back(id);
        const auto row = expected.find(id);
        if (row == expected.end())
            continue;
        checks.expect(text(*child, "ATTR_NAME_CONNECTION_NAME") == row->second.name, id + " connection name");
        checks.expect(text(*child, "ATTR_NAME_STATUS") == row->second.status, id + " status");
        checks.expect(text(*child, "ATTR_NAME_LOCATION") == "ATTR_VALUE_LOCATION_REMOTE", id + " location");
    }
    // The access list comes first; the blank connection-name id hides none
    // of the later ones.
    checks.expect(ids == std::vector<std::string>{"HOSTD", "HOSTA", "HOSTB", "HOSTC"},
                  "initiators after the blank id are kept, got " + std::to_string(ids.size()));
    std::vector<std::string> access;
    for (const auto& entry : dynamic_cast<Schema::StorageSystem&>(*system).getInitiatorList())
        access.push_back(std::to_string(entry.first) + ":" + entry.second.c_str());
    checks.expect(access == std::vector<std::string>{"1:HOSTD", "5:HOSTD", "65535:HOSTA"},
                  "logical units of the access list");
    checks.finish();
}

class InitiatorDiscovery : public StandInRun {
protected:
    std::vector<std::string> loggedInSelectors() const
    {
        std::vector<std::string> params;
        for (auto line : logged("control"))
            if (line["code"] == "0x8001" && line["opcode"] == "0xD8")
                params.push_back(line["param"] + "/" + line["dlen"]);
        return params;
    }
};

TEST_F(InitiatorDiscovery, NamesAndLoginsOfEveryId)
{
    environment("devices_initiators.json");
    EXPECT_CHILD_PASSES(discoverInitiators());
    // Each selector: the 8-byte header first, then header and entries.
    EXPECT_EQ(loggedInSelectors(),
              (std::vector<std::string>{"0x00000000/8", "0x00000000/24", "0x01000000/8", "0x01000000/24"}));
}

}  // namespace

}  // namespace discover_initiator_test
