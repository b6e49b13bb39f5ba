// The host-mode part of a storage system's capability tree: the class built
// from a report (order, default, names shared by two numbers, an empty
// report), and the whole builder against the driver-library stand-in (models
// with and without host modes, the retry with the empty key). The expected
// trees are written out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/stand_in_handles.h"
#include "testing/stand_in_run.h"
#include "reads/storage_system_read.h"
#include "schema/array_controller.h"
#include "schema/mod_root.h"

namespace storage_system_capabilities_test {

namespace {

using Operations::ReadStorageSystemInfo;
using StandInTest::ChildChecks;
typedef Common::shared_ptr<Core::Device> Ptr;
typedef Common::shared_ptr<Core::Capability> CapabilityPtr;

// A missing attribute reads as an empty string, so the comparisons below simply fail to match on
// nodes that lack the attribute.
std::string text(const Core::Capability& node, const char* name)
{
    return node.hasAttribute(name) ? node.getValueString(name).c_str() : "";
}

// The host-mode class as "ACTION: name[number] ...", the default marked
// with "*"; "none" when the root holds no host-mode class.
std::string describeHostModes(const CapabilityPtr& root)
{
    // The first child that names the host-mode attribute is described and ends the search; classes
    // for other attributes are passed over.
    for (auto c = root->childrenBegin(); c != root->childrenEnd(); ++c) {
        const Core::Capability& hostModes = **c;
        if (text(hostModes, "ATTR_NAME_ATTRIBUTE_NAME") != "ATTR_NAME_HOST_MODE")
            continue;
        // With no instances the text stops at this colon, which is how a class that is present but
        // empty differs from "none".
        std::string described = text(hostModes, "ATTR_NAME_ACTION") + ":";
        // Instances are written in tree order without sorting, so the expected strings check the
        // order as well as the content.
        for (auto i = hostModes.childrenBegin(); i != hostModes.childrenEnd(); ++i) {
            const Core::Capability& instance = **i;
            described += ' ';
            described += text(instance, "ATTR_NAME_HOST_MODE");
            if (text(instance, "ATTR_NAME_DEFAULT_VALUE") == "ATTR_VALUE_DEFAULT_VALUE_TRUE")
                described += "*";
            // No expected string contains this mark, so an instance that carries a current value
            // makes the comparison fail.
            if (instance.hasAttribute("ATTR_NAME_CURRENT_VALUE"))
                described += "(current)";
            // The number is not an attribute of the instance: it sits one level deeper, in a class
            // of its own below the instance, so "WINDOWS*[1]" is read from two levels.
            for (auto n = instance.childrenBegin(); n != instance.childrenEnd(); ++n) {
                const Core::Capability& numbers = **n;
                // Both the attribute name and the action must match. A number class with another
                // action is skipped, and its missing brackets then show up in the comparison.
                if (text(numbers, "ATTR_NAME_ATTRIBUTE_NAME") != "ATTR_NAME_HOST_MODE_NUMBER" ||
                    text(numbers, "ATTR_NAME_ACTION") != "ATTR_VALUE_ACTION_NONE")
                    continue;
                for (auto k = numbers.childrenBegin(); k != numbers.childrenEnd(); ++k) {
                    described += '[';
                    described += text(**k, "ATTR_NAME_HOST_MODE_NUMBER");
                    // A default mark on the number itself would print as "[1*]". The expected
                    // strings have the star only after the name, so the default has to sit on the
                    // host mode.
                    if (!text(**k, "ATTR_NAME_DEFAULT_VALUE").empty())
                        described += '*';
                    described += ']';
                }
            }
        }
        return described;
    }
    return "none";
}

TEST(StorageSystemHostModes, ClassListsTheReportByNumber)
{
    struct Row {
        const char* name;
        std::vector<std::pair<unsigned char, const char*>> report;
        const char* expected;
    };
    // The default goes to the name of the lowest reported number. In the second row that is 2,
    // LINUX; the entry is listed under its higher number 5, behind HPUX with 4, and still keeps
    // the star.
    const Row rows[] = {
        {"numbers out of order", {{3, "LINUX"}, {1, "WINDOWS"}, {7, "VMWARE"}},
         "ATTR_VALUE_ACTION_ABSOLUTE: WINDOWS*[1] LINUX[3] VMWARE[7]"},
        {"one name for two numbers keeps the higher", {{2, "LINUX"}, {5, "LINUX"}, {4, "HPUX"}},
         "ATTR_VALUE_ACTION_ABSOLUTE: HPUX[4] LINUX*[5]"},
        {"number 0 and 255", {{255, "LAST"}, {0, "DEFAULT"}}, "ATTR_VALUE_ACTION_ABSOLUTE: DEFAULT*[0] LAST[255]"},
        {"an empty report", {}, "ATTR_VALUE_ACTION_ABSOLUTE:"},
    };
    for (const Row& row : rows) {
        // Keyed by an unsigned char, so 0 and 255 in the third row are the two ends of the
        // possible range.
        Common::map<unsigned char, Common::string> modes;
        for (const auto& [number, name] : row.report)
            modes[number] = name;
        CapabilityPtr root(new Core::Capability());
        ReadStorageSystemInfo::publishHostModes(*root, modes);
        EXPECT_EQ(describeHostModes(root), row.expected) << row.name;
    }
}

// A storage system of the given product below a root, with one array
// controller named as discovery and the controller read leave it.
[[noreturn]] void buildHostModeTree(const char* product, const char* systemName, const char* controllerName,
                                    const char* firmware, const std::string& expected)
{
    // Collects the results of the child run. The function is declared noreturn, so finish must end
    // the child and has to remain the last call.
    ChildChecks checks;
    Ptr root = (new Schema::ModRoot())->getSharedThis();
    void* host = StandInHandles::controller(StandInHandles::ROOT_HOST_DEVICES, 0);
    Schema::StorageSystem::ControllerPath path;
    // The handle is found in two steps: the first host device, then the first remote device below
    // it.
    path.handle = StandInHandles::child(host, StandInHandles::REMOTE_DEVICE, 0);
    path.active = 1;
    Ptr system(new Schema::StorageSystem(path, 32, 128, "SGV2040X17Q", product, "ATTR_VALUE_BUS_TYPE_FIBRE"));
    root->publishDevice(system);
    // Set by hand because no read has run on this tree. The system name, controller name and
    // firmware are what the model rows further down vary to get a host-mode class or none.
    system->publishAttribute(Core::AttributePair("ATTR_NAME_STORAGE_SYSTEM_NAME", Core::AttributeValue(systemName)));
    // Shares the handle of the storage system's path. It must be published below the system before
    // the builder runs, as a system without an array controller gets an empty tree.
    Ptr controller(new Schema::ArrayController(path.handle, false, 32, 128, "vault1-A"));
    system->publishDevice(controller);
    controller->publishAttribute(Core::AttributePair("ATTR_NAME_CONTROLLER_NAME", Core::AttributeValue(controllerName)));
    controller->publishAttribute(Core::AttributePair("ATTR_NAME_FIRMWARE_VERSION", Core::AttributeValue(firmware)));
    ReadStorageSystemInfo read;
    // The builder is called on its own, without performing the read first.
    const CapabilityPtr tree = read.buildCapabilities(system);
    const std::string described = describeHostModes(tree);
    // The message holds the tree that was really built, so a failed child shows the difference.
    checks.expect(described == expected, "host modes: " + described);
    checks.finish();
}

class StorageSystemCapabilities : public StandInRun {
protected:
    // The ACCESS CONTROL IN host-mode reports sent so far (the log masks
    // their keys).
    std::size_t hostModeReports() const
    {
        std::size_t sent = 0;
        for (auto line : logged("control"))
            if (line["code"] == "0x8002" && line["cdb"].rfind("8618", 0) == 0)
                ++sent;
        return sent;
    }
};

TEST_F(StorageSystemCapabilities, HostModesOfAStorageSystemThatKeepsThem)
{
    environment("capture_storage_system.json");
    // The product is padded with blanks to 16 characters, the fixed width of a SCSI product
    // identification.
    EXPECT_CHILD_PASSES(buildHostModeTree("VXW VAULT 2040  ", "ATTR_VALUE_STORAGE_SYSTEM_NAME_HALCYON",
                                          "ATTR_VALUE_CONTROLLER_NAME_KESTRAL", "2.20",
                                          "ATTR_VALUE_ACTION_ABSOLUTE: DEFAULT*[0] WINDOWS[1] LINUX[2] VMWARE[11]"));
    // Exactly one: the first key was accepted and no retry followed.
    EXPECT_EQ(hostModeReports(), 1u);
}

TEST_F(StorageSystemCapabilities, RefusedKeyIsRetriedEmpty)
{
    // The first host-mode report is refused: the second, without a key, is
    // refused too by this storage system, whose key is set; so the class
    // stays empty. Then with a storage system that never had a key set.
    environment("capture_storage_system.json",
                R"([{"code": "0x8002", "opcode": "0x86", "count": 1, "sense_key": 5, "asc": "0x24", "ascq": 0}])");
    // The expected text ends at the colon: after two refusals the class is still published, just
    // without instances.
    EXPECT_CHILD_PASSES(buildHostModeTree("VXW VAULT 2040  ", "ATTR_VALUE_STORAGE_SYSTEM_NAME_HALCYON",
                                          "ATTR_VALUE_CONTROLLER_NAME_KESTRAL", "2.20", "ATTR_VALUE_ACTION_ABSOLUTE:"));
    // The refused report and one retry. A third would mean that the retry repeats itself.
    EXPECT_EQ(hostModeReports(), 2u);
}

TEST_F(StorageSystemCapabilities, StorageSystemWithoutKeyAnswersTheEmptyKey)
{
    environment("discovery_storage.json");
    EXPECT_CHILD_PASSES(buildHostModeTree("VXW VAULT 2040  ", "ATTR_VALUE_STORAGE_SYSTEM_NAME_HALCYON",
                                          "ATTR_VALUE_CONTROLLER_NAME_KESTRAL", "2.20",
                                          "ATTR_VALUE_ACTION_ABSOLUTE: DEFAULT*[0] WINDOWS[1] LINUX[2]"));
    EXPECT_EQ(hostModeReports(), 2u);
}

TEST_F(StorageSystemCapabilities, ModelsWithoutHostModesGetNoClassAndSendNoReport)
{
    struct Row {
        const char* name;
        const char* systemName;
        const char* controllerName;
        const char* firmware;
        const char* expected;
    };
    // The two gated rows differ in firmware alone, 2.14 against 2.15, so they pin the version at
    // which the class appears. The middle row is the one that does get a class.
    const Row rows[] = {
        {"gated model before its first firmware", "ATTR_VALUE_STORAGE_SYSTEM_NAME_ISOLDE",
         "ATTR_VALUE_CONTROLLER_NAME_LINDQUAY", "2.14", "none"},
        {"gated model from its first firmware", "ATTR_VALUE_STORAGE_SYSTEM_NAME_ISOLDE",
         "ATTR_VALUE_CONTROLLER_NAME_LINDQUAY", "2.15", "ATTR_VALUE_ACTION_ABSOLUTE: DEFAULT*[0] WINDOWS[1] LINUX[2]"},
        {"a shelf", "ATTR_VALUE_STORAGE_SYSTEM_NAME_KALMAR", "ATTR_VALUE_CONTROLLER_NAME_NORTHCAPE", "3.00", "none"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        environment("discovery_storage.json");
        // Taken anew for each row, so reports logged by an earlier row do not count towards this
        // one.
        const std::size_t before = hostModeReports();
        EXPECT_CHILD_PASSES(
            buildHostModeTree("VXW VAULT 2060  ", row.systemName, row.controllerName, row.firmware, row.expected));
        // Compares two truths: no new report exactly when no class is expected. How many reports
        // were sent is left open.
        EXPECT_EQ(hostModeReports() == before, std::string(row.expected) == "none");
    }
}

}  // namespace

}  // namespace storage_system_capabilities_test
