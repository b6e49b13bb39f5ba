/*
 * Checks the one-line name shown for a controller or storage system, built from its model, slot,
 * blade bay, box and location attributes. Each test hangs fresh devices below a scoped root,
 * publishes attributes on them and compares the whole text. The name is asked for in two ways,
 * with the process's display texts and with an empty mapper pointer, and the two differ in wording
 * and in what they do when data is missing.
 */
#include "texts/controller_display_name.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

#include "testing/test_schema.h"

namespace controller_display_name_test {

namespace {

// An initializer_list does not own its pairs. Braced arguments live until the end of the call,
// which is long enough because publish copies each name and value into new objects before it
// returns.
typedef std::initializer_list<std::pair<const char*, const char*> > Attributes;

// Publishing a name again replaces its earlier value; the storage box test relies on this to
// change a system's model.
void publish(Core::Device& device, Attributes attributes)
{
    for (const auto& [name, value] : attributes) {
        device.publishAttribute(Core::AttributePair(Common::string(name), Core::AttributeValue(value)));
    }
}

// The five values differ so that the expected "(1,2,3,4,5)" also proves the order in which the
// parts are printed.
const Attributes LOCATION = {{"ATTR_NAME_CABINET", "1"},
                             {"ATTR_NAME_CELL", "2"},
                             {"ATTR_NAME_IO_CABINET", "3"},
                             {"ATTR_NAME_IO_BAY", "4"},
                             {"ATTR_NAME_IO_CHASSIS", "5"}};

// googletest builds a new fixture object for each test, so the root and the key counter start
// afresh every time.
class ControllerDisplayName : public testing::Test {
protected:
    Common::shared_ptr<Core::Device> addController(const Common::shared_ptr<Core::Device>& parent, Attributes attributes)
    {
        // Counting up gives each controller of a test its own key: C1, C2 and so on. Sixteen
        // characters hold the letter, any int and the terminator.
        char key[16];
        std::snprintf(key, sizeof(key), "C%d", ++m_count);
        Common::shared_ptr<Core::Device> controller(new TestSchema::Controller(key));
        parent->publishDevice(controller);
        publish(*controller, attributes);
        return controller;
    }
    std::string withMapper(const Common::shared_ptr<Core::Device>& device)
    {
        return getControllerDisplayName(device).c_str();
    }
    std::string withoutMapper(const Common::shared_ptr<Core::Device>& device)
    {
        // The empty pointer selects the fixed texts, whatever the default mapper holds.
        return controllerDisplayName(device, Common::shared_ptr<VXWRKTCOMMON::StringMapper>()).c_str();
    }

    TestSchema::ScopedRoot m_root;
    int m_count = 0;
};

TEST_F(ControllerDisplayName, WithoutMapperUsesFixedTexts)
{
    const auto plain = addController(m_root.get(), {{"ATTR_NAME_SLOT", "3"}});
    publish(*plain, LOCATION);
    EXPECT_EQ(withoutMapper(plain), "Brivane Controller in slot 3 (1,2,3,4,5)");

    const auto embedded = addController(m_root.get(), {{"ATTR_NAME_SLOT", "0"}, {"ATTR_NAME_MARKETING_NAME", "M"}});
    EXPECT_EQ(withoutMapper(embedded), "M in Embedded Slot");

    const auto unknown = addController(m_root.get(), {{"ATTR_NAME_SLOT", "ATTR_VALUE_SLOT_UNKNOWN"}});
    EXPECT_EQ(withoutMapper(unknown), "Brivane Controller in Unknown Slot");

    // Without a slot the location is dropped as well, although all five parts are published.
    const auto noSlot = addController(m_root.get(), {});
    publish(*noSlot, LOCATION);
    EXPECT_EQ(withoutMapper(noSlot), "Brivane Controller");

    // This type needs no slot: the name is a fixed prefix and the marketing name.
    const auto nonRaid = addController(m_root.get(), {{"ATTR_NAME_TYPE", "ATTR_VALUE_TYPE_NON_BRIVANE_CONTROLLER"},
                                                       {"ATTR_NAME_MARKETING_NAME", "HBA 9"}});
    EXPECT_EQ(withoutMapper(nonRaid), "Non Brivane Controller: HBA 9");
}

TEST_F(ControllerDisplayName, WithoutMapperStorageSystemWithBoxOnly)
{
    Common::shared_ptr<Core::Device> system(new TestSchema::StorageSystem("S1"));
    m_root->publishDevice(system);
    publish(*system, {{"ATTR_NAME_BOX_NAME", "Box 1"}});
    // The system has no model name, so nothing stands before " in " and the leading blank is
    // expected.
    EXPECT_EQ(withoutMapper(system), " in Box 1");
}

TEST_F(ControllerDisplayName, WithMapperBySlotAndBlade)
{
    const char* model = "ATTR_VALUE_CONTROLLER_NAME_ORVANTE";
    const std::string modelText = getDisplayText(model).c_str();
    // getDisplayText returns the key itself when the table has no row. Stopping here keeps the
    // cases below from being built on a raw constant.
    ASSERT_NE(modelText, model);
    struct Case {
        const char* name;
        const char* slot;
        const char* blade;  // nullptr: no blade attribute
        // Owns its text, since it is joined at run time from modelText.
        std::string expected;
    };
    const Case cases[] = {
        {"numbered", "3", nullptr, modelText + " in Slot 3 (1,2,3,4,5)"},
        {"embedded", "0", nullptr, modelText + " in Slot 0 (Embedded) (1,2,3,4,5)"},
        {"unknown", "ATTR_VALUE_SLOT_UNKNOWN", "2", modelText + " in Unknown Slot (1,2,3,4,5)"},
        {"blade", "3", "2", modelText + " in Blade Bay 2 : Slot 3 (1,2,3,4,5)"},
        {"bladeEmbedded", "0", "2", modelText + " in Blade Bay 2 : Embedded Slot (1,2,3,4,5)"},
        {"bladeBayZeroIsNoBlade", "3", "0", modelText + " in Slot 3 (1,2,3,4,5)"},
    };
    // Every case gets its own controller, so a blade attribute of one case cannot reach the next.
    // An unknown slot wins over blade bay 2, and bay "0" counts as no blade.
    for (const Case& c : cases) {
        const auto controller = addController(m_root.get(), {{"ATTR_NAME_CONTROLLER_NAME", model}, {"ATTR_NAME_SLOT", c.slot}});
        publish(*controller, LOCATION);
        if (c.blade != nullptr) {
            publish(*controller, {{"ATTR_NAME_BLADE_SLOT", c.blade}});
        }
        EXPECT_EQ(withMapper(controller), c.expected) << c.name;
    }
}

// With the mapper, a model without a text or a missing slot gives up the whole name, whereas the
// fixed texts still yield "Brivane Controller".
TEST_F(ControllerDisplayName, WithMapperUnknownModelOrMissingSlot)
{
    const auto unknownModel =
        addController(m_root.get(), {{"ATTR_NAME_CONTROLLER_NAME", "NOT_A_MODEL"}, {"ATTR_NAME_SLOT", "1"}});
    EXPECT_EQ(withMapper(unknownModel), "Unknown Controller");
    const auto noSlot = addController(m_root.get(), {{"ATTR_NAME_CONTROLLER_NAME", "ATTR_VALUE_CONTROLLER_NAME_ORVANTE"}});
    EXPECT_EQ(withMapper(noSlot), "Unknown Controller");
}

TEST_F(ControllerDisplayName, WithMapperNonRaidController)
{
    const auto bare = addController(m_root.get(), {{"ATTR_NAME_TYPE", "ATTR_VALUE_TYPE_NON_BRIVANE_CONTROLLER"}});
    EXPECT_EQ(withMapper(bare), "ATTR_VALUE_TYPE_NON_BRIVANE_CONTROLLER");
    // This marketing name has the shape of a placeholder, a digit after "<" and a closing ">", and
    // must still come out unchanged.
    publish(*bare, {{"ATTR_NAME_MARKETING_NAME", "<0x> HBA"}});
    EXPECT_EQ(withMapper(bare), "Non Brivane Controller: <0x> HBA");
}

// Below a storage system the name comes from the system's model and box; the controller's own
// model, slot and location do not appear.
TEST_F(ControllerDisplayName, WithMapperControllerInAStorageBox)
{
    Common::shared_ptr<Core::Device> system(new TestSchema::StorageSystem("S2"));
    m_root->publishDevice(system);
    publish(*system, {{"ATTR_NAME_BOX_NAME", "Rack 7"}, {"ATTR_NAME_STORAGE_SYSTEM_NAME", "ATTR_VALUE_STORAGE_SYSTEM_NAME_HALCYON"}});
    const auto controller = addController(system, {{"ATTR_NAME_CONTROLLER_NAME", "ATTR_VALUE_CONTROLLER_NAME_ORVANTE"},
                                                   {"ATTR_NAME_SLOT", "1"}});
    publish(*controller, LOCATION);
    const std::string systemText = getDisplayText("ATTR_VALUE_STORAGE_SYSTEM_NAME_HALCYON").c_str();
    EXPECT_EQ(withMapper(controller), systemText + " in Rack 7");
    // From the box itself the search goes down to its controller.
    EXPECT_EQ(withMapper(system), systemText + " in Rack 7");

    publish(*system, {{"ATTR_NAME_STORAGE_SYSTEM_NAME", "NOT_A_SYSTEM"}});
    EXPECT_EQ(withMapper(controller), "Unknown Controller");
}

// The box name alone is not enough here: with no controller below the system the result is the
// unknown text, while the fixed texts would give " in " and the box.
TEST_F(ControllerDisplayName, WithMapperBoxWithoutControllerIsUnknown)
{
    Common::shared_ptr<Core::Device> system(new TestSchema::StorageSystem("S3"));
    m_root->publishDevice(system);
    publish(*system, {{"ATTR_NAME_BOX_NAME", "Empty"}});
    EXPECT_EQ(withMapper(system), "Unknown Controller");
}

}  // namespace

}  // namespace controller_display_name_test
