#include "operations/settings/write_set_preferred_path.h"

#include <cstring>

#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "operations/settings_support.h"
#include "schema/controller_status_filters.h"
#include "schema/owning_controller.h"
#include "schema/storage_system.h"

namespace Operations {

namespace {

constexpr std::size_t SET_PREFERRED_PATH_SLOT_CONTROL_FLAGS = 8;
constexpr std::uint8_t SET_PREFERRED_PATH_SLOT_CONTROL_VALID = 0x80;
constexpr std::uint16_t SET_PREFERRED_PATH_SMALL_MAP_DRIVES = 32;
constexpr std::size_t SET_PREFERRED_PATH_SMALL_MAP_BYTES = 4;

// One ownership map: its small dword and the word holding its extended offset.
struct OwnershipMap {
    std::size_t smallOffset;
    std::size_t extendedOffsetWord;
};

const OwnershipMap MAPS[] = {{124, 136}, {128, 138}};  // current, preferred

std::uint16_t wordAt(const std::uint8_t* block, std::size_t offset)
{
    return static_cast<std::uint16_t>(block[offset] | (block[offset + 1] << 8));
}

void setPreferredPathSetBit(std::uint8_t* map, std::uint16_t drive, bool set)
{
    const auto mask = static_cast<std::uint8_t>(1u << (drive % 8));
    map[drive / 8] = static_cast<std::uint8_t>(set ? map[drive / 8] | mask : map[drive / 8] & ~mask);
}

class WriteSetPreferredPathFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result = FilterControllerStatus().apply(device);
        if (!result.isAvailable())
            return result;
        if (const char* reason = Schema::StorageSystem::preferredPathUnavailableReason(findOwningController(device)))
            return result.setUnavailableReason(reason);
        return result;
    }
};

}  // namespace


WriteSetPreferredPath::WriteSetPreferredPath() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteSetPreferredPath::~WriteSetPreferredPath() = default;

Common::string WriteSetPreferredPath::getName() const
{
    return Common::string(Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_SET_PREFERRED_PATH);
}

int WriteSetPreferredPath::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteSetPreferredPath::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteSetPreferredPathFilter());
}

Common::shared_ptr<Core::Capability> WriteSetPreferredPath::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    static const char* const VALUES[] = {"0", "1"};
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    Common::string current;
    const Settings::DevicePtr owner = device ? findOwningController(device) : device;
    if (auto* system = dynamic_cast<Schema::StorageSystem*>(owner.get())) {
        const std::uint16_t number = Schema::LogicalDrive::getDriveNumber(*device);
        const auto& map = system->getPreferredPathMap();
        current = map.isSet(number) ? "1" : "0";
    }
    Settings::CapabilityPtr slot =
        Settings::argumentClass(Interface::StorageMod::ArrayController::ATTR_NAME_IO_SLOT,
                                Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_STRING, true);
    for (const char* value : VALUES)
        Settings::addInstance(*slot, value, current == value, current == value);
    root->publishCapability(slot);
    return root;
}

bool WriteSetPreferredPath::setOwnership(std::uint8_t* block, std::size_t length, std::uint16_t maxLogicalDrives,
                                         std::uint16_t drive, bool slotOne)
{
    const bool extended = maxLogicalDrives > SET_PREFERRED_PATH_SMALL_MAP_DRIVES;
    const std::size_t mapBytes = extended ? (static_cast<std::size_t>(maxLogicalDrives) + 7) / 8 : SET_PREFERRED_PATH_SMALL_MAP_BYTES;
    for (const OwnershipMap& map : MAPS)
        if (length < map.extendedOffsetWord + 2 ||
            (extended && (wordAt(block, map.extendedOffsetWord) < map.extendedOffsetWord + 2 ||
                          wordAt(block, map.extendedOffsetWord) + mapBytes > length)))
            return false;
    block[SET_PREFERRED_PATH_SLOT_CONTROL_FLAGS] |= SET_PREFERRED_PATH_SLOT_CONTROL_VALID;
    for (const OwnershipMap& map : MAPS) {
        if (extended) {
            std::memset(block + map.smallOffset, 0, SET_PREFERRED_PATH_SMALL_MAP_BYTES);
            if (drive < mapBytes * 8)
                setPreferredPathSetBit(block + wordAt(block, map.extendedOffsetWord), drive, slotOne);
            continue;
        }
        const std::uint16_t offset = wordAt(block, map.extendedOffsetWord);
        if (offset != 0 && offset < length) {
            block[map.extendedOffsetWord] = 0;
            block[map.extendedOffsetWord + 1] = 0;
        }
        if (drive < SET_PREFERRED_PATH_SMALL_MAP_DRIVES)
            setPreferredPathSetBit(block + map.smallOffset, drive, slotOne);
    }
    return true;
}

Core::OperationReturn WriteSetPreferredPath::visit(Schema::LogicalDrive& device)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    if (!hasArgument(Interface::StorageMod::ArrayController::ATTR_NAME_IO_SLOT)) {
        setArgumentStatus(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                          Interface::StorageMod::ArrayController::ATTR_NAME_IO_SLOT, result);
        return result;
    }
    const bool slotOne = getArgumentString(Interface::StorageMod::ArrayController::ATTR_NAME_IO_SLOT) != "0";
    const std::uint16_t number = Schema::LogicalDrive::getDriveNumber(device);
    BMICDevice& access = device;
    const std::uint16_t maximum = access.maxLogicalDrives();
    bool fits = true;
    Settings::rewriteRedundantParameters(access, result, [&](std::uint8_t* bytes, std::size_t length) {
        fits = setOwnership(bytes, length, maximum, number, slotOne);
        return fits;
    });
    // An ownership map the block places outside itself is not written into.
    if (!fits && result.isSuccess())
        return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE);
    return result;
}

}  // namespace Operations
