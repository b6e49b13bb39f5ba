/*
 * Runs ConfigCapture over device trees built in memory and checks which controllers it keeps, in
 * what order, what it leaves in CError and what text it writes. A maker given to DeviceFactory
 * supplies the root, so it has to be set before the first capture is constructed. The fixture's
 * tests share the tree from makeRoot, while the failing discovery installs its own maker in a
 * separate process. Constructing a capture fills its controller list, and write() then produces
 * the file.
 */
#include "script/capture_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "core/device_factory.h"
#include "core/device_operation.h"
#include "core/operation_registry.h"
#include "interface/qorl_mod/operation_return.h"
#include "script/error_collector.h"
#include "script_model_devices.h"
#include "testing/program_process.h"
#include "testing/registration_test_support.h"

namespace capture_model_test {

namespace {

using program_test::readFile;
using program_test::TemporaryDirectory;
using program_test::writeFile;
using ScriptModelTest::addChild;
using ScriptModelTest::Ptr;

// The one root of the process, kept outside the object so that the object never
// owns itself.
Common::shared_ptr<Core::Device> g_root;

// A root whose children stand as the test hung them: it runs no discovery of its own.
class FixedRoot : public ScriptModelTest::TestDevice {
public:
    // Hands out a copy of the owning pointer; a new shared pointer made from this would start a
    // second count and delete the root twice.
    Common::shared_ptr<Core::Device> getSharedThis() const override { return g_root; }
    // The empty list reports no failure, and the children hung by makeRoot stay as they are.
    Common::list<Core::OperationReturn> reenumerate(ReenumeratePredicate&) override { return {}; }
    Common::list<Core::OperationReturn> Refresh() override { return {}; }
};

// Below the root: local controllers in slots 3 and 1 (slot 1 configured by a newer
// program), a controller placed elsewhere, a storage system reached through its own
// controller, and a host bus adapter, which is never captured.
Core::Device* makeRoot()
{
    FixedRoot* root = new FixedRoot();
    // From here g_root owns the object, and the raw pointer returned at the end names that same
    // object.
    g_root = Common::shared_ptr<Core::Device>(root);
    const Ptr self = g_root;
    // Slot 3 is hung before slot 1, so the expected order of SLOT 1 before SLOT 3 cannot come from
    // the order of insertion.
    addChild(self, "ATTR_VALUE_TYPE_ARRAY_CONTROLLER",
             {{"ATTR_NAME_LOCATION", "ATTR_VALUE_LOCATION_LOCAL"}, {"ATTR_NAME_SLOT", "3"}});
    addChild(self, "ATTR_VALUE_TYPE_HOST_BUS_ADAPTER", {{"ATTR_NAME_LOCATION", "ATTR_VALUE_LOCATION_LOCAL"}});
    // The controller under this storage system has slot 1 too, yet the tests expect a single "SLOT
    // 1": the system is listed by its node name and its inner controller is not listed separately.
    const Ptr storage = addChild(self, "ATTR_VALUE_TYPE_STORAGE_SYSTEM", {{"ATTR_NAME_NODE_NAME", "500143800"}});
    addChild(storage, "ATTR_VALUE_TYPE_ARRAY_CONTROLLER",
             {{"ATTR_NAME_LOCATION", "ATTR_VALUE_LOCATION_REMOTE"}, {"ATTR_NAME_SLOT", "1"}});
    // Neither filter keeps this one: it is not local, and it does publish a location.
    addChild(self, "ATTR_VALUE_TYPE_ARRAY_CONTROLLER",
             {{"ATTR_NAME_LOCATION", "ATTR_VALUE_LOCATION_EXTERNAL"}, {"ATTR_NAME_SLOT", "7"}});
    // The status and state set this controller apart from slot 3; the first test expects warning
    // 3033 for it alone.
    addChild(self, "ATTR_VALUE_TYPE_ARRAY_CONTROLLER",
             {{"ATTR_NAME_LOCATION", "ATTR_VALUE_LOCATION_LOCAL"},
              {"ATTR_NAME_SLOT", "1"},
              {"ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_NOT_OK"},
              {"ATTR_NAME_CONTROLLER_STATE", "ATTR_VALUE_CONTROLLER_STATE_NEED_UPDATED_STORAGEMOD_VERSION"}});
    return root;
}

class ConfigCaptureTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test, so the maker is in place before a capture asks for
    // the root.
    static void SetUpTestSuite() { Core::DeviceFactory::setRootMaker(&makeRoot); }

    // Returns the ids in the order of controllers(). The path is empty because these tests look
    // only at the selection, and entries is overwritten with what the constructor reported.
    std::vector<std::string> capturedIds(bool internalOnly, bool externalOnly, std::vector<CError::Entry>& entries)
    {
        CError errors(m_directory.file("error.ini"));
        ConfigCapture capture("", false, internalOnly, externalOnly, errors, false);
        std::vector<std::string> ids;
        for (const auto& controller : capture.controllers())
            ids.push_back(controller->m_id);
        // Copied out because errors ends with this function.
        entries = errors.entries();
        return ids;
    }

    // Local controllers are told by the display text of their location.
    ScriptModelTest::DisplayTexts m_texts{{"ATTR_VALUE_LOCATION_LOCAL", "Local"}};
    // GoogleTest builds a new fixture object for each test, so a directory listing shows only the
    // files of the test that is running.
    TemporaryDirectory m_directory;
};

TEST_F(ConfigCaptureTest, KeepsControllersAndStorageSystemsBelowTheRootLocalOnesFirst)
{
    std::vector<CError::Entry> entries;
    const std::vector<std::string> ids = capturedIds(false, false, entries);
    // The tree also holds a host bus adapter and the storage system's inner controller, neither of
    // which counts. The check is an ASSERT because the indexing and begin() + 2 below need the
    // elements.
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids[0], "SLOT 1");
    EXPECT_EQ(ids[1], "SLOT 3");
    // Only the local controllers have a promised order, so the rest are sorted before they are
    // compared.
    std::vector<std::string> others(ids.begin() + 2, ids.end());
    std::sort(others.begin(), others.end());
    EXPECT_EQ(others, (std::vector<std::string>{"SLOT 7", "WWN 500143800"}));
    // The controller that needs a newer program stays, with a warning.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FALSE(entries[0].isError);
    EXPECT_EQ(entries[0].code, 3033);
    EXPECT_EQ(entries[0].detail, " Controller: \"SLOT 1\"");
}

TEST_F(ConfigCaptureTest, InternalKeepsLocalControllersOnly)
{
    std::vector<CError::Entry> entries;
    EXPECT_EQ(capturedIds(true, false, entries), (std::vector<std::string>{"SLOT 1", "SLOT 3"}));
}

TEST_F(ConfigCaptureTest, ExternalKeepsWhatPublishesNoLocation)
{
    // Slot 1 is filtered out here, and its version warning goes with it, which is why entries ends
    // up empty.
    std::vector<CError::Entry> entries;
    EXPECT_EQ(capturedIds(false, true, entries), std::vector<std::string>{"WWN 500143800"});
    EXPECT_TRUE(entries.empty());
}

TEST_F(ConfigCaptureTest, IniCaptureStartsWithItsHeaderAndReplacesTheEarlierFile)
{
    const std::string path = m_directory.file("capture.ini");
    writeFile(path, "; earlier capture\n");
    CError errors(m_directory.file("error.ini"));
    {
        ConfigCapture capture(path, true, true, false, errors, false);
        ASSERT_FALSE(capture.hasError());
        EXPECT_FALSE(capture.isXml());
        // Construction alone leaves the earlier file untouched; its content is replaced only once
        // write() has been called.
        EXPECT_EQ(readFile(path), "; earlier capture\n");
        capture.write();
    }
    // Read after the block, when the capture has been destroyed and can no longer change the file.
    const std::string text = readFile(path);
    // The date is matched by shape because it changes with each run; a day below ten may be padded
    // with a space.
    EXPECT_TRUE(std::regex_search(text, std::regex("^; Date captured: [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] "
                                                   "[0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\n; Version: 9\\.40\\.12\\.0\n"
                                                   "\nAction= Configure\nMethod= Custom\n\n\n; Controller")))
        << text;
    // Sections in list order.
    EXPECT_LT(text.find("upgrade"), text.find("Controller= SLOT 3"));
    // No working file is left beside the capture, and no error.ini either, although errors was
    // given that name.
    EXPECT_EQ(m_directory.names(), std::vector<std::string>{"capture.ini"});
}

TEST_F(ConfigCaptureTest, XmlFormFollowsTheNameInAnyCase)
{
    const std::string path = m_directory.file("capture.XmL");
    CError errors(m_directory.file("error.ini"));
    {
        ConfigCapture capture(path, true, false, true, errors, false);
        EXPECT_TRUE(capture.isXml());
        capture.write();
    }
    const std::string text = readFile(path);
    EXPECT_TRUE(std::regex_search(text, std::regex("^<\\?xml version=\"1\\.0\"\\?>\n<Config\\.document>\n"
                                                   "<!-- Date captured: [^\n]* -->\n<!-- Version: 9\\.40\\.12\\.0 -->\n"
                                                   "<Action>Configure</Action>\n<Method>Custom</Method>\n\n")))
        << text;
    // The closing tag and its line feed are 19 characters. The size test comes first because a
    // shorter text would wrap the unsigned subtraction and make substr throw.
    EXPECT_TRUE(text.size() > 19 && text.substr(text.size() - 19) == "</Config.document>\n") << text;
}

TEST_F(ConfigCaptureTest, CaptureFileThatCannotBeMadeStopsBeforeDiscovery)
{
    CError errors(m_directory.file("error.ini"));
    // The directory "missing" does not exist, so the file cannot be created. The controller list
    // then stays empty although the tree has controllers to offer.
    ConfigCapture capture(m_directory.file("missing/capture.ini"), true, false, false, errors, false);
    EXPECT_TRUE(capture.hasError());
    EXPECT_TRUE(capture.controllers().empty());
    ASSERT_EQ(errors.entries().size(), 1u);
    EXPECT_EQ(errors.entries()[0].code, 2866);
    EXPECT_EQ(errors.entries()[0].detail,
              ", File name: " + m_directory.file("missing/capture.ini") + ": No such file or directory");
    EXPECT_EQ(errors.lastErrorCode(), 2866);
}

// A discovery that fails leaves the tree incomplete; the capture must say so rather
// than go on as if the machine had been seen whole.
class FailingDiscovery : public Core::DeviceOperation {
public:
    FailingDiscovery() : Core::DeviceOperation(1) {}
    Common::string getName() const override { return "OPERATION_DISCOVER_ARRAY_CONTROLLERS"; }
    int getKind() const override { return 2; }
    // Fails for whatever device it is given and adds no children, so the root stays without
    // controllers.
    Core::OperationReturn visit(Core::Device&) override
    {
        return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE);
    }
};

Common::shared_ptr<Core::Device> g_failingRoot;

// A root that runs the device model's own re-enumeration over a class list whose one
// discovery fails.
class FailingRoot : public ScriptModelTest::TestDevice, public DeviceOperationRegistry<FailingRoot> {
public:
    // Unlike FixedRoot, this class leaves reenumerate and Refresh as inherited, so the registered
    // discovery really runs.
    Common::shared_ptr<Core::Device> getSharedThis() const override { return g_failingRoot; }
};

Core::Device* makeFailingRoot()
{
    // Registered before the root exists, so that the first enumeration already finds it. Each call
    // of this maker would add another copy.
    DeviceOperationRegistry<FailingRoot>::classOperations().push_back(
        Common::shared_ptr<Core::DeviceOperation>(new FailingDiscovery()));
    FailingRoot* root = new FailingRoot();
    g_failingRoot = Common::shared_ptr<Core::Device>(root);
    return root;
}

TEST(ConfigCaptureDiscoveryTest, FailedDiscoveryIsReportedBeforeNoControllers)
{
    // The root is made once per process, so this root needs a process of its own.
    RegistrationTest::runInFreshProcess([] {
        Core::DeviceFactory::setRootMaker(&makeFailingRoot);
        TemporaryDirectory directory;
        CError errors(directory.file("error.ini"));
        ConfigCapture capture("", false, false, false, errors, false);
        EXPECT_TRUE(capture.hasError());
        // The order matters: 3002 names the cause, and 2821 follows from the empty list it left
        // behind.
        ASSERT_EQ(errors.entries().size(), 2u);
        EXPECT_TRUE(errors.entries()[0].isError);
        EXPECT_EQ(errors.entries()[0].code, 3002);
        EXPECT_EQ(errors.entries()[0].detail, ", Discovery of the controllers failed");
        EXPECT_EQ(errors.entries()[1].code, 2821);
    });
}

}  // namespace

}  // namespace capture_model_test
