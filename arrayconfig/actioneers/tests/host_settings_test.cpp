// Initiator commands (grouping, host modes, connection names) and the chassis name of
// a storage system, through the controller settings of a section.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "actioneers/settings.h"
#include "actioneers/tests/reconfigure_fixture.h"

namespace host_settings_test {

namespace {

using namespace ReconfigureFixture;
using Harness::World;

// Each of these names has two uses: as the key that world.on() takes to configure an operation,
// and as the first word of the line recorded when that operation is performed. The expected lines
// are built from the same constants, so configuration and check cannot drift apart.
const std::string HOST_MODE = "OPERATION_WRITE_MANAGE_HOST_MODE";
const std::string CONNECTION_NAME = "OPERATION_WRITE_MANAGE_CONNECTION_NAME";
const std::string BOX_NAME = "OPERATION_WRITE_MANAGE_BOX_NAME";

// A storage system with one controller (one configured array) and its initiators.
Harness::StorageSystem storageSystem(const std::string& serial, const std::vector<std::string>& initiators,
                                     const std::string& boxName)
{
    Harness::StorageSystem system;
    system.serial = serial;
    // With an empty name the attribute is left out altogether instead of being published with an
    // empty value.
    if (!boxName.empty())
        system.attributes["ATTR_NAME_BOX_NAME"] = boxName;
    Harness::Controller controller;
    // Derived from the serial, so two systems in one world get different controller keys, for
    // example S1-A and S2-A.
    controller.key = serial + "-A";
    // The array's 0 and 1 match the two drives given to the system below; keep both in step when
    // changing either.
    controller.arrays.push_back(array(0, {0, 1}, {logicalDrive(0)}));
    system.controllers.push_back(controller);
    system.drives = {drive(0), drive(1)};
    system.initiators = initiators;
    return system;
}

// Host modes Default (default), Windows (current) and Linux.
Harness::CapabilityPtr hostModeOptions()
{
    // The order in which the values are added matters: the refusal text expected in
    // HostModeFailures lists them as Default, Windows, Linux, with the default and current marks
    // taken from here.
    Harness::CapabilityPtr modes = Harness::argumentClass("ATTR_NAME_HOST_MODE");
    Harness::addValue(modes, "Default", true);
    // Windows is built by hand because it is current without being the default, so that the two
    // marks land on different values in the expected list.
    Harness::addChild(modes,
                      Harness::CapabilityPtr(new CapabilityInstance(Core::AttributeValue("Windows"), false, true)));
    Harness::addValue(modes, "Linux");
    return tree({modes});
}

// What one run leaves behind: the return value, the operations performed and the logged texts.
// They are kept apart because they vary independently; a refused chassis name, for example, logs
// an ERROR while the result stays true.
struct Applied {
    bool result = false;
    std::vector<std::string> performs;
    std::vector<std::string> entries;
};

// The section of the first storage system, with the given settings after its
// Controller line; before applying, the initiators get the host modes given.
Applied applyToFirstSystem(World& world, const std::vector<std::string>& settings,
                           const std::vector<std::pair<std::string, std::string>>& hostModes = {})
{
    std::vector<std::string> lines = {"Action= Reconfigure", "Method= Custom", "Controller= FIRST"};
    lines.insert(lines.end(), settings.begin(), settings.end());
    // The world has to be complete at this point: systems added and operations configured by the
    // caller before the script is bound to it.
    Bound<> bound(world, lines);
    EXPECT_TRUE(bound.script.readOk);
    for (const auto& mode : hostModes) {
        // The adapter has to be an initiator already present in the world. The host mode is
        // published on the device itself, where the connection name code can find it when it
        // decides whether a name may be removed.
        const ActioneerDevice initiator =
            findDevice(world, "ATTR_VALUE_TYPE_INITIATOR", "ATTR_NAME_INITIATOR_ID", mode.first);
        initiator->publishAttribute(
            Core::AttributePair("ATTR_NAME_HOST_MODE", Core::AttributeValue(mode.second.c_str())));
    }
    Applied applied;
    // The call comes before the two reads below, since it is what produces the operations and the
    // entries. Both are copied into the returned value because bound ends with this function.
    applied.result = bound.actioneer.applyControllerSettings(bound.section());
    applied.performs = world.performs();
    applied.entries = bound.entries();
    return applied;
}

std::string initiatorId(World& world, const std::string& adapter)
{
    // Looks the id up in the world, so expected lines need not spell out how the harness forms
    // ids.
    return uniqueId(findDevice(world, "ATTR_VALUE_TYPE_INITIATOR", "ATTR_NAME_INITIATOR_ID", adapter));
}

// A HostMode line with no HBA_WW_ID line before it belongs to no adapter. The group after it would
// be valid alone, yet nothing is performed, so the order of commands has to be checked before the
// first group is applied.
TEST(InitiatorCommands, CommandBeforeItsAdapterStopsEveryGroup)
{
    World world;
    world.systems.push_back(storageSystem("S1", {"5001"}, "BOX1"));
    world.on(HOST_MODE).capabilities = [](const Harness::DevicePtr&) { return hostModeOptions(); };
    const Applied applied = applyToFirstSystem(world, {"HostMode= Linux", "HBA_WW_ID= 5001", "HostMode= Linux"});
    EXPECT_FALSE(applied.result);
    EXPECT_EQ(applied.entries, std::vector<std::string>{"ERROR: (3029) Invalid or out of order Command. Line "
                                                        "Number 4, \"HostMode= Linux\""});
    EXPECT_EQ(applied.performs, std::vector<std::string>());
}

// The script names 5002 before 5001, the reverse of the order in the system, and puts the
// connection name before the host mode. The expected operations follow the script in both
// respects, so applying by device order or by kind of command would fail here.
TEST(InitiatorCommands, HostModeAndConnectionNameOfEachAdapterInScriptOrder)
{
    World world;
    world.systems.push_back(storageSystem("S1", {"5001", "5002"}, "BOX1"));
    world.on(HOST_MODE).capabilities = [](const Harness::DevicePtr&) { return hostModeOptions(); };
    const Applied applied = applyToFirstSystem(world, {"HBA_WW_ID= 5002", "ConnectionName= Web server-2",
                                                       "HostMode= Linux", "HBA_WW_ID= 5001", "HostMode= Default"});
    EXPECT_TRUE(applied.result);
    EXPECT_EQ(applied.entries, std::vector<std::string>());
    EXPECT_EQ(applied.performs,
              (std::vector<std::string>{
                  CONNECTION_NAME + " " + initiatorId(world, "5002") + " ATTR_NAME_CONNECTION_NAME=Web server-2/8",
                  HOST_MODE + " " + initiatorId(world, "5002") + " ATTR_NAME_HOST_MODE=Linux/8",
                  HOST_MODE + " " + initiatorId(world, "5001") + " ATTR_NAME_HOST_MODE=Default/8",
              }));
}

TEST(InitiatorCommands, HostModeFailures)
{
    // One failing script with the setup it needs. In every row the result is false, so the rows
    // record only whether the operation was reached and what was logged.
    struct Row {
        const char* name;
        std::vector<std::string> settings;
        std::function<void(World&)> setUp;
        // True where the operation itself ran and failed, false where a check stopped the command
        // before it.
        bool performed;
        std::vector<std::string> entries;
    };
    // Publishes the host modes. Rows meant to get past the check of the mode need it, and the two
    // rows with a failing operation call it from their own setup.
    const auto options = [](World& world) {
        world.on(HOST_MODE).capabilities = [](const Harness::DevicePtr&) { return hostModeOptions(); };
    };
    // Missing and unavailable operations expect 3025 although their setups publish no modes, while
    // a usable operation without modes expects 3023. The capability is therefore judged before the
    // requested mode.
    const Row rows[] = {
        {"UnknownAdapter",
         {"HBA_WW_ID= 9999", "HostMode= Linux"},
         options,
         false,
         {"ERROR: (3024) Invalid Adapter ID. Adapter: 9999"}},
        // The adapter logs in to another storage system only: not this section's.
        {"AdapterOfAnotherStorageSystem",
         {"HBA_WW_ID= 7001", "HostMode= Linux"},
         options,
         false,
         {"ERROR: (3024) Invalid Adapter ID. Adapter: 7001"}},
        // Exact match for a host mode; trailing blanks of a script value are the
        // reader's to trim, so a mode differing in case is the test here.
        {"ModeDiffersInCase",
         {"HBA_WW_ID= 5001", "HostMode= linux"},
         options,
         false,
         {"ERROR: (3023) Invalid Host Mode. Available options: \n\tDefault (default value)\n\tWindows (current "
          "value)\n\tLinux\n"}},
        {"NoOptionsPublished",
         {"HBA_WW_ID= 5001", "HostMode= Linux"},
         [](World&) {},
         false,
         {"ERROR: (3023) Invalid Host Mode. Available options:  no options available\n"}},
        {"OperationMissing",
         {"HBA_WW_ID= 5001", "HostMode= Linux"},
         [](World& world) { world.on(HOST_MODE).exists = false; },
         false,
         {"ERROR: (3025) This controller does not have host mode modification capability"}},
        {"OperationUnavailable",
         {"HBA_WW_ID= 5001", "HostMode= Linux"},
         [](World& world) {
             // An operation that exists but is unavailable shares code 3025 with a missing one,
             // but its entry also carries the adapter and the text for the reason set on the next
             // line.
             world.on(HOST_MODE).unavailable = true;
             world.on(HOST_MODE).unavailableReason = "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE";
         },
         false,
         {"ERROR: (3025) This controller does not have host mode modification capability. Adapter: 5001. Not "
          "applicable to this device."}},
        {"OperationFailsWithoutReason",
         {"HBA_WW_ID= 5001", "HostMode= Linux"},
         [=](World& world) {
             // Without the published modes, Linux would be refused with 3023 and the failing
             // status below would never be reached.
             options(world);
             // No failure reason is set, so the entry ends with the general wording "the
             // controller refused it".
             world.on(HOST_MODE).status = "ATTR_VALUE_STATUS_FAILURE";
         },
         true,
         {"ERROR: (3002) Command Failed, Set Host Mode, Adapter: 5001, HostMode= Linux, the controller refused it"}},
        {"OperationFailsWithReason",
         {"HBA_WW_ID= 5001", "HostMode= Linux"},
         [=](World& world) {
             options(world);
             world.on(HOST_MODE).status = "ATTR_VALUE_STATUS_FAILURE";
             // With a reason present, its text, "busy", takes the place of the general wording.
             world.on(HOST_MODE).failureReason = "ATTR_VALUE_OPERATION_FAILURE_REASON_BUSY";
         },
         true,
         {"ERROR: (3002) Command Failed, Set Host Mode, Adapter: 5001, HostMode= Linux, busy"}},
        // The first group fails: the second is not applied.
        {"SecondGroupLeftAlone",
         {"HBA_WW_ID= 9999", "HostMode= Linux", "HBA_WW_ID= 5001", "HostMode= Linux"},
         options,
         false,
         {"ERROR: (3024) Invalid Adapter ID. Adapter: 9999"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh world for each row, so neither the configured operations nor the recorded ones
        // carry over to the next.
        World world;
        world.systems.push_back(storageSystem("S1", {"5001"}, "BOX1"));
        // Adapter 7001 exists in the world but outside the section's system. A search through the
        // whole world would find it and make the row AdapterOfAnotherStorageSystem fail.
        world.systems.push_back(storageSystem("S2", {"7001"}, "BOX2"));
        row.setUp(world);
        const Applied applied = applyToFirstSystem(world, row.settings);
        EXPECT_FALSE(applied.result);
        EXPECT_EQ(applied.entries, row.entries);
        // Only the count is compared, which is enough to tell a command stopped by a check from
        // one that was performed and failed.
        EXPECT_EQ(applied.performs.size(), row.performed ? 1u : 0u);
    }
}

TEST(InitiatorCommands, ConnectionNames)
{
    // Unlike the host mode rows, these include successes, so each row also carries the expected
    // result and the name sent.
    struct Row {
        const char* name;
        std::vector<std::string> settings;
        // Pairs of adapter and host mode, published before applying. Only the two removal rows
        // fill it, because removal is accepted with Default and refused with Linux.
        std::vector<std::pair<std::string, std::string>> hostModes;
        std::function<void(World&)> setUp;
        bool result;
        // A removal also performs the operation, so "nothing sent" needs a mark of its own,
        // distinct from a missing name.
        std::string sentName;  // "-" when nothing is sent
        std::vector<std::string> entries;
    };
    // For rows that use the operation just as the harness provides it.
    const auto none = [](World&) {};
    // An adapter that is not found is reported here with 2854 and its own wording, not with the
    // 3024 of the host mode command. Both commands still look only within the section's storage
    // system.
    const Row rows[] = {
        {"InvalidCharacter",
         {"HBA_WW_ID= 5001", "ConnectionName= Web$erver"},
         {},
         none,
         false,
         "-",
         {"ERROR: (3021) Invalid connection name. Syntax error at '$' in \"Web$erver\": it is not a valid "
          "connectionname character."}},
        {"EveryNameCharacter",
         {"HBA_WW_ID= 5001", "ConnectionName= aZ09 !#()*+,-./:\\_@"},
         {},
         none,
         true,
         "aZ09 !#()*+,-./:\\_@",
         {}},
        {"UnknownAdapter",
         {"HBA_WW_ID= 9999", "ConnectionName= web"},
         {},
         none,
         false,
         "-",
         {"ERROR: (2854) Invalid SSP Adapter Id. Adapter not found, Adapter ID: \"9999\""}},
        {"AdapterOfAnotherStorageSystem",
         {"HBA_WW_ID= 7001", "ConnectionName= web"},
         {},
         none,
         false,
         "-",
         {"ERROR: (2854) Invalid SSP Adapter Id. Adapter not found, Adapter ID: \"7001\""}},
        {"RemovedWithDefaultHostMode",
         {"HBA_WW_ID= 5001", "ConnectionName= "},
         {{"5001", "Default"}},
         none,
         true,
         "",
         {}},
        {"RemovalRefusedWithOtherHostMode",
         {"HBA_WW_ID= 5001", "ConnectionName= "},
         {{"5001", "Linux"}},
         none,
         false,
         "-",
         {"ERROR: (3022) The connectionname cannot be removed when the hostmode has a non-default value. Adapter: "
          "5001, HostMode= Linux."}},
        // Not offered: reported, never passed as done.
        {"OperationMissing",
         {"HBA_WW_ID= 5001", "ConnectionName= web"},
         {},
         [](World& world) { world.on(CONNECTION_NAME).exists = false; },
         false,
         "-",
         {"ERROR: (3002) Command Failed, Command \"CONNECTIONNAME=web\" is not available."}},
        {"OperationUnavailable",
         {"HBA_WW_ID= 5001", "ConnectionName= web"},
         {},
         [](World& world) {
             // The text for the reason follows the sentence used for a missing operation, so both
             // rows begin with the same wording and code 3002.
             world.on(CONNECTION_NAME).unavailable = true;
             world.on(CONNECTION_NAME).unavailableReason = "ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_CONFIGURED";
         },
         false,
         "-",
         {"ERROR: (3002) Command Failed, Command \"CONNECTIONNAME=web\" is not available. The Array Controller is "
          "not configured."}},
        {"OperationFails",
         {"HBA_WW_ID= 5001", "ConnectionName= web"},
         {},
         [](World& world) { world.on(CONNECTION_NAME).status = "ATTR_VALUE_STATUS_FAILURE"; },
         false,
         "web",
         {"ERROR: (3002) Command Failed, Set Connection Name, Adapter: 5001, ConnectionName= web, the controller "
          "refused it"}},
        {"OperationFailsWithReason",
         {"HBA_WW_ID= 5001", "ConnectionName= web"},
         {},
         [](World& world) {
             // The name counts as sent even though the operation fails: the status is the outcome
             // of an operation that was performed.
             world.on(CONNECTION_NAME).status = "ATTR_VALUE_STATUS_FAILURE";
             world.on(CONNECTION_NAME).failureReason = "ATTR_VALUE_OPERATION_FAILURE_REASON_BUSY";
         },
         false,
         "web",
         {"ERROR: (3002) Command Failed, Set Connection Name, Adapter: 5001, ConnectionName= web, busy"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        world.systems.push_back(storageSystem("S1", {"5001"}, "BOX1"));
        world.systems.push_back(storageSystem("S2", {"7001"}, "BOX2"));
        row.setUp(world);
        const Applied applied = applyToFirstSystem(world, row.settings, row.hostModes);
        EXPECT_EQ(applied.result, row.result);
        EXPECT_EQ(applied.entries, row.entries);
        // Comparing the whole list also proves that nothing else was performed. The id is looked
        // up for 5001 because every row that sends a name addresses that adapter.
        EXPECT_EQ(applied.performs,
                  row.sentName == "-" ? std::vector<std::string>()
                                      : std::vector<std::string>{CONNECTION_NAME + " " + initiatorId(world, "5001") +
                                                                 " ATTR_NAME_CONNECTION_NAME=" + row.sentName + "/8"});
    }
}

// Calls the lookup helpers directly on the section's device, without applying any settings.
TEST(InitiatorCommands, ConnectionNameFindsAnAdapterWrittenWithTrailingBlanks)
{
    World world;
    world.systems.push_back(storageSystem("S1", {"5001"}, "BOX1"));
    Bound<> bound(world, {"Controller= FIRST"});
    // The blank and the tab at the end are ignored, and the result is the id as the device has it,
    // not the text passed in.
    EXPECT_EQ(findInitiatorId(bound.section()->device(), "5001 \t"), "5001");
    // Leading blanks are part of the comparison, so nothing matches and the result is empty.
    EXPECT_EQ(findInitiatorId(bound.section()->device(), " 5001"), "");
    EXPECT_EQ(collectInitiatorIds(bound.section()->device()), (std::set<std::string>{"5001"}));
}

TEST(ChassisName, IsCheckedForCharactersUseAndLength)
{
    // Here result and sent are separate questions: a name may be refused without ending the
    // section, and an operation may be sent and still fail.
    struct Row {
        const char* name;
        const char* setting;
        std::function<void(World&)> setUp;
        // Also tells whether the setting after the chassis name is expected to be applied.
        bool result;
        bool sent;
        std::vector<std::string> entries;
    };
    // Publishes a maximum of 8 for the name. ABCDEFGH just fits and ABCDEFGHI, with 9 bytes, does
    // not; the row without this setup has a long name accepted.
    const auto limited = [](World& world) {
        world.on(BOX_NAME).capabilities = [](const Harness::DevicePtr&) {
            return tree({describedClass("ATTR_NAME_BOX_NAME", {{"ATTR_NAME_MAXIMUM_VALUE", "8"}})});
        };
    };
    // Only the first invalid character is named, even where a second one follows. Some literals
    // are split after \xA4 because a hex escape takes in all hex digits behind it, and the c of
    // "ck" would be read as one.
    const Row rows[] = {
        {"Set", "ChassisName= Rack-12", limited, true, true, {}},
        {"EightBytes", "ChassisName= ABCDEFGH", limited, true, true, {}},
        {"OneByteTooLong",
         "ChassisName= ABCDEFGHI",
         limited,
         false,
         false,
         {"ERROR: (3007) Chassis name is too long, \"ABCDEFGHI\" has 9 bytes; a chassis name holds at most 8 bytes."}},
        {"Unchanged",
         "ChassisName= BOX1",
         limited,
         true,
         false,
         {"Warning: (4002) Chassis name is already set to this value, \"BOX1\""}},
        {"InUseByAnotherSystem",
         "ChassisName= BOX2",
         limited,
         true,
         false,
         {"ERROR: (3008) Chassis name is already in use, \"BOX2\""}},
        {"InvalidCharacter",
         "ChassisName= Rack$1",
         limited,
         true,
         false,
         {"ERROR: (2851) Invalid Chassis Name, \"Rack$1\": '$' is not a valid chassis name character."}},
        // One entry gives both reasons; the length still ends the walk.
        {"InvalidAndTooLong",
         "ChassisName= Rack$12345",
         limited,
         false,
         false,
         {"ERROR: (2851) Invalid Chassis Name, \"Rack$12345\": '$' is not a valid chassis name character; the name "
          "has 10 bytes; a chassis name holds at most 8 bytes."}},
        // Letters beyond ASCII take two bytes each: eight bytes in six
        // characters fit, ten bytes in seven do not.
        {"LetterBeyondAscii",
         "ChassisName= R\xC3\xA4" "ck-\xCE\xA9",
         limited,
         true,
         false,
         {"ERROR: (2851) Invalid Chassis Name, \"R\xC3\xA4" "ck-\xCE\xA9\": '\xC3\xA4' is not a valid chassis name "
          "character."}},
        {"LettersBeyondAsciiCountInBytes",
         "ChassisName= R\xC3\xA4" "ck-\xCE\xA9\xCE\xA9",
         limited,
         false,
         false,
         {"ERROR: (2851) Invalid Chassis Name, \"R\xC3\xA4" "ck-\xCE\xA9\xCE\xA9\": '\xC3\xA4' is not a valid chassis "
          "name character; the name has 10 bytes; a chassis name holds at most 8 bytes."}},
        {"NoLengthPublished", "ChassisName= A-long-chassis-name", [](World&) {}, true, true, {}},
        {"OperationMissing",
         "ChassisName= Rack-12",
         [](World& world) { world.on(BOX_NAME).exists = false; },
         false,
         false,
         {"ERROR: (2850) Controller does not support Chassis Name", "ERROR: (3002) Command Failed"}},
        {"OperationUnavailable",
         "ChassisName= Rack-12",
         [](World& world) {
             // Missing and unavailable give the same two entries here; the reason set on the next
             // line does not appear in the text, unlike with host modes.
             world.on(BOX_NAME).unavailable = true;
             world.on(BOX_NAME).unavailableReason = "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE";
         },
         false,
         false,
         {"ERROR: (2850) Controller does not support Chassis Name", "ERROR: (3002) Command Failed"}},
        {"OperationFails",
         "ChassisName= Rack-12",
         [=](World& world) {
             // Rack-12 has 7 bytes and fits the limit of 8, so the name passes the checks and the
             // operation is really sent before it fails.
             limited(world);
             world.on(BOX_NAME).status = "ATTR_VALUE_STATUS_FAILURE";
         },
         false,
         true,
         {"ERROR: (3002) Command Failed, Set Chassis Name", "ERROR: (3002) Command Failed"}},
        {"OperationFailsWithReason",
         "ChassisName= Rack-12",
         [=](World& world) {
             limited(world);
             world.on(BOX_NAME).status = "ATTR_VALUE_STATUS_FAILURE";
             // The expected entries equal those of the row without a reason: for the chassis name,
             // "busy" is not passed on.
             world.on(BOX_NAME).failureReason = "ATTR_VALUE_OPERATION_FAILURE_REASON_BUSY";
         },
         false,
         true,
         {"ERROR: (3002) Command Failed, Set Chassis Name", "ERROR: (3002) Command Failed"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        world.systems.push_back(storageSystem("S1", {}, "BOX1"));
        // Supplies the name BOX2 for the row InUseByAnotherSystem, while BOX1 on the first system
        // serves the row Unchanged.
        world.systems.push_back(storageSystem("S2", {}, "BOX2"));
        row.setUp(world);
        // ExpandPriority follows the name as a probe: its operation shows up only if the remaining
        // settings were still applied.
        const Applied applied = applyToFirstSystem(world, {row.setting, "ExpandPriority= High"});
        EXPECT_EQ(applied.entries, row.entries);
        // The walk goes on after a refused name, and stops after a failed one.
        std::vector<std::string> operations;
        // Keeps the operation name, the part before the first blank, and drops the device and
        // values. A line without a blank is kept whole.
        for (const std::string& line : applied.performs)
            operations.push_back(line.substr(0, line.find(' ')));
        // The four combinations: a good name gives both operations in this order, a refused one
        // only the controller parameters, a failed operation only the box name, and a name that is
        // too long neither.
        std::vector<std::string> expected;
        if (row.sent)
            expected.push_back(BOX_NAME);
        if (row.result)
            expected.push_back("OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS");
        EXPECT_EQ(operations, expected);
        EXPECT_EQ(applied.result, row.result);
    }
}

// The BOX_NAME operation is left as the harness provides it, yet the entries match those of a
// missing operation. The difference lies in the controller, which is added straight to the world
// instead of through a storage system with a box name.
TEST(ChassisName, ControllerWithoutBoxNameCannotTakeOne)
{
    World world;
    world.controllers.push_back(standardController());
    // Binds its own script because applyToFirstSystem selects the controller with FIRST, while
    // this one is addressed by its slot.
    Bound<> bound(world, {"Controller= SLOT 1", "ChassisName= Rack"});
    EXPECT_FALSE(bound.actioneer.applyControllerSettings(bound.section()));
    EXPECT_EQ(bound.entries(), (std::vector<std::string>{"ERROR: (2850) Controller does not support Chassis Name",
                                                         "ERROR: (3002) Command Failed"}));
}

}  // namespace

}  // namespace host_settings_test
