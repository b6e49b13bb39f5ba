// The host-access operations performed by name against a storage system of
// the driver-library stand-in (host_access_storage_system.json: LUNs 0 and 1;
// ...E8 granted every LUN, ...D6 granted LUN 0; server names web01 ...C4,
// db01 ...D6, old01 ...F0), with the device tree built by hand as discovery
// leaves it. What the controller holds afterwards is read back with the
// controller's own reports; what was sent, from the command log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/access_control_commands.h"
#include "commands/controller_commands.h"
#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"
#include "operations/host_access/write_create_initiator.h"
#include "operations/host_access/write_manage_connection_name.h"
#include "operations/host_access/write_manage_host_mode.h"
#include "operations/host_access/write_manage_ssp_acl.h"
#include "operations/host_access/write_manage_ssp_state.h"
#include "schema/array_controller.h"
#include "schema/logical_drive.h"
#include "schema/mod_root.h"
#include "schema/storage_system.h"

namespace host_access_operations_test {

namespace {

using StandInTest::ChildChecks;
typedef Common::shared_ptr<Core::Device> Ptr;

// Name handed to environment() and to StandInTest::fixturePath(). Expected texts below that name
// LUNs, ids or server names depend on what this fixture holds, so a change in it has to be carried
// into them.
const char* const FIXTURE = "host_access_storage_system.json";

// Sets one text attribute on a device, as the tests need it before an operation runs. The value
// goes through c_str() alone, so it would end at an embedded zero byte; addArgument below hands
// over the size as well.
void publish(const Ptr& device, const char* name, const std::string& value)
{
    device->publishAttribute(Core::AttributePair(name, Core::AttributeValue(Common::string(value.c_str()))));
}

// The storage system as discovery leaves it: a model with presentation,
// fibre ids, presentation on, the given initiators (id, online) and both
// logical drives.
struct Machine {
    // Top of the tree. The operations start from a storage system, logical drive or initiator
    // inside it, so the Machine has to outlive every visit() made on them.
    Ptr root;
    Ptr system;
    Ptr controller;
    // In the order of the hosts given to the constructor, so that initiators[n] is the device of
    // HOSTS[n] when a test passes HOSTS.
    std::vector<Ptr> initiators;
    // The index is also the drive number: drives[1] is LUN 1.
    std::vector<Ptr> drives;

    // Builds the tree from the top down: root, storage system, controller, then initiators and
    // drives. The model is a parameter because a test can ask for one without the access list. No
    // initiator gets a connection name here; a test that needs one publishes it itself.
    explicit Machine(const std::vector<std::pair<std::string, bool>>& hosts,
                     const char* model = "ATTR_VALUE_CONTROLLER_NAME_KESTRAL")
    {
        // The root is made with a bare new, and the owning pointer is taken from the object itself
        // through getSharedThis().
        root = (new Schema::ModRoot())->getSharedThis();
        void* host = StandInHandles::controller(StandInHandles::ROOT_HOST_DEVICES, 0);
        Schema::StorageSystem::ControllerPath path;
        path.handle = StandInHandles::child(host, StandInHandles::REMOTE_DEVICE, 0);
        // Marks the path as the active one. The filter of initiator creation accepts a storage
        // system only when its first path has the value 1 here.
        path.active = 1;
        system = Ptr(new Schema::StorageSystem(path, 32, 128, "SGV2040X17Q", "VXW VAULT 2040  ",
                                               "ATTR_VALUE_BUS_TYPE_FIBRE"));
        root->publishDevice(system);
        publish(system, "ATTR_NAME_SSP_STATE", "ATTR_VALUE_SSP_STATE_ENABLED");
        // The controller is given the same handle as the storage system's path, so both devices
        // stand for one piece of hardware.
        controller = Ptr(new Schema::ArrayController(path.handle, false, 32, 128, "vault1-A"));
        system->publishDevice(controller);
        publish(controller, "ATTR_NAME_CONTROLLER_NAME", model);
        // The bus type is published on the controller as well as given to the storage system,
        // because the operations look it up on the controller below. The fibre value makes them
        // treat ids as 8 bytes written in 16 digits.
        publish(controller, "ATTR_NAME_BUS_TYPE", "ATTR_VALUE_BUS_TYPE_FIBRE");
        for (const auto& [id, online] : hosts) {
            Ptr initiator(new Schema::Initiator(Common::string(id.c_str())));
            // The status matters when presentation is switched on, where the first online host is
            // the one looked for; for the other operations tested here either value will do.
            publish(initiator, "ATTR_NAME_STATUS", online ? "ATTR_VALUE_STATUS_ONLINE" : "ATTR_VALUE_STATUS_OFFLINE");
            system->publishDevice(initiator);
            initiators.push_back(initiator);
        }
        // Two drives, numbered as the fixture's LUNs 0 and 1. Revoking one LUN from a host that
        // was granted all of them has to list the rest, so the expected lists depend on this
        // count.
        for (std::uint16_t number = 0; number < 2; ++number) {
            Ptr drive(new Schema::LogicalDrive(number, "", "", "", "", nullptr, false, ""));
            controller->publishDevice(drive);
            drives.push_back(drive);
        }
    }

    // The operations' visit() takes the concrete type. A cast to a reference throws std::bad_cast
    // on a mismatch, where a pointer cast would give null.
    Schema::StorageSystem& storageSystem() { return dynamic_cast<Schema::StorageSystem&>(*system); }
};

// Gives an operation one argument, with the action that says how it is meant. The tests use
// eActionRelativeDefault to grant a host access, eActionRelativeOther to revoke it and
// eActionApply for a plain setting. A test can call this repeatedly with the same name, as the
// long access list does with its 92 unique ids.
void addArgument(Core::DeviceOperation& operation, Core::DeviceOperation::EnAction action, const char* name,
                 const std::string& value)
{
    operation.setArgument(Core::DeviceOperation::Argument(
        action, Core::AttributePair(name, Core::AttributeValue(Common::string(value.c_str(), value.size())))));
}

// Two upper-case digits to a byte, without separators: 0x50, 0x01 gives "5001". The case matters
// because the results are compared with ids and fixture text in upper case.
std::string hexOf(const std::uint8_t* bytes, std::size_t count)
{
    std::string text;
    // Two digits and the terminating zero that snprintf writes.
    char digits[3];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
        text += digits;
    }
    return text;
}

// The access list as the controller reports it: "<id>:all" or "<id>:<luns>".
std::string accessList(Schema::StorageSystem& system)
{
    // The report fills both variables through the pointers it is given, so they are declared first
    // and read only after the command has succeeded.
    Common::list<AccessControlEntry> entries;
    unsigned int generation = 0;
    SSP2ReportACL report(&entries, &generation);
    // A refusal comes back as a word no list can equal, so that the comparison in the test fails
    // and its message shows the cause.
    if (!executeWithManagementKey(report, static_cast<SCSIDevice&>(system)))
        return "refused";
    std::string text;
    for (const AccessControlEntry& entry : entries) {
        // The LUN loop runs for a grant-all entry too, so any LUNs it carried would show after
        // ":all". An entry with LUN 0 reads "5001438001A2B3D6:0. " and one with neither grant nor
        // LUNs reads "5001438001A2B3D6: ", with nothing after the colon.
        text += hexOf(entry.identifier, 8) + (entry.grantAll ? ":all" : ":");
        for (unsigned short lun : entry.logicalUnits)
            text += std::to_string(lun) + ".";
        text += " ";
    }
    return text;
}

// The server-name table as the controller holds it: "name=id " per entry.
std::string serverNames(Schema::StorageSystem& system)
{
    // Reads the table with a command of its own rather than through the operations' parser, so
    // that a mistake in the parser cannot hide itself in the check.
    SenseControllerCommand<ReadServerNameTrait> read;
    if (!read.execute(system))
        return "refused";
    std::string text;
    const SERVER_NAME_TABLE& table = *read.payload();
    // The second bound keeps the loop inside the table when the count claims more than 63 entries,
    // as one fixture below does. An entry takes 32 bytes: 16 for the name, then the id, of which
    // the first 8 bytes are shown.
    for (std::size_t i = 0; i < table.wFirstWord && i < 63; ++i) {
        const std::uint8_t* entry = table.pbEntries + 32 * i;
        // A name of the full 16 characters has no terminating zero, so strnlen stops at the
        // field's end. With strlen, "SIXTEENCHARNAMES" would run on into the id bytes.
        text += std::string(reinterpret_cast<const char*>(entry), strnlen(reinterpret_cast<const char*>(entry), 16)) +
                "=" + hexOf(entry + 16, 8) + " ";
    }
    return text;
}

std::string status(const Core::OperationReturn& result)
{
    // The std::string is built from c_str() before the temporary that getValueString() returns is
    // destroyed, so the caller gets a text of its own.
    return result.getValueString("ATTR_NAME_STATUS").c_str();
}

// Adds to the common test run two views of the command log, which the tests read once the
// operations are done. They tell what was sent, where accessList() and serverNames() tell what the
// controller holds as a result.
class HostAccessOperations : public StandInRun {
protected:
    // The CDBs of the data-out access-control commands sent.
    std::vector<std::string> accessControlWrites() const
    {
        std::vector<std::string> cdbs;
        // rfind with position 0 tests for a prefix: the CDB is logged as hexadecimal, so its first
        // two digits are the operation code. The direction keeps out anything that does not send
        // data.
        for (auto line : logged("control"))
            if (line["dir"] == "out" && line["cdb"].rfind("87", 0) == 0)
                cdbs.push_back(line["cdb"]);
        return cdbs;
    }

    std::size_t serverNameWrites() const
    {
        // Counts the times the server-name table was sent. Since the table goes out whole, a
        // successful change is one write and a refused one is none.
        std::size_t sent = 0;
        for (auto line : logged("control"))
            if (line["dir"] == "out" && line["opcode"] == "0xD6")
                ++sent;
        return sent;
    }
};

// The tests pick hosts by index. 0 is online, has LUN 0 and the server name db01. 1 is offline,
// has no access-list entry and the server name web01. 2 is online, is granted every LUN and has no
// server name.
const std::vector<std::pair<std::string, bool>> HOSTS = {
    {"5001438001A2B3D6", true}, {"5001438001A2B3C4", false}, {"5001438001A2B3E8", true}};

// A grant-all entry has no LUN list to take one from, so the operation has to turn it into a list
// of the LUNs that remain. With LUNs 0 and 1 on the storage system, taking away 1 leaves "0." for
// ...E8, while the entry of ...D6 must come through unchanged and in its place.
TEST_F(HostAccessOperations, RevokingOneLunFromAGrantAllHostLeavesItTheOtherLuns)
{
    environment(FIXTURE);
    // The outer parentheses make the whole body one macro argument; without them the commas inside
    // it would split it into several.
    EXPECT_CHILD_PASSES(({
        ChildChecks checks;
        Machine machine(HOSTS);
        Operations::WriteManageSSPACL operation;
        addArgument(operation, Core::DeviceOperation::eActionRelativeOther, "ATTR_NAME_UNIQUE_ID",
                    machine.initiators[2]->getValueString("ATTR_NAME_UNIQUE_ID").c_str());
        const Core::OperationReturn result =
            operation.visit(dynamic_cast<Schema::LogicalDrive&>(*machine.drives[1]));
        checks.expect(status(result) == "ATTR_VALUE_STATUS_SUCCESS", "revoked: " + status(result));
        const std::string list = accessList(machine.storageSystem());
        checks.expect(list == "5001438001A2B3E8:0. 5001438001A2B3D6:0. ", "access list: " + list);
        checks.finish();
    }));
}

// Both rows have to end before an access list is sent. They fail for different reasons, and the
// status tells them apart: a wrong argument is the caller's to correct, while a model without the
// access list is a plain failure.
TEST_F(HostAccessOperations, WhatCannotBeDoneIsReportedAndNothingIsSent)
{
    struct Row {
        const char* name;
        const char* model;
        const char* uniqueId;  // "" for the grant-all host's own
        const char* status;
    };
    const Row rows[] = {
        {"a unique id of no device below the storage system", "ATTR_VALUE_CONTROLLER_NAME_KESTRAL",
         "NO-SUCH-DEVICE", "ATTR_VALUE_STATUS_ARGUMENT_INVALID"},
        {"a controller without the access list", "ATTR_VALUE_CONTROLLER_NAME_STANHOPE", "",
         "ATTR_VALUE_STATUS_FAILURE"},
    };
    for (const Row& row : rows) {
        // Adds the row's name to any failure message inside the loop, which would otherwise not
        // say which row failed.
        SCOPED_TRACE(row.name);
        environment(FIXTURE);
        // A row with an empty uniqueId gets the id of HOSTS[1], a device that does exist in the
        // tree. The argument is then good, and the controller's model is what makes the operation
        // fail.
        EXPECT_CHILD_PASSES(({
            ChildChecks checks;
            Machine machine(HOSTS, row.model);
            Operations::WriteManageSSPACL operation;
            const std::string id = *row.uniqueId != '\0'
                                       ? std::string(row.uniqueId)
                                       : machine.initiators[1]->getValueString("ATTR_NAME_UNIQUE_ID").c_str();
            addArgument(operation, Core::DeviceOperation::eActionRelativeDefault, "ATTR_NAME_UNIQUE_ID", id);
            const Core::OperationReturn result = operation.visit(machine.storageSystem());
            checks.expect(status(result) == row.status, "status: " + status(result));
            checks.finish();
        }));
        // Looks at data-out commands alone, so a report read before the refusal would not count
        // against the operation.
        EXPECT_TRUE(accessControlWrites().empty());
        // The next row has to count its own commands, so the log of this one is removed.
        std::remove(log().c_str());
    }
}

// 92 hosts are one more than a command can carry, the smallest number that needs a second one. The
// expected lengths add up to exactly 92 entries, which also shows that the fixture's own entries
// for ...E8 and ...D6, hosts this tree does not hold, are not sent along.
TEST_F(HostAccessOperations, ALongAccessListGoesInCommandsOfNinetyOneEntries)
{
    environment(FIXTURE);
    EXPECT_CHILD_PASSES(({
        ChildChecks checks;
        std::vector<std::pair<std::string, bool>> hosts;
        char id[17];
        for (int n = 0; n < 92; ++n) {
            // Ten fixed digits and six of the counter make a 16-digit id, and the 17th byte of the
            // buffer is for the terminating zero. The last host, n = 91, is 50014380AA00005B.
            std::snprintf(id, sizeof id, "50014380AA%06X", n);
            hosts.emplace_back(id, false);
        }
        Machine machine(hosts);
        Operations::WriteManageSSPACL operation;
        for (const Ptr& initiator : machine.initiators)
            addArgument(operation, Core::DeviceOperation::eActionRelativeDefault, "ATTR_NAME_UNIQUE_ID",
                        initiator->getValueString("ATTR_NAME_UNIQUE_ID").c_str());
        const Core::OperationReturn result = operation.visit(machine.storageSystem());
        checks.expect(status(result) == "ATTR_VALUE_STATUS_SUCCESS", "granted: " + status(result));
        checks.finish();
    }));
    // Grant-all pages of 32 bytes after the 28-byte header: 91 (2940 bytes,
    // 0xB7C), then the last one (60, 0x3C).
    EXPECT_EQ(accessControlWrites(),
              (std::vector<std::string>{"8700000000000000000000000B7C0000", "870000000000000000000000003C0000"}));
}

// The first online host is HOSTS[0], ...D6, which already has an entry with LUN 0. Switching on
// must use that entry as it stands and not add a second one for the host or clear its LUNs. The
// list therefore reads back as the fixture had it, and the offline ...C4 gets no entry.
TEST_F(HostAccessOperations, SwitchingOnKeepsTheFirstOnlineHostsOneEntry)
{
    environment(FIXTURE);
    EXPECT_CHILD_PASSES(({
        ChildChecks checks;
        Machine machine(HOSTS);
        Operations::WriteManageSSPState operation;
        addArgument(operation, Core::DeviceOperation::eActionApply, "ATTR_NAME_SSP_STATE",
                    "ATTR_VALUE_SSP_STATE_ENABLED");
        const Core::OperationReturn result = operation.visit(machine.storageSystem());
        checks.expect(status(result) == "ATTR_VALUE_STATUS_SUCCESS", "switched on: " + status(result));
        const std::string list = accessList(machine.storageSystem());
        checks.expect(list == "5001438001A2B3E8:all 5001438001A2B3D6:0. ", "access list: " + list);
        checks.finish();
    }));
}

TEST_F(HostAccessOperations, InitiatorCreationChecksItsArgumentsAndKeepsTheTableInIdOrder)
{
    // One run of the creation: the arguments given, then the status, the argument the answer names
    // and the table afterwards. An argument left out of the list is one the operation sees as
    // missing.
    struct Row {
        const char* name;
        std::vector<std::pair<const char*, std::string>> arguments;
        const char* status;
        const char* argument;
        const char* table;  // after the run
    };
    // The fixture's table, which each refused row must leave as it was.
    const char* const UNCHANGED = "web01=5001438001A2B3C4 db01=5001438001A2B3D6 old01=5001438001A2B3F0 ";
    // New entries are placed by id, so ...A0 comes before ...C4 although it was added last. The
    // rows with 15 digits and 17 characters lie one step outside the limits, while the first row
    // has the longest name allowed. With both arguments missing the answer can name just one, and
    // it is the connection name, because that is checked last.
    const Row rows[] = {
        {"lower-case digits, stored as upper-case id bytes in id order",
         {{"ATTR_NAME_INITIATOR_ID", "5001438001a2b3a0"}, {"ATTR_NAME_CONNECTION_NAME", "SIXTEENCHARNAMES"}},
         "ATTR_VALUE_STATUS_SUCCESS", "",
         "SIXTEENCHARNAMES=5001438001A2B3A0 web01=5001438001A2B3C4 db01=5001438001A2B3D6 old01=5001438001A2B3F0 "},
        {"a known id is renamed in its place",
         {{"ATTR_NAME_INITIATOR_ID", "5001438001A2B3D6"}, {"ATTR_NAME_CONNECTION_NAME", "db02"}},
         "ATTR_VALUE_STATUS_SUCCESS", "", "web01=5001438001A2B3C4 db02=5001438001A2B3D6 old01=5001438001A2B3F0 "},
        {"15 digits", {{"ATTR_NAME_INITIATOR_ID", "5001438001A2B3A"}, {"ATTR_NAME_CONNECTION_NAME", "x"}},
         "ATTR_VALUE_STATUS_ARGUMENT_INVALID", "ATTR_NAME_INITIATOR_ID", UNCHANGED},
        {"a letter that is no digit", {{"ATTR_NAME_INITIATOR_ID", "5001438001A2B3AG"}, {"ATTR_NAME_CONNECTION_NAME", "x"}},
         "ATTR_VALUE_STATUS_ARGUMENT_INVALID", "ATTR_NAME_INITIATOR_ID", UNCHANGED},
        {"17 characters", {{"ATTR_NAME_INITIATOR_ID", "5001438001A2B3A0"}, {"ATTR_NAME_CONNECTION_NAME", "SEVENTEENCHARNAME"}},
         "ATTR_VALUE_STATUS_ARGUMENT_INVALID", "ATTR_NAME_CONNECTION_NAME", UNCHANGED},
        {"a line break", {{"ATTR_NAME_INITIATOR_ID", "5001438001A2B3A0"}, {"ATTR_NAME_CONNECTION_NAME", "a\nb"}},
         "ATTR_VALUE_STATUS_ARGUMENT_INVALID", "ATTR_NAME_CONNECTION_NAME", UNCHANGED},
        {"a field separator", {{"ATTR_NAME_INITIATOR_ID", "5001438001A2B3A0"}, {"ATTR_NAME_CONNECTION_NAME", "a=b"}},
         "ATTR_VALUE_STATUS_ARGUMENT_INVALID", "ATTR_NAME_CONNECTION_NAME", UNCHANGED},
        {"both missing: the name is named", {}, "ATTR_VALUE_STATUS_ARGUMENT_MISSING", "ATTR_NAME_CONNECTION_NAME",
         UNCHANGED},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Set up afresh for each row, so that a name stored by one row is not found in the table
        // by the next.
        environment(FIXTURE);
        // The table is read back after refusals as well as successes, because a status alone would
        // not show a change made before the refusal.
        EXPECT_CHILD_PASSES(({
            ChildChecks checks;
            Machine machine(HOSTS);
            Operations::WriteCreateInitiator operation;
            for (const auto& [name, value] : row.arguments)
                addArgument(operation, Core::DeviceOperation::eActionApply, name, value);
            const Core::OperationReturn result = operation.visit(machine.storageSystem());
            checks.expect(status(result) == row.status, "status: " + status(result));
            checks.expect(std::string(result.getValueString("ATTR_NAME_ARGUMENT_NAME").c_str()) == row.argument,
                          "argument named");
            const std::string table = serverNames(machine.storageSystem());
            checks.expect(table == row.table, "table: " + table);
            checks.finish();
        }));
        // Checks the log as well as the table: a refused row that wrote the old table back
        // unchanged would pass the comparison above but fail here.
        EXPECT_EQ(serverNameWrites(), std::string(row.status) == "ATTR_VALUE_STATUS_SUCCESS" ? 1u : 0u);
        std::remove(log().c_str());
    }
}

// The control character 0x01 stands at the end of an otherwise good name, so a check that stopped
// at the first characters would let it through. The tree starts with no connection name on the
// host, so an empty name afterwards means that the refused one was not published.
TEST_F(HostAccessOperations, AConnectionNameThatWouldBreakACaptureIsRefused)
{
    environment(FIXTURE);
    EXPECT_CHILD_PASSES(({
        ChildChecks checks;
        Machine machine(HOSTS);
        Operations::WriteManageConnectionName operation;
        addArgument(operation, Core::DeviceOperation::eActionApply, "ATTR_NAME_CONNECTION_NAME", "db\x01");
        const Core::OperationReturn result =
            operation.visit(dynamic_cast<Schema::Initiator&>(*machine.initiators[0]));
        checks.expect(status(result) == "ATTR_VALUE_STATUS_ARGUMENT_INVALID", "status: " + status(result));
        checks.expect(std::string(machine.initiators[0]->getValueString("ATTR_NAME_CONNECTION_NAME").c_str()).empty(),
                      "the device keeps its name");
        checks.finish();
    }));
    // The name has to be refused before the table is sent.
    EXPECT_EQ(serverNameWrites(), 0u);
}

TEST_F(HostAccessOperations, ARenameKeepsTheEntriesOfHostsTheTreeDoesNotShow)
{
    // The tree holds no old01 and no name for web01: their entries stay.
    environment(FIXTURE);
    // The rename is checked in both places it must reach: the controller's table, where db01
    // becomes db02 in its old position, and the attribute of the device the operation ran on. A
    // table rebuilt from the tree alone would have lost web01 and old01.
    EXPECT_CHILD_PASSES(({
        ChildChecks checks;
        Machine machine(HOSTS);
        Operations::WriteManageConnectionName operation;
        addArgument(operation, Core::DeviceOperation::eActionApply, "ATTR_NAME_CONNECTION_NAME", "db02");
        const Core::OperationReturn result =
            operation.visit(dynamic_cast<Schema::Initiator&>(*machine.initiators[0]));
        checks.expect(status(result) == "ATTR_VALUE_STATUS_SUCCESS", "status: " + status(result));
        const std::string table = serverNames(machine.storageSystem());
        checks.expect(table == "web01=5001438001A2B3C4 db02=5001438001A2B3D6 old01=5001438001A2B3F0 ", "table: " + table);
        checks.expect(std::string(machine.initiators[0]->getValueString("ATTR_NAME_CONNECTION_NAME").c_str()) == "db02",
                      "the device shows the new name");
        checks.finish();
    }));
}

// The fixture with a server-name table whose count field claims 65,535
// entries; the 2048-byte table holds 63: db01 ...D6 first, then h01 to h62.
std::string fullServerNameFixture(const std::string& folderFile)
{
    // Starts out as zeros, so the unused end of each name field and the bytes after the last entry
    // need no further work. The count takes 2 bytes and the 63 entries 2016, which leaves 30 of
    // the 2048 unused.
    std::vector<std::uint8_t> table(2048, 0);
    // With both bytes 0xFF the count is 65,535 in either byte order.
    table[0] = table[1] = 0xFF;
    for (int n = 0; n < 63; ++n) {
        // Entry n starts after the 2-byte count: entry 0 at offset 2, the last one, 62, at 1986.
        std::uint8_t* entry = table.data() + 2 + 32 * n;
        char name[17];
        // For n = 0 the format has no conversion and the argument is ignored, which printf
        // formatting allows.
        std::snprintf(name, sizeof name, n == 0 ? "db01" : "h%02d", n);
        // Copies the characters without the terminating zero, as the field itself is filled up
        // with zeros.
        std::memcpy(entry, name, std::strlen(name));
        // The id of HOSTS[0]. The first entry keeps it whole, so that this host is known in the
        // full table and can be renamed.
        const std::uint8_t id[8] = {0x50, 0x01, 0x43, 0x80, 0x01, 0xA2, 0xB3, 0xD6};
        std::memcpy(entry + 16, id, sizeof id);
        if (n != 0) {
            // Changes two bytes to make an id that differs for each entry: h01 has
            // 50014380BBA2B301 and h62 has 50014380BBA2B33E. They ascend with n and lie above the
            // id of db01, so the table is in id order from the start.
            entry[16 + 4] = 0xBB;
            entry[16 + 7] = static_cast<std::uint8_t>(n);
        }
    }
    std::string fixture = StandInTest::readFile(StandInTest::fixturePath(FIXTURE));
    // The table is replaced in the fixture's text, without a JSON parser, so the key must be
    // spelled with exactly the spacing used in the file.
    const std::string key = "\"server_names\": \"";
    const auto at = fixture.find(key);
    // The first quote after the key closes the value, since hexadecimal text has none of its own.
    // If the key was not found, the sum wraps round to a small offset; the result is then
    // discarded by the test that follows.
    const auto end = fixture.find('"', at + key.size());
    if (at != std::string::npos && end != std::string::npos)
        fixture.replace(at + key.size(), end - at - key.size(), hexOf(table.data(), table.size()));
    StandInTest::writeFile(folderFile, fixture);
    // Gives back the path it was handed, so that a caller can write the file and name it in one
    // expression.
    return folderFile;
}

// The count must be held to the table's room when it is read, and a full table must still allow a
// rename. A new host would be the 64th entry; it is refused whole, because dropping another host
// to make room would lose that host's name without a word.
TEST_F(HostAccessOperations, AServerNameTableClaimingMoreThanItHoldsIsReadAsSixtyThreeEntries)
{
    std::string others;
    char entry[40];
    for (int n = 1; n < 63; ++n) {
        // The text serverNames() gives for entries 1 to 62. The name has the number in decimal and
        // the id in hexadecimal, so the last is "h62=50014380BBA2B33E ".
        std::snprintf(entry, sizeof entry, "h%02d=50014380BBA2B3%02X ", n, n);
        others += entry;
    }
    struct Row {
        const char* name;
        bool create;        // initiator creation; else a rename of the host
        std::size_t host;   // of HOSTS
        const char* newName;
        const char* status;
        std::string table;  // after the run
    };
    // HOSTS[0] is the db01 entry, so its rename needs no more room. HOSTS[1] has an id that is not
    // in this table, so naming it would add an entry, just as creating ...A0 would.
    const Row rows[] = {
        {"a known host renamed: the 63 entries written with their true count", false, 0, "db02",
         "ATTR_VALUE_STATUS_SUCCESS", "db02=5001438001A2B3D6 " + others},
        {"a 64th host named: refused, nothing written", false, 1, "web01", "ATTR_VALUE_STATUS_FAILURE",
         "db01=5001438001A2B3D6 " + others},
        {"a 64th host created: refused, nothing written", true, 0, "", "ATTR_VALUE_STATUS_FAILURE",
         "db01=5001438001A2B3D6 " + others},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        environment(FIXTURE);
        // The 1 lets the new value replace one already set, so this has to come after
        // environment(), which has just chosen the plain fixture. setenv copies the text, so the
        // temporary string may go.
        setenv("KRNVXM_FIXTURE", fullServerNameFixture(file("full_names.json")).c_str(), 1);
        EXPECT_CHILD_PASSES(({
            ChildChecks checks;
            Machine machine(HOSTS);
            Core::OperationReturn result;
            if (row.create) {
                // Creation runs on the storage system, and its id and name are the same for any
                // row that asks for it; host and newName are not used on this branch.
                Operations::WriteCreateInitiator operation;
                addArgument(operation, Core::DeviceOperation::eActionApply, "ATTR_NAME_INITIATOR_ID", "5001438001A2B3A0");
                addArgument(operation, Core::DeviceOperation::eActionApply, "ATTR_NAME_CONNECTION_NAME", "app01");
                result = operation.visit(machine.storageSystem());
            } else {
                // The rename runs on the initiator's own device, which supplies the id, so the new
                // name is the one argument.
                Operations::WriteManageConnectionName operation;
                addArgument(operation, Core::DeviceOperation::eActionApply, "ATTR_NAME_CONNECTION_NAME", row.newName);
                result = operation.visit(dynamic_cast<Schema::Initiator&>(*machine.initiators[row.host]));
            }
            checks.expect(status(result) == row.status, "status: " + status(result));
            const std::string table = serverNames(machine.storageSystem());
            checks.expect(table == row.table, "table: " + table);
            checks.finish();
        }));
        // A table that cannot take the entry must not be sent at all, not even cut to 63.
        EXPECT_EQ(serverNameWrites(), std::string(row.status) == "ATTR_VALUE_STATUS_SUCCESS" ? 1u : 0u);
        std::remove(log().c_str());
    }
}

TEST_F(HostAccessOperations, SwitchingOnAStorageSystemThatHoldsTheEmptyKeyHandsItTheManagementKey)
{
    // Both the report and the list are taken only under the empty key; the
    // list sent carries the management key, which the next report must use.
    environment("host_access_empty_key.json");
    // The report at the end sets its key by hand and calls execute() directly, where accessList()
    // would go through executeWithManagementKey(). It can pass only if the storage system now
    // takes that very key. Two entries show that the list was kept when the key was handed over.
    EXPECT_CHILD_PASSES(({
        ChildChecks checks;
        Machine machine(HOSTS);
        Operations::WriteManageSSPState operation;
        addArgument(operation, Core::DeviceOperation::eActionApply, "ATTR_NAME_SSP_STATE",
                    "ATTR_VALUE_SSP_STATE_ENABLED");
        checks.expect(status(operation.visit(machine.storageSystem())) == "ATTR_VALUE_STATUS_SUCCESS", "switched on");
        Common::list<AccessControlEntry> entries;
        unsigned int generation = 0;
        SSP2ReportACL report(&entries, &generation);
        report.setRequesterKey(accessControlSettings().managementKey);
        checks.expect(report.execute(static_cast<SCSIDevice&>(machine.storageSystem())) && entries.size() == 2,
                      "the management key is taken, two entries");
        checks.finish();
    }));
}

// Runs three operations one after another on the same machine, since each depends on the key the
// first one hands over. In the list at the end, the host whose mode was set has an entry with no
// LUNs, shown as a bare colon, and the host granted access has every LUN.
TEST_F(HostAccessOperations, AnotherKeyIsCarriedByEveryCommandAndLoggedNowhere)
{
    // Presentation off takes any key; switching it on hands over the
    // configured one, which every later command must then carry.
    environment("host_access_ssp_off.json");
    // The key is changed before any command is sent, so the whole run uses this one.
    EXPECT_CHILD_PASSES(({
        ChildChecks checks;
        accessControlSettings().managementKey = "QZ7KEY42";
        Machine machine(HOSTS);
        publish(machine.initiators[0], "ATTR_NAME_CONNECTION_NAME", "db01");
        publish(machine.system, "ATTR_NAME_STORAGE_SYSTEM_NAME", "ATTR_VALUE_STORAGE_SYSTEM_NAME_HALCYON");
        publish(machine.controller, "ATTR_NAME_FIRMWARE_VERSION", "2.20");
        Operations::WriteManageSSPState state;
        addArgument(state, Core::DeviceOperation::eActionApply, "ATTR_NAME_SSP_STATE", "ATTR_VALUE_SSP_STATE_ENABLED");
        checks.expect(status(state.visit(machine.storageSystem())) == "ATTR_VALUE_STATUS_SUCCESS", "switched on");
        Operations::WriteManageSSPACL access;
        addArgument(access, Core::DeviceOperation::eActionRelativeDefault, "ATTR_NAME_UNIQUE_ID",
                    machine.initiators[1]->getValueString("ATTR_NAME_UNIQUE_ID").c_str());
        checks.expect(status(access.visit(machine.storageSystem())) == "ATTR_VALUE_STATUS_SUCCESS", "granted");
        Operations::WriteManageHostMode mode;
        addArgument(mode, Core::DeviceOperation::eActionApply, "ATTR_NAME_HOST_MODE", "VMWARE");
        checks.expect(status(mode.visit(dynamic_cast<Schema::Initiator&>(*machine.initiators[0]))) ==
                          "ATTR_VALUE_STATUS_SUCCESS",
                      "host mode set");
        const std::string list = accessList(machine.storageSystem());
        checks.expect(list == "5001438001A2B3D6: 5001438001A2B3C4:all ", "access list: " + list);
        // The old key is refused now.
        Common::list<AccessControlEntry> entries;
        unsigned int generation = 0;
        SSP2ReportACL report(&entries, &generation);
        report.setRequesterKey("TOMVERAL");
        checks.expect(!report.execute(static_cast<SCSIDevice&>(machine.storageSystem())), "old key refused");
        checks.finish();
    }));
    // No command was refused (none needed the empty key), and the key shows
    // nowhere in the log, neither as text nor as hexadecimal.
    std::vector<bool> refused;
    // Takes the access-control commands of both directions, reports (86) and data-out (87), in the
    // order they were sent. A logged sense field marks a command the controller refused.
    for (auto line : logged("control"))
        if (line["cdb"].rfind("86", 0) == 0 || line["cdb"].rfind("87", 0) == 0)
            refused.push_back(line.count("sense") != 0);
    // Only the last, the report under the old key, was refused.
    ASSERT_GE(refused.size(), 6u);
    // One refusal in total, and below it the last command is that one. Together they say that the
    // commands before it were accepted at the first attempt, without a retry under another key.
    EXPECT_EQ(std::count(refused.begin(), refused.end(), true), 1);
    // back() needs a vector with something in it, which the ASSERT above makes sure of by ending
    // the test when there are too few commands.
    EXPECT_TRUE(refused.back());
    // The local variable hides the method of the same name even in its own initialiser, so the
    // call needs this->.
    const std::string log = StandInTest::readFile(this->log());
    EXPECT_EQ(log.find("QZ7KEY42"), std::string::npos);
    // The digits are in upper case because the log writes its CDBs that way, as the 0B7C of the
    // long-list test shows.
    EXPECT_EQ(log.find("515A374B45593432"), std::string::npos);
}

}  // namespace

}  // namespace host_access_operations_test
