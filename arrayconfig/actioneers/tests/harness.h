// A scripted world for the actioneers' tests: the real device classes
// (controllers, storage systems, arrays, logical drives, physical drives,
// initiators) discovered from a description held in memory, and test write
// operations that stand in for the configuration operations.
//
// Discovery: fake discover operations publish the world's devices, each with
// the attributes the world gives it, and fake association operations link
// arrays to their data and spare drives, controllers and storage systems to
// their unassigned drives and logical drives to the initiators with access.
// A re-enumeration therefore always shows the world as it is now.
//
// Write operations: one test operation per name the actioneers run. Each is
// declared as a row of the device model's operation declarations
// (Core::declareOperations) and enabled through one test start-up list (startUp), as the program's
// set-up would. Per world, and per operation name
// or operation name on one device, a Behaviour says whether the operation
// exists, whether its filter refuses it and with which reason, what status,
// failure reason and extra result attributes it answers, what capability tree
// it builds, and what it does to the world. Every perform is logged as
//   "<operation> <device unique id>[ <name>=<value>/<action>]..."
// in the order of its arguments. A few operations have default effects on the
// world (create array and logical drive, delete array, spares, clear and auto
// configuration, SSP state); a Behaviour's effect replaces the default.
//
// While no world is current every test operation is refused, so a world is
// needed for anything to be discovered or offered.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "actioneers/actioneer.h"
#include "common/pointers.h"
#include "core/capability.h"
#include "core/device.h"
#include "core/device_operation.h"
#include "script/error_collector.h"
#include "script/script_commands.h"
#include "script/script_reader.h"

namespace Harness {

typedef Common::shared_ptr<Core::Device> DevicePtr;
typedef Common::shared_ptr<Core::Capability> CapabilityPtr;
typedef std::map<std::string, std::string> Attributes;

// --- The world's description. ---

struct PhysicalDrive {
    unsigned index = 0;
    // Published only when not empty.
    std::string port;
    std::string box;
    std::string bay;
    std::string scsiBus;
    std::string scsiId;
    std::string interface = "ATTR_VALUE_INTERFACE_SAS";
    unsigned long long blocks = 1000000;
    // Data and spare drives are those of an array; the type follows from it.
    Attributes attributes;
};

struct LogicalDrive {
    unsigned number = 0;  // zero-based
    std::string volumeId;
    std::vector<std::string> initiatorsWithAccess;
    Attributes attributes;
};

struct Array {
    unsigned number = 0;
    std::vector<unsigned> dataDrives;
    std::vector<unsigned> spareDrives;
    std::string spareMode;  // ATTR_VALUE_SPARE_REBUILD_MODE_... or empty
    std::vector<LogicalDrive> logicalDrives;
    Attributes attributes;
};

struct Controller {
    std::string key;
    Attributes attributes;
    Attributes privateAttributes;
    std::vector<Array> arrays;
    // Drives of a local controller; the drives of a storage system hang below
    // the system.
    std::vector<PhysicalDrive> drives;
};

struct StorageSystem {
    std::string serial;
    Attributes attributes;
    std::vector<Controller> controllers;
    std::vector<PhysicalDrive> drives;
    std::vector<std::string> initiators;
};

// What one write operation does, on every device or on one.
struct Behaviour {
    // False: the operation is neither offered nor listed as unavailable.
    bool exists = true;
    // True: the filter refuses it with unavailableReason (which may be empty).
    bool unavailable = false;
    std::string unavailableReason;
    std::string status = "ATTR_VALUE_STATUS_SUCCESS";
    std::string failureReason;
    // Further attributes of the result.
    Attributes result;
    std::function<CapabilityPtr(const DevicePtr&)> capabilities;
    // Runs after the log line when set; replaces the default effect.
    std::function<void(Core::Device&, const Core::DeviceOperation&, Core::OperationReturn&)> effect;
};

// A drive at port:box:bay (the port left out when empty), bay = index + 1
// unless given.
PhysicalDrive driveAt(unsigned index, const std::string& port, const std::string& box, int bay = -1,
                      unsigned long long blocks = 1000000,
                      const std::string& interface = "ATTR_VALUE_INTERFACE_SAS");
// A local controller in the slot, with a controller name (so that its
// logical drives find it) and the given number of drives 1I:1:1 onwards.
Controller localController(const std::string& key, const std::string& slot, unsigned drives = 0);

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    std::vector<Controller> controllers;
    std::vector<StorageSystem> systems;
    std::vector<std::string> log;

    // The behaviour of an operation everywhere, or on the device of that
    // unique id (which then wins).
    Behaviour& on(const std::string& operation, const std::string& deviceId = std::string());
    const Behaviour* find(const std::string& operation, const std::string& deviceId) const;

    // The root of the discovered tree, discovered on first use.
    DevicePtr root();
    // Re-enumerates the whole tree.
    void rediscover();
    // The capture model's controllers of the discovered tree, in tree order.
    const ControllerList& controllerModels();
    DevicePtr device(const std::string& uniqueId);

    // The world's records, by key or number; null when absent.
    Controller* controller(const std::string& key);
    // The controller record owning a device of the tree.
    Controller* controllerOf(const Core::Device& device);
    PhysicalDrive* drive(Controller& controller, unsigned index);
    // The drive list that holds the controller's drives (its own, or its
    // storage system's).
    std::vector<PhysicalDrive>& drivesOf(Controller& controller);

    // Only performs, in order, of operations other than the fake discovery.
    std::vector<std::string> performs() const { return log; }

private:
    DevicePtr m_root;
    ControllerList m_models;
    std::map<std::string, Behaviour> m_behaviours;
};

World* currentWorld();

// --- Capability trees. ---

// A class node for the argument.
CapabilityPtr argumentClass(const std::string& attributeName);
// A value node of the argument, appended to the class; returned for its own
// children.
CapabilityPtr addValue(const CapabilityPtr& argumentClass, const std::string& value, bool isDefault = false);
// A range class (minimum, maximum) below a node.
CapabilityPtr addRange(const CapabilityPtr& parent, const std::string& attributeName, const std::string& minimum,
                       const std::string& maximum);
CapabilityPtr addChild(const CapabilityPtr& parent, const CapabilityPtr& child);

// --- Scripts. ---

// A script read by the program's own reader from a file in a folder of the
// test's own (INI, or XML for a name ending in ".xml"), with its own error
// collector; the folder is removed with it.
class Script {
public:
    // The lines as the file holds them, "Key= Value" each.
    explicit Script(const std::vector<std::string>& lines, bool reset = false, const std::string& name = "script.ini");
    ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    ScriptCommandTable& table() { return reader->getCommandTable(); }
    // Whether the script is applied as under the command line's reset flag.
    bool reset() const { return m_reset; }
    // A file in the script's folder.
    std::string file(const std::string& name) const { return m_folder + "/" + name; }

    // "ERROR: (code) ..." lines, as the error file would show them.
    std::vector<std::string> entries() const;

    std::unique_ptr<CError> errors;
    std::unique_ptr<InputFileReader> reader;
    // Whether the reader accepted every line.
    bool readOk = false;

private:
    std::string m_folder;
    bool m_reset;
};

// Runs an actioneer of the given class on the world's controllers and the
// script: init, then run unless init recorded an error.
template <class Actioneer>
void apply(World& world, Script& script)
{
    Actioneer actioneer(script.errors.get());
    actioneer.init(world.controllerModels(), script.table(), script.reset());
    if (!script.errors->hasErrors())
        actioneer.run();
}

// The test start-up: declares and enables every fake discovery and test
// write operation once per process, and installs itself as the actioneers'
// operation set-up.
void startUp();

// The write operations the test start-up enables, per device type.
const std::vector<std::pair<std::string, std::string>>& enabledWriteOperations();

}  // namespace Harness
