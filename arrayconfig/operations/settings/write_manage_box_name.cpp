/*
 * Offers and sets the name of a storage system, which is stored as fixed-size text inside the
 * controller's parameter block. buildCapabilities publishes one string argument with its length
 * limit, current value and default. visit takes that argument, refuses unacceptable text before
 * touching the controller, and otherwise hands a small editing function to
 * Settings::rewriteControllerParameters, which applies it to the block and reports through the
 * shared result.
 */
#include "operations/settings/write_manage_box_name.h"

#include <algorithm>
#include <cstring>

#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "interface/config_mod/storage_system.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/storage_system.h"
#include "operations/settings_support.h"

namespace Operations {

namespace {

// Serves both as the published upper limit and as the cap on the bytes copied: a 25-character name
// is stored as its first 20.
constexpr std::size_t NAME_LIMIT = 20;
constexpr char MANAGE_BOX_NAME_SEPARATORS[] = "=;[]<>&\"";

class WriteManageBoxNameFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        return Settings::controllerSettingsFilter(device, false);
    }
};

}  // namespace

WriteManageBoxName::WriteManageBoxName() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteManageBoxName::~WriteManageBoxName() = default;

Common::string WriteManageBoxName::getName() const
{
    return Common::string(Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_BOX_NAME);
}

int WriteManageBoxName::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteManageBoxName::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteManageBoxNameFilter());
}

// Length is not judged here, and an empty name passes. Bytes from 0x80 up fail whether char is
// signed or not: they are either negative, so below 0x20, or above 0x7E.
bool WriteManageBoxName::isAcceptableName(const Common::string& name)
{
    for (std::size_t i = 0; i < name.length(); ++i) {
        const char c = name.c_str()[i];
        if (c < 0x20 || c > 0x7E || std::strchr(MANAGE_BOX_NAME_SEPARATORS, c) != nullptr)
            return false;
    }
    return true;
}

Common::shared_ptr<Core::Capability> WriteManageBoxName::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    Settings::CapabilityPtr name =
        Settings::argumentClass(Interface::StorageMod::StorageSystem::ATTR_NAME_BOX_NAME,
                                Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_STRING, false);
    Settings::publishLimits(*name, 0, NAME_LIMIT);
    const Common::string current =
        device ? device->getValueString(Interface::StorageMod::StorageSystem::ATTR_NAME_BOX_NAME) : Common::string();
    // The chassis serial number is the default where the device has one; otherwise the current
    // name doubles as the default.
    const Common::string defaultName =
        device && device->hasAttribute(Interface::StorageMod::StorageSystem::ATTR_NAME_CHASSIS_SERIAL_NUMBER)
            ? device->getValueString(Interface::StorageMod::StorageSystem::ATTR_NAME_CHASSIS_SERIAL_NUMBER)
            : current;
    Settings::addCurrentAndDefault(*name, current, defaultName);
    root->publishCapability(name);
    return root;
}

Core::OperationReturn WriteManageBoxName::visit(Schema::StorageSystem& device)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    const Common::string name = getArgumentString(Interface::StorageMod::StorageSystem::ATTR_NAME_BOX_NAME);
    // The name reaches every capture as it is: a control character or a
    // separator there would break the file's lines or fields.
    if (!isAcceptableName(name)) {
        setArgumentStatus(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                          Interface::StorageMod::StorageSystem::ATTR_NAME_BOX_NAME, result);
        return result;
    }
    Settings::rewriteControllerParameters(device, result, [&name](CONTROLLER_PARAMETERS& block) {
        // The whole field is cleared first, so a short name leaves no tail of a longer old one:
        // writing RACK7 over STORAGE01 would otherwise read RACK7GE01.
        std::memset(block.sHardwareName, 0, sizeof block.sHardwareName);
        std::memcpy(block.sHardwareName, name.c_str(), std::min(name.length(), NAME_LIMIT));
        return true;
    });
    return result;
}

}  // namespace Operations
