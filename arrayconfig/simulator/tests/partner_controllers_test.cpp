// The stand-in's redundant pairs and tape drives in OBDR mode: what DISABLE
// OTHER CONTROLLER leaves in the state and in the listing, the redundancy
// record the controller left standing answers (bytes worked out by hand from
// the record's layout), and the special inquiry of a tape drive in and out of
// OBDR mode.
#include "partner_controllers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kept_device_settings.h"
#include "object_model.h"
#include "replies.h"
#include "state_store.h"
#include "testing/test_support.h"

namespace partner_controllers_test {

namespace {

using StandIn::Json;
namespace Partners = StandIn::PartnerControllers;

// A storage system of two controllers; the system's record says both are
// active in a formed pair (0x0E: pair formed, active, partner reported).
Json pairDomain() {
    return Json::parse(R"({
      "id": "vault",
      "redundant_parameters": {"bSupportedControllerModes": 20, "bCurrentControllerMode": 16, "bControllerStatus": 14},
      "controllers": [
        {"id": "vault-A", "reached_through": ["fc0"], "redundant_parameters": {"bSlotControlFlags": 1}},
        {"id": "vault-B", "reached_through": ["fc0"]}
      ]
    })");
}

StandIn::BmicResult disable(Json& domain, Json& head, bool noData = true) {
    return Partners::disableOther(domain, head, noData);
}

TEST(StandInPartnerControllers, TheControllerThatDisablesItsPartnerReportsThePairBroken) {
    Json domain = pairDomain();
    Json& a = domain["controllers"][0];
    const auto result = disable(domain, a);
    EXPECT_EQ(result.completion.commandStatus, StandIn::CommandStatus::SUCCESS);
    EXPECT_TRUE(result.changed);
    EXPECT_FALSE(Partners::isDisabled(domain["controllers"][0]));
    EXPECT_TRUE(Partners::isDisabled(domain["controllers"][1]));
    // A's record: modes 0x14 and 0x10 as before, status 0x0E less the pair
    // and partner bits = 0x04, reason 1, its own slot flag at byte 8.
    const auto record = StandIn::Replies::redundantParameters(domain, domain["controllers"][0]);
    EXPECT_EQ(std::vector<std::uint8_t>(record.begin(), record.begin() + 9),
              (std::vector<std::uint8_t>{0x14, 0x10, 0x04, 0x01, 0, 0, 0, 0, 0x01}));
    // The partner's record is untouched: it is no longer reachable anyway.
    const auto partner = StandIn::Replies::redundantParameters(domain, domain["controllers"][1]);
    EXPECT_EQ(std::vector<std::uint8_t>(partner.begin(), partner.begin() + 4),
              (std::vector<std::uint8_t>{0x14, 0x10, 0x0E, 0x00}));
}

TEST(StandInPartnerControllers, RefusedWithoutAPartnerLeftOrWithData) {
    struct Row {
        const char* name;
        bool partnerAlreadyHeld;
        bool noData;
    };
    const Row rows[] = {
        {"the partner is held already", true, true},
        {"the command carries data", false, false},
    };
    for (const Row& row : rows) {
        Json domain = pairDomain();
        if (row.partnerAlreadyHeld) domain["controllers"][1]["disabled_by_partner"] = true;
        const Json before = domain;
        const auto result = disable(domain, domain["controllers"][0], row.noData);
        EXPECT_EQ(result.completion.commandStatus, StandIn::CommandStatus::INVALID) << row.name;
        EXPECT_FALSE(result.changed) << row.name;
        EXPECT_EQ(domain, before) << row.name;
    }
}

TEST(StandInPartnerControllers, ALocalControllerKeepsTheFlagOnly) {
    Json domain = Json::parse(R"({"id": "slot3"})");
    const auto result = disable(domain, domain);
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(domain, Json::parse(R"({"id": "slot3", "controller_state": {"other_controller_disabled": true}})"));
}

TEST(StandInPartnerControllers, AHeldControllerDropsOffTheHostsListing) {
    std::string source;
    Json document = StandIn::StateStore::load(StandInTest::fixturePath("redundant_pair.json"), "", source);
    StandIn::ObjectModel model;
    auto listed = [&model](const Json& state) {
        model.build(state);
        std::vector<std::string> ids;
        for (void* handle : model.children(model.handleOf("fc0"), StandIn::ObjectType::REMOTE_DEVICE))
            ids.push_back(model.describe(handle));
        return ids;
    };
    EXPECT_EQ(listed(document), (std::vector<std::string>{"vault1-A@fc0", "vault1-B@fc0"}));
    Json& system = document["storage_systems"][0];
    ASSERT_TRUE(disable(system, system["controllers"][1]).changed);
    EXPECT_EQ(listed(document), (std::vector<std::string>{"vault1-B@fc0"}));
}

// Drive index 8 and its tape object (object number 8) as obdr_tapes.json
// gives them; the reply's bytes at 14 (device type), 58-60 (vendor-specific
// mark) and 280 (device information's type).
TEST(StandInTapeObdrMode, TheSpecialInquiryShowsTheKeptMode) {
    struct Row {
        const char* name;
        const char* tape;  // the tape object's members
        std::uint8_t standardType;
        std::string mark;
        std::uint8_t deviceType;
    };
    const Row rows[] = {
        {"a drive without OBDR", R"({"object_number": 8})", 0x01, std::string(3, '\0'), 0x81},
        {"capable, never switched", R"({"object_number": 8, "obdr_capable": true})", 0x01, "DR-", 0x81},
        {"capable and switched off", R"({"object_number": 8, "obdr_capable": true, "obdr_enabled": false})", 0x01,
         "DR-", 0x81},
        {"capable and switched on", R"({"object_number": 8, "obdr_capable": true, "obdr_enabled": true})", 0x05, "DR-",
         0x85},
        {"switched on, another drive's object", R"({"object_number": 9, "obdr_capable": true, "obdr_enabled": true})",
         0x01, std::string(3, '\0'), 0x81},
    };
    for (const Row& row : rows) {
        Json domain = Json::parse(R"({"physical_drives": [{"index": 8, "blocks": 0,
            "inquiry": {"peripheral_type": 1, "vendor": "VXW", "product": "ULTRIUM 7"},
            "special_inquiry": {"deviceInformationResponse": "81"}}]})");
        domain["tape_drives"] = Json::array({Json::parse(row.tape)});
        const auto reply = StandIn::KeptDeviceSettings::specialInquiry(domain, domain["physical_drives"][0]);
        ASSERT_EQ(reply.size(), 802u) << row.name;
        EXPECT_EQ(reply[14], row.standardType) << row.name;
        EXPECT_EQ(std::string(reply.begin() + 58, reply.begin() + 61), row.mark) << row.name;
        EXPECT_EQ(reply[280], row.deviceType) << row.name;
        EXPECT_EQ(std::string(reply.begin() + 22, reply.begin() + 30), "VXW     ") << row.name;
    }
}

}  // namespace

}  // namespace partner_controllers_test
