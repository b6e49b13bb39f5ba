/*
 * Tests the plan that decides, call by call, whether a simulated failure replaces the normal
 * answer. Rules are read from JSON and then offered hand-made call descriptions. Each rule counts
 * its own matching calls, so the order and number of checks in a test are part of what it proves.
 */
#include "faults.h"

#include <gtest/gtest.h>

namespace faults_test {

using namespace StandIn;

namespace {

CallDescription bmic(const std::string& target, std::uint32_t opcode) {
    CallDescription call;
    call.entry = "control";
    call.target = target;
    call.code = 0x8001;
    call.opcode = opcode;
    return call;
}

TEST(FaultPlan, FiresOnTheNthMatchingCallOnly) {
    FaultPlan plan;
    plan.add(Json::parse(R"([{"code": "0x8001", "opcode": "0x64", "nth": 2, "status": "0x80000010"}])"), "faults");
    EXPECT_FALSE(plan.check(bmic("c", 0x64)));
    EXPECT_FALSE(plan.check(bmic("c", 0x11)));  // does not match: not counted
    const auto fired = plan.check(bmic("c", 0x64));
    ASSERT_TRUE(fired);
    EXPECT_EQ(fired->status, 0x80000010u);
    // Without a count a rule fires once, so the third match passes again.
    EXPECT_FALSE(plan.check(bmic("c", 0x64)));
}

TEST(FaultPlan, CountWidensTheWindowAndZeroMeansForever) {
    FaultPlan plan;
    plan.add(Json::parse(R"([{"target": "a", "nth": 1, "count": 2, "sense_key": 6, "asc": "0x29"},
                             {"target": "b", "nth": 3, "count": 0, "command_status": 4}])"),
             "faults");
    EXPECT_TRUE(plan.check(bmic("a", 1)));
    EXPECT_TRUE(plan.check(bmic("a", 1)));
    EXPECT_FALSE(plan.check(bmic("a", 1)));
    // Rule b opens its window at the third match, and its count of 0 never closes it: two calls
    // pass and all five in the loop fail.
    EXPECT_FALSE(plan.check(bmic("b", 1)));
    EXPECT_FALSE(plan.check(bmic("b", 1)));
    for (int i = 0; i < 5; ++i) {
        const auto fired = plan.check(bmic("b", 1));
        ASSERT_TRUE(fired);
        // Rules are numbered from 0 in the order of the list.
        EXPECT_EQ(fired->rule, 1u);
        EXPECT_EQ(fired->completion.commandStatus, 4);
    }
}

TEST(FaultPlan, SenseRulesBuildACheckCondition) {
    FaultPlan plan;
    plan.add(Json::parse(R"([{"sense_key": 2, "asc": 4, "ascq": 1}])"), "faults");
    const auto fired = plan.check(bmic("c", 0x11));
    ASSERT_TRUE(fired);
    // No call status is set: the call itself succeeds, and the failure shows only in the
    // completion.
    EXPECT_FALSE(fired->status);
    EXPECT_EQ(fired->completion.scsiStatus, 2);
    EXPECT_EQ(fired->completion.commandStatus, 1);
    EXPECT_TRUE(fired->completion.hasSense);
    EXPECT_EQ(fired->completion.senseKey, 2);
    EXPECT_EQ(fired->completion.asc, 4);
    EXPECT_EQ(fired->completion.ascq, 1);
}

TEST(FaultPlan, MatchesOtherEntriesByTypeIndexAndClass) {
    FaultPlan plan;
    plan.add(Json::parse(R"([{"entry": "enum", "type": "0x8000", "index": 1, "status": 5},
                             {"entry": "getinfo", "class": 1, "target": "x", "status": 7}])"),
             "faults");
    // Empty braces leave a field unset; the two numbers are the type and the index.
    CallDescription enumeration{"enum", "root", {}, {}, 0x8000, 0, {}, {}};
    EXPECT_FALSE(plan.check(enumeration));
    enumeration.index = 1;
    EXPECT_EQ(plan.check(enumeration)->status, 5u);
    CallDescription info{"getinfo", "x", {}, {}, {}, {}, 1, {}};
    EXPECT_EQ(plan.check(info)->status, 7u);
}

TEST(FaultPlan, RejectsMalformedRules) {
    // In order: not a list, no effect, two effects at once, a position of zero, sense data for a
    // call that is not a command, a misspelt key, and a sense key too large for a byte.
    const char* cases[] = {
        R"({"status": 1})",
        R"([{"opcode": 1}])",
        R"([{"status": 1, "sense_key": 6}])",
        R"([{"nth": 0, "status": 1}])",
        R"([{"entry": "enum", "sense_key": 6}])",
        R"([{"stauts": 1}])",
        R"([{"sense_key": 256}])",
    };
    for (const char* text : cases) {
        FaultPlan plan;
        EXPECT_THROW(plan.add(Json::parse(text), "faults"), FixtureError) << text;
    }
}

}  // namespace

}  // namespace faults_test
