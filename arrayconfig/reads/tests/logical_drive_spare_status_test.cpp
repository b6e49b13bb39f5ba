// Spare-status flags of a logical drive from bSpareStatus: the six
// experimental flags with the experimental switch on and off, and the two
// predictive-rebuild flags by the owning controller's setting. Expected texts
// are written out by hand (each attribute text is its own name).
#include <gtest/gtest.h>

#include "discovery/capability_mask.h"
#include "reads/logical_drive_information_read.h"
#include "reads/tests/logical_drive_tree.h"
#include "schema/global_capability_mask.h"
#include "schema/mod_root.h"

namespace logical_drive_spare_status_test {

namespace {

using LogicalDriveTree::Expectations;
using LogicalDriveTree::Tree;
using Operations::ReadLogicalDriveInfo;
using Interface::StorageMod::GlobalCapabilityMaskClass;

// Middle parts of the attribute names. The same part goes into the name and the value text, so a
// flag added here is expected by all the tests that use experimental().
const char* const EXPERIMENTAL[] = {
    "DESIGNATED", "REBUILDING", "SPARE_REBUILT", "ONLINE_SPARE_FAILED", "ACTIVATED", "AVAILABLE_FOR_ACTIVATION",
};

// The six experimental flags all TRUE, all FALSE, or all absent ("").
Expectations experimental(const char* truth)
{
    Expectations expected;
    for (const char* flag : EXPERIMENTAL) {
        // For DESIGNATED and TRUE this pairs ATTR_NAME_VOLUME_SPARE_STATUS_DESIGNATED with
        // ATTR_VALUE_VOLUME_SPARE_STATUS_DESIGNATED_TRUE. An empty truth leaves the value empty,
        // which expects the attribute to be absent.
        const std::string name = std::string("ATTR_NAME_VOLUME_SPARE_STATUS_") + flag;
        const std::string value =
            *truth == '\0' ? "" : std::string("ATTR_VALUE_VOLUME_SPARE_STATUS_") + flag + "_" + truth;
        expected.emplace_back(name, value);
    }
    return expected;
}

// The two predictive flags take separate truths because each follows its own bit, unlike the
// experimental six, which share one. An empty truth again expects absence.
Expectations predictive(const char* active, const char* complete)
{
    auto value = [](const char* flag, const char* truth) {
        return *truth == '\0' ? std::string() : std::string("ATTR_VALUE_VOLUME_SPARE_STATUS_") + flag + "_" + truth;
    };
    return {{"ATTR_NAME_VOLUME_SPARE_STATUS_PREDICTIVE_REBUILD_ACTIVE", value("PREDICTIVE_REBUILD_ACTIVE", active)},
            {"ATTR_NAME_VOLUME_SPARE_STATUS_PREDICTIVE_REBUILD_COMPLETE",
             value("PREDICTIVE_REBUILD_COMPLETE", complete)}};
}

// Takes the first list by value, so it can be extended and returned without changing the caller's
// list.
Expectations joined(Expectations first, const Expectations& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

class LogicalDriveSpareStatus : public ::testing::Test {
protected:
    // The switches are process-wide: every test leaves them as the program
    // starts (the experimental mask also turns on the alignment switch).
    void TearDown() override
    {
        // gtest runs TearDown even after a failed ASSERT, so a test that stops halfway cannot
        // leave a switch on for the next one.
        GlobalCapabilityMaskClass::m_EnableExperimental = false;
        GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport = false;
    }

    // Runs the publisher on a block in which only bSpareStatus is filled in, so the flags can come
    // from nowhere else but the switch and the controller setting.
    static void publish(Tree& tree, std::uint8_t spareStatus)
    {
        Common::copy_ptr<LOGICAL_DRIVE_STATUS> status(1, false, sizeof(LOGICAL_DRIVE_STATUS));
        status->bSpareStatus = spareStatus;
        ReadLogicalDriveInfo::publishSpareStatus(tree.get(), status);
    }

    // The setting belongs to the controller above the drive and is a private attribute holding a
    // string. Call this before publish(), which looks at it while it runs.
    static void rebuildPredictively(Tree& tree)
    {
        tree.controller->publishPrivateAttribute(
            Core::PrivateAttributePair("ATTR_NAME_PREDICTIVE_SPARE_REBUILD",
                                       Common::Any(Common::string("ATTR_VALUE_PREDICTIVE_SPARE_REBUILD_ENABLED"))));
    }
};

TEST_F(LogicalDriveSpareStatus, FlagsFollowTheSwitchAndTheControllerSetting)
{
    struct Row {
        const char* name;
        bool experimentalOn;
        bool predictiveOn;
        std::uint8_t spareStatus;
        Expectations expected;
    };
    // Bit 0 alone decides all six experimental flags: 0x01 makes them TRUE, while 0xFE, with the
    // seven other bits set, makes them FALSE. Bit 6 (0x40) is predictive rebuild active and bit 7
    // (0x80) complete. 0x41 sets bits 0 and 6, so both groups answer from the same byte without
    // disturbing each other.
    const Row rows[] = {
        {"as the program starts: switch off, nothing experimental", false, false, 0xFF,
         joined(experimental(""), predictive("", ""))},
        {"switch on, bit 0 set", true, false, 0x01, joined(experimental("TRUE"), predictive("", ""))},
        {"switch on, bit 0 clear though other bits set", true, false, 0xFE,
         joined(experimental("FALSE"), predictive("", ""))},
        {"predictive rebuild: both bits", false, true, 0xC0, joined(experimental(""), predictive("TRUE", "TRUE"))},
        {"predictive rebuild: active only", false, true, 0x40, joined(experimental(""), predictive("TRUE", "FALSE"))},
        {"predictive rebuild: complete only", false, true, 0x80,
         joined(experimental(""), predictive("FALSE", "TRUE"))},
        {"predictive rebuild: neither", false, true, 0x00, joined(experimental(""), predictive("FALSE", "FALSE"))},
        {"both at once", true, true, 0x41, joined(experimental("TRUE"), predictive("TRUE", "FALSE"))},
    };
    for (const Row& row : rows) {
        // Assigned for each row, on or off, so no row inherits the switch from the one before.
        GlobalCapabilityMaskClass::m_EnableExperimental = row.experimentalOn;
        Tree tree;
        if (row.predictiveOn)
            rebuildPredictively(tree);
        publish(tree, row.spareStatus);
        tree.expect(row.expected, row.name);
    }
}

TEST_F(LogicalDriveSpareStatus, ControllerWithAnotherSettingGetsNoPredictiveFlags)
{
    Tree tree;
    // The setting is present but with another value, and 0xC0 has both predictive bits set. The
    // flags must still stay out, so the publisher has to compare the value; finding the attribute
    // is not enough.
    tree.controller->publishPrivateAttribute(Core::PrivateAttributePair(
        "ATTR_NAME_PREDICTIVE_SPARE_REBUILD", Common::Any(Common::string("ATTR_VALUE_PREDICTIVE_SPARE_REBUILD_DISABLED"))));
    publish(tree, 0xC0);
    tree.expect(predictive("", ""), "another setting");
}

TEST_F(LogicalDriveSpareStatus, FlagsLeftOutKeepTheirEarlierValue)
{
    Tree tree;
    GlobalCapabilityMaskClass::m_EnableExperimental = true;
    publish(tree, 0x01);
    GlobalCapabilityMaskClass::m_EnableExperimental = false;
    // With the switch on, 0x00 would turn the flags to FALSE; with it off they are neither
    // rewritten nor removed. The TRUE left from the first call proves both.
    publish(tree, 0x00);
    tree.expect(experimental("TRUE"), "switched off after a read");
}

TEST_F(LogicalDriveSpareStatus, TheCapabilityMaskOperationTurnsTheFlagsOnAndOff)
{
    // The order matters: the disabling pass starts with the switch on, as the enabling pass left
    // it, and so shows that the operation really turns it off.
    for (const char* value :
         {"ATTR_VALUE_CAPABILITY_MASK_EXPERIMENTAL_ENABLE", "ATTR_VALUE_CAPABILITY_MASK_EXPERIMENTAL_DISABLE"}) {
        Operations::WriteSetCapabilityMask operation;
        operation.setArgument(
            {Core::DeviceOperation::eActionApply, {"ATTR_NAME_CAPABILITY_MASK_EXPERIMENTAL", Core::AttributeValue(value)}});
        Schema::ModRoot root;
        ASSERT_TRUE(operation.visit(root).isSuccess()) << value;
        operation.clearArguments();
        // A new tree for each value, since flags published while the switch was on would otherwise
        // stay on the drive and hide the effect of turning it off.
        Tree tree;
        publish(tree, 0x01);
        tree.expect(experimental(std::string(value).ends_with("_ENABLE") ? "TRUE" : ""), value);
    }
}

}  // namespace

}  // namespace logical_drive_spare_status_test
