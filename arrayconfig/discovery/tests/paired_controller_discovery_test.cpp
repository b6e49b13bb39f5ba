// The redundant partner of an array controller: the pairing status of a
// redundancy record, which controllers may have one, and the child a
// controller gets from the stand-in's records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/stand_in_run.h"
#include "discovery/paired_controller_discovery.h"
#include "discovery/product_table.h"
#include "discovery_stand_in.h"
#include "testing/schema_tree.h"

namespace paired_controller_discovery_test {

namespace {

using Operations::DiscoverPairedController;
using StandInTest::ChildChecks;
using Ptr = Common::shared_ptr<Core::Device>;

TEST(PairedControllers, PairingStatusOfARecord)
{
    struct Case {
        std::uint8_t status, reason;
        const char* expected;
    };
    const Case cases[] = {
        {0x0A, 3, "ATTR_VALUE_PAIRING_STATUS_PAIRED"},
        {0x08, 1, "ATTR_VALUE_PAIRING_STATUS_FAIL_NOT_INSTALLED"},
        {0x08, 2, "ATTR_VALUE_PAIRING_STATUS_FAIL_MODEL_MISMATCH"},
        {0x08, 3, "ATTR_VALUE_PAIRING_STATUS_FAIL_ICL_NOT_ESTABLISHED"},
        {0x08, 4, "ATTR_VALUE_PAIRING_STATUS_FAIL_FIRMWARE_MISMATCH"},
        {0x08, 0, "ATTR_VALUE_PAIRING_STATUS_FAIL_UNKNOWN_REASON"},
        {0x08, 5, "ATTR_VALUE_PAIRING_STATUS_FAIL_UNKNOWN_REASON"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(DiscoverPairedController::pairingStatus(c.status, c.reason), c.expected)
            << int(c.status) << "/" << int(c.reason);
}

TEST(PairedControllers, OnlyThePairableFamilyButOneModel)
{
    FilterIsPairableController filter;
    struct Case {
        const char* what;
        const char* family;
        const char* name;
        bool available;
    };
    const Case cases[] = {
        {"the family", Discovery::ProductTable::PAIRABLE_FIRMWARE_FAMILY, "ATTR_VALUE_CONTROLLER_NAME_CROSSLY", true},
        {"the excluded model", Discovery::ProductTable::PAIRABLE_FIRMWARE_FAMILY,
         Discovery::ProductTable::UNPAIRABLE_CONTROLLER_NAME, false},
        {"another family", "ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_ARDEN", "ATTR_VALUE_CONTROLLER_NAME_CROSSLY", false},
    };
    for (const Case& c : cases) {
        const Ptr controller = SchemaTree::controller("C1");
        controller->publishPrivateAttribute(
            Core::PrivateAttributePair("ATTR_NAME_CONTROLLER_FIRMWARE_FAMILY", Common::Any(Common::string(c.family))));
        SchemaTree::publish(controller, "ATTR_NAME_CONTROLLER_NAME", c.name);
        const Core::FilterReturn answer = filter.apply(controller);
        EXPECT_EQ(answer.isAvailable(), c.available) << c.what;
        if (!c.available) {
            EXPECT_EQ(answer.getValueString("ATTR_NAME_UNAVAILABLE_REASON"),
                      "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE")
                << c.what;
        }
    }
    EXPECT_FALSE(filter.apply(SchemaTree::root()).isAvailable()) << "not an array controller";
}

[[noreturn]] void partners()
{
    ChildChecks checks;
    Common::list<Core::OperationReturn> results;
    const Ptr root = DiscoveryStandIn::discoveredRoot(results);
    const std::vector<Ptr> controllers = DiscoveryStandIn::childrenOf(root);
    checks.expect(controllers.size() == 2, "two controllers");
    if (controllers.size() == 2) {
        DiscoverPairedController operation;
        for (int run = 0; run < 2; ++run)
            for (const Ptr& controller : controllers)
                checks.expect(operation.visit(static_cast<Schema::ArrayController&>(*controller)).isSuccess(), "visit");
        const std::vector<Ptr> paired = DiscoveryStandIn::childrenOf(controllers[0]);
        const std::vector<Ptr> unpaired = DiscoveryStandIn::childrenOf(controllers[1]);
        checks.expect(paired.size() == 1 && unpaired.size() == 1, "one partner child each, also after two runs");
        if (paired.size() == 1 && unpaired.size() == 1) {
            checks.expect(DiscoveryStandIn::text(paired[0], "ATTR_NAME_PAIRING_STATUS") ==
                              "ATTR_VALUE_PAIRING_STATUS_PAIRED",
                          "paired");
            checks.expect(DiscoveryStandIn::text(paired[0], "ATTR_NAME_PAIRED_CONTROLLER_SERIAL_NUMBER") ==
                              "PARTNER0001",
                          "the partner's serial number");
            checks.expect(DiscoveryStandIn::text(unpaired[0], "ATTR_NAME_PAIRING_STATUS") ==
                              "ATTR_VALUE_PAIRING_STATUS_FAIL_MODEL_MISMATCH",
                          "model mismatch");
            checks.expect(!unpaired[0]->hasAttribute("ATTR_NAME_PAIRED_CONTROLLER_SERIAL_NUMBER"),
                          "no serial number without a pair");
        }
    }
    checks.finish();
}

[[noreturn]] void unreadableRecord()
{
    ChildChecks checks;
    Common::list<Core::OperationReturn> results;
    const Ptr root = DiscoveryStandIn::discoveredRoot(results);
    const std::vector<Ptr> controllers = DiscoveryStandIn::childrenOf(root);
    if (!controllers.empty()) {
        DiscoverPairedController operation;
        const Core::OperationReturn result = operation.visit(static_cast<Schema::ArrayController&>(*controllers[0]));
        checks.expect(!result.isSuccess(), "the failure is the result");
        checks.expect(result.getValueString("ATTR_NAME_STATUS") == "ATTR_VALUE_STATUS_FAILURE", "reported as failure");
        checks.expect(DiscoveryStandIn::childrenOf(controllers[0]).empty(), "no child");
    }
    checks.finish();
}

class PairedControllerDiscovery : public StandInRun {};

TEST_F(PairedControllerDiscovery, PartnersFromTheRedundancyRecords)
{
    environment("discovery_paired.json");
    EXPECT_CHILD_PASSES(partners());
}

TEST_F(PairedControllerDiscovery, UnreadableRecordIsReported)
{
    environment(
        "discovery_paired.json",
        R"([{"code": "0x8001", "opcode": "0x82", "target": "pairA", "count": 0, "sense_key": 4, "asc": "0x44", "ascq": 0}])");
    EXPECT_CHILD_PASSES(unreadableRecord());
}

} // namespace

}  // namespace paired_controller_discovery_test
