#include "object_model.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "configuration.h"
#include "device_discovery_adapter_devices.h"
#include "device_discovery_extents.h"
#include "partner_controllers.h"
#include "payload_fields.h"

namespace StandIn {

namespace {

// Handle values: object handles and root handles come from two disjoint
// ranges, both far from any address the program could confuse them with.
constexpr std::uintptr_t FIRST_OBJECT_HANDLE = 0x51A0000;
constexpr std::uintptr_t FIRST_ROOT_HANDLE = 0x52B0000;
constexpr std::uintptr_t HANDLE_STEP = 0x10;

const Json& listMember(const Json& object, const char* key) {
    static const Json empty = Json::array();
    const auto found = object.find(key);
    if (found == object.end()) return empty;
    if (!found->is_array()) throw FixtureError(std::string(key) + ": expected an array");
    return *found;
}

void checkId(const std::string& id) {
    if (id.empty()) throw FixtureError("an object has an empty \"id\"");
    for (const char c : id) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                             c == '-' || c == '.' || c == ':' || c == '@';
        if (!allowed) throw FixtureError("id \"" + id + "\": only letters, digits and _-.:@ are allowed");
    }
}

std::string idOr(const Json& entry, const std::string& fallback) {
    const auto id = memberText(entry, "id", fallback);
    checkId(id);
    return id;
}

// The payload members a controller, storage system or storage-system
// controller entry may override, with their layouts.
void checkControllerPayloads(const Json& entry, const std::string& where) {
    const std::pair<const char*, const PayloadLayout*> payloads[] = {
        {"identify_controller", &identifyControllerLayout()},
        {"controller_parameters", &controllerParametersLayout()},
        {"redundant_parameters", &redundantParametersLayout()},
        {"subsystem_parameters", &subsystemParametersLayout()},
        {"host_device_info", &hostDeviceInfoLayout()},
        {"fibre_device_info", &fibreDeviceInfoLayout()},
        {"remote_device_info", &remoteDeviceInfoLayout()},
        {"expansion_ability", &expansionAbilityLayout()},
        {"external_box_parameters", &externalBoxParametersLayout()},
        {"bus_parameters", &busParametersLayout()},
        {"mnp_status", &mnpStatusLayout()},
        {"surface_status", &surfaceStatusLayout()},
        {"cache_config_status", &cacheConfigStatusLayout()},
        {"lu_cache_ram_info", &luCacheRamInfoLayout()},
        {"maintenance", &maintenanceLayout()},
        {"erase_state", &eraseStateLayout()},
    };
    for (const auto& [key, layout] : payloads)
        if (entry.contains(key)) checkFields(*layout, entry[key], where + "." + key);
}

void checkLogicalDrivePayloads(const Json& entry, const std::string& where) {
    const std::pair<const char*, const PayloadLayout*> payloads[] = {
        {"logical_drive_config", &logicalDriveConfigLayout()},
        {"identify_logical_drive", &identifyLogicalDriveLayout()},
        {"logical_drive_record", &logicalDriveRecordLayout()},
        {"logical_drive_status", &logicalDriveStatusLayout()},
        {"mirror_drive_pair_info", &mirrorDrivePairInfoLayout()},
    };
    for (const auto& [key, layout] : payloads)
        if (entry.contains(key)) checkFields(*layout, entry[key], where + "." + key);
}

void checkDrivePayloads(const Json& entry, const std::string& where) {
    const std::pair<const char*, const PayloadLayout*> payloads[] = {
        {"identify_physical_drive", &physicalDriveStatusLayout()},
        {"special_inquiry", &specialInquiryLayout()},
        {"mnp_statistics", &mnpStatisticsLayout()},
        {"deferred_update_status", &deferredUpdateStatusLayout()},
    };
    for (const auto& [key, layout] : payloads)
        if (entry.contains(key)) checkFields(*layout, entry[key], where + "." + key);
}

}  // namespace

ObjectModel::ObjectModel() : m_nextObjectHandle(FIRST_OBJECT_HANDLE), m_nextRootHandle(FIRST_ROOT_HANDLE) {}

void ObjectModel::addObject(SimObject object, void* parent, std::uint32_t type) {
    std::uintptr_t handle;
    const auto known = m_handleOfId.find(object.id);
    if (known != m_handleOfId.end()) {
        handle = known->second;
        if (m_objectOfHandle.count(handle)) throw FixtureError("id \"" + object.id + "\" is used twice");
    } else {
        handle = m_nextObjectHandle;
        m_nextObjectHandle += HANDLE_STEP;
        m_handleOfId[object.id] = handle;
    }
    m_objectOfHandle[handle] = m_objects.size();
    m_objects.push_back(std::move(object));
    m_children[{reinterpret_cast<std::uintptr_t>(parent), type}].push_back(reinterpret_cast<void*>(handle));
}

void ObjectModel::build(const Json& document) {
    if (!document.is_object()) throw FixtureError("the fixture is not a JSON object");
    m_objects.clear();
    m_objectOfHandle.clear();
    m_children.clear();
    m_rootListings.clear();

    // The drives and arrays of one domain, listed below `parent`.
    auto addConfiguration = [&](const Json::json_pointer& domainPointer, const std::string& domainId, void* parent) {
        const Json& domain = document[domainPointer];
        Configuration::check(domain, domainId);
        std::set<std::uint64_t> addresses;
        for (const auto& device : listMember(domain, "addressed_devices")) {
            if (!device.is_object() || !device.contains("address"))
                throw FixtureError(domainId + ": an addressed device has no \"address\"");
            if (!addresses.insert(jsonNumber(device["address"], "address")).second)
                throw FixtureError(domainId + ": two addressed devices share an address");
        }
        const auto& drives = listMember(domain, "physical_drives");
        for (std::size_t i = 0; i < drives.size(); ++i) {
            const auto pointer = domainPointer / "physical_drives" / i;
            const auto index = jsonNumber(drives[i]["index"], "physical drive index");
            const auto id = idOr(drives[i], domainId + ":pd" + std::to_string(index));
            checkDrivePayloads(drives[i], id);
            addObject({ObjectKind::PhysicalDrive, id, pointer, domainPointer, Json::json_pointer(), {}}, parent, ObjectType::PHYSICAL_DRIVE);
        }
        const auto& tapes = listMember(domain, "tape_drives");
        for (std::size_t i = 0; i < tapes.size(); ++i) {
            const auto pointer = domainPointer / "tape_drives" / i;
            const auto id = idOr(tapes[i], domainId + ":tape" + std::to_string(i));
            addObject({ObjectKind::TapeDrive, id, pointer, domainPointer, Json::json_pointer(), {}}, parent, ObjectType::TAPE_DRIVE);
        }
        // Logical drives are listed in the order of their numbers.
        const auto& arrays = listMember(domain, "arrays");
        std::vector<std::pair<std::uint16_t, Json::json_pointer>> logical;
        for (std::size_t a = 0; a < arrays.size(); ++a) {
            const auto& members = listMember(arrays[a], "logical_drives");
            for (std::size_t l = 0; l < members.size(); ++l) {
                const auto number = static_cast<std::uint16_t>(jsonNumber(members[l]["number"], "logical drive number"));
                logical.emplace_back(number, domainPointer / "arrays" / a / "logical_drives" / l);
            }
        }
        std::stable_sort(logical.begin(), logical.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        for (const auto& [number, pointer] : logical) {
            const Json& entry = document[pointer];
            const auto id = idOr(entry, domainId + ":ld" + std::to_string(number));
            checkLogicalDrivePayloads(entry, id);
            addObject({ObjectKind::LogicalDrive, id, pointer, domainPointer, Json::json_pointer(), {}}, parent, ObjectType::LOGICAL_DRIVE);
            const auto handle = reinterpret_cast<void*>(m_handleOfId[id]);
            for (std::size_t e = 0; e < listMember(entry, "disk_extents").size(); ++e)
                addObject({ObjectKind::DiskExtent, id + ":de" + std::to_string(e), pointer / "disk_extents" / e, domainPointer, Json::json_pointer(), {}}, handle, DeviceDiscovery::DISK_EXTENT_OBJECT_TYPE);
            const bool remote = memberFlag(entry, "remote", false);
            m_children[{reinterpret_cast<std::uintptr_t>(parent),
                        remote ? ObjectType::REMOTE_LOGICAL_DRIVE : ObjectType::LOCAL_LOGICAL_DRIVE}]
                .push_back(handle);
        }
    };

    const auto& controllers = listMember(document, "controllers");
    std::map<std::string, void*> hostHandles;
    for (std::size_t i = 0; i < controllers.size(); ++i) {
        const Json& entry = controllers[i];
        if (!entry.is_object() || !entry.contains("id")) throw FixtureError("every controller needs an \"id\"");
        const auto id = idOr(entry, "");
        const auto kind = memberText(entry, "kind", "array_controller");
        if (kind != "array_controller" && kind != "host_bus_adapter" && kind != "host_device")
            throw FixtureError(id + ": unknown kind \"" + kind + "\"");
        checkControllerPayloads(entry, id);
        const auto pointer = Json::json_pointer("/controllers") / i;
        addObject({ObjectKind::Controller, id, pointer, pointer, pointer, kind}, nullptr, ObjectType::HOST_DEVICE);
        void* handle = reinterpret_cast<void*>(m_handleOfId[id]);
        hostHandles[id] = handle;
        m_rootListings[ObjectType::ROOT_HOST_DEVICES].push_back(handle);
        if (kind == "array_controller") m_rootListings[ObjectType::ROOT_ARRAY_CONTROLLERS].push_back(handle);
        if (kind == "host_bus_adapter") m_rootListings[ObjectType::ROOT_HOST_BUS_ADAPTERS].push_back(handle);
        addConfiguration(pointer, id, handle);
        const auto& csmi = listMember(entry, "csmi_devices");
        for (std::size_t c = 0; c < csmi.size(); ++c) {
            const auto csmiId = idOr(csmi[c], id + ":csmi" + std::to_string(c));
            Json record = csmi[c];
            record.erase("id");
            checkFields(csmiDeviceRecordLayout(), record, csmiId);
            addObject({ObjectKind::CsmiDevice, csmiId, pointer / "csmi_devices" / c, pointer, Json::json_pointer(), {}}, handle,
                      ObjectType::CSMI_DEVICE);
        }
        const auto& adapterDevices = listMember(entry, "adapter_devices");
        for (std::size_t d = 0; d < adapterDevices.size(); ++d)
            addObject({ObjectKind::PhysicalDrive, idOr(adapterDevices[d], id + ":dev" + std::to_string(d)), pointer / "adapter_devices" / d, pointer, Json::json_pointer(), {}}, handle, DeviceDiscovery::ADAPTER_DEVICE_OBJECT_TYPE);
    }
    // The top-level listing below a root is rebuilt per root kind from the
    // host devices; the entries added under the null parent are not used.
    m_children.erase({0, ObjectType::HOST_DEVICE});

    const auto& systems = listMember(document, "storage_systems");
    for (std::size_t s = 0; s < systems.size(); ++s) {
        const Json& system = systems[s];
        if (!system.is_object() || !system.contains("id")) throw FixtureError("every storage system needs an \"id\"");
        const auto systemId = idOr(system, "");
        checkControllerPayloads(system, systemId);
        const auto systemPointer = Json::json_pointer("/storage_systems") / s;
        const auto& heads = listMember(system, "controllers");
        for (std::size_t c = 0; c < heads.size(); ++c) {
            const Json& head = heads[c];
            if (!head.is_object() || !head.contains("id")) throw FixtureError(systemId + ": every controller needs an \"id\"");
            const auto headId = idOr(head, "");
            checkControllerPayloads(head, headId);
            if (PartnerControllers::isDisabled(head)) continue;
            const auto& paths = listMember(head, "reached_through");
            if (paths.empty()) throw FixtureError(headId + ": \"reached_through\" names no host device");
            for (const auto& path : paths) {
                const auto hostId = path.is_string() ? path.get<std::string>() : std::string();
                const auto host = hostHandles.find(hostId);
                if (host == hostHandles.end()) throw FixtureError(headId + ": no host device \"" + hostId + "\"");
                const auto remoteId = headId + "@" + hostId;
                addObject({ObjectKind::RemoteController, remoteId, systemPointer / "controllers" / c, systemPointer,
                           systemPointer / "controllers" / c, {}},
                          host->second, ObjectType::REMOTE_DEVICE);
            }
        }
        // Every path to the storage system lists the same drives.
        std::vector<void*> pathHandles;
        for (const auto& object : m_objects)
            if (object.kind == ObjectKind::RemoteController && object.domain == systemPointer)
                pathHandles.push_back(handleOf(object.id));
        if (pathHandles.empty()) continue;
        addConfiguration(systemPointer, systemId, pathHandles.front());
        const auto first = reinterpret_cast<std::uintptr_t>(pathHandles.front());
        for (std::size_t p = 1; p < pathHandles.size(); ++p)
            for (const auto type : {ObjectType::PHYSICAL_DRIVE, ObjectType::TAPE_DRIVE, ObjectType::LOGICAL_DRIVE,
                                    ObjectType::LOCAL_LOGICAL_DRIVE, ObjectType::REMOTE_LOGICAL_DRIVE}) {
                const auto found = m_children.find({first, type});
                if (found != m_children.end())
                    m_children[{reinterpret_cast<std::uintptr_t>(pathHandles[p]), type}] = found->second;
            }
    }
}

const SimObject* ObjectModel::find(void* handle) const {
    const auto found = m_objectOfHandle.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == m_objectOfHandle.end() ? nullptr : &m_objects[found->second];
}

void* ObjectModel::handleOf(const std::string& id) const {
    const auto found = m_handleOfId.find(id);
    if (found == m_handleOfId.end() || !m_objectOfHandle.count(found->second)) return nullptr;
    return reinterpret_cast<void*>(found->second);
}

void* ObjectModel::openRoot(std::uint32_t type) {
    const std::uint32_t kind = type & ~ObjectType::RESCAN_BIT;
    if (kind != ObjectType::ROOT_HOST_DEVICES && kind != ObjectType::ROOT_ARRAY_CONTROLLERS &&
        kind != ObjectType::ROOT_HOST_BUS_ADAPTERS && kind != ObjectType::ROOT_OTHER_CONTROLLERS)
        return nullptr;
    const auto handle = m_nextRootHandle;
    m_nextRootHandle += HANDLE_STEP;
    m_openRoots[handle] = kind;
    return reinterpret_cast<void*>(handle);
}

bool ObjectModel::isRoot(void* handle) const { return m_openRoots.count(reinterpret_cast<std::uintptr_t>(handle)) != 0; }

bool ObjectModel::closeRoot(void* handle) { return m_openRoots.erase(reinterpret_cast<std::uintptr_t>(handle)) != 0; }

std::vector<void*> ObjectModel::children(void* parent, std::uint32_t type) const {
    const auto root = m_openRoots.find(reinterpret_cast<std::uintptr_t>(parent));
    if (root != m_openRoots.end()) {
        if (type != ObjectType::HOST_DEVICE) return {};
        const auto listing = m_rootListings.find(root->second);
        return listing == m_rootListings.end() ? std::vector<void*>{} : listing->second;
    }
    const auto found = m_children.find({reinterpret_cast<std::uintptr_t>(parent), type});
    return found == m_children.end() ? std::vector<void*>{} : found->second;
}

std::string ObjectModel::describe(void* handle) const {
    if (handle == nullptr) return "null";
    if (const SimObject* object = find(handle)) return object->id;
    const auto root = m_openRoots.find(reinterpret_cast<std::uintptr_t>(handle));
    char text[40];
    if (root != m_openRoots.end()) {
        std::snprintf(text, sizeof text, "root%u#%lX", static_cast<unsigned>(root->second),
                      static_cast<unsigned long>(root->first));
        return text;
    }
    std::snprintf(text, sizeof text, "0x%lX", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(handle)));
    return text;
}

}  // namespace StandIn
