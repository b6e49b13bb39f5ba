// Shared ground of the controller-setting and reconfigure tests: a scripted world
// with one local controller (slot 1) holding array A on drives 0 and 1 with one
// logical drive, and two unassigned drives; an actioneer bound to a script on that
// world; and readers of what the run sent and reported.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actioneers/actioneer.h"
#include "actioneers/tests/harness.h"
#include "core/device_finder.h"
#include "script/run_switches.h"

namespace ReconfigureFixture {

// An actioneer whose run does nothing: the tests call the steps themselves.
class StepActioneer : public CActioneer {
public:
    explicit StepActioneer(CError* error) : CActioneer(error) {}
    void run() override {}
};

inline Harness::PhysicalDrive drive(unsigned index, const std::string& interface = "ATTR_VALUE_INTERFACE_SAS")
{
    Harness::PhysicalDrive result;
    result.index = index;
    result.box.assign(1, '1');
    result.bay = std::to_string(index + 1);
    result.interface = interface;
    return result;
}

inline Harness::LogicalDrive logicalDrive(unsigned number, const Harness::Attributes& attributes = {})
{
    Harness::LogicalDrive result;
    result.number = number;
    result.volumeId = "VOLUME" + std::to_string(number);
    result.attributes = attributes;
    return result;
}

inline Harness::Array array(unsigned number, std::vector<unsigned> dataDrives,
                            std::vector<Harness::LogicalDrive> logicalDrives = {})
{
    Harness::Array result;
    result.number = number;
    result.dataDrives = std::move(dataDrives);
    result.logicalDrives = std::move(logicalDrives);
    return result;
}

// Slot 1: array A on drives 0 and 1 (box 1, bays 1 and 2) with logical drive 1
// (number 0, volume VOLUME0); drives 2 and 3 unassigned.
inline Harness::Controller standardController()
{
    Harness::Controller controller;
    controller.key = "1";
    controller.attributes["ATTR_NAME_SLOT"] = "1";
    controller.arrays.push_back(array(0, {0, 1}, {logicalDrive(0)}));
    for (unsigned index = 0; index < 4; ++index)
        controller.drives.push_back(drive(index));
    return controller;
}

// Commands of kinds that no script keyword produces (SPLIT, JOIN, RENUMBER and the
// caching-volume parameters), put into a parsed script by hand.
class ExtraCommands {
public:
    // After the command of line afterLine of the first section that has one; the new
    // command carries the given line.
    void insert(ScriptCommandTable& table, int afterLine, CommandType::Value kind, int scope, const std::string& value,
                int line)
    {
        ScriptCommand& command = m_commands.emplace_back();
        command.kind = kind;
        command.scope = scope;
        command.value = value;
        command.rawValue = value;
        command.lineNumber = line;
        command.keyword = CommandType(kind).toString();
        for (unsigned index = 0; index < table.getSectionCount(); ++index) {
            ScriptSection& section = *table.getSection(index);
            for (auto at = section.begin(); at != section.end(); ++at)
                if ((*at)->lineNumber == afterLine) {
                    section.insert(at + 1, &command);
                    return;
                }
        }
    }

private:
    std::deque<ScriptCommand> m_commands;
};

// A script on the world's controllers with its actioneer, initialised (matched).
// prepare may change the parsed script before the controllers are matched.
template <class Actioneer = StepActioneer>
class Bound {
public:
    Bound(Harness::World& world, const std::vector<std::string>& lines, bool reset = false,
          const std::function<void(ScriptCommandTable&)>& prepare = {})
        : script(lines, reset), actioneer(script.errors.get())
    {
        if (prepare)
            prepare(script.table());
        actioneer.init(world.controllerModels(), script.table(), script.reset());
    }

    // The text each entry of the section's controller ends with.
    std::string context(std::size_t index = 0)
    {
        // Appended piece by piece: the optimiser misreads a literal joined to a
        // member text as an overlapping copy.
        std::string text = "\tController VXW ";
        text += section(index)->controller->m_name;
        text += ", ";
        text += section(index)->controller->m_id;
        return text;
    }

    ScriptControllerSection* section(std::size_t index = 0) { return actioneer.controllerSections().at(index).get(); }
    std::vector<std::string> entries() const { return script.entries(); }

    Harness::Script script;
    Actioneer actioneer;
};

inline std::string uniqueId(const ActioneerDevice& device)
{
    return device ? device->getValueString("ATTR_NAME_UNIQUE_ID").c_str() : std::string();
}

// The first device below the root of that type whose attribute has the value.
inline ActioneerDevice findDevice(Harness::World& world, const std::string& type, const std::string& name,
                                  const std::string& value)
{
    Core::DeviceFinder finder(world.root());
    finder.addCriterion(Core::AttributePair("ATTR_NAME_TYPE", Core::AttributeValue(type.c_str())));
    finder.addCriterion(Core::AttributePair(name.c_str(), Core::AttributeValue(value.c_str())));
    return finder.findFirst(Core::DeviceFinder::SEARCH_DOWN);
}

// Sets the program's offline switch for one test.
class OfflineSwitch {
public:
    explicit OfflineSwitch(bool offline) : m_saved(OFFLINE) { OFFLINE = offline; }
    ~OfflineSwitch() { OFFLINE = m_saved; }
    OfflineSwitch(const OfflineSwitch&) = delete;
    OfflineSwitch& operator=(const OfflineSwitch&) = delete;

private:
    bool m_saved;
};

// A capability tree root with the given argument classes below it.
inline Harness::CapabilityPtr tree(const std::vector<Harness::CapabilityPtr>& classes)
{
    Harness::CapabilityPtr root(new Core::Capability());
    for (const Harness::CapabilityPtr& node : classes)
        Harness::addChild(root, node);
    return root;
}

// An argument class carrying the given attributes (bounds, steps ...).
inline Harness::CapabilityPtr describedClass(const std::string& attributeName, const Harness::Attributes& attributes)
{
    Harness::CapabilityPtr node = Harness::argumentClass(attributeName);
    for (const auto& attribute : attributes)
        node->publishAttribute(
            Core::AttributePair(attribute.first.c_str(), Core::AttributeValue(attribute.second.c_str())));
    return node;
}

}  // namespace ReconfigureFixture
