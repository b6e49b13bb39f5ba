// Enclosure processors (SEPs): the per-product decisions of their firmware
// flash, whether one may be reset behind its controller, and the reset
// itself as the stand-in's enclosure records it.
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "common/any.h"
#include "core/attributes.h"
#include "discovery/product_table.h"
#include "commands/firmware_download.h"
#include "core/operation_buffers.h"
#include "operations/flash/flash_registration.h"
#include "operations/flash/flash_sep_firmware.h"
#include "operations/flash/flash_sep_threads.h"
#include "schema/array_controller.h"
#include "schema/controller_devices.h"
#include "operations/flash/flash_sep_reset.h"
#include "operations/flash/flash_sep_tables.h"
#include "schema/sep.h"
#include "testing/filter_test_tree.h"
#include "sent_scsi_request.h"
#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"

namespace flash_sep_test {

namespace {

using namespace FilterTestTree;
namespace T = Operations::SEPFlashTables;
using Result = Core::OperationReturn;

const char FLASH_ERROR[] = "ATTR_VALUE_STATUS_DEVICE_FLASH_ERROR";

Result status(const char* value)
{
    return Result(value);
}

// Builds the nested result that a flash of several processors returns when some fail: one outer
// status, with the single results as a list in an attribute. The element type has to stay
// Common::list<Result>, the type under which the last test of this file reads such a list back.
Result listOf(std::initializer_list<const char*> statuses)
{
    Common::list<Result> failed;
    for (const char* value : statuses)
        failed.push_back(Result(value));
    Result many("ATTR_VALUE_STATUS_OPERATION_RETURN_LIST");
    many.publishAttribute(Core::AttributePair("ATTR_NAME_OPERATION_RETURN_LIST", Core::AttributeValue(failed)));
    return many;
}

TEST(SEPFlashTables, ResetAfterFlashOnlyWhereTheProductTakesIt)
{
    struct Row {
        const char* name;
        const char* productId;
        Result result;
        bool reset;
    };
    // The decision depends on product and result together. After a success, the row of the product
    // decides. After a flash error TOLVEN is left alone and NOVRIL is still reset. A list counts
    // as a flash error when its entries are flash errors throughout; one plain failure among them
    // withholds the reset. A product without a row gets none, even after a success.
    const Row rows[] = {
        {"download-only product after a success", T::PRODUCT_ID_YARDEL, Result(), false},
        {"stepped product after a success", T::PRODUCT_ID_ZIMMEL, Result(), false},
        {"reset product after a success", T::PRODUCT_ID_TOLVEN, Result(), true},
        {"no reset on a flash error", T::PRODUCT_ID_TOLVEN, status(FLASH_ERROR), false},
        {"reset on a flash error", T::PRODUCT_ID_NOVRIL, status(FLASH_ERROR), true},
        {"no reset on another failure", T::PRODUCT_ID_NOVRIL, status("ATTR_VALUE_STATUS_FAILURE"), false},
        {"a list of flash errors", T::PRODUCT_ID_NOVRIL, listOf({FLASH_ERROR, FLASH_ERROR}), true},
        {"a list with another failure", T::PRODUCT_ID_NOVRIL, listOf({FLASH_ERROR, "ATTR_VALUE_STATUS_FAILURE"}), false},
        {"a product without a row is never reset", "SOME OTHER SEP  ", Result(), false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(T::shouldResetAfterFlash(row.productId, row.result), row.reset) << row.name;
}

TEST(SEPFlashTables, RowsOfTheTable)
{
    // Starting from -1 shows that the call really wrote the value, since TISPEN's minimum is 0 and
    // a variable starting at 0 would hide a missing write.
    float minimum = -1.0f;
    ASSERT_TRUE(T::minimumRevision(T::PRODUCT_ID_TISPEN, minimum));
    EXPECT_EQ(minimum, 0.0f);
    ASSERT_TRUE(T::minimumRevision(T::PRODUCT_ID_TOLVEN, minimum));
    // The exact comparison works because both sides are the float nearest to 1.2. Against the
    // double 1.2 it would fail, as the two types round that number differently.
    EXPECT_EQ(minimum, 1.2f);
    EXPECT_FALSE(T::minimumRevision("SOME OTHER SEP  ", minimum));
    const T::FlashProductInfo* abret = T::findFlashProduct(T::PRODUCT_ID_ABRET);
    ASSERT_NE(abret, nullptr);
    EXPECT_EQ(abret->flashMode, T::MODE_E);
    EXPECT_EQ(abret->chunkSize, 256u);
    const T::FlashProductInfo* box = T::findFlashProduct(Discovery::ProductTable::PRODUCT_ID_JESMOR);
    ASSERT_NE(box, nullptr);
    // The wait is in milliseconds: 375,000 is six and a quarter minutes. The id comes from the
    // discovery product table here, so this also shows that the flash table has a row for a
    // product named there.
    EXPECT_EQ(box->resetWaitMs, 375000u);
    EXPECT_EQ(T::findFlashProduct("SOME OTHER SEP  "), nullptr);
}

TEST(SEPFlashTables, SortByANumericAttribute)
{
    struct Row {
        const char* name;
        std::vector<const char*> boxes;  // null: no attribute
        bool descending;
        std::vector<std::string> order;  // keys after the sort
    };
    // The keys a, b and c mark the devices by their starting place. Ascending, boxes 3, 1, 2 come
    // out as b, c, a; a device without the attribute counts as 0 and goes first. The last row pins
    // down that two equal devices swap places, so replacing the sort by a stable one would change
    // the order this test expects.
    const Row rows[] = {
        {"descending", {"1", "3", "2"}, true, {"b", "c", "a"}},
        {"ascending", {"3", "1", "2"}, false, {"b", "c", "a"}},
        {"absent sorts as 0", {"2", nullptr, "1"}, false, {"b", "c", "a"}},
        {"two equal change places", {"5", "5"}, false, {"b", "a"}},
    };
    for (const Row& row : rows) {
        TestSchema::ScopedRoot root;
        std::list<Ptr> devices;
        const char* keys[] = {"a", "b", "c"};
        for (std::size_t n = 0; n < row.boxes.size(); ++n) {
            Attributes attributes = {{"KEY", keys[n]}};
            if (row.boxes[n] != nullptr)
                attributes.push_back({"ATTR_NAME_BOX", row.boxes[n]});
            devices.push_back(addStandIn(root.get(), "ATTR_VALUE_TYPE_SEP", keys[n], attributes));
        }
        T::sortDevicesByAttribute(devices.begin(), devices.end(), "ATTR_NAME_BOX", row.descending);
        std::vector<std::string> order;
        for (const Ptr& device : devices)
            order.push_back(device->getValueString("KEY").c_str());
        EXPECT_EQ(order, row.order) << row.name;
    }
}

// A SEP of the product at the revision, below an OK array controller of the
// model or family at the firmware version.
Ptr sepBehindController(const Ptr& root, const char* productText, const char* revision, Attributes controller,
                        Attributes privateValues = {})
{
    // The controller's attributes come in by value, so adding the OK status here does not alter
    // the shared constants. Family and similar values go through publishPrivate, apart from the
    // ordinary attributes. A null revision leaves the attribute out, which is not the same as an
    // empty one. The SEP is returned, and a case about the controller takes its parent.
    controller.push_back({"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_OK"});
    const Ptr owner = addController(root, "1", controller);
    publishPrivate(*owner, privateValues);
    Attributes sep = {{"ATTR_NAME_PRODUCT_ID", productText}};
    if (revision != nullptr)
        sep.push_back({"ATTR_NAME_FIRMWARE_REVISION", revision});
    return attach(owner, new Schema::SEP(22), sep);
}

// Version and family are kept apart so that a case can drop one and keep the other: passing {}
// with PALVIK_FAMILY gives a controller whose family is known and whose firmware version is not.
const Attributes PALVIK_AT_1 = {{"ATTR_NAME_FIRMWARE_VERSION", "1.00"}};
const Attributes PALVIK_FAMILY = {{"ATTR_NAME_CONTROLLER_FIRMWARE_FAMILY", "ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_PALVIK"}};


TEST(SEPReset, WhereASEPMayBeReset)
{
    const char* CANNOT = "ATTR_VALUE_UNAVAILABLE_REASON_SEP_CANNOT_BE_RESET";
    const char* BELOW = "ATTR_VALUE_UNAVAILABLE_REASON_SEP_FIRMWARE_BELOW_MINIMUM_REVISION";
    const char* UPGRADE = "ATTR_VALUE_UNAVAILABLE_REASON_REQUIRE_CONTROLLER_FIRMWARE_UPGRADE";
    // The cases change one condition at a time from a SEP that may be reset. TOLVEN needs 1.2, so
    // "1.20" passes and "1.10" does not. A missing revision fails against that minimum but passes
    // against TISPEN's 0, just as a revision of 0 would. YARDEL's "9.00" shows that a high
    // revision does not help a product that takes no reset.
    const std::vector<Case> cases = {
        {"a reset product at its minimum",
         [](const Ptr& root) { return sepBehindController(root, T::PRODUCT_ID_TOLVEN, "1.20", PALVIK_AT_1, PALVIK_FAMILY); },
         ""},
        {"below its minimum",
         [](const Ptr& root) { return sepBehindController(root, T::PRODUCT_ID_TOLVEN, "1.10", PALVIK_AT_1, PALVIK_FAMILY); },
         BELOW},
        {"no revision against a minimum",
         [](const Ptr& root) { return sepBehindController(root, T::PRODUCT_ID_TOLVEN, nullptr, PALVIK_AT_1, PALVIK_FAMILY); },
         BELOW},
        {"a minimum of 0 at any revision",
         [](const Ptr& root) { return sepBehindController(root, T::PRODUCT_ID_TISPEN, nullptr, PALVIK_AT_1, PALVIK_FAMILY); },
         ""},
        {"a download-only product",
         [](const Ptr& root) { return sepBehindController(root, T::PRODUCT_ID_YARDEL, "9.00", PALVIK_AT_1, PALVIK_FAMILY); },
         CANNOT},
        {"a product of no row",
         [](const Ptr& root) { return sepBehindController(root, "SOME OTHER SEP  ", "9.00", PALVIK_AT_1, PALVIK_FAMILY); },
         CANNOT},
        {"a controller without a firmware version",
         [](const Ptr& root) { return sepBehindController(root, T::PRODUCT_ID_TOLVEN, "1.20", {}, PALVIK_FAMILY); },
         UPGRADE},
        {"a model one step below its row",
         [](const Ptr& root) {
             // No family is published here, so the controller's model decides: for GLENHOLT,
             // version 2.48 is refused and 2.49, the next step, is accepted.
             return sepBehindController(root, T::PRODUCT_ID_TOLVEN, "1.20",
                                        {{"ATTR_NAME_FIRMWARE_VERSION", "2.48"},
                                         {"ATTR_NAME_CONTROLLER_NAME", "ATTR_VALUE_CONTROLLER_NAME_GLENHOLT"}});
         },
         UPGRADE},
        {"a model at its row",
         [](const Ptr& root) {
             return sepBehindController(root, T::PRODUCT_ID_TOLVEN, "1.20",
                                        {{"ATTR_NAME_FIRMWARE_VERSION", "2.49"},
                                         {"ATTR_NAME_CONTROLLER_NAME", "ATTR_VALUE_CONTROLLER_NAME_GLENHOLT"}});
         },
         ""},
        {"behind a storage system",
         [](const Ptr& root) {
             // TISPEN has a minimum of 0 and passes behind an adapter, so neither product nor
             // revision can be the reason for the refusal; the storage system above the controller
             // is.
             const Ptr system = addStorageSystem(root, "1");
             const Ptr controller = addController(system, "1", {{"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_OK"}});
             return attach(controller, new Schema::SEP(22), {{"ATTR_NAME_PRODUCT_ID", T::PRODUCT_ID_TISPEN}});
         },
         CANNOT},
        {"behind an adapter: product and revision alone",
         [](const Ptr& root) {
             return attach(addHostBusAdapter(root, "3"), new Schema::SEP(22), {{"ATTR_NAME_PRODUCT_ID", T::PRODUCT_ID_TISPEN}});
         },
         ""},
        {"without an owner",
         [](const Ptr& root) { return attach(root, new Schema::SEP(22), {{"ATTR_NAME_PRODUCT_ID", T::PRODUCT_ID_TISPEN}}); },
         CANNOT},
    };
    Operations::WriteResetSEP operation;
    checkOperationFilter(cases, operation);
}

class SEPResetCommand : public StandInRun {};

// Processor 23 of the fixture, through the controller's addressed
// pass-through: the reset is one WRITE BUFFER mode 0F without data, which
// the processor records as an activation.
TEST_F(SEPResetCommand, OneWriteBufferModeFWithoutData)
{
    struct Row {
        const char* name;
        const char* faults;
        std::string status;
        bool activated;
    };
    // The refusal is injected for opcode 0x3B. The command is still logged, so both rows expect
    // the same single CDB and differ in the status and in the processor's own record.
    const Row rows[] = {
        {"a reset", "", "ATTR_VALUE_STATUS_SUCCESS", true},
        {"a reset refused as a flash error",
         R"([{"opcode": "0x3B", "command_status": "0xFF", "sense_key": 5, "asc": "0x2C", "ascq": 0}])", FLASH_ERROR, false},
    };
    for (const Row& row : rows) {
        environment("devices_seps.json", row.faults);
        ::unlink(log().c_str());
        EXPECT_CHILD_PASSES(([&] {
            StandInTest::ChildChecks checks;
            Operations::provideFlashOperations();
            void* handle = StandInHandles::controller();
            ConcretePassThruDevice::Target target;
            target.controllerHandle = handle;
            // The processor's number is the second byte of the address: 0x17 is 23. The SEP is
            // built from this target alone and stands in no tree, so the visit has to reach it
            // through the controller handle given here.
            target.address = 0x0117000000000000ull;
            Schema::SEP sep(target);
            Operations::WriteResetSEP operation;
            const Result result = operation.visit(sep);
            checks.expect(result.getValueString("ATTR_NAME_STATUS") == row.status.c_str(),
                          std::string("status ") + result.getValueString("ATTR_NAME_STATUS").c_str());
            // The processor's download record: byte 9 is 1 once activated.
            const std::uint8_t cdb[10] = {0x3C, 0x01, 0xF0, 0, 0, 0, 0, 0, 16, 0};
            // The zero fill makes the check below meaningful: if the read delivered nothing, byte
            // 9 would stay 0 and could not be taken for an activation. The 16 in the CDB is the
            // allocation length and must match this buffer.
            std::uint8_t record[16] = {};
            checks.expect(SentScsiRequest::send(sep, cdb, sizeof cdb, ScsiDirection::DATA_IN, record, sizeof record)
                              .delivered,
                          "the download record");
            checks.expect((record[9] == 1) == row.activated, "activated");
            checks.finish();
        }()))
            << row.name;
        std::vector<std::string> cdbs;
        for (const auto& line : logged("control"))
            if (line.count("cdb") != 0 && line.at("cdb").rfind("3B", 0) == 0)
                cdbs.push_back(line.at("cdb") + " " + line.at("dlen"));
        // The opcode 3C of the record's read does not match the 3B prefix, so the list holds the
        // reset alone. The 0 after the CDB is the data length, which shows that no image bytes
        // went along with mode 0F.
        EXPECT_EQ(cdbs, std::vector<std::string>{"3B0F0000000000000000 0"}) << row.name;
    }
}


TEST(SEPFlash, WhereTheFlashIsOffered)
{
    const char* NOT_FLASHABLE = "ATTR_VALUE_UNAVAILABLE_REASON_SEP_NOT_FLASHABLE";
    const char* BELOW = "ATTR_VALUE_UNAVAILABLE_REASON_SEP_FIRMWARE_BELOW_MINIMUM_REVISION";
    const char* UPGRADE = "ATTR_VALUE_UNAVAILABLE_REASON_REQUIRE_CONTROLLER_FIRMWARE_UPGRADE";
    const char* NOT_APPLICABLE = "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE";
    // The same conditions as for the reset, with two differences. YARDEL, which cannot be reset,
    // can be flashed from 1.00 on. The reasons also depend on the place: a SEP behind a storage
    // system is not flashable, while one without an owner is not applicable. The filter takes a
    // controller as well as a SEP, and then looks at the SEPs below it.
    const std::vector<Case> cases = {
        {"a SEP at its minimum",
         [](const Ptr& root) { return sepBehindController(root, T::PRODUCT_ID_YARDEL, "1.00", PALVIK_AT_1, PALVIK_FAMILY); },
         ""},
        {"a SEP below its minimum",
         [](const Ptr& root) { return sepBehindController(root, T::PRODUCT_ID_YARDEL, "0.90", PALVIK_AT_1, PALVIK_FAMILY); },
         BELOW},
        {"a product of no row",
         [](const Ptr& root) { return sepBehindController(root, "SOME OTHER SEP  ", "9.00", PALVIK_AT_1, PALVIK_FAMILY); },
         NOT_FLASHABLE},
        {"a controller with one qualifying SEP",
         [](const Ptr& root) {
             // The parent is the controller itself, so the filter is asked about the controller.
             // One SEP that qualifies is enough for it to offer the flash.
             return sepBehindController(root, T::PRODUCT_ID_TISPEN, nullptr, PALVIK_AT_1, PALVIK_FAMILY)->getParent();
         },
         ""},
        {"a controller whose SEPs are all below their minimum",
         [](const Ptr& root) {
             return sepBehindController(root, T::PRODUCT_ID_TOLVEN, "1.00", PALVIK_AT_1, PALVIK_FAMILY)->getParent();
         },
         BELOW},
        {"a controller without a firmware version",
         [](const Ptr& root) { return sepBehindController(root, T::PRODUCT_ID_TISPEN, nullptr, {}, PALVIK_FAMILY); },
         UPGRADE},
        {"a remote controller",
         [](const Ptr& root) {
             // Version, family and the SEP are those of the accepted controller above, so the
             // remote location is what rules this one out.
             return sepBehindController(root, T::PRODUCT_ID_TISPEN, nullptr,
                                        {{"ATTR_NAME_FIRMWARE_VERSION", "1.00"}, {"ATTR_NAME_LOCATION", "ATTR_VALUE_LOCATION_REMOTE"}},
                                        PALVIK_FAMILY)
                 ->getParent();
         },
         NOT_APPLICABLE},
        {"a SEP behind a storage system",
         [](const Ptr& root) {
             const Ptr controller =
                 addController(addStorageSystem(root, "1"), "1", {{"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_OK"}});
             return attach(controller, new Schema::SEP(22), {{"ATTR_NAME_PRODUCT_ID", T::PRODUCT_ID_TISPEN}});
         },
         NOT_FLASHABLE},
        {"a SEP behind an adapter",
         [](const Ptr& root) {
             return attach(addHostBusAdapter(root, "3"), new Schema::SEP(22), {{"ATTR_NAME_PRODUCT_ID", T::PRODUCT_ID_TISPEN}});
         },
         ""},
        {"a SEP without an owner",
         [](const Ptr& root) { return attach(root, new Schema::SEP(22), {{"ATTR_NAME_PRODUCT_ID", T::PRODUCT_ID_TISPEN}}); },
         NOT_APPLICABLE},
    };
    Operations::WriteFlashSEPFirmware operation;
    checkOperationFilter(cases, operation);
}

// The classes of a tree, each with its instances, as "name: a, b".
std::vector<std::string> capabilityLines(const Common::shared_ptr<Core::Capability>& root)
{
    std::vector<std::string> lines;
    // Two levels are read: a child names an attribute, and its own children each hold a value
    // under that name. A space goes in front of each value, so a class with a single empty value
    // ends in ": " and one without instances in ":". The expected lines of the next test depend on
    // that difference.
    for (auto child = root->childrenBegin(); child != root->childrenEnd(); ++child) {
        const std::string name = (*child)->getValueString("ATTR_NAME_ATTRIBUTE_NAME").c_str();
        std::string line = name + ":";
        for (auto instance = (*child)->childrenBegin(); instance != (*child)->childrenEnd(); ++instance)
            line += std::string(" ") + (*instance)->getValueString(name.c_str()).c_str();
        lines.push_back(line);
    }
    return lines;
}

TEST(SEPFlash, AControllerOffersTheSEPsThatQualify)
{
    TestSchema::ScopedRoot root;
    const Ptr controller = addController(root.get(), "1", {{"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_OK"}});
    // TOLVEN needs 1.2, so of the SEPs 20, 21 and 22 the middle one, at 1.10, is left out. The ids
    // expected below are built from the controller's number and the SEP's own, as in AC:1,S:20,
    // and are not the "SEPn" text published here. The later flash test therefore asks the devices
    // for their ids.
    const char* revisions[] = {"1.20", "1.10", "1.30"};
    for (int n = 0; n < 3; ++n)
        attach(controller, new Schema::SEP(static_cast<unsigned short>(20 + n)),
               {{"ATTR_NAME_PRODUCT_ID", T::PRODUCT_ID_TOLVEN},
                {"ATTR_NAME_FIRMWARE_REVISION", revisions[n]},
                {"ATTR_NAME_UNIQUE_ID", ("SEP" + std::to_string(n)).c_str()}});
    Operations::WriteFlashSEPFirmware operation;
    const std::vector<std::string> expected = {
        "ATTR_NAME_UNIQUE_ID: AC:1,S:20 AC:1,S:22",
        "ATTR_NAME_FIRMWARE_FILE_NAME: ",
        "ATTR_NAME_MAX_SEPS_PARALLEL_FLASHABLE: 0",
        "ATTR_NAME_FLASH_TYPE: ATTR_VALUE_FLASH_TYPE_SERIAL ATTR_VALUE_FLASH_TYPE_PARALLEL",
    };
    const auto tree = operation.buildCapabilities(controller);
    EXPECT_EQ(capabilityLines(tree), expected);
}

class SEPFlashRun : public StandInRun {};

// The hook takes a plain function, which has nowhere to keep its own data, so the waits go into a
// global. It is filled in the child processes alone; the parent does not add to it, and so each
// child starts with an empty list and needs no clearing.
std::vector<int> g_waits;
void recordWait(int milliseconds)
{
    g_waits.push_back(milliseconds);
}
void noPause(int) {}

// Processors 22 and 23 of the fixture behind a host bus adapter, given the
// product texts; their downloads go through the controller's addressed
// pass-through.
struct SEPTree {
    // The root is owned here because the adapter and the SEPs hang below it; the struct has to
    // live as long as the operation works on them.
    std::unique_ptr<TestSchema::ScopedRoot> root;
    Ptr adapter;
    std::vector<Ptr> seps;
};

SEPTree sepsBehindAdapter(const std::vector<const char*>& products)
{
    SEPTree tree;
    tree.root.reset(new TestSchema::ScopedRoot());
    tree.adapter = attach(tree.root->get(), new Schema::HostBusAdapter(nullptr));
    void* handle = StandInHandles::controller();
    // The number sits in the second byte, so 0x0116 is processor 22 and adding 0x0001000000000000
    // leads to 23. The fixture's processors used here end there, which limits a row to two
    // products. The adapter itself has no handle; the targets of the SEPs carry the controller's.
    std::uint64_t address = 0x0116000000000000ull;
    int n = 0;
    for (const char* product : products) {
        ConcretePassThruDevice::Target target;
        target.controllerHandle = handle;
        target.address = address;
        address += 0x0001000000000000ull;
        tree.seps.push_back(attach(tree.adapter, new Schema::SEP(target),
                                   {{"ATTR_NAME_PRODUCT_ID", product},
                                    {"ATTR_NAME_UNIQUE_ID", ("SEP" + std::to_string(n++)).c_str()}}));
    }
    return tree;
}

std::vector<std::string> writeBuffers(const std::vector<StandInTest::LogFields>& controls)
{
    std::vector<std::string> cdbs;
    // The first four digits are the opcode and the mode byte, which tell a download (3B0E) from a
    // reset (3B0F). Offsets are dropped, and the data length shows the size of the piece.
    for (const auto& line : controls)
        if (line.count("cdb") != 0 && line.at("cdb").rfind("3B", 0) == 0)
            cdbs.push_back(line.at("cdb").substr(0, 4) + " " + line.at("dlen"));
    return cdbs;
}

TEST_F(SEPFlashRun, FlowsOnProcessorsBehindAnAdapter)
{
    struct Row {
        const char* name;
        std::vector<const char*> products;
        std::vector<std::pair<const char*, std::string>> arguments;  // beyond the image
        std::size_t imageBytes;  // raw bytes; 0: ten S-records of 20 bytes
        const char* faults;
        std::string status;
        std::vector<std::string> writes;  // WRITE BUFFER mode and length
        std::vector<int> waits;
    };
    const std::string PRODUCT = "ATTR_NAME_PRODUCT_ID";
    // 10,000 bytes go out as 4,096, 4,096 and 1,808, and ZIMMEL takes no reset. One after another
    // means download, reset and wait for SEP0 and then for SEP1, so two waits of 135,000 ms. In
    // parallel both downloads come first, then both resets, and a single wait covers them. In the
    // failure row the first processor gets neither reset nor wait, the second gets both, and the
    // results come back as a list.
    const Row rows[] = {
        {"a stepped product by product", {T::PRODUCT_ID_ZIMMEL}, {{"ATTR_NAME_PRODUCT_ID", T::PRODUCT_ID_ZIMMEL}}, 10000, "",
         "ATTR_VALUE_STATUS_SUCCESS", {"3B0E 4096", "3B0E 4096", "3B0E 1808"}, {}},
        {"a reset product waits its own time", {T::PRODUCT_ID_DUNMERE}, {{"ATTR_NAME_PRODUCT_ID", T::PRODUCT_ID_DUNMERE}},
         0, "", "ATTR_VALUE_STATUS_SUCCESS", {"3B0E 200", "3B0F 0"}, {255000}},
        {"no reset asked", {T::PRODUCT_ID_DUNMERE},
         {{"ATTR_NAME_PRODUCT_ID", T::PRODUCT_ID_DUNMERE}, {"ATTR_NAME_RESET_SEP", "ATTR_VALUE_RESET_SEP_FALSE"}}, 0, "",
         "ATTR_VALUE_STATUS_SUCCESS", {"3B0E 200"}, {}},
        {"picked by unique id one after another, each reset", {T::PRODUCT_ID_TISPEN, T::PRODUCT_ID_TISPEN},
         {{"ATTR_NAME_UNIQUE_ID", "SEP0"}, {"ATTR_NAME_UNIQUE_ID", "SEP1"}, {"ATTR_NAME_FLASH_TYPE", "ATTR_VALUE_FLASH_TYPE_SERIAL"}},
         4096, "", "ATTR_VALUE_STATUS_SUCCESS", {"3B0E 4096", "3B0F 0", "3B0E 4096", "3B0F 0"}, {135000, 135000}},
        {"picked by unique id in parallel, reset together", {T::PRODUCT_ID_TISPEN, T::PRODUCT_ID_TISPEN},
         {{"ATTR_NAME_UNIQUE_ID", "SEP0"}, {"ATTR_NAME_UNIQUE_ID", "SEP1"}, {"ATTR_NAME_MAX_SEPS_PARALLEL_FLASHABLE", "1"}},
         4096, "", "ATTR_VALUE_STATUS_SUCCESS", {"3B0E 4096", "3B0E 4096", "3B0F 0", "3B0F 0"}, {135000}},
        {"a failed SEP does not withhold the next one's reset", {T::PRODUCT_ID_TISPEN, T::PRODUCT_ID_TISPEN},
         {{"ATTR_NAME_PRODUCT_ID", T::PRODUCT_ID_TISPEN}, {"ATTR_NAME_FLASH_TYPE", "ATTR_VALUE_FLASH_TYPE_SERIAL"}}, 4096,
         R"([{"opcode": "0x3B", "nth": 1, "sense_key": 4, "asc": "0x44", "ascq": 0}])",
         "ATTR_VALUE_STATUS_OPERATION_RETURN_LIST", {"3B0E 4096", "3B0E 4096", "3B0F 0"}, {135000}},
        {"a product no SEP has", {T::PRODUCT_ID_ZIMMEL}, {{"ATTR_NAME_PRODUCT_ID", T::PRODUCT_ID_TISPEN}}, 4096, "",
         "ATTR_VALUE_STATUS_FAILURE", {}, {}},
        {"a unique id no SEP has", {T::PRODUCT_ID_ZIMMEL}, {{"ATTR_NAME_UNIQUE_ID", "SEP9"}}, 4096, "",
         "ATTR_VALUE_STATUS_ARGUMENT_INVALID", {}, {}},
        {"neither product nor unique id", {T::PRODUCT_ID_ZIMMEL}, {}, 4096, "", "ATTR_VALUE_STATUS_ARGUMENT_MISSING", {}, {}},
        {"both product and unique id", {T::PRODUCT_ID_ZIMMEL},
         {{"ATTR_NAME_UNIQUE_ID", "SEP0"}, {"ATTR_NAME_PRODUCT_ID", T::PRODUCT_ID_ZIMMEL}}, 4096, "", "ATTR_VALUE_STATUS_FAILURE",
         {}, {}},
    };
    (void)PRODUCT;
    for (const Row& row : rows) {
        environment("devices_seps.json", row.faults);
        ::unlink(log().c_str());
        std::vector<std::uint8_t> image(row.imageBytes, 0x3C);
        // A size of 0 stands for the text image: the record has 18 characters and a line end of 2,
        // so ten of them make 200 bytes, the length the rows expect in one download. The string's
        // terminator is not copied.
        if (row.imageBytes == 0)
            for (int n = 0; n < 10; ++n)
                for (const char c : std::string("S107000001020304AB\r\n"))
                    image.push_back(static_cast<std::uint8_t>(c));
        EXPECT_CHILD_PASSES(([&] {
            StandInTest::ChildChecks checks;
            Operations::provideFlashOperations();
            // Both hooks must be in place before the visit. Without them the operation would wait
            // for real, 255 seconds in the DUNMERE row, and g_waits would stay empty.
            Operations::setSEPFlashSleep(&recordWait);
            FlashSEPFirmware::setPause(&noPause);
            SEPTree tree = sepsBehindAdapter(row.products);
            const Core::OperationBuffers::Registration registered(image.data(), image.size());
            Operations::WriteFlashSEPFirmware operation;
            operation.setArgument({Core::DeviceOperation::eActionApply,
                                   {"ATTR_NAME_BUFFER_ADDRESS", std::to_string(reinterpret_cast<std::uintptr_t>(image.data())).c_str()}});
            operation.setArgument({Core::DeviceOperation::eActionApply,
                                   {"ATTR_NAME_BUFFER_SIZE", std::to_string(image.size()).c_str()}});
            for (const auto& argument : row.arguments) {
                // "SEPn" stands for the unique id of the n-th processor.
                std::string value = argument.second;
                // The digit after "SEP" is the index. "SEP0" and "SEP1" are replaced by the ids
                // the devices report, while "SEP9" is past the end of the list and stays as it is,
                // which gives the row with an id that no SEP has.
                if (value.rfind("SEP", 0) == 0 && std::size_t(value[3] - '0') < tree.seps.size())
                    value = tree.seps[std::size_t(value[3] - '0')]->getValueString("ATTR_NAME_UNIQUE_ID").c_str();
                operation.setArgument({Core::DeviceOperation::eActionApply, {argument.first, value.c_str()}});
            }
            const Result result = operation.visit(dynamic_cast<Schema::HostBusAdapter&>(*tree.adapter));
            checks.expect(result.getValueString("ATTR_NAME_STATUS") == row.status.c_str(),
                          std::string("status ") + result.getValueString("ATTR_NAME_STATUS").c_str());
            // The comparison covers number, order and length of the waits, so an extra wait after
            // a failed download or a missing one after a reset shows here.
            checks.expect(g_waits == row.waits, "waits " + std::to_string(g_waits.size()));
            checks.finish();
        }()))
            << row.name;
        EXPECT_EQ(writeBuffers(logged("control")), row.writes) << row.name;
    }
}


// Processor 23 of the fixture, of the product, below its OK controller,
// flashed by product from the controller without real waits.
Result flashByProductOnController(const char* product, const std::vector<std::uint8_t>& image)
{
    // To be called in a child process, since the hooks and the provided operations are global. The
    // tree, the target and the registration are locals that end with this function; the result is
    // returned by value and can be read afterwards. The image belongs to the caller and has to
    // stay in place during the call.
    Operations::provideFlashOperations();
    Operations::setSEPFlashSleep(&recordWait);
    FlashSEPFirmware::setPause(&noPause);
    TestSchema::ScopedRoot root;
    void* handle = StandInHandles::controller();
    const Ptr controller = attach(root.get(), new Schema::ArrayController(handle, false, 32, 128, "slot1"),
                                  {{"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_OK"}});
    ConcretePassThruDevice::Target target;
    target.controllerHandle = handle;
    target.address = 0x0117000000000000ull;
    attach(controller, new Schema::SEP(target), {{"ATTR_NAME_PRODUCT_ID", product}});
    const Core::OperationBuffers::Registration registered(image.data(), image.size());
    Operations::WriteFlashSEPFirmware operation;
    operation.setArgument({Core::DeviceOperation::eActionApply,
                           {"ATTR_NAME_BUFFER_ADDRESS", std::to_string(reinterpret_cast<std::uintptr_t>(image.data())).c_str()}});
    operation.setArgument({Core::DeviceOperation::eActionApply, {"ATTR_NAME_BUFFER_SIZE", std::to_string(image.size()).c_str()}});
    operation.setArgument({Core::DeviceOperation::eActionApply, {"ATTR_NAME_PRODUCT_ID", product}});
    return operation.visit(dynamic_cast<Schema::ArrayController&>(*controller));
}

// Behind a controller, a flash by product pauses background activity and
// resumes it however the flash ended.
TEST_F(SEPFlashRun, AControllerIsResumedAfterAFailedFlash)
{
    struct Row {
        const char* name;
        const char* faults;
        std::string status;
    };
    // 5,000 bytes are two pieces, 4,096 and 904. The fault names no "nth" and so would refuse any
    // download, but the flash gives up after the first piece, which is why the failing row expects
    // a single 3B0E.
    const Row rows[] = {
        {"a good flash", "", "ATTR_VALUE_STATUS_SUCCESS"},
        {"a refused download", R"([{"opcode": "0x3B", "sense_key": 4, "asc": "0x44", "ascq": 0}])",
         "ATTR_VALUE_STATUS_OPERATION_RETURN_LIST"},
    };
    for (const Row& row : rows) {
        environment("devices_seps.json", row.faults);
        ::unlink(log().c_str());
        std::vector<std::uint8_t> image(5000, 0x5A);
        EXPECT_CHILD_PASSES(([&] {
            StandInTest::ChildChecks checks;
            const Result result = flashByProductOnController(T::PRODUCT_ID_ZIMMEL, image);
            checks.expect(result.getValueString("ATTR_NAME_STATUS") == row.status.c_str(),
                          std::string("status ") + result.getValueString("ATTR_NAME_STATUS").c_str());
            checks.finish();
        }()))
            << row.name;
        std::vector<std::string> sent;
        for (const auto& line : logged("control")) {
            // Controller requests and SCSI commands are gathered into one list in the order of the
            // log. Two separate lists would show that 0x98 and 0x99 were sent, but not that the
            // downloads lie between them.
            if (line.count("opcode") != 0 && (line.at("opcode") == "0x98" || line.at("opcode") == "0x99"))
                sent.push_back(line.at("opcode") + " " + line.at("param"));
            if (line.count("cdb") != 0 && line.at("cdb").rfind("3B", 0) == 0)
                sent.push_back(line.at("cdb").substr(0, 4));
        }
        // Both outcomes start with 0x98 and end with 0x99, each with parameter 1; the number of
        // downloads between them differs. Were the resume skipped on failure, background activity
        // would stay paused.
        const std::vector<std::string> expected =
            row.status == "ATTR_VALUE_STATUS_SUCCESS"
                ? std::vector<std::string>{"0x98 0x00000001", "3B0E", "3B0E", "0x99 0x00000001"}
                : std::vector<std::string>{"0x98 0x00000001", "3B0E", "0x99 0x00000001"};
        EXPECT_EQ(sent, expected) << row.name;
    }
}


// A reset processor the controller no longer reports is a flash error whose
// additional status has bit 31 set; the controller was rescanned once and
// is resumed.
TEST_F(SEPFlashRun, AProcessorNotFoundAfterItsResetIsAFlashError)
{
    environment("devices_seps.json");
    ::unlink(log().c_str());
    std::vector<std::uint8_t> image(4096, 0x5A);
    EXPECT_CHILD_PASSES(([&] {
        StandInTest::ChildChecks checks;
        const Result result = flashByProductOnController(T::PRODUCT_ID_TISPEN, image);
        checks.expect(result.getValueString("ATTR_NAME_STATUS") == "ATTR_VALUE_STATUS_OPERATION_RETURN_LIST", "a list");
        const Core::AttributeValue listed = result.getAttribute("ATTR_NAME_OPERATION_RETURN_LIST");
        // get gives a pointer that is null if the attribute holds another type or is absent, so
        // the pointer and the size are checked before front is used. Even one failed processor
        // comes back in a list.
        const auto* failed = listed.getValue().get<Common::list<Result>>();
        checks.expect(failed != nullptr && failed->size() == 1, "one failure");
        if (failed != nullptr && failed->size() == 1) {
            checks.expect(failed->front().getValueString("ATTR_NAME_STATUS") == FLASH_ERROR, "a flash error");
            // 2147483648 is 2 to the power of 31, so bit 31 is the only one set. It arrives as
            // decimal text and is too large for a signed 32-bit number.
            checks.expect(failed->front().getValueString("ATTR_NAME_ADDITIONAL_STATUS") == "2147483648", "bit 31");
        }
        checks.expect(g_waits == std::vector<int>{135000}, "one wait");
        checks.finish();
    }()));
    std::vector<std::string> sent;
    for (const auto& line : logged("control")) {
        if (line.count("opcode") != 0 && (line.at("opcode") == "0x98" || line.at("opcode") == "0x99"))
            sent.push_back(line.at("opcode"));
        // The commands starting with 02 and C3 are kept besides the downloads, because they follow
        // the reset and their place before the resume is part of what is tested.
        if (line.count("cdb") != 0 && (line.at("cdb").rfind("3B", 0) == 0 || line.at("cdb").rfind("C3", 0) == 0 ||
                                       line.at("cdb").rfind("02", 0) == 0))
            sent.push_back(line.at("cdb").substr(0, 4));
    }
    // The 4,096 bytes fit in one download, so one 3B0E is followed by the reset 3B0F. What comes
    // after the reset still lies before 0x99: the controller stays paused until the search for the
    // processor has ended, and it is resumed although that search failed.
    const std::vector<std::string> expected = {"0x98", "3B0E", "3B0F", "0200", "C302", "C302", "0x99"};
    EXPECT_EQ(sent, expected);
}

}  // namespace

}  // namespace flash_sep_test
