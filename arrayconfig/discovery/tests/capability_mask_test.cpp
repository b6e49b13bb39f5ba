// The seven capability-mask switches: what each run of the operation leaves
// switched on, and the capabilities that show it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/capability_mask.h"
#include "schema/mod_root.h"

namespace capability_mask_test {

namespace {

using Interface::StorageMod::CapabilityMaskSwitches;
using Interface::StorageMod::GlobalCapabilityMaskClass;
using Operations::WriteSetCapabilityMask;

// The switches in the operation's table order, as one row of flags.
struct Switches {
    // The order of the members is part of the test: current() and the expected rows fill them by
    // position, so a member moved here must move in both places too.
    bool experimental, zrq, alignment, generic, offline, acoustic, sornik;
    // Compares all seven flags, so a row also fails when a run changes a switch it did not name.
    bool operator==(const Switches&) const = default;
};

// Takes a copy of static members that are spread over two classes. The initialisers must stay in
// the order of the members of Switches, since swapping two bools would still compile.
Switches current()
{
    return {CapabilityMaskSwitches::m_EnableExperimental,
            CapabilityMaskSwitches::m_EnableZRQMasking,
            GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport,
            CapabilityMaskSwitches::m_EnableGenericControllerSupport,
            GlobalCapabilityMaskClass::m_EnableOfflineSupport,
            CapabilityMaskSwitches::m_EnableAcousticDebug,
            CapabilityMaskSwitches::m_EnableSornikDebug};
}

// The switches are static and outlive a test. One that is missing here would carry its value into
// the next row or test.
void reset()
{
    CapabilityMaskSwitches::m_EnableExperimental = CapabilityMaskSwitches::m_EnableZRQMasking = false;
    CapabilityMaskSwitches::m_EnableGenericControllerSupport = CapabilityMaskSwitches::m_EnableAcousticDebug = false;
    CapabilityMaskSwitches::m_EnableSornikDebug = false;
    GlobalCapabilityMaskClass::m_EnableLDAlignmentSupport = GlobalCapabilityMaskClass::m_EnableOfflineSupport = false;
}

// The action is a plain number so that a row can hold one the operation refuses. Here 8 is used in
// the rows whose entries are meant to be accepted and 0 in the row that must fail.
struct Entry {
    int action;
    const char* name;
    const char* value;
};

// All entries go to one operation in list order and are then run by a single visit, which is what
// lets the table test overriding and stopping part-way. It returns success alone; the effect is
// read separately with current().
bool perform(const std::vector<Entry>& entries)
{
    WriteSetCapabilityMask operation;
    for (const Entry& entry : entries)
        operation.setArgument({static_cast<Core::DeviceOperation::EnAction>(entry.action),
                               {entry.name, Core::AttributeValue(entry.value)}});
    Schema::ModRoot root;
    const bool success = operation.visit(root).isSuccess();
    operation.clearArguments();
    return success;
}

// Clearing on both sides keeps the tests independent of their order and leaves nothing switched on
// for other tests in the same process.
class CapabilityMask : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
};

TEST_F(CapabilityMask, RunsSetTheSwitchesTheyName)
{
    const Switches none{};
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        bool success;
        Switches after;
    };
    // Flags are in the order of Switches. In the unknown-name row the ZRQ entry is applied first,
    // the bad name then ends the run, and the generic controller entry is not reached, so the
    // result is {false, true, false, false, false, false, false}: what was done before the failure
    // is not undone.
    const Case cases[] = {
        {"no arguments", {}, true, none},
        {"offline on",
         {{8, "ATTR_NAME_CAPABILITY_MASK_OFFLINE", "ATTR_VALUE_CAPABILITY_MASK_OFFLINE_ENABLE"}},
         true,
         {false, false, false, false, true, false, false}},
        {"experimental also switches alignment",
         {{8, "ATTR_NAME_CAPABILITY_MASK_EXPERIMENTAL", "ATTR_VALUE_CAPABILITY_MASK_EXPERIMENTAL_ENABLE"}},
         true,
         {true, false, true, false, false, false, false}},
        {"a later entry overrides: experimental on, alignment off",
         {{8, "ATTR_NAME_CAPABILITY_MASK_EXPERIMENTAL", "ATTR_VALUE_CAPABILITY_MASK_EXPERIMENTAL_ENABLE"},
          {8, "ATTR_NAME_CAPABILITY_MASK_LD_ALIGNMENT", "ATTR_VALUE_CAPABILITY_MASK_LD_ALIGNMENT_DISABLE"}},
         true,
         {true, false, false, false, false, false, false}},
        {"experimental on then off clears both",
         {{8, "ATTR_NAME_CAPABILITY_MASK_EXPERIMENTAL", "ATTR_VALUE_CAPABILITY_MASK_EXPERIMENTAL_ENABLE"},
          {8, "ATTR_NAME_CAPABILITY_MASK_EXPERIMENTAL", "ATTR_VALUE_CAPABILITY_MASK_EXPERIMENTAL_DISABLE"}},
         true,
         none},
        {"another value for a known mask changes nothing",
         {{8, "ATTR_NAME_CAPABILITY_MASK_ZRQ", "ATTR_VALUE_CAPABILITY_MASK_OFFLINE_ENABLE"}},
         true,
         none},
        {"an unknown name stops the run",
         {{8, "ATTR_NAME_CAPABILITY_MASK_ZRQ", "ATTR_VALUE_CAPABILITY_MASK_ZRQ_ENABLE"},
          {8, "ATTR_NAME_CAPABILITY_MASK_NONE", "x"},
          {8, "ATTR_NAME_CAPABILITY_MASK_GENERIC_CONTROLLER", "ATTR_VALUE_CAPABILITY_MASK_GENERIC_CONTROLLER_ENABLE"}},
         false,
         {false, true, false, false, false, false, false}},
        {"another action fails and changes nothing",
         {{0, "ATTR_NAME_CAPABILITY_MASK_ACOUSTIC_DEBUG", "ATTR_VALUE_CAPABILITY_MASK_ACOUSTIC_DEBUG_ENABLE"}},
         false,
         none},
        {"the debug masks",
         {{8, "ATTR_NAME_CAPABILITY_MASK_ACOUSTIC_DEBUG", "ATTR_VALUE_CAPABILITY_MASK_ACOUSTIC_DEBUG_ENABLE"},
          {8, "ATTR_NAME_CAPABILITY_MASK_SORNIK_DEBUG", "ATTR_VALUE_CAPABILITY_MASK_SORNIK_DEBUG_ENABLE"},
          {8, "ATTR_NAME_CAPABILITY_MASK_GENERIC_CONTROLLER", "ATTR_VALUE_CAPABILITY_MASK_GENERIC_CONTROLLER_ENABLE"}},
         true,
         {false, false, false, true, false, true, true}},
    };
    for (const Case& c : cases) {
        // Without this a row would start from the switches the previous row left on.
        reset();
        EXPECT_EQ(perform(c.entries), c.success) << c.what;
        EXPECT_TRUE(current() == c.after) << c.what;
    }
}

TEST_F(CapabilityMask, CapabilitiesShowEachSwitchOnce)
{
    // Turns on one switch of the seven, so the loop below sees both the enabled and the disabled
    // form of the markers.
    perform({{8, "ATTR_NAME_CAPABILITY_MASK_OFFLINE", "ATTR_VALUE_CAPABILITY_MASK_OFFLINE_ENABLE"}});
    WriteSetCapabilityMask operation;
    const Common::shared_ptr<Core::Capability> root = operation.buildCapabilities(Common::shared_ptr<Core::Device>());
    const char* const names[] = {"EXPERIMENTAL",   "ZRQ",         "LD_ALIGNMENT", "GENERIC_CONTROLLER", "OFFLINE",
                                 "ACOUSTIC_DEBUG", "SORNIK_DEBUG"};
    std::size_t index = 0;
    for (auto maskClass = root->childrenBegin(); maskClass != root->childrenEnd(); ++maskClass, ++index) {
        // Must stop the test before names[index] is read, because an eighth class would index past
        // the array.
        ASSERT_LT(index, 7u);
        const std::string argument = std::string("ATTR_NAME_CAPABILITY_MASK_") + names[index];
        EXPECT_EQ((*maskClass)->getValueString("ATTR_NAME_ATTRIBUTE_NAME"), argument.c_str());
        std::vector<std::string> instances;
        for (auto instance = (*maskClass)->childrenBegin(); instance != (*maskClass)->childrenEnd(); ++instance) {
            // Each instance becomes one string, with "*" for current and "+" for default, in that
            // order. For ZRQ the pair is "..._ENABLE" and "..._DISABLE*+"; for OFFLINE it is
            // "..._ENABLE*" and "..._DISABLE+".
            std::string text = (*instance)->getValueString(argument.c_str()).c_str();
            if ((*instance)->hasAttribute("ATTR_NAME_CURRENT_VALUE"))
                text += "*";
            if ((*instance)->hasAttribute("ATTR_NAME_DEFAULT_VALUE"))
                text += "+";
            instances.push_back(text);
        }
        const std::string value = std::string("ATTR_VALUE_CAPABILITY_MASK_") + names[index];
        // Index 4 is OFFLINE in names, the switch turned on above. The default marker stays on
        // DISABLE whichever value is current.
        const bool on = index == 4;
        EXPECT_EQ(instances, (std::vector<std::string>{value + "_ENABLE" + (on ? "*" : ""),
                                                       value + "_DISABLE" + (on ? "" : "*") + "+"}))
            << names[index];
    }
    // Catches too few classes, which the loop by itself would let pass.
    EXPECT_EQ(index, 7u);
    // The filter gets a null device and must still report the operation as available.
    EXPECT_TRUE(operation.getFilter()->evaluate(Common::shared_ptr<Core::Device>()).isAvailable());
}

} // namespace

}  // namespace capability_mask_test
