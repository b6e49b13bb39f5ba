#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "json_values.h"

namespace StandIn {

// Object types and root types as the program passes them.
namespace ObjectType {
constexpr std::uint32_t RESCAN_BIT = 0x4000;  // a root type with this bit asks for a rescan first
constexpr std::uint32_t ROOT_HOST_DEVICES = 1;
constexpr std::uint32_t ROOT_ARRAY_CONTROLLERS = 2;
constexpr std::uint32_t ROOT_HOST_BUS_ADAPTERS = 3;
constexpr std::uint32_t ROOT_OTHER_CONTROLLERS = 5;
constexpr std::uint32_t HOST_DEVICE = 0x8000;
constexpr std::uint32_t LOGICAL_DRIVE = 0x8003;
constexpr std::uint32_t PHYSICAL_DRIVE = 0x8005;
constexpr std::uint32_t TAPE_DRIVE = 0x8007;
constexpr std::uint32_t LOCAL_LOGICAL_DRIVE = 0x8009;
constexpr std::uint32_t REMOTE_LOGICAL_DRIVE = 0x800A;
constexpr std::uint32_t CSMI_DEVICE = 0x800E;
constexpr std::uint32_t REMOTE_DEVICE = 0xC001;
}  // namespace ObjectType

enum class ObjectKind { Root, Controller, RemoteController, LogicalDrive, PhysicalDrive, TapeDrive, CsmiDevice, DiskExtent };

// One object the library shows. `node` is the object's own fixture entry;
// `domain` the controller or storage system whose configuration answers its
// commands; `head` the controller entry whose payload members override the
// domain's (the same as the domain for a local controller).
struct SimObject {
    ObjectKind kind = ObjectKind::Root;
    std::string id;
    Json::json_pointer node;
    Json::json_pointer domain;
    Json::json_pointer head;
    std::string controllerKind;  // local controllers: array_controller, host_bus_adapter or host_device
};

// The objects of one document and their handles. Handles are opaque values
// the program never looks behind; an object keeps its handle for the life of
// the process, also across rebuilds after the configuration changed.
class ObjectModel {
public:
    ObjectModel();

    // Throws a FixtureError when the document does not describe a machine.
    void build(const Json& document);

    const SimObject* find(void* handle) const;
    void* handleOf(const std::string& id) const;

    // A fresh handle for a root type the library knows, else null.
    void* openRoot(std::uint32_t type);
    bool isRoot(void* handle) const;
    bool closeRoot(void* handle);

    // The children of one type below a root or an object, in listing order.
    std::vector<void*> children(void* parent, std::uint32_t type) const;

    // The text by which the command log names a handle.
    std::string describe(void* handle) const;

private:
    void addObject(SimObject object, void* parent, std::uint32_t type);

    std::vector<SimObject> m_objects;
    std::map<std::uintptr_t, std::size_t> m_objectOfHandle;
    std::map<std::string, std::uintptr_t> m_handleOfId;
    std::map<std::pair<std::uintptr_t, std::uint32_t>, std::vector<void*>> m_children;
    std::map<std::uint32_t, std::vector<void*>> m_rootListings;  // root kind -> host devices
    std::map<std::uintptr_t, std::uint32_t> m_openRoots;          // handle -> root kind
    std::uintptr_t m_nextObjectHandle;
    std::uintptr_t m_nextRootHandle;
};

}  // namespace StandIn
