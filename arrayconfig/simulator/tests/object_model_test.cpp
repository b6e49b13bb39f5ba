#include "object_model.h"

#include <gtest/gtest.h>

#include "state_store.h"
#include "testing/test_support.h"

namespace object_model_test {

using namespace StandIn;

namespace {

Json fixture(const std::string& name) {
    std::string source;
    return StateStore::load(StandInTest::fixturePath(name), "", source);
}

std::vector<std::string> ids(const ObjectModel& model, const std::vector<void*>& handles) {
    std::vector<std::string> names;
    for (void* handle : handles) names.push_back(model.describe(handle));
    return names;
}

TEST(ObjectModel, RootsListHostDevicesByKind) {
    const Json document = Json::parse(R"({"controllers": [
        {"id": "raid", "kind": "array_controller"},
        {"id": "hba", "kind": "host_bus_adapter"},
        {"id": "fc", "kind": "host_device"}]})");
    ObjectModel model;
    model.build(document);
    struct Case {
        std::uint32_t rootType;
        std::vector<std::string> expected;
    };
    const Case cases[] = {{0x4001, {"raid", "hba", "fc"}}, {0x4002, {"raid"}}, {0x0002, {"raid"}}, {0x4003, {"hba"}},
                          {0x0005, {}}};
    for (const auto& entry : cases) {
        void* root = model.openRoot(entry.rootType);
        ASSERT_NE(root, nullptr) << entry.rootType;
        EXPECT_EQ(ids(model, model.children(root, ObjectType::HOST_DEVICE)), entry.expected) << entry.rootType;
        EXPECT_TRUE(model.children(root, ObjectType::LOGICAL_DRIVE).empty());
        EXPECT_TRUE(model.closeRoot(root));
        EXPECT_FALSE(model.closeRoot(root));
    }
    EXPECT_EQ(model.openRoot(0x4004), nullptr);
}

TEST(ObjectModel, ControllerListsItsDrivesAndLogicalDrivesByNumber) {
    ObjectModel model;
    model.build(fixture("raid_levels.json"));
    void* controller = model.handleOf("slot3");
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(ids(model, model.children(controller, ObjectType::LOGICAL_DRIVE)),
              (std::vector<std::string>{"slot3:ld0", "slot3:ld1", "slot3:ld2", "slot3:ld3"}));
    EXPECT_EQ(model.children(controller, ObjectType::LOCAL_LOGICAL_DRIVE).size(), 4u);
    EXPECT_TRUE(model.children(controller, ObjectType::REMOTE_LOGICAL_DRIVE).empty());
    EXPECT_EQ(model.children(controller, ObjectType::PHYSICAL_DRIVE).size(), 12u);
    EXPECT_TRUE(model.children(controller, ObjectType::TAPE_DRIVE).empty());
    EXPECT_EQ(model.find(model.handleOf("slot3:pd11"))->kind, ObjectKind::PhysicalDrive);
}

TEST(ObjectModel, StorageSystemControllersAreRemoteDevicesOfTheirHostSharingOneConfiguration) {
    ObjectModel model;
    model.build(fixture("external_storage.json"));
    void* host = model.handleOf("fc0");
    const auto remotes = model.children(host, ObjectType::REMOTE_DEVICE);
    ASSERT_EQ(ids(model, remotes), (std::vector<std::string>{"vault1-A@fc0", "vault1-B@fc0"}));
    for (void* remote : remotes) {
        EXPECT_EQ(model.find(remote)->kind, ObjectKind::RemoteController);
        EXPECT_EQ(ids(model, model.children(remote, ObjectType::LOGICAL_DRIVE)), std::vector<std::string>{"vault1:ld0"});
        EXPECT_EQ(model.children(remote, ObjectType::PHYSICAL_DRIVE).size(), 6u);
    }
    EXPECT_EQ(model.find(remotes[0])->domain, model.find(remotes[1])->domain);
    EXPECT_NE(model.find(remotes[0])->head, model.find(remotes[1])->head);
}

TEST(ObjectModel, HandlesStayTheSameAcrossRebuilds) {
    Json document = fixture("empty_controller.json");
    ObjectModel model;
    model.build(document);
    void* controller = model.handleOf("slot1");
    void* drive = model.handleOf("slot1:pd7");
    document["controllers"][0]["physical_drives"].erase(0);
    model.build(document);
    EXPECT_EQ(model.handleOf("slot1"), controller);
    EXPECT_EQ(model.handleOf("slot1:pd7"), drive);
    EXPECT_EQ(model.handleOf("slot1:pd0"), nullptr);
    EXPECT_EQ(model.find(drive)->node.to_string(), "/controllers/0/physical_drives/6");
}

TEST(ObjectModel, RejectsDocumentsThatDescribeNoMachine) {
    const char* cases[] = {
        R"([])",
        R"({"controllers": [{"kind": "array_controller"}]})",
        R"({"controllers": [{"id": "a b"}]})",
        R"({"controllers": [{"id": "x"}, {"id": "x"}]})",
        R"({"controllers": [{"id": "x", "kind": "toaster"}]})",
        R"({"controllers": [{"id": "x", "identify_controller": {"sNoSuch": 1}}]})",
        R"({"controllers": [{"id": "x"}], "storage_systems": [{"id": "s", "controllers": [{"id": "c", "reached_through": ["y"]}]}]})",
        R"({"controllers": [{"id": "x", "addressed_devices": [{"address": 1}, {"address": "0x1"}]}]})",
        R"({"controllers": [{"id": "x", "addressed_devices": [{"inquiry": {}}]}]})",
    };
    for (const char* text : cases) {
        ObjectModel model;
        EXPECT_THROW(model.build(Json::parse(text)), FixtureError) << text;
    }
}

TEST(ObjectModel, ShippedFixturesBuild) {
    for (const char* name : {"empty_controller.json", "raid_levels.json", "external_storage.json"}) {
        ObjectModel model;
        EXPECT_NO_THROW(model.build(fixture(name))) << name;
    }
}

}  // namespace

}  // namespace object_model_test
