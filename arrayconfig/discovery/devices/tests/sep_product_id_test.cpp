// The product id of an enclosure processor: recognised product texts become
// their family's product id, expander texts only below a storage-system
// controller of the expander-board family. Expected texts are written out by
// hand from the product rows, not taken from the table under test.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/device.h"
#include "discovery/devices/sep_product_id.h"
#include "schema/array_controller.h"
#include "schema/mod_root.h"
#include "schema/sep.h"
#include "schema/storage_enclosure.h"

namespace sep_product_id_test {

namespace {

typedef Common::shared_ptr<Core::Device> Ptr;

const char STRATA[] = "ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_STRATA";

Ptr processor(const char* productId)
{
    const Ptr sep(new Schema::SEP(static_cast<unsigned short>(9)));
    if (productId != nullptr)
        sep->publishAttribute(Core::AttributePair("ATTR_NAME_PRODUCT_ID", Core::AttributeValue(productId)));
    return sep;
}

std::string lookup(const Ptr& device)
{
    return Operations::lookupSEPProductId(device).c_str();
}

TEST(SEPProductId, ProductTextsOfAProcessorOnItsOwn)
{
    struct Case {
        const char* name;
        const char* productId;  // null: no product attribute
        const char* expected;
    };
    const Case cases[] = {
        {"no product text", nullptr, ""},
        {"a vault processor", "VXW SEP 2060    ", "VAULT FAMILY    "},
        {"a shelf enclosure", "VXW SHELF 1600  ", "SHELF FAMILY    "},
        {"the last box row", "VXW BOX 25 SFF2 ", "BOX FAMILY      "},
        {"a modular enclosure", "VXW MODULAR 16  ", "MODULAR FAMILY  "},
        {"an internal expander row", "VXW SAS EXP 36I ", "IE SAS EXPANDER "},
        {"the external expander row", "VXW SAS EXP 24E ", "EE SAS EXPANDER "},
        {"a row text without its blanks stays", "VXW SEP 2060", "VXW SEP 2060"},
        {"lower case is another text", "vxw sep 2060    ", "vxw sep 2060    "},
        {"an unknown product keeps its blanks", "OTHER SEP       ", "OTHER SEP       "},
        {"an expander prefix with nothing above", "IE 12G BOARD    ", "IE 12G BOARD    "},
        {"blanks only", "                ", "                "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lookup(processor(c.productId)), c.expected) << c.name;
    EXPECT_EQ(lookup(Ptr()), "");
}

struct Above {
    const char* family;          // null: none written
    const char* controllerName;  // null: none published
};

// root, a controller with the given name and family, an enclosure, and the
// processor below the enclosure.
Ptr processorBelow(const Above& above, const char* productId, Ptr& root)
{
    root = (new Schema::ModRoot())->getSharedThis();
    const Ptr controller(new Schema::ArrayController(nullptr, true, 32, 128, "C1"));
    root->publishDevice(controller);
    if (above.controllerName != nullptr)
        controller->publishAttribute(
            Core::AttributePair("ATTR_NAME_CONTROLLER_NAME", Core::AttributeValue(above.controllerName)));
    if (above.family != nullptr)
        controller->publishPrivateAttribute(Core::PrivateAttributePair(
            "ATTR_NAME_CONTROLLER_FIRMWARE_FAMILY", Common::Any(Common::string(above.family))));
    const Ptr enclosure(new Schema::StorageEnclosure(1, "S1", "E1", 0));
    controller->publishDevice(enclosure);
    const Ptr sep = processor(productId);
    enclosure->publishDevice(sep);
    return sep;
}

TEST(SEPProductId, ExpanderPrefixesDependOnTheControllerAbove)
{
    struct Case {
        const char* name;
        Above above;
        const char* productId;
        const char* expected;
    };
    const Case cases[] = {
        {"internal board below the family", {STRATA, "ATTR_VALUE_CONTROLLER_NAME_KESTRAL"}, "IE 12G BOARD    ",
         "IE SAS EXPANDER "},
        {"external board below the family", {STRATA, "ATTR_VALUE_CONTROLLER_NAME_MORROWAY"}, "EE 6G BOARD     ",
         "EE SAS EXPANDER "},
        {"the excluded model", {STRATA, "ATTR_VALUE_CONTROLLER_NAME_STANHOPE"}, "IE 12G BOARD    ",
         "IE 12G BOARD    "},
        {"another family", {"ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_HALDEN", "ATTR_VALUE_CONTROLLER_NAME_CROSSLY"},
         "EE 6G BOARD     ", "EE 6G BOARD     "},
        {"no family written yet", {nullptr, "ATTR_VALUE_CONTROLLER_NAME_KESTRAL"}, "IE 12G BOARD    ",
         "IE 12G BOARD    "},
        // Without a controller name the walk goes on to the root, which has
        // no family: the text stays.
        {"no controller name", {STRATA, nullptr}, "IE 12G BOARD    ", "IE 12G BOARD    "},
        {"the prefix needs its blank", {STRATA, "ATTR_VALUE_CONTROLLER_NAME_KESTRAL"}, "IEX BOARD       ",
         "IEX BOARD       "},
        {"a prefixed text is not looked up in the rows", {STRATA, "ATTR_VALUE_CONTROLLER_NAME_STANHOPE"},
         "EE SAS EXPANDER ", "EE SAS EXPANDER "},
        {"the rows do not depend on the controller", {STRATA, "ATTR_VALUE_CONTROLLER_NAME_STANHOPE"},
         "VXW SAS EXP 24I ", "IE SAS EXPANDER "},
    };
    for (const Case& c : cases) {
        Ptr root;
        const Ptr sep = processorBelow(c.above, c.productId, root);
        EXPECT_EQ(lookup(sep), c.expected) << c.name;
    }
}

// Every lookup takes and gives back the process lock, also on its early
// ways out: lookups from several threads all finish.
TEST(SEPProductId, LookupsFromSeveralThreadsEachTakeTheLock)
{
    const Ptr known = processor("VXW SEP 2040    ");
    const Ptr bare = processor(nullptr);
    std::vector<std::thread> threads;
    std::vector<std::string> results(8);
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = lookup(i % 2 == 0 ? known : bare); });
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i], i % 2 == 0 ? "VAULT FAMILY    " : "") << i;
    Operations::GPIDmutex.lock();
    Operations::GPIDmutex.unlock();
}

}  // namespace

}  // namespace sep_product_id_test
