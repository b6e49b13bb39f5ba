/*
 * Tests the module's version numbers, its initialization and the XML dump of a device tree. The
 * dump tests build devices, run the debug visitor over them into memory and compare the text byte
 * for byte with a handwritten expectation. Tests that change process-wide state, such as the
 * switches, the event source registry or the working directory, do so in a child process that
 * reports its result through its exit status. The last test ties the two together by comparing the
 * dump file with an in-memory dump of the same tree.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "common/streams.h"
#include "common/xml.h"
#include "core/attributes.h"
#include "core/device_events.h"
#include "core/event_threads.h"
#include "core/module.h"
#include "core/module_switches.h"
#include "core/tests/scripted_world.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/event_source_tree_delta.h"
#include "testing/test_schema.h"

namespace module_test {

namespace {

using namespace ScriptedWorld;
using Common::shared_ptr;

// For code that runs in a death test's child process, where a failed EXPECT would not by itself
// reach the parent. A false condition exits with status 1, which the parent's ExitedWithCode(0)
// rejects, and the message goes to stderr. The do-while makes the macro one statement that takes a
// semicolon.
#define FRESH_CHECK(condition)                                                                 \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::exit(1);                                                                      \
        }                                                                                      \
    } while (0)

std::string dumpOf(Core::Device& device)
{
    // The raw pointer is kept because the text is read back through the buffer type, while the
    // shared pointer handed to the visitor owns the object. It stays valid until this function
    // returns.
    Common::OutputStreamToBuffer* buffer = new Common::OutputStreamToBuffer();
    shared_ptr<Common::OutputStream> stream(buffer);
    VisitorDebugXML visitor(stream);
    EXPECT_TRUE(visitor.visit(device).isSuccess());
    // Copies by explicit length, before the stream releases the buffer.
    return std::string(buffer->data(), buffer->size());
}

TEST(ModuleVersion, IsSixTwoTwentyFiveZero)
{
    EXPECT_EQ(Interface::QORLMod::getMajorVersion(), 6);
    EXPECT_EQ(Interface::QORLMod::getMinorVersion(), 2);
    EXPECT_EQ(Interface::QORLMod::getBuildVersion(), 25);
    EXPECT_EQ(Interface::QORLMod::getRevisionVersion(), 0);
}

// Fixture for tests that need process-wide state nobody has touched yet, whatever ran earlier in
// this binary.
class ModuleInAFreshProcess : public ::testing::Test {
protected:
    // The threadsafe style starts the test binary again for the child instead of only forking, so
    // statics have their initial values there. With a plain fork the child would inherit switches
    // and registry entries left by earlier tests.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ModuleInAFreshProcess, InitializeSetsTheSwitchesAndRegistersTheTreeDeltaSourceOnce)
{
    // The first call, with true and false, must set both switches and add exactly one registry
    // entry. The second call swaps the switches but must leave the count at the starting value
    // plus one. The creator pointer is saved in between because findEntry fills the entry again;
    // finding the same pointer shows that the registration was kept, not replaced. The closing
    // exit(0) is needed, since EXPECT_EXIT fails if its statement simply runs to the end.
    EXPECT_EXIT(
        {
            FRESH_CHECK(!Interface::QORLMod::isDebugXMLFileEnabled());
            FRESH_CHECK(!Interface::QORLMod::isProfilingEnabled());
            const unsigned int sources = Core::EventSourceRegistry::entryCount();
            Interface::QORLMod::initialize(true, false);
            FRESH_CHECK(Interface::QORLMod::isDebugXMLFileEnabled());
            FRESH_CHECK(!Interface::QORLMod::isProfilingEnabled());
            FRESH_CHECK(Core::EventSourceRegistry::entryCount() == sources + 1);
            Core::EventSourceRegistry::Entry* entry = nullptr;
            FRESH_CHECK(Core::EventSourceRegistry::findEntry(
                Interface::QORLMod::EventSourceTreeDelta::EVENT_SOURCE_QORLMOD_TREE_DELTA, entry));
            EventSourceCreatorBase* creator = entry->creator;

            Interface::QORLMod::initialize(false, true);
            FRESH_CHECK(!Interface::QORLMod::isDebugXMLFileEnabled());
            FRESH_CHECK(Interface::QORLMod::isProfilingEnabled());
            FRESH_CHECK(Core::EventSourceRegistry::entryCount() == sources + 1);
            FRESH_CHECK(Core::EventSourceRegistry::findEntry(
                Interface::QORLMod::EventSourceTreeDelta::EVENT_SOURCE_QORLMOD_TREE_DELTA, entry));
            FRESH_CHECK(entry->creator == creator);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The dump of a small tree after a re-enumeration, written out by hand from
// the dump's rules: the type as element; attributes in name order; the
// available operations (reads twice, writes last), the write with its one
// argument class; the unavailable records; the associations; the children.
TEST(DebugXmlDump, SnapshotOfADiscoveredTree)
{
    WorldTree tree;
    tree.world.systems = {{"S1", {{"C1", "model-c1", {{1, 0x1}}, {{0, "model-d0"}}}}}};
    // The two refusals are set before the run and complement each other: the array loses a read
    // but keeps its blink write, the drive loses the blink write but keeps its read. The dump
    // therefore shows both available and unavailable records.
    tree.world.refuse(READ_ARRAY_ON_REQUEST, "AC:C1,A:1");
    tree.world.refuse(WRITE_BLINK, "AC:C1,PD:0");
    DeferringPredicate deferring;
    tree.root->reenumerate(deferring);

    // The pieces join without any whitespace between elements, and the two spaces after
    // UnavailableOperation are part of the expected text. The order rule holds for refused
    // operations too: the array's refused read is listed twice, the drive's refused write once.
    // The association appears from both ends, each naming the other device by its unique id.
    const std::string expected =
        "<ATTR_VALUE_TYPE_MOD_ROOT>"
        "<Attribute ATTR_NAME_TYPE=\"ATTR_VALUE_TYPE_MOD_ROOT\" />"
        "<Operation Name=\"OPERATION_DISCOVER_TEST_STORAGE_SYSTEMS\"></Operation>"

        "<ATTR_VALUE_TYPE_STORAGE_SYSTEM>"
        "<Attribute ATTR_NAME_TYPE=\"ATTR_VALUE_TYPE_STORAGE_SYSTEM\" />"
        "<Attribute ATTR_NAME_UNIQUE_ID=\"SS:S1\" />"
        "<Operation Name=\"OPERATION_READ_TEST_STORAGE_SYSTEM\"></Operation>"
        "<Operation Name=\"OPERATION_DISCOVER_TEST_CONTROLLERS\"></Operation>"
        "<Operation Name=\"OPERATION_READ_TEST_STORAGE_SYSTEM\"></Operation>"

        "<ATTR_VALUE_TYPE_ARRAY_CONTROLLER>"
        "<Attribute ATTR_NAME_TYPE=\"ATTR_VALUE_TYPE_ARRAY_CONTROLLER\" />"
        "<Attribute ATTR_NAME_UNIQUE_ID=\"AC:C1\" />"
        "<Attribute TEST_NAME_LATE_PASS=\"1 children marked\" />"
        "<Attribute TEST_NAME_MODEL=\"model-c1\" />"
        "<Operation Name=\"OPERATION_READ_TEST_CONTROLLER\"></Operation>"
        "<Operation Name=\"OPERATION_DISCOVER_TEST_ARRAYS\"></Operation>"
        "<Operation Name=\"OPERATION_DISCOVER_TEST_DRIVES\"></Operation>"
        "<Operation Name=\"OPERATION_READ_TEST_CONTROLLER\"></Operation>"
        "<Operation Name=\"OPERATION_WRITE_TEST_CREATE_ARRAY\">"
        "<ATTR_NAME_CAPABILITY>"
        "<ATTR_NAME_CAPABILITY_CLASS ATTR_NAME_ACTION=\"ATTR_VALUE_ACTION_ABSOLUTE\""
        " ATTR_NAME_ATTRIBUTE_NAME=\"TEST_NAME_RAID\" ATTR_NAME_CARDINALITY=\"ATTR_VALUE_CARDINALITY_SINGLE\""
        " ATTR_NAME_INSTANCE_RANGE=\"ATTR_VALUE_INSTANCE_RANGE_CLOSED\""
        " ATTR_NAME_INSTANCE_TYPE=\"ATTR_VALUE_INSTANCE_TYPE_STRING\">"
        "<ATTR_NAME_CAPABILITY_INSTANCE ATTR_NAME_DEFAULT_VALUE=\"ATTR_VALUE_DEFAULT_VALUE_TRUE\" TEST_NAME_RAID=\"5\">"
        "</ATTR_NAME_CAPABILITY_INSTANCE>"
        "</ATTR_NAME_CAPABILITY_CLASS>"
        "</ATTR_NAME_CAPABILITY>"
        "</Operation>"

        "<ATTR_VALUE_TYPE_ARRAY>"
        "<Attribute ATTR_NAME_TYPE=\"ATTR_VALUE_TYPE_ARRAY\" />"
        "<Attribute ATTR_NAME_UNIQUE_ID=\"AC:C1,A:1\" />"
        "<Attribute TEST_NAME_DRIVE_COUNT=\"1\" />"
        "<Attribute TEST_NAME_LATE_PASS=\"seen\" />"
        "<Operation Name=\"OPERATION_READ_TEST_ARRAY\"></Operation>"
        "<Operation Name=\"OPERATION_READ_TEST_ARRAY\"></Operation>"
        "<Operation Name=\"OPERATION_WRITE_TEST_BLINK\"></Operation>"
        "<UnavailableOperation  ATTR_NAME_OPERATION_NAME=\"OPERATION_READ_TEST_ARRAY_ON_REQUEST\""
        " ATTR_NAME_UNAVAILABLE_REASON=\"TEST_VALUE_UNAVAILABLE_REASON_SCRIPTED\"/>"
        "<UnavailableOperation  ATTR_NAME_OPERATION_NAME=\"OPERATION_READ_TEST_ARRAY_ON_REQUEST\""
        " ATTR_NAME_UNAVAILABLE_REASON=\"TEST_VALUE_UNAVAILABLE_REASON_SCRIPTED\"/>"
        "<Association name=\"TEST_ASSOCIATION_DATA_DRIVE\"><device ATTR_NAME_UNIQUE_ID=\"AC:C1,PD:0\" /></Association>"
        "</ATTR_VALUE_TYPE_ARRAY>"

        "<ATTR_VALUE_TYPE_PHYSICAL_DRIVE>"
        "<Attribute ATTR_NAME_TYPE=\"ATTR_VALUE_TYPE_PHYSICAL_DRIVE\" />"
        "<Attribute ATTR_NAME_UNIQUE_ID=\"AC:C1,PD:0\" />"
        "<Attribute TEST_NAME_DRIVE_TYPE=\"TEST_VALUE_ASSIGNED\" />"
        "<Attribute TEST_NAME_MODEL=\"model-d0\" />"
        "<Operation Name=\"OPERATION_READ_TEST_DRIVE\"></Operation>"
        "<Operation Name=\"OPERATION_READ_TEST_DRIVE\"></Operation>"
        "<UnavailableOperation  ATTR_NAME_OPERATION_NAME=\"OPERATION_WRITE_TEST_BLINK\""
        " ATTR_NAME_UNAVAILABLE_REASON=\"TEST_VALUE_UNAVAILABLE_REASON_SCRIPTED\"/>"
        "<Association name=\"TEST_ASSOCIATION_DATA_DRIVE\"><device ATTR_NAME_UNIQUE_ID=\"AC:C1,A:1\" /></Association>"
        "</ATTR_VALUE_TYPE_PHYSICAL_DRIVE>"

        "</ATTR_VALUE_TYPE_ARRAY_CONTROLLER>"
        "</ATTR_VALUE_TYPE_STORAGE_SYSTEM>"
        "</ATTR_VALUE_TYPE_MOD_ROOT>";

    const std::string dump = dumpOf(*tree.root.get());
    EXPECT_EQ(dump, expected);

    // The markup reads back as a tree of the same shape.
    shared_ptr<Common::XmlElement> parsed(new Common::XmlElement(""));
    // The parser fills the element passed in, which becomes the document's outermost element and
    // not a parent of it.
    Common::parseXml(dump.c_str(), parsed);
    EXPECT_EQ(parsed->getName(), "ATTR_VALUE_TYPE_MOD_ROOT");
    shared_ptr<Common::XmlElement> system = parsed->getChild("ATTR_VALUE_TYPE_STORAGE_SYSTEM");
    shared_ptr<Common::XmlElement> controller = system->getChild("ATTR_VALUE_TYPE_ARRAY_CONTROLLER");
    EXPECT_TRUE(controller->hasChild("ATTR_VALUE_TYPE_ARRAY"));
    EXPECT_TRUE(controller->hasChild("ATTR_VALUE_TYPE_PHYSICAL_DRIVE"));
    // The controller has five Operation children, and the first and fourth both name the
    // controller read.
    EXPECT_EQ(controller->getChild("Operation")->getAttribute("Name"), READ_CONTROLLER);
}

TEST(DebugXmlDump, ABareDeviceAndTextsWrittenAsTheyAre)
{
    // This drive belongs to no tree and was never enumerated. The element name comes from the type
    // attribute, so without it the tags are still written, but with nothing between the brackets.
    TestSchema::Drive bare(7);
    bare.unpublishAttribute(Interface::QORLMod::Device::ATTR_NAME_TYPE);
    EXPECT_EQ(dumpOf(bare), "<></>");

    TestSchema::Drive odd(8);
    // The value holds a less-than sign and a double quote, and its five characters must come out
    // unchanged. Adding escaping to the dump would break this expectation.
    odd.publishAttribute(Core::AttributePair(ATTR_MODEL, "a<b\"c"));
    EXPECT_EQ(dumpOf(odd),
              "<ATTR_VALUE_TYPE_PHYSICAL_DRIVE>"
              "<Attribute ATTR_NAME_TYPE=\"ATTR_VALUE_TYPE_PHYSICAL_DRIVE\" />"
              "<Attribute TEST_NAME_MODEL=\"a<b\"c\" />"
              "</ATTR_VALUE_TYPE_PHYSICAL_DRIVE>");
}

// Returns the whole file, or an empty string if it can't be opened, so a missing dump shows up as
// a failed comparison in the caller.
std::string readFile(const char* path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Every re-enumeration, of any subtree, replaces the file with the dump of
// the whole tree from its root.
TEST_F(ModuleInAFreshProcess, WithTheSwitchOnEveryRunRewritesTheDumpFile)
{
    // The dump goes to the working directory under the application's name, so the child moves into
    // a new temporary directory first. With the switch off, a run must leave no file. Then a
    // refresh of controller C1 alone must write the whole tree, starting with the 26 characters of
    // the root tag. After drive 3 is added, the file must differ from the first dump yet equal a
    // new one, so it was replaced and not appended to. The final rmdir succeeds only on an empty
    // directory, so it also shows that no other file was left behind.
    EXPECT_EXIT(
        {
            char directory[] = "/tmp/debug-dump-XXXXXX";
            FRESH_CHECK(mkdtemp(directory) != nullptr);
            FRESH_CHECK(chdir(directory) == 0);
            const std::string path = std::string(Common::applicationName().c_str()) + ".xml";
            {
                WorldTree tree;
                buildSmallWorld(tree.world);
                DeferringPredicate deferring;
                tree.root->reenumerate(deferring);
                FRESH_CHECK(access(path.c_str(), F_OK) != 0);

                Interface::QORLMod::m_enableDebugXMLFile = true;
                Common::shared_ptr<Core::Device> controller = tree.find("AC:C1");
                controller->Refresh();
                const std::string first = readFile(path.c_str());
                FRESH_CHECK(first == dumpOf(*tree.root.get()));
                FRESH_CHECK(first.compare(0, 26, "<ATTR_VALUE_TYPE_MOD_ROOT>") == 0);

                tree.world.controller("C1")->drives.push_back({3, "model-d3"});
                controller->reenumerate(deferring);
                const std::string second = readFile(path.c_str());
                FRESH_CHECK(second != first);
                FRESH_CHECK(second == dumpOf(*tree.root.get()));
                Interface::QORLMod::m_enableDebugXMLFile = false;
            }
            std::remove(path.c_str());
            FRESH_CHECK(chdir("/") == 0);
            FRESH_CHECK(rmdir(directory) == 0);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace module_test
