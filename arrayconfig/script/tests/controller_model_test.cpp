#include "script/controller_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "script/tests/script_model_devices.h"

namespace controller_model_test {

namespace {

using namespace ScriptModelTest;

const char TYPE_CONTROLLER[] = "ATTR_VALUE_TYPE_ARRAY_CONTROLLER";
const char TYPE_STORAGE_SYSTEM[] = "ATTR_VALUE_TYPE_STORAGE_SYSTEM";

struct MatchCase {
    const char* name;
    const char* identifier;
    bool matches;
};

// Identity of a local controller in slot 3 with a serial number, no WWN or box name.
const MatchCase LOCAL_SLOT_3[] = {
    {"exact", "SLOT 3", true},
    {"lower_case", "slot 3", true},
    {"no_inner_space", "SLOT3", true},
    {"mixed_case_blanks_around", "  Slot 3 \t", true},
    {"extra_inner_spaces", "S L O T  3", true},
    {"crlf_around", "\r\nSLOT 3\r\n", true},
    {"other_slot", "SLOT 30", false},
    {"prefix_only", "SLOT", false},
    {"serial_number", "SerialNumber P1234", true},
    {"serial_number_case", "serialnumber p1234", true},
    {"serial_number_bare", "P1234", false},
    {"empty", "", false},
    {"blanks_only", " \t\r\n ", false},
};

TEST(ControllerIdentifierTest, LocalControllerIdentifiers)
{
    for (const MatchCase& c : LOCAL_SLOT_3)
        EXPECT_EQ(controllerIdentifierMatches(c.identifier, "SLOT 3", "", "", "SerialNumber P1234"), c.matches)
            << c.name;
}

TEST(ControllerIdentifierTest, StorageSystemAndIoLocationIdentifiers)
{
    const char* const id = "WWN 500143800ABC";
    EXPECT_TRUE(controllerIdentifierMatches("wwn 500143800abc", id, "WWN 500143800ABC", "Box", "CHASSIS9"));
    EXPECT_TRUE(controllerIdentifierMatches("WWN500143800ABC", id, "WWN 500143800ABC", "Box", "CHASSIS9"));
    EXPECT_TRUE(controllerIdentifierMatches("box", id, "WWN 500143800ABC", "Box", "CHASSIS9"));
    EXPECT_TRUE(controllerIdentifierMatches("chassis9", id, "WWN 500143800ABC", "Box", "CHASSIS9"));
    EXPECT_FALSE(controllerIdentifierMatches("SerialNumber CHASSIS9", id, "WWN 500143800ABC", "Box", "CHASSIS9"));
    // A storage system without array controllers has no identity at all.
    EXPECT_FALSE(controllerIdentifierMatches("", "", "", "", ""));
    EXPECT_FALSE(controllerIdentifierMatches("   ", "", "", "", ""));

    const char* const io = "IOCABINET 1,IOBAY 2,IOCHASSIS 3,SLOT 4";
    EXPECT_TRUE(controllerIdentifierMatches("iocabinet 1, iobay 2, iochassis 3, slot 4", io, "", "", ""));
    EXPECT_TRUE(controllerIdentifierMatches("IOCABINET1,IOBAY2,IOCHASSIS3,SLOT4", io, "", "", ""));
    EXPECT_FALSE(controllerIdentifierMatches("IOCABINET 1,IOBAY 2,IOCHASSIS 3,SLOT 5", io, "", "", ""));
}

// Local controllers hang below a top device as discovery puts them below the root.
struct System {
    Ptr top = makeDevice("");

    Ptr local(const Attributes& attributes)
    {
        Attributes all = {{"ATTR_NAME_LOCATION", "ATTR_VALUE_LOCATION_LOCAL"}};
        all.insert(all.end(), attributes.begin(), attributes.end());
        return addChild(top, TYPE_CONTROLLER, all);
    }
};

const std::initializer_list<std::pair<const std::string, std::string> > TEXTS = {
    {"ATTR_VALUE_LOCATION_LOCAL", "Local"},
    {"ATTR_VALUE_LOCATION_EXTERNAL", "External"},
    {"ATTR_VALUE_REBUILD_PRIORITY_HIGH", "High"},
    {"ATTR_VALUE_EXPAND_PRIORITY_MEDIUM", "Medium"},
};

TEST(ControllerModelTest, LocalIdentity)
{
    DisplayTexts texts(TEXTS);
    System system;
    struct Case {
        const char* name;
        Attributes attributes;
        const char* id;
        int slotNumber;
        const char* serial;
    };
    const Case cases[] = {
        {"slot_3", {{"ATTR_NAME_SLOT", "3"}, {"ATTR_NAME_CONTROLLER_SERIAL_NUMBER", "P1"}}, "SLOT 3", 3,
         "SerialNumber P1"},
        {"unknown_slot", {{"ATTR_NAME_SLOT", "ATTR_VALUE_SLOT_UNKNOWN"}}, "Unknown Slot",
         Controller::UNKNOWN_SLOT_NUMBER, ""},
        {"io_location",
         {{"ATTR_NAME_SLOT", "4"}, {"ATTR_NAME_IO_CABINET", "1"}, {"ATTR_NAME_IO_BAY", "2"},
          {"ATTR_NAME_IO_CHASSIS", "3"}},
         "IOCABINET 1,IOBAY 2,IOCHASSIS 3,SLOT 4", 4, ""},
        {"io_location_unknown_slot",
         {{"ATTR_NAME_SLOT", "ATTR_VALUE_SLOT_UNKNOWN"}, {"ATTR_NAME_IO_CABINET", "1"}, {"ATTR_NAME_IO_BAY", "2"},
          {"ATTR_NAME_IO_CHASSIS", "3"}},
         "IOCABINET 1,IOBAY 2,IOCHASSIS 3,SLOT ATTR_VALUE_SLOT_UNKNOWN", Controller::UNKNOWN_SLOT_NUMBER, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Controller controller(system.local(c.attributes));
        EXPECT_EQ(controller.m_id, c.id);
        EXPECT_EQ(controller.m_slotNumber, c.slotNumber);
        EXPECT_EQ(controller.m_serialNumber, c.serial);
        EXPECT_EQ(controller.m_location, "Local");
        EXPECT_TRUE(controller.matchesIdentifier(c.id));
        // The fault mended: an empty Controller= value selects no controller.
        EXPECT_FALSE(controller.matchesIdentifier(""));
        EXPECT_FALSE(controller.matchesIdentifier("  "));
    }
}

TEST(ControllerModelTest, StorageSystemIdentity)
{
    struct Case {
        const char* name;
        Attributes attributes;
        const char* id;
        const char* serial;
    };
    const Case cases[] = {
        {"node_name_wins",
         {{"ATTR_NAME_NODE_NAME", "5001"}, {"ATTR_NAME_CHASSIS_SERIAL_NUMBER", "ABC"}, {"ATTR_NAME_BOX_NAME", "Box"}},
         "WWN 5001", "ABC"},
        {"serial_number", {{"ATTR_NAME_CHASSIS_SERIAL_NUMBER", "ABC"}, {"ATTR_NAME_BOX_NAME", "Box"}},
         "SerialNumber ABC", "ABC"},
        {"box_name", {{"ATTR_NAME_BOX_NAME", "Box"}}, "Box", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        System system;
        Ptr storage = addChild(system.top, TYPE_STORAGE_SYSTEM, c.attributes);
        addChild(storage, TYPE_CONTROLLER);
        const Controller controller(storage);
        EXPECT_EQ(controller.m_id, c.id);
        EXPECT_EQ(controller.m_serialNumber, c.serial);
        EXPECT_TRUE(controller.matchesIdentifier(c.id));
    }

    // Without any array controller the storage system has no identity, and no script
    // value (the empty one included) selects it.
    System system;
    Ptr lonely = addChild(system.top, TYPE_STORAGE_SYSTEM, {{"ATTR_NAME_NODE_NAME", "5001"}});
    const Controller controller(lonely);
    EXPECT_EQ(controller.m_id, "");
    EXPECT_EQ(controller.m_wwnPort, "WWN 5001");
    EXPECT_FALSE(controller.matchesIdentifier(""));
    EXPECT_TRUE(controller.matchesIdentifier("wwn 5001"));
}

TEST(ControllerModelTest, StorageSystemReadsItsArrayControllersAndInitiators)
{
    DisplayTexts texts(TEXTS);
    System system;
    Ptr storage = addChild(system.top, TYPE_STORAGE_SYSTEM,
                           {{"ATTR_NAME_NODE_NAME", "N1"}, {"ATTR_NAME_BOX_NAME", "Rack"}});
    Ptr first = addChild(storage, TYPE_CONTROLLER,
                         {{"ATTR_NAME_FIRMWARE_VERSION", "1.0"}, {"ATTR_NAME_WWN_PORT", "P1"},
                          {"ATTR_NAME_LOCATION", "ATTR_VALUE_LOCATION_EXTERNAL"}});
    addChild(storage, "ATTR_VALUE_TYPE_INITIATOR", {{"ATTR_NAME_CONNECTION_NAME", "Host"}});
    Ptr second = addChild(storage, TYPE_CONTROLLER,
                          {{"ATTR_NAME_FIRMWARE_VERSION", "2.0"}, {"ATTR_NAME_FIRMWARE_BUILD", "7"},
                           {"ATTR_NAME_WWN_PORT", "P2"}, {"ATTR_NAME_LOCATION", "ATTR_VALUE_LOCATION_EXTERNAL"}});
    Ptr drive = addChild(second, "ATTR_VALUE_TYPE_PHYSICAL_DRIVE",
                         {{"ATTR_NAME_BOX", "1"}, {"ATTR_NAME_BAY", "5"}, {"ATTR_NAME_TOTAL_BLOCKS", "0"}});
    associate(second, "ASSOCIATION_UNASSIGNED_PHYSICAL_DRIVE", {drive});

    const Controller controller(storage);
    EXPECT_EQ(controller.m_firmwareVersion, "2.0");
    EXPECT_EQ(controller.m_firmwareBuild, "7");
    EXPECT_EQ(controller.m_location, "External");
    EXPECT_EQ(controller.m_activeControllerWwn, "WWN P1");
    EXPECT_EQ(controller.m_chassisName, "Rack");
    EXPECT_EQ(controller.m_boxName, "Rack");
    ASSERT_EQ(controller.m_initiators.size(), 1u);
    EXPECT_EQ(controller.m_initiators[0].m_connectionName, "Host");
    ASSERT_EQ(controller.m_unassignedDrives.size(), 1u);
    EXPECT_EQ(controller.m_unassignedDrives[0].substr(0, 5), "1:5 (");
    EXPECT_FALSE(controller.isLocal());
}

TEST(ControllerModelTest, CacheRatioSplitCacheAndBootVolumes)
{
    System system;
    Ptr plain = system.local({{"ATTR_NAME_SLOT", "1"}, {"ATTR_NAME_CACHE_RATIO", "ATTR_VALUE_CACHE_RATIO_25_75"},
                              {"ATTR_NAME_BOOT_VOLUME_PRIMARY", "600508B1"},
                              {"ATTR_NAME_BOOT_VOLUME_SECONDARY", "0"}});
    Ptr array = addChild(plain, "ATTR_VALUE_TYPE_ARRAY");
    addChild(array, "ATTR_VALUE_TYPE_LOGICAL_DRIVE",
             {{"ATTR_NAME_VOLUME_UNIQUE_IDENTIFIER", "600508B1"}, {"ATTR_NAME_DRIVE_NUMBER", "0"}});
    const Controller controller(plain);
    EXPECT_EQ(controller.m_readCache, "25");
    EXPECT_EQ(controller.m_writeCache, "75");
    EXPECT_EQ(controller.m_bootVolumePrimary, "1");
    EXPECT_EQ(controller.m_bootVolumeSecondary, "");
    EXPECT_EQ(controller.m_arrays.size(), 1u);

    Ptr split = system.local({{"ATTR_NAME_SLOT", "2"}, {"ATTR_NAME_CACHE_RATIO", "ATTR_VALUE_CACHE_RATIO_25_75"},
                              {"ATTR_NAME_CACHE_SIZE_READ", "256"}, {"ATTR_NAME_CACHE_SIZE_WRITE", "768"}});
    setPrivate(split, "ATTR_NAME_HAS_SPLITCACHE", "ATTR_VALUE_HAS_SPLITCACHE_TRUE");
    const Controller splitController(split);
    EXPECT_EQ(splitController.m_readCache, "256");
    EXPECT_EQ(splitController.m_writeCache, "768");
}

TEST(ControllerModelTest, SortOrder)
{
    DisplayTexts texts(TEXTS);
    System system;
    std::vector<std::unique_ptr<Controller> > owned;
    auto make = [&](const char* type, const Attributes& attributes) {
        owned.push_back(std::make_unique<Controller>(addChild(system.top, type, attributes)));
        return owned.back().get();
    };
    const Attributes local = {{"ATTR_NAME_LOCATION", "ATTR_VALUE_LOCATION_LOCAL"}};
    auto localIn = [&](Attributes more) {
        more.insert(more.end(), local.begin(), local.end());
        return more;
    };
    auto external = [&](const char* serial) {
        Ptr storage = addChild(system.top, TYPE_STORAGE_SYSTEM, {{"ATTR_NAME_CHASSIS_SERIAL_NUMBER", serial}});
        addChild(storage, TYPE_CONTROLLER);  // the serial is read through an array controller
        owned.push_back(std::make_unique<Controller>(storage));
        return owned.back().get();
    };
    Controller* slot5 = make(TYPE_CONTROLLER, localIn({{"ATTR_NAME_SLOT", "5"}}));
    Controller* b = external("B");
    Controller* slot1 = make(TYPE_CONTROLLER, localIn({{"ATTR_NAME_SLOT", "1"}}));
    Controller* a = external("A");
    Controller* unknown = make(TYPE_CONTROLLER, localIn({{"ATTR_NAME_SLOT", "ATTR_VALUE_SLOT_UNKNOWN"}}));
    Controller* longer = external("AB");
    EXPECT_EQ(a->m_serialNumber, "A");

    std::vector<Controller*> list = {slot5, b, unknown, longer, slot1, a};
    std::sort(list.begin(), list.end(), Controller::SortPredicate);
    EXPECT_EQ(list, (std::vector<Controller*>{slot1, slot5, unknown, a, longer, b}));

    Controller* cabinet1slot9 =
        make(TYPE_CONTROLLER, localIn({{"ATTR_NAME_SLOT", "9"}, {"ATTR_NAME_IO_CABINET", "1"}}));
    Controller* cabinet2slot1 =
        make(TYPE_CONTROLLER, localIn({{"ATTR_NAME_SLOT", "1"}, {"ATTR_NAME_IO_CABINET", "2"}}));
    EXPECT_TRUE(Controller::SortPredicate(cabinet1slot9, cabinet2slot1));
    EXPECT_FALSE(Controller::SortPredicate(cabinet2slot1, cabinet1slot9));

    Controller* twin = make(TYPE_CONTROLLER, localIn({{"ATTR_NAME_SLOT", "5"}}));
    EXPECT_FALSE(Controller::SortPredicate(slot5, twin));
    EXPECT_FALSE(Controller::SortPredicate(twin, slot5));
    EXPECT_TRUE(Controller::SortPredicate(slot1, a));
    EXPECT_FALSE(Controller::SortPredicate(a, slot1));
    EXPECT_TRUE(Controller::SortPredicate(a, b));
    EXPECT_FALSE(Controller::SortPredicate(a, a));
}

std::string ini(const Controller& controller)
{
    return printed([&](std::FILE* f) { controller.writeIni(f); });
}
std::string xml(const Controller& controller)
{
    return printed([&](std::FILE* f) { controller.writeXml(f); });
}

TEST(ControllerModelTest, LocalControllerSection)
{
    DisplayTexts texts(TEXTS);
    System system;
    Ptr device = system.local({{"ATTR_NAME_SLOT", "0"}, {"ATTR_NAME_CONTROLLER_NAME", "Array 5i"},
                               {"ATTR_NAME_FIRMWARE_VERSION", "4.2"}, {"ATTR_NAME_FIRMWARE_BUILD", "11"},
                               {"ATTR_NAME_PALVIK_OPTION_ROM_FW_REVISION", "1.5"},
                               {"ATTR_NAME_PALVIK_OPTION_ROM_FW_BUILD", "3"},
                               {"ATTR_NAME_CONTROLLER_SERIAL_NUMBER", "P1"},
                               {"ATTR_NAME_CACHE_RATIO", "ATTR_VALUE_CACHE_RATIO_25_75"},
                               {"ATTR_NAME_REBUILD_PRIORITY", "ATTR_VALUE_REBUILD_PRIORITY_HIGH"},
                               {"ATTR_NAME_EXPAND_PRIORITY", "ATTR_VALUE_EXPAND_PRIORITY_MEDIUM"},
                               {"ATTR_NAME_SURFACE_ANALYSIS_DELAY", "3"}, {"ATTR_NAME_MNP_DELAY", "60"}});
    setPrivate(device, "ATTR_NAME_ACE_ENABLED", "ATTR_VALUE_ACE_ENABLED_TRUE");
    setPrivate(device, "ATTR_NAME_PREDICTIVE_SPARE_REBUILD", "ATTR_VALUE_PREDICTIVE_SPARE_REBUILD_ENABLED");
    std::vector<Ptr> drives;
    for (int bay = 1; bay <= 7; ++bay)
        drives.push_back(addChild(device, "ATTR_VALUE_TYPE_PHYSICAL_DRIVE",
                                  {{"ATTR_NAME_BOX", "1"}, {"ATTR_NAME_BAY", std::to_string(bay)}}));
    associate(device, "ASSOCIATION_UNASSIGNED_PHYSICAL_DRIVE", drives);

    const Controller controller(device);
    const std::string d = " (0 MB, )";  // no capacity, no interface
    EXPECT_EQ(ini(controller),
              "\n; Controller Specifications\n; Controller VXW Array 5i, FirmwareVersion 4.2, Build 11\n"
              "; Option ROM Firmware Version 1.5-3\n; SerialNumber P1\nController= SLOT 0\nReadCache= 25\n"
              "WriteCache= 75\nRebuildPriority= High\nExpandPriority= Medium\nSurfaceScanMode= Idle\n"
              "SurfaceScanDelay= 3\nMNPDelay= 60\nPredictiveSpareActivation= Enable\n; Unassigned Drives\n"
              "; 1:1" + d + ", 1:2" + d + ", 1:3" + d + ", 1:4" + d + ", 1:5" + d + "\n; 1:6" + d + ", 1:7" + d +
                  "\n");
    EXPECT_EQ(xml(controller),
              "<Controller ID=\"SLOT 0\">\n\t<!-- Controller VXW Array 5i, FirmwareVersion 4.2, Build 11 -->\n"
              "\t<!-- Option ROM Firmware Version 1.5-3 -->\n\t<!-- SerialNumber P1 -->\n"
              "\t<ReadCache>25</ReadCache>\n\t<WriteCache>75</WriteCache>\n\t<RebuildPriority>High</RebuildPriority>\n"
              "\t<ExpandPriority>Medium</ExpandPriority>\n\t<SurfaceScanMode>Idle</SurfaceScanMode>\n"
              "\t<SurfaceScanDelay>3</SurfaceScanDelay>\n\t<MNPDelay>60</MNPDelay>\n"
              "\t<PredictiveSpareActivation>Enable</PredictiveSpareActivation>\n"
              "\t<!-- Unassigned Drives 1:1" + d + ", 1:2" + d + ", 1:3" + d + ", 1:4" + d + ", 1:5" + d + ", 1:6" +
                  d + ", 1:7" + d + " -->\n</Controller>\n\n");
}

TEST(ControllerModelTest, SurfaceScanCacheLinesAndBlockedStates)
{
    System system;
    struct Case {
        const char* name;
        Attributes attributes;
        bool splitCache;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"scan_high", {{"ATTR_NAME_SURFACE_ANALYSIS_DELAY_EXTENDED", "1"}}, false, {"SurfaceScanMode= High\n"},
         {"SurfaceScanDelay", "ReadCache"}},
        {"scan_disabled", {{"ATTR_NAME_SURFACE_ANALYSIS_DELAY_EXTENDED", "0"}}, false,
         {"SurfaceScanMode= Disabled\n"}, {"SurfaceScanDelay"}},
        {"scan_idle", {{"ATTR_NAME_SURFACE_ANALYSIS_DELAY_EXTENDED", "2"}, {"ATTR_NAME_SURFACE_ANALYSIS_DELAY", "9"}},
         false, {"SurfaceScanMode= Idle\nSurfaceScanDelay= 9\n"}, {}},
        {"split_cache_comments", {{"ATTR_NAME_CACHE_SIZE_READ", "256"}}, true,
         {"; ReadCache= 256\n; WriteCache= \n"}, {"\nReadCache"}},
        {"upgrade_required",
         {{"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_NOT_OK"},
          {"ATTR_NAME_CONTROLLER_STATE", "ATTR_VALUE_CONTROLLER_STATE_NEED_UPDATED_STORAGEMOD_VERSION"}},
         false, {"; APPLICATION UPGRADE REQUIRED: ", "; \tPlease upgrade to the latest version to be able to "
                 "configure this controller.\n"},
         {"Controller=", "RebuildPriority"}},
        {"incompatible_cache",
         {{"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_NOT_OK"},
          {"ATTR_NAME_CONTROLLER_STATE", "ATTR_VALUE_CONTROLLER_STATE_INCOMPATIBLE_CACHE_MODULE_ATTACHED"}},
         false, {"; INCOMPATIBLE CACHE MODULE ATTACHED to this controller. \n"}, {"Controller="}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Attributes attributes = c.attributes;
        attributes.push_back({"ATTR_NAME_SLOT", "1"});
        Ptr device = system.local(attributes);
        if (c.splitCache)
            setPrivate(device, "ATTR_NAME_HAS_SPLITCACHE", "ATTR_VALUE_HAS_SPLITCACHE_TRUE");
        const Controller controller(device);
        const std::string text = ini(controller);
        for (const std::string& line : c.present)
            EXPECT_NE(text.find(line), std::string::npos) << line;
        for (const std::string& line : c.absent)
            EXPECT_EQ(text.find(line), std::string::npos) << line;
        EXPECT_EQ(xml(controller).substr(0, 25), "<Controller ID=\"SLOT 1\">\n");
    }

    Ptr upgrade = system.local({{"ATTR_NAME_SLOT", "2"}, {"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_NOT_OK"},
                                {"ATTR_NAME_CONTROLLER_STATE",
                                 "ATTR_VALUE_CONTROLLER_STATE_NEED_UPDATED_STORAGEMOD_VERSION"}});
    addChild(upgrade, "ATTR_VALUE_TYPE_ARRAY", {{"ATTR_NAME_ARRAY_LABEL", "A"}});
    const Controller blocked(upgrade);
    EXPECT_TRUE(blocked.needsUpdatedStorageModVersion());
    const std::string blockedXml = xml(blocked);
    EXPECT_EQ(blockedXml.find("<Array"), std::string::npos);
    EXPECT_NE(blockedXml.find("able to configure this controller.-->\n</Controller>\n\n"), std::string::npos);
}

}  // namespace

}  // namespace controller_model_test
