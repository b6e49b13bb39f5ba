// The allow list of controller and storage-system models and the lookups
// that name discovery's candidates. Expected values are the product table's
// documented shape and hand-picked rows, not the lookups' own output.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "discovery/allowed_controller_discovery.h"
#include "discovery/capability_mask.h"
#include "discovery/product_table.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/mod_root.h"
#include "interface/storage_mod/storage_system.h"
#include "schema/array_controller.h"
#include "schema/mod_root.h"
#include "schema/storage_system.h"

namespace StorageRoot = Interface::StorageMod::ModRoot;

namespace allowed_controller_discovery_test {

namespace {

using Operations::WriteAllowedControllerDiscovery;
namespace Table = Discovery::ProductTable;
using Action = Core::DeviceOperation::EnAction;

struct Entry {
    Action action;
    const char* name;
    const char* value;
};

class AllowedControllerDiscovery : public ::testing::Test {
protected:
    // Performs the operation with exactly these argument entries.
    Core::OperationReturn perform(const std::vector<Entry>& entries)
    {
        WriteAllowedControllerDiscovery operation;
        for (const Entry& entry : entries)
            operation.setArgument({entry.action, {entry.name, Core::AttributeValue(entry.value)}});
        Schema::ModRoot root;
        const Core::OperationReturn result = operation.visit(root);
        operation.clearArguments();
        return result;
    }
    // Back to the start-up state: DISABLED, both lists empty.
    void TearDown() override
    {
        perform({{Core::DeviceOperation::eActionApply, StorageRoot::ATTR_NAME_MASK_TYPE,
                  StorageRoot::ATTR_VALUE_MASK_TYPE_DISABLED}});
        Interface::StorageMod::CapabilityMaskSwitches::m_EnableGenericControllerSupport = false;
    }

    static constexpr Action APPLY = Core::DeviceOperation::eActionApply;
};

const char ORVANTE[] = "ATTR_VALUE_CONTROLLER_NAME_ORVANTE";
const char SELKIRN[] = "ATTR_VALUE_CONTROLLER_NAME_SELKIRN";
const char HALCYON[] = "ATTR_VALUE_STORAGE_SYSTEM_NAME_HALCYON";
const char ISOLDE[] = "ATTR_VALUE_STORAGE_SYSTEM_NAME_ISOLDE";

TEST_F(AllowedControllerDiscovery, MaskDecidesWhichNamesPass)
{
    EXPECT_TRUE(WriteAllowedControllerDiscovery::isControllerAllowed(ORVANTE)) << "before any perform";
    EXPECT_TRUE(WriteAllowedControllerDiscovery::isStorageSystemAllowed(HALCYON));

    struct Case {
        const char* what;
        std::vector<Entry> entries;
        bool orvante, selkirn, halcyon, isolde;
    };
    const Case cases[] = {
        {"enabled, both lists empty",
         {{APPLY, StorageRoot::ATTR_NAME_MASK_TYPE,
           StorageRoot::ATTR_VALUE_MASK_TYPE_ENABLED}},
         false,
         false,
         false,
         false},
        {"enabled lists are allow lists",
         {{APPLY, StorageRoot::ATTR_NAME_MASK_TYPE,
           StorageRoot::ATTR_VALUE_MASK_TYPE_ENABLED},
          {APPLY, Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME, ORVANTE},
          {APPLY, Interface::StorageMod::StorageSystem::ATTR_NAME_STORAGE_SYSTEM_NAME, ISOLDE}},
         true,
         false,
         false,
         true},
        {"disabled lists are deny lists",
         {{APPLY, StorageRoot::ATTR_NAME_MASK_TYPE,
           StorageRoot::ATTR_VALUE_MASK_TYPE_DISABLED},
          {APPLY, Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME, ORVANTE},
          {APPLY, Interface::StorageMod::StorageSystem::ATTR_NAME_STORAGE_SYSTEM_NAME, ISOLDE}},
         false,
         true,
         true,
         false},
        {"the lists are apart: a storage-system name in the controller list",
         {{APPLY, StorageRoot::ATTR_NAME_MASK_TYPE,
           StorageRoot::ATTR_VALUE_MASK_TYPE_ENABLED},
          {APPLY, Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME, HALCYON}},
         false,
         false,
         false,
         false},
        {"names given with another action change nothing",
         {{APPLY, StorageRoot::ATTR_NAME_MASK_TYPE,
           StorageRoot::ATTR_VALUE_MASK_TYPE_ENABLED},
          {Core::DeviceOperation::eActionRelativeOther,
           Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME, ORVANTE}},
         false,
         false,
         false,
         false},
        {"the mask is taken whatever its action",
         {{Core::DeviceOperation::eActionRelativeDefault, StorageRoot::ATTR_NAME_MASK_TYPE,
           StorageRoot::ATTR_VALUE_MASK_TYPE_ENABLED},
          {APPLY, Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME, SELKIRN}},
         false,
         true,
         false,
         false},
        {"no mask type refuses every name",
         {{APPLY, Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME, ORVANTE}},
         false,
         false,
         false,
         false},
        {"mask text compared exactly",
         {{APPLY, StorageRoot::ATTR_NAME_MASK_TYPE, "attr_value_mask_type_disabled"}},
         false,
         false,
         false,
         false},
        {"names compared exactly",
         {{APPLY, StorageRoot::ATTR_NAME_MASK_TYPE,
           StorageRoot::ATTR_VALUE_MASK_TYPE_ENABLED},
          {APPLY, Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME,
           "attr_value_controller_name_orvante"}},
         false,
         false,
         false,
         false},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(perform(c.entries).isSuccess()) << c.what;
        EXPECT_EQ(WriteAllowedControllerDiscovery::isControllerAllowed(ORVANTE), c.orvante) << c.what;
        EXPECT_EQ(WriteAllowedControllerDiscovery::isControllerAllowed(SELKIRN), c.selkirn) << c.what;
        EXPECT_EQ(WriteAllowedControllerDiscovery::isStorageSystemAllowed(HALCYON), c.halcyon) << c.what;
        EXPECT_EQ(WriteAllowedControllerDiscovery::isStorageSystemAllowed(ISOLDE), c.isolde) << c.what;
    }
}

TEST_F(AllowedControllerDiscovery, ProgramAllowListPassesExactlyItsModels)
{
    std::vector<Entry> entries = {{APPLY, StorageRoot::ATTR_NAME_MASK_TYPE,
                                   StorageRoot::ATTR_VALUE_MASK_TYPE_ENABLED}};
    for (const char* name : Table::ALLOWED_CONTROLLER_NAMES)
        entries.push_back({APPLY, Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME, name});
    for (const char* name : Table::ALLOWED_STORAGE_SYSTEM_NAMES)
        entries.push_back({APPLY, Interface::StorageMod::StorageSystem::ATTR_NAME_STORAGE_SYSTEM_NAME, name});
    perform(entries);

    std::set<std::string> controllerNames;
    for (const Table::ControllerRow& row : Table::CONTROLLER_ROWS)
        controllerNames.insert(row.controllerName);
    std::size_t refused = 0;
    for (const std::string& name : controllerNames)
        refused += !WriteAllowedControllerDiscovery::isControllerAllowed(name.c_str());
    EXPECT_EQ(refused, 3u) << "every table model but three";
    EXPECT_FALSE(WriteAllowedControllerDiscovery::isControllerAllowed("ATTR_VALUE_CONTROLLER_NAME_QUILLAN"))
        << "the chipset software-RAID model";
    EXPECT_FALSE(WriteAllowedControllerDiscovery::isControllerAllowed(Table::CONTROLLER_NAME_GENERIC));
    for (const Table::StorageSystemRow& row : Table::STORAGE_SYSTEM_ROWS)
        EXPECT_TRUE(WriteAllowedControllerDiscovery::isStorageSystemAllowed(row.storageSystemName));
    EXPECT_FALSE(WriteAllowedControllerDiscovery::isStorageSystemAllowed(ORVANTE));
    // A storage system taken in without its controllers would be captured
    // under no controller id.
    for (const Table::StorageSystemRow& system : Table::STORAGE_SYSTEM_ROWS)
        for (const Table::ControllerRow& row : Table::CONTROLLER_ROWS)
            if (std::string(row.key) == system.productId) {
                EXPECT_TRUE(WriteAllowedControllerDiscovery::isControllerAllowed(row.controllerName))
                    << row.controllerName << " inside " << system.productId;
            }
}

TEST_F(AllowedControllerDiscovery, ProductTableHasItsShape)
{
    std::set<std::string> keys, numericKeys, productKeys, names, families;
    for (const Table::ControllerRow& row : Table::CONTROLLER_ROWS) {
        const std::string key = row.key;
        keys.insert(key);
        if (key.find_first_not_of("0123456789") == std::string::npos)
            numericKeys.insert(key);
        else
            productKeys.insert(key);
        names.insert(row.controllerName);
        families.insert(row.firmwareFamily);
    }
    EXPECT_EQ(keys.size(), 68u);
    EXPECT_EQ(numericKeys.size(), 56u);
    EXPECT_EQ(productKeys.size(), 12u);
    for (const std::string& key : productKeys)
        EXPECT_EQ(key.size(), 16u) << key;
    EXPECT_EQ(names.size(), 43u);
    EXPECT_EQ(families.size(), 10u);
    EXPECT_EQ(families.count(Table::FIRMWARE_FAMILY_UNKNOWN), 0u);

    std::set<std::string> products, systems;
    for (const Table::StorageSystemRow& row : Table::STORAGE_SYSTEM_ROWS) {
        products.insert(row.productId);
        systems.insert(row.storageSystemName);
        EXPECT_EQ(std::string(row.productId).size(), 16u) << row.productId;
    }
    EXPECT_EQ(products.size(), 16u);
    EXPECT_EQ(systems.size(), 7u);
    EXPECT_EQ(std::set<std::string>(std::begin(Table::ALLOWED_STORAGE_SYSTEM_NAMES),
                                    std::end(Table::ALLOWED_STORAGE_SYSTEM_NAMES)),
              systems);
    const std::set<std::string> allowed(std::begin(Table::ALLOWED_CONTROLLER_NAMES),
                                        std::end(Table::ALLOWED_CONTROLLER_NAMES));
    EXPECT_EQ(allowed.size(), 40u);
    for (const std::string& name : allowed)
        EXPECT_EQ(names.count(name), 1u) << name;
    for (const char* refined : Table::BOX_REFINED_STORAGE_SYSTEM_NAMES)
        EXPECT_EQ(systems.count(refined), 1u) << refined;
}

TEST_F(AllowedControllerDiscovery, LookupsNameTheirKeys)
{
    struct Case {
        const char* what;
        std::string key;
        const char* controllerName;
    };
    const Case cases[] = {
        {"a board id in decimal", "361758977", ORVANTE}, // 0x15900101
        {"the key that stands twice", "361758978", ORVANTE},
        {"a storage system's product id", "VXW VAULT 2040  ", "ATTR_VALUE_CONTROLLER_NAME_KESTRAL"},
        {"a product id without its blanks", "VXW VAULT 2040", ""},
        {"a board id in hexadecimal is not a key", "0x15900101", ""},
        {"an unknown board id", "1", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WriteAllowedControllerDiscovery::controllerNameForBoardId(c.key.c_str()), c.controllerName) << c.what;

    Interface::StorageMod::CapabilityMaskSwitches::m_EnableGenericControllerSupport = true;
    EXPECT_EQ(WriteAllowedControllerDiscovery::controllerNameForBoardId("1"), Table::CONTROLLER_NAME_GENERIC);
    EXPECT_EQ(WriteAllowedControllerDiscovery::controllerNameForBoardId("361758977"), ORVANTE);

    EXPECT_EQ(WriteAllowedControllerDiscovery::firmwareFamilyForControllerName(Table::CONTROLLER_NAME_GENERIC),
              Table::FIRMWARE_FAMILY_UNKNOWN);
    EXPECT_EQ(WriteAllowedControllerDiscovery::firmwareFamilyForControllerName("ATTR_VALUE_CONTROLLER_NAME_KESTRAL"),
              Table::DOTTED_REVISION_FAMILY);
    EXPECT_EQ(WriteAllowedControllerDiscovery::firmwareFamilyForControllerName("no such model"), "");

    EXPECT_EQ(WriteAllowedControllerDiscovery::storageSystemNameForProductId("VXW VAULT 2040  "), HALCYON);
    EXPECT_EQ(WriteAllowedControllerDiscovery::storageSystemNameForProductId("VXW VAULT 2040"), "");

    const char* const busTexts[] = {"ATTR_VALUE_BUS_TYPE_ISA", "ATTR_VALUE_BUS_TYPE_EISA", "ATTR_VALUE_BUS_TYPE_PCI",
                                    "ATTR_VALUE_BUS_TYPE_SCSI", "ATTR_VALUE_BUS_TYPE_FIBRE"};
    for (unsigned int code = 0; code < 5; ++code)
        EXPECT_EQ(WriteAllowedControllerDiscovery::busTypeName(code), busTexts[code]) << code;
    EXPECT_EQ(WriteAllowedControllerDiscovery::busTypeName(5), "");
}

// The argument names of a capability root's classes.
std::vector<std::string> classNames(const Common::shared_ptr<Core::Capability>& root)
{
    std::vector<std::string> names;
    for (auto child = root->childrenBegin(); child != root->childrenEnd(); ++child)
        names.push_back((*child)->getValueString("ATTR_NAME_ATTRIBUTE_NAME").c_str());
    return names;
}

// The values of a class's instances, "*" marking the current ones and "+"
// the default.
std::vector<std::string> instanceValues(const Common::shared_ptr<Core::Capability>& capabilityClass)
{
    const Common::string argument = capabilityClass->getValueString("ATTR_NAME_ATTRIBUTE_NAME");
    std::vector<std::string> values;
    for (auto child = capabilityClass->childrenBegin(); child != capabilityClass->childrenEnd(); ++child) {
        std::string text = (*child)->getValueString(argument).c_str();
        if ((*child)->hasAttribute("ATTR_NAME_CURRENT_VALUE"))
            text += "*";
        if ((*child)->hasAttribute("ATTR_NAME_DEFAULT_VALUE"))
            text += "+";
        values.push_back(text);
    }
    return values;
}

TEST_F(AllowedControllerDiscovery, CapabilitiesListTheTablesAndMarkTheLastPerform)
{
    perform({{APPLY, StorageRoot::ATTR_NAME_MASK_TYPE,
              StorageRoot::ATTR_VALUE_MASK_TYPE_ENABLED},
             {APPLY, Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME, ORVANTE},
             {APPLY, Interface::StorageMod::StorageSystem::ATTR_NAME_STORAGE_SYSTEM_NAME, HALCYON}});
    WriteAllowedControllerDiscovery operation;
    const Common::shared_ptr<Core::Capability> root = operation.buildCapabilities(Common::shared_ptr<Core::Device>());
    EXPECT_EQ(classNames(root),
              (std::vector<std::string>{StorageRoot::ATTR_NAME_MASK_TYPE,
                                        Interface::StorageMod::StorageSystem::ATTR_NAME_STORAGE_SYSTEM_NAME,
                                        Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME}));
    std::vector<Common::shared_ptr<Core::Capability>> classes(root->childrenBegin(), root->childrenEnd());
    ASSERT_EQ(classes.size(), 3u);
    EXPECT_EQ(
        instanceValues(classes[0]),
        (std::vector<std::string>{std::string(StorageRoot::ATTR_VALUE_MASK_TYPE_DISABLED) + "+",
                                  std::string(StorageRoot::ATTR_VALUE_MASK_TYPE_ENABLED) + "*"}));
    // A class lists each value once, however many keys name it.
    const std::vector<std::string> systems = instanceValues(classes[1]);
    EXPECT_EQ(systems.size(), 7u);
    EXPECT_EQ(std::count(systems.begin(), systems.end(), std::string(HALCYON) + "*"), 1);
    EXPECT_EQ(std::count(systems.begin(), systems.end(), std::string(ISOLDE)), 1);
    const std::vector<std::string> controllers = instanceValues(classes[2]);
    EXPECT_EQ(controllers.size(), 43u);
    EXPECT_EQ(std::count(controllers.begin(), controllers.end(), std::string(ORVANTE) + "*"), 1);
    EXPECT_EQ(std::count(controllers.begin(), controllers.end(), std::string(SELKIRN)), 1);
}

} // namespace

}  // namespace allowed_controller_discovery_test
