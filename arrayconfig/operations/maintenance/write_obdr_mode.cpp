#include "operations/maintenance/write_obdr_mode.h"

#include "commands/scsi_command.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/config_mod/tape_drive.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/mod_root.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/tape_drive.h"

namespace Operations {

namespace {

constexpr std::uint8_t OBDR_PAGE = 0x3E;
constexpr std::uint8_t OBDR_PAGE_LENGTH = 2;
constexpr std::uint8_t OBDR_SWITCH_ON = 0x01;

// Both operations are offered only while the drive supports the mode and
// has it in the state the operation leaves.
class ObdrModeFilter : public Core::Filter {
public:
    ObdrModeFilter(const char* neededMode, const char* otherReason) : m_neededMode(neededMode), m_otherReason(otherReason)
    {
    }

    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result;
        if (!device->hasAttribute(Interface::StorageMod::TapeDrive::ATTR_NAME_OBDR_MODE) ||
            device->hasAttributeWithValue(Interface::StorageMod::TapeDrive::ATTR_NAME_OBDR_MODE,
                                          Interface::StorageMod::TapeDrive::ATTR_VALUE_OBDR_MODE_NOT_SUPPORTED))
            return result.setUnavailableReason(
                Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_OBDR_NOT_SUPPORTED);
        if (!device->hasAttributeWithValue(Interface::StorageMod::TapeDrive::ATTR_NAME_OBDR_MODE, m_neededMode))
            result.setUnavailableReason(m_otherReason);
        return result;
    }

private:
    const char* m_neededMode;
    const char* m_otherReason;
};

Core::OperationReturn switchMode(Schema::TapeDrive& drive, bool enable, Core::OperationReturn result)
{
    std::array<std::uint8_t, 8> list = obdrModeParameterList(enable);
    ModeSelect6 select(list.data(), static_cast<unsigned char>(list.size()));
    sendCommandPublishStatus(select, drive, result);
    return result;
}

}  // namespace

std::array<std::uint8_t, 8> obdrModeParameterList(bool enable)
{
    return {0, 0, 0, 0, OBDR_PAGE, OBDR_PAGE_LENGTH, static_cast<std::uint8_t>(enable ? OBDR_SWITCH_ON : 0), 0};
}

WriteEnableOBDRMode::WriteEnableOBDRMode() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteEnableOBDRMode::~WriteEnableOBDRMode() = default;

Common::string WriteEnableOBDRMode::getName() const
{
    return Common::string(Interface::ConfigMod::TapeDrive::OPERATION_WRITE_ENABLE_OBDR_MODE);
}

int WriteEnableOBDRMode::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteEnableOBDRMode::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new ObdrModeFilter(
        Interface::StorageMod::TapeDrive::ATTR_VALUE_OBDR_MODE_SUPPORTED_DISABLED,
        Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_OBDR_IS_ENABLED));
}

Core::OperationReturn WriteEnableOBDRMode::visit(Schema::TapeDrive& device)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    Common::shared_ptr<Core::Device> root;
    if (Common::shared_ptr<Core::Device> parent = device.getParent()) {
        Core::DeviceFinder up(parent);
        up.addCriterion(
            Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                Core::AttributeValue(Interface::QORLMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT)));
        root = up.findFirst(Core::DeviceFinder::SEARCH_UP);
    }
    if (root) {
        Common::list<Common::shared_ptr<Core::Device>> switchedOn;
        Core::DeviceFinder down(root);
        down.addRequiredOperation(Interface::ConfigMod::TapeDrive::OPERATION_WRITE_DISABLE_OBDR_MODE);
        down.findAll(switchedOn, Core::DeviceFinder::SEARCH_DOWN);
        for (auto it = switchedOn.begin(); it != switchedOn.end() && result.isSuccess(); ++it) {
            const Common::shared_ptr<Core::Device>& other = *it;
            if (other.get() == &device ||
                !other->hasOperation(Interface::ConfigMod::TapeDrive::OPERATION_WRITE_DISABLE_OBDR_MODE))
                continue;
            result = other->performOperation(
                other->getOperation(Interface::ConfigMod::TapeDrive::OPERATION_WRITE_DISABLE_OBDR_MODE));
        }
    }
    if (!result.isSuccess())
        return result;
    return switchMode(device, true, result);
}

WriteDisableOBDRMode::WriteDisableOBDRMode() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteDisableOBDRMode::~WriteDisableOBDRMode() = default;

Common::string WriteDisableOBDRMode::getName() const
{
    return Common::string(Interface::ConfigMod::TapeDrive::OPERATION_WRITE_DISABLE_OBDR_MODE);
}

int WriteDisableOBDRMode::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteDisableOBDRMode::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new ObdrModeFilter(
        Interface::StorageMod::TapeDrive::ATTR_VALUE_OBDR_MODE_SUPPORTED_ENABLED,
        Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_OBDR_IS_DISABLED));
}

Core::OperationReturn WriteDisableOBDRMode::visit(Schema::TapeDrive& device)
{
    return switchMode(device, false,
                      Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS));
}

}  // namespace Operations
