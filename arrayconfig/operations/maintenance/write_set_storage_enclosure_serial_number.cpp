#include "operations/maintenance/write_set_storage_enclosure_serial_number.h"

#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "commands/enclosure_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/config_mod/storage_enclosure.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/drive_cage.h"
#include "interface/storage_mod/storage_enclosure.h"
#include "interface/storage_mod/storage_system.h"
#include "operations/settings_support.h"
#include "schema/owning_controller.h"
#include "schema/sep.h"
#include "schema/storage_enclosure.h"
#include "schema/storage_system.h"

namespace ConfigReason = Interface::ConfigMod::UnavailableOperationReason;

namespace Operations {

namespace {

constexpr std::size_t SERIAL_FIELD = 2;
constexpr std::size_t SERIAL_FIELD_LENGTH = 24;
// Revisions up to this one cannot take a new chassis serial.
constexpr unsigned char LAST_FIXED_SERIAL_REVISION = 1;

// The drive cages whose enclosures take a new serial, by group.
const char* const CAGE_GROUP_A[] = {"TERRAVEN 6QRA   "};
const char* const CAGE_GROUP_B[] = {"TERRAVEN 6QRB KU", "TERRAVEN 6QRB*KU"};
const char* const CAGE_GROUP_C[] = {"TERRAVEN 6QRB KW", "TERRAVEN 6QRB*KW"};

typedef Common::list<Common::shared_ptr<Core::Device>> DeviceList;

bool setStorageEnclosureSerialNumberIsType(const Core::Device& device, const char* type)
{
    return device.hasAttributeWithValue(Interface::QORLMod::Device::ATTR_NAME_TYPE, type);
}

template <std::size_t N>
DeviceList cagesOf(const Common::shared_ptr<Core::Device>& owner, const char* const (&products)[N])
{
    DeviceList cages;
    for (const char* product : products) {
        DeviceList found;
        Core::DeviceFinder finder(owner);
        finder.addCriterion(
            Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                Core::AttributeValue(Interface::StorageMod::DriveCage::ATTR_VALUE_TYPE_DRIVE_CAGE)));
        finder.addCriterion(Core::AttributePair(Interface::StorageMod::StorageEnclosure::ATTR_NAME_PRODUCT_ID,
                                                Core::AttributeValue(product)));
        finder.findAll(found, Core::DeviceFinder::SEARCH_DOWN);
        for (const auto& cage : found)
            cages.push_back(cage);
    }
    return cages;
}

// The revision read reads the enclosure's whole revision table, 128
// commands: each enclosure is asked once per run, however often operation
// lists are built (every capture builds them).
class RevisionCache {
public:
    std::optional<unsigned char> revision(void* handle, unsigned char target)
    {
        const std::pair<void*, unsigned char> key(handle, target);
        std::lock_guard<std::mutex> hold(m_lock);
        auto known = m_revisions.find(key);
        if (known != m_revisions.end())
            return known->second;
        unsigned char revision = 0;
        ConcreteC5PassThroughDevice enclosure(handle, target);
        ReadAutoRevNumber read(&revision);
        std::optional<unsigned char> answer;
        if (read.execute(enclosure))
            answer = revision;
        m_revisions.emplace(key, answer);
        return answer;
    }

    void clear()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_revisions.clear();
    }

private:
    std::mutex m_lock;
    std::map<std::pair<void*, unsigned char>, std::optional<unsigned char>> m_revisions;
};

RevisionCache& revisionCache()
{
    static RevisionCache cache;
    return cache;
}

Schema::StorageSystem* storageSystemOwning(const Common::shared_ptr<Core::Device>& owner)
{
    if (!owner || !setStorageEnclosureSerialNumberIsType(
                      *owner, Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM))
        return nullptr;
    return dynamic_cast<Schema::StorageSystem*>(owner.get());
}

bool takesNewSerial(Schema::StorageSystem& system, Schema::StorageEnclosure& enclosure)
{
    const auto revision = revisionCache().revision(system.ConcreteSCSIDevice::handle(), enclosure.getPassThroughTarget());
    return revision && *revision > LAST_FIXED_SERIAL_REVISION;
}

bool supportedCages(const Common::shared_ptr<Core::Device>& owner, Schema::StorageSystem& system,
                    Schema::StorageEnclosure& enclosure)
{
    const DeviceList groupA = cagesOf(owner, CAGE_GROUP_A);
    const DeviceList groupB = cagesOf(owner, CAGE_GROUP_B);
    const DeviceList groupC = cagesOf(owner, CAGE_GROUP_C);
    if (groupA.size() == 1 && groupB.empty() && groupC.empty())
        return takesNewSerial(system, enclosure);
    if (!groupA.empty() || groupB.size() != 1 || groupC.size() != 1)
        return false;
    const Common::shared_ptr<Core::Device>& b = *groupB.begin();
    const Common::shared_ptr<Core::Device>& c = *groupC.begin();
    Core::DeviceFinder up(b);
    up.addCriterion(Core::AttributePair(
        Interface::QORLMod::Device::ATTR_NAME_TYPE,
        Core::AttributeValue(Interface::StorageMod::StorageEnclosure::ATTR_VALUE_TYPE_STORAGE_ENCLOSURE)));
    const Common::shared_ptr<Core::Device> enclosureOfB = up.findFirst(Core::DeviceFinder::SEARCH_UP);
    if (enclosureOfB.get() != &enclosure || !takesNewSerial(system, enclosure))
        return false;
    const Common::shared_ptr<Core::Device> parentOfC = c->getParent();
    return parentOfC.get() != &enclosure || parentOfC.get() == b->getParent().get();
}

class SetStorageEnclosureSerialNumberFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result;
        const Common::shared_ptr<Core::Device> owner = findOwningController(device);
        Schema::StorageSystem* system = storageSystemOwning(owner);
        if (system == nullptr)
            return result.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        auto* enclosure = dynamic_cast<Schema::StorageEnclosure*>(device.get());
        if (enclosure == nullptr || !supportedCages(owner, *system, *enclosure))
            return result.setUnavailableReason(
                ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_SUPPORTED_DRIVE_CAGE_NOT_FOUND);
        const std::size_t length =
            device->hasAttribute(Interface::StorageMod::StorageEnclosure::ATTR_NAME_SERIAL_NUMBER)
                ? device->getValueString(Interface::StorageMod::StorageEnclosure::ATTR_NAME_SERIAL_NUMBER).length()
                : 1;
        if (length != 0 && (length < WriteSetStorageEnclosureSerialNumber::MINIMUM_LENGTH ||
                            length > WriteSetStorageEnclosureSerialNumber::MAXIMUM_LENGTH))
            result.setUnavailableReason(ConfigReason::ATTR_VALUE_UNAVAILABLE_REASON_SERIAL_NUMBER_NOT_CHANGEABLE);
        return result;
    }
};

}  // namespace

WriteSetStorageEnclosureSerialNumber::WriteSetStorageEnclosureSerialNumber()
    : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteSetStorageEnclosureSerialNumber::~WriteSetStorageEnclosureSerialNumber() = default;

Common::string WriteSetStorageEnclosureSerialNumber::getName() const
{
    return Common::string(Interface::ConfigMod::StorageEnclosure::OPERATION_WRITE_SET_STORAGE_ENCLOSURE_SERIAL_NUMBER);
}

int WriteSetStorageEnclosureSerialNumber::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteSetStorageEnclosureSerialNumber::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new SetStorageEnclosureSerialNumberFilter());
}

bool WriteSetStorageEnclosureSerialNumber::storedSerial(const Common::string& text, std::string& stored)
{
    const std::size_t length = text.length();
    if (length < MINIMUM_LENGTH || length > MAXIMUM_LENGTH)
        return false;
    std::string serial(text.c_str(), length);
    for (char& c : serial) {
        const auto byte = static_cast<unsigned char>(c);
        // Letters and digits of the C locale only: the block holds ASCII.
        const bool alphanumeric = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
        if (!alphanumeric)
            return false;
        c = static_cast<char>(std::toupper(byte));
    }
    if (serial.size() == MINIMUM_LENGTH + 1)
        serial += ' ';
    stored = serial;
    return true;
}

Common::shared_ptr<Core::Capability> WriteSetStorageEnclosureSerialNumber::buildCapabilities(
    Common::shared_ptr<Core::Device> device)
{
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    Settings::CapabilityPtr serial =
        Settings::argumentClass(Interface::StorageMod::StorageEnclosure::ATTR_NAME_SERIAL_NUMBER,
                                Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_STRING, false);
    Settings::publishLimits(*serial, MINIMUM_LENGTH, MAXIMUM_LENGTH);
    const Common::string present =
        device && device->hasAttribute(Interface::StorageMod::StorageEnclosure::ATTR_NAME_SERIAL_NUMBER)
            ? device->getValueString(Interface::StorageMod::StorageEnclosure::ATTR_NAME_SERIAL_NUMBER)
            : Common::string("");
    Settings::addInstance(*serial, present, true, true);
    root->publishCapability(serial);
    return root;
}

Core::OperationReturn WriteSetStorageEnclosureSerialNumber::visit(Schema::StorageEnclosure& device)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    if (!hasArgument(Interface::StorageMod::StorageEnclosure::ATTR_NAME_SERIAL_NUMBER)) {
        setArgumentStatus(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                          Interface::StorageMod::StorageEnclosure::ATTR_NAME_SERIAL_NUMBER, result);
        return result;
    }
    std::string serial;
    if (!storedSerial(getArgumentString(Interface::StorageMod::StorageEnclosure::ATTR_NAME_SERIAL_NUMBER), serial)) {
        setArgumentStatus(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                          Interface::StorageMod::StorageEnclosure::ATTR_NAME_SERIAL_NUMBER, result);
        return result;
    }
    const Common::shared_ptr<Core::Device> parent = device.getParent();
    Schema::StorageSystem* system = storageSystemOwning(parent ? findOwningController(parent) : parent);
    if (system == nullptr)
        return result;
    ConcreteC5PassThroughDevice enclosure(system->ConcreteSCSIDevice::handle(), device.getPassThroughTarget());
    std::uint8_t block[ReadChassisSerialNumber::LENGTH] = {};
    ReadChassisSerialNumber read(block);
    if (!sendCommandPublishStatus(read, enclosure, result))
        return result;
    std::memset(block + SERIAL_FIELD, 0, SERIAL_FIELD_LENGTH);
    std::memcpy(block + SERIAL_FIELD, serial.data(), serial.size());
    WriteChassisSerialNumber write(block);
    sendCommandPublishStatus(write, enclosure, result);
    ReadChassisSerialNumber readBack(block);
    sendCommandPublishStatus(readBack, enclosure, result);
    return result;
}

}  // namespace Operations
