#include "operations/maintenance/sep_configuration_mode.h"

#include <string>

#include "commands/enclosure_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "interface/config_mod/sep.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/qorl_mod/unavailable_operation_reason.h"
#include "interface/storage_mod/sep.h"
#include "operations/settings_support.h"

namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace Operations {

namespace {

constexpr unsigned MODE_COUNT = 8;

Common::string modeValue(const char* prefix, unsigned mode)
{
    return Common::string((std::string(prefix) + std::to_string(mode)).c_str());
}

class SEPFeatureFilter : public Core::Filter {
public:
    explicit SEPFeatureFilter(bool zoning) : m_zoning(zoning) {}

    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result;
        if (!device->hasAttributeWithValue(Interface::QORLMod::Device::ATTR_NAME_TYPE,
                                           Interface::StorageMod::SEP::ATTR_VALUE_TYPE_SEP))
            return result;
        auto* sep = dynamic_cast<Schema::SEP*>(device.get());
        if (sep == nullptr || !(m_zoning ? sep->isZoningSupported() : sep->isConfigurationModeSupported()))
            result.setUnavailableReason(
                Interface::QORLMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        return result;
    }

private:
    const bool m_zoning;
};

}  // namespace

Common::shared_ptr<Core::Filter> sepFeatureFilter(bool zoning)
{
    return Common::shared_ptr<Core::Filter>(new SEPFeatureFilter(zoning));
}

ReadSEPConfigurationMode::ReadSEPConfigurationMode() : Core::DeviceOperation(PHASES_ON_REQUEST) {}

ReadSEPConfigurationMode::~ReadSEPConfigurationMode() = default;

Common::string ReadSEPConfigurationMode::getName() const
{
    return Common::string(Interface::ConfigMod::SEP::OPERATION_READ_SEP_CONFIGURATION_MODE);
}

int ReadSEPConfigurationMode::getKind() const
{
    return KIND_READ;
}

Common::shared_ptr<Core::Filter> ReadSEPConfigurationMode::pFilterImpl() const
{
    return sepFeatureFilter(false);
}

Core::OperationReturn ReadSEPConfigurationMode::visit(Schema::SEP& device)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    std::uint8_t reply[::ReadSEPConfigurationMode::LENGTH] = {};
    ::ReadSEPConfigurationMode read(reply);
    if (!sendCommandPublishStatus(read, static_cast<SCSIDevice&>(device), result))
        return result;
    // A mode outside 0 to 7 has no value: the attribute the processor had is
    // left as it was.
    if (reply[0] < MODE_COUNT)
        device.publishAttribute(
            Core::AttributePair(Interface::StorageMod::SEP::ATTR_NAME_NVRAM_CONFIGURATION_MODE,
                                Core::AttributeValue(modeValue(
                                    Interface::StorageMod::SEP::ATTR_VALUE_NVRAM_CONFIGURATION_MODE_, reply[0]))));
    if (reply[1] < MODE_COUNT)
        device.publishAttribute(
            Core::AttributePair(Interface::StorageMod::SEP::ATTR_NAME_CURRENT_CONFIGURATION_MODE,
                                Core::AttributeValue(modeValue(
                                    Interface::StorageMod::SEP::ATTR_VALUE_CURRENT_CONFIGURATION_MODE_, reply[1]))));
    return result;
}

WriteSetSEPConfigurationMode::WriteSetSEPConfigurationMode() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteSetSEPConfigurationMode::~WriteSetSEPConfigurationMode() = default;

Common::string WriteSetSEPConfigurationMode::getName() const
{
    return Common::string(Interface::ConfigMod::SEP::OPERATION_WRITE_SET_SEP_CONFIGURATION_MODE);
}

int WriteSetSEPConfigurationMode::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteSetSEPConfigurationMode::pFilterImpl() const
{
    return sepFeatureFilter(false);
}

Common::shared_ptr<Core::Capability> WriteSetSEPConfigurationMode::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    Common::string stored = modeValue(Interface::StorageMod::SEP::ATTR_VALUE_NVRAM_CONFIGURATION_MODE_, 0);
    if (device && device->hasAttribute(Interface::StorageMod::SEP::ATTR_NAME_NVRAM_CONFIGURATION_MODE))
        stored = device->getValueString(Interface::StorageMod::SEP::ATTR_NAME_NVRAM_CONFIGURATION_MODE);
    Settings::CapabilityPtr mode =
        Settings::argumentClass(Interface::ConfigMod::SEP::ATTR_NAME_CONFIGURATION_MODE,
                                Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_STRING, true);
    for (unsigned i = 0; i < MODE_COUNT; ++i)
        Settings::addInstance(*mode, modeValue(Interface::ConfigMod::SEP::ATTR_VALUE_CONFIGURATION_MODE_, i), i == 0,
                              stored == modeValue(Interface::StorageMod::SEP::ATTR_VALUE_NVRAM_CONFIGURATION_MODE_, i));
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    root->publishCapability(mode);
    return root;
}

Core::OperationReturn WriteSetSEPConfigurationMode::visit(Schema::SEP& device)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    if (!hasArgument(Interface::ConfigMod::SEP::ATTR_NAME_CONFIGURATION_MODE)) {
        setArgumentStatus(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                          Interface::ConfigMod::SEP::ATTR_NAME_CONFIGURATION_MODE, result);
        return result;
    }
    const Common::string wanted = getArgumentString(Interface::ConfigMod::SEP::ATTR_NAME_CONFIGURATION_MODE);
    unsigned mode = 0;
    while (mode < MODE_COUNT && wanted != modeValue(Interface::ConfigMod::SEP::ATTR_VALUE_CONFIGURATION_MODE_, mode))
        ++mode;
    // An unknown text would otherwise set mode 0, a mode nobody asked for.
    if (mode == MODE_COUNT) {
        setArgumentStatus(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                          Interface::ConfigMod::SEP::ATTR_NAME_CONFIGURATION_MODE, result);
        return result;
    }
    ::WriteSEPConfigurationMode write(static_cast<unsigned char>(mode));
    sendCommandPublishStatus(write, static_cast<SCSIDevice&>(device), result);
    return result;
}

}  // namespace Operations
