// The RAID-level and stripe-size tree a controller offers: levels and sizes
// for the limit-driven and the fixed tree, the default marks of the stripe
// profiles, and one build against the driver-library stand-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/attributes.h"
#include "interface/qorl_mod/capability.h"
#include "interface/storage_mod/logical_drive.h"
#include "reads/capability_controller_publisher.h"
#include "schema/array_controller.h"
#include "schema/mod_root.h"
#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace capability_controller_publisher_test {

namespace {

using namespace Operations;
using StandInTest::ChildChecks;

// An absent attribute reads as an empty text here, so callers need no hasAttribute check, but they
// also cannot tell absent from empty. The characters are copied into the returned std::string
// before the return expression ends, so a temporary behind c_str() is still alive at that point.
std::string attribute(const Core::Capability& node, const char* name)
{
    return node.hasAttribute(name) ? node.getValueString(name).c_str() : "";
}

// "RAID_0:16,32,*64 RAID_5:" — each level with its sizes, the default starred.
std::string describe(const Core::Capability& root)
{
    // The walk goes four generations deep: RAID class, level, stripe class, stripe size. Levels
    // and sizes appear in child order, so a change in publishing order changes the text even when
    // the set of levels stays the same.
    std::string text;
    for (auto raidClass = root.childrenBegin(); raidClass != root.childrenEnd(); ++raidClass)
        for (auto level = (*raidClass)->childrenBegin(); level != (*raidClass)->childrenEnd(); ++level) {
            if (!text.empty())
                text += " ";
            // Cuts the first 11 characters, so a value such as ATTR_VALUE_RAID_5 becomes RAID_5. A
            // level without the RAID attribute gives an empty text, on which substr throws
            // std::out_of_range, so the test fails with an exception instead of a text mismatch.
            text += attribute(**level, Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID)
                        .substr(std::string("ATTR_VALUE_").size()) +
                    ":";
            // Collected apart from text so the comma test sees this level's sizes alone. A level
            // with no sizes still keeps its name and colon, which is how the expected trees show
            // an offered level with nothing under it.
            std::string sizes;
            for (auto stripeClass = (*level)->childrenBegin(); stripeClass != (*level)->childrenEnd(); ++stripeClass)
                for (auto size = (*stripeClass)->childrenBegin(); size != (*stripeClass)->childrenEnd(); ++size) {
                    if (!sizes.empty())
                        sizes += ",";
                    // The mark is read from each size on its own. A level may therefore show no
                    // star, or several if the publisher marked several, and the comparison with
                    // the expected text catches both.
                    if (attribute(**size, Interface::QORLMod::Capability::ATTR_NAME_DEFAULT_VALUE) ==
                        Interface::QORLMod::Capability::ATTR_VALUE_DEFAULT_VALUE_TRUE)
                        sizes += "*";
                    sizes += attribute(**size, Interface::StorageMod::LogicalDrive::ATTR_NAME_STRIPE_SIZE);
                }
            text += sizes;
        }
    return text;
}

// The flags are positional and easy to swap: RAID 5, ADM mirror, ADG, RAID 50, RAID 60, parity
// groups. A row that needs a later flag must spell out the ones before it, as features(true,
// false, true, false, false, true) does for ADG plus parity groups.
RaidFeatures features(bool raid5, bool adm = false, bool adg = false, bool r50 = false, bool r60 = false,
                      bool mpg = false)
{
    RaidFeatures f;
    f.raid5Allowed = raid5;
    f.raid1ADMAllowed = adm;
    f.adg = adg;
    f.raid50Enabled = r50;
    f.raid60Enabled = r60;
    f.multipleParityGroups = mpg;
    return f;
}

IDENTIFY_CONTROLLER limits(std::uint16_t mirror, std::uint16_t parity, std::uint16_t dual)
{
    // The braces zero the whole reply, so nothing but the three stripe limits can influence a row.
    // The rows with a zero mirror limit expect the fixed tree, even when the other two limits are
    // 2048.
    IDENTIFY_CONTROLLER identify{};
    identify.wMaximumRAID01StripeSize = mirror;
    identify.wMaximumRAID45StripeSize = parity;
    identify.wMaximumRAID6StripeSize = dual;
    return identify;
}

// Among the profiles checked in PROFILE_ROWS this is the one with the wide mirror switch on. It
// lifts the mirror sizes from 512 to 1024 and moves their default from 256 to 512.
StripeProfile wideProfile()
{
    return chooseStripeProfile("", "ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_GARROW");
}

// One case for publishRaidCapabilities: its three inputs and the resulting tree written in the
// format of describe().
struct TreeRow {
    const char* name;
    IDENTIFY_CONTROLLER identify;
    StripeProfile profile;
    RaidFeatures features;
    // Must match describe() character for character, including level order, single spaces and the
    // colon after a level without sizes.
    const char* tree;
};

// In the limit-driven rows sizes double from 16 while they fit the limit: a parity limit of 300
// ends at 256, and a mirror limit of 15 leaves the level empty. A default above the limit is not
// replaced, so limit 128 with default 256 has no star. In the fixed rows ADM levels stay out even
// when allowed, parity groups bring in RAID 50 and 60 without their own flags, and a false RAID 5
// flag removes the parity levels whatever the other flags say.
const TreeRow TREE_ROWS[] = {
    {"limit256NoRaid5", limits(256, 0, 0), StripeProfile{}, features(false),
     "RAID_0:16,32,64,128,*256 RAID_1:16,32,64,128,*256 RAID_10:16,32,64,128,*256"},
    {"limit1024BaseStopsAt512", limits(1024, 0, 0), StripeProfile{}, features(false),
     "RAID_0:16,32,64,128,*256,512 RAID_1:16,32,64,128,*256,512 RAID_10:16,32,64,128,*256,512"},
    {"limit1024WideMirror", limits(1024, 0, 0), wideProfile(), features(false),
     "RAID_0:16,32,64,128,256,*512,1024 RAID_1:16,32,64,128,256,*512,1024 RAID_10:16,32,64,128,256,*512,1024"},
    {"limitBelow16EmptiesMirrors", limits(15, 300, 0), StripeProfile{}, features(true, true, true, true, true),
     "RAID_0: RAID_1: RAID_1ADM: RAID_10: RAID_10ADM: RAID_5:16,*32,64,128,256 RAID_6: RAID_50:16,*32,64,128,256 "
     "RAID_60:"},
    {"defaultNotOffered", limits(128, 0, 0), StripeProfile{}, features(false),
     "RAID_0:16,32,64,128 RAID_1:16,32,64,128 RAID_10:16,32,64,128"},
    {"limitTreeIgnoresParityGroups", limits(16, 16, 16), StripeProfile{}, features(true, false, false, false, false, true),
     "RAID_0:16 RAID_1:16 RAID_10:16 RAID_5:16"},
    {"fixedTreeNoAdm", limits(0, 2048, 2048), StripeProfile{}, features(true, true, true),
     "RAID_0:16,32,64,128,*256,512 RAID_1:16,32,64,128,*256,512 RAID_10:16,32,64,128,*256,512 "
     "RAID_5:16,*32,64,128 RAID_6:16,*32,64,128"},
    {"fixedTreeParityGroups", limits(0, 0, 0),
     chooseStripeProfile("ATTR_VALUE_CONTROLLER_NAME_EASTMERE", ""), features(true, false, true, false, false, true),
     "RAID_0:16,32,64,128,*256,512 RAID_1:16,32,64,128,*256,512 RAID_10:16,32,64,128,*256,512 "
     "RAID_5:16,32,64,*128,256,512 RAID_6:16,*32,64,128 RAID_50:16,*32,64,128,256,512 RAID_60:16,*32,64,128"},
    {"fixedTreeNoRaid5", limits(0, 0, 0), StripeProfile{}, features(false, true, true, true, true, true),
     "RAID_0:16,32,64,128,*256,512 RAID_1:16,32,64,128,*256,512 RAID_10:16,32,64,128,*256,512"},
};

TEST(ControllerCapabilities, LevelsAndStripeSizes)
{
    for (const TreeRow& row : TREE_ROWS) {
        SCOPED_TRACE(row.name);
        // A new root for each row, so that levels published for one row cannot show up in the text
        // of the next.
        Core::Capability root;
        publishRaidCapabilities(root, row.identify, row.profile, row.features);
        // A non-fatal check, so one failing row does not hide the rows after it; the trace above
        // names the row.
        EXPECT_EQ(describe(root), row.tree);
    }
}

TEST(ControllerCapabilities, RaidClassIsClosedSingleString)
{
    Core::Capability root;
    publishRaidCapabilities(root, limits(0, 0, 0), StripeProfile{}, features(false));
    // Fatal on purpose: the next statement dereferences the first child, which is undefined for an
    // empty root.
    ASSERT_NE(root.childrenBegin(), root.childrenEnd());
    // The first star takes the iterator to the child pointer, the second to the node. The
    // reference stays valid because root lives to the end of the test.
    const Core::Capability& raidClass = **root.childrenBegin();
    // The class node names the attribute its children vary, the same RAID attribute that
    // describe() reads from each level node.
    EXPECT_EQ(attribute(raidClass, Interface::QORLMod::Capability::ATTR_NAME_ATTRIBUTE_NAME),
              Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID);
    EXPECT_EQ(attribute(raidClass, Interface::QORLMod::Capability::ATTR_NAME_INSTANCE_TYPE),
              Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_STRING);
    EXPECT_EQ(attribute(raidClass, Interface::QORLMod::Capability::ATTR_NAME_CARDINALITY),
              Interface::QORLMod::Capability::ATTR_VALUE_CARDINALITY_SINGLE);
    EXPECT_EQ(attribute(raidClass, Interface::QORLMod::Capability::ATTR_NAME_INSTANCE_RANGE),
              Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
}

// One lookup in chooseStripeProfile. An empty controller or family text stands for a key that is
// not given, and with both empty the base profile is expected.
struct ProfileRow {
    const char* name;
    const char* controller;
    const char* family;
    std::string defaults;  // raid0 raid5 raid50 raid6, then switches
};

std::string summary(const StripeProfile& p)
{
    // The leading std::string makes each + a string concatenation rather than pointer arithmetic.
    // The last group has fixed positions for 512 parity, 512 dual parity and wide mirror, so PD-
    // means the first two are on and the third is off.
    return std::string(p.raid0) + " " + p.raid5 + " " + p.raid50 + " " + p.raid6 + " " + (p.parity512 ? "P" : "-") +
           (p.dualParity512 ? "D" : "-") + (p.wideMirrorLimit ? "W" : "-");
}

// The combined rows pin the lookup order. HARROWAY alone gives raid0 256, but with the PALVIK
// family the result is that family's 512; CALDRESS with the same family keeps 256. Neither key
// outranks the other in general, the earlier table row decides. A lower-case name matches nothing
// and falls back to the base values.
const ProfileRow PROFILE_ROWS[] = {
    {"base", "", "", "256 32 32 32 ---"},
    {"row1Model", "ATTR_VALUE_CONTROLLER_NAME_ABERLY", "", "256 256 32 256 PD-"},
    {"row4Model", "ATTR_VALUE_CONTROLLER_NAME_DRAVELON", "", "256 128 32 32 PD-"},
    {"row5Family", "", "ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_PALVIK", "512 128 32 128 PD-"},
    {"row6Family", "", "ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_FENWICK", "512 512 512 512 PD-"},
    {"row6WideFamily", "", "ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_GARROW", "512 512 512 512 PDW"},
    {"row7Family", "", "ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_HALVERN", "256 128 32 32 PD-"},
    {"row8Model", "ATTR_VALUE_CONTROLLER_NAME_GLENHOLT", "", "256 128 32 32 P--"},
    {"row9Model", "ATTR_VALUE_CONTROLLER_NAME_HARROWAY", "", "256 128 32 128 ---"},
    {"familyBeatsLaterName", "ATTR_VALUE_CONTROLLER_NAME_HARROWAY", "ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_PALVIK",
     "512 128 32 128 PD-"},
    {"earlyNameBeatsFamily", "ATTR_VALUE_CONTROLLER_NAME_CALDRESS", "ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_PALVIK",
     "256 32 32 32 PD-"},
    {"caseMatters", "attr_value_controller_name_aberly", "", "256 32 32 32 ---"},
};

TEST(ControllerCapabilities, StripeProfileFirstMatchingRowWins)
{
    for (const ProfileRow& row : PROFILE_ROWS) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(summary(chooseStripeProfile(row.controller, row.family)), row.defaults);
    }
}

TEST(ControllerCapabilities, NoControllerGivesAnEmptyRoot)
{
    Common::shared_ptr<Core::Device> root = (new Schema::ModRoot())->getSharedThis();
    // The ModRoot itself is passed in, so the builder gets a device tree that holds no array
    // controller.
    const Common::shared_ptr<Core::Capability> tree = buildControllerCapabilities(root);
    // The builder must return a tree even with nothing to offer; a null pointer would fail here,
    // before the dereference below.
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->childrenBegin(), tree->childrenEnd());
}

// Body of a child process run through EXPECT_CHILD_PASSES. It is declared as not returning, so
// checks.finish() has to end the process and must stay the last statement.
[[noreturn]] void buildTree(bool expectLevels)
{
    ChildChecks checks;
    Common::shared_ptr<Core::Device> root = (new Schema::ModRoot())->getSharedThis();
    Common::shared_ptr<Core::Device> controller(
        new Schema::ArrayController(StandInHandles::controller(), false, 32, 128, "stand-in"));
    // Attached to the root before the build, so the controller is part of a device tree when the
    // builder is called with it.
    root->publishDevice(controller);
    const Common::shared_ptr<Core::Capability> tree = buildControllerCapabilities(controller);
    const std::string levels = describe(*tree);
    // rfind with position 0 can match at the start alone, which makes it a prefix test. With
    // expectLevels false the check demands just that the text does not begin with RAID_0, which an
    // empty tree satisfies; the text is added to the message for diagnosis.
    checks.expect(expectLevels == (levels.rfind("RAID_0:", 0) == 0), "levels " + levels);
    checks.finish();
}

class ControllerCapabilitiesRead : public StandInRun {
protected:
    // Returns the opcodes of the logged control calls with code 0x8001, in log order. Calls with
    // other codes are left out, so they do not disturb the comparison.
    std::vector<std::string> opcodes() const
    {
        std::vector<std::string> sent;
        for (auto line : logged("control"))
            if (line["code"] == "0x8001")
                sent.push_back(line["opcode"]);
        return sent;
    }
};

TEST_F(ControllerCapabilitiesRead, OneIdentifyBuildsTheTree)
{
    environment("devices_local_controller.json");
    EXPECT_CHILD_PASSES(buildTree(true));
    // Comparing the whole vector checks the count as well: a second 0x8001 call, even with the
    // same opcode, would fail the test.
    EXPECT_EQ(opcodes(), (std::vector<std::string>{"0x11"}));
}

TEST_F(ControllerCapabilitiesRead, FailedIdentifyOffersNothing)
{
    // The second argument describes a failure for opcode 0x11, the same command the successful run
    // is seen to send, so the build has no usable IDENTIFY reply.
    environment("devices_local_controller.json",
                R"([{"code": "0x8001", "opcode": "0x11", "sense_key": 4, "asc": "0x44", "ascq": 0}])");
    EXPECT_CHILD_PASSES(buildTree(false));
}

}  // namespace

}  // namespace capability_controller_publisher_test
