#include "operations/maintenance/sep_zoning.h"

#include "commands/enclosure_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "interface/config_mod/sep.h"
#include "interface/qorl_mod/operation_return.h"
#include "operations/maintenance/sep_configuration_mode.h"
#include "operations/settings_support.h"

namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace Operations {

namespace {

// The configuration mode that is zoning, saved and not yet in force.
constexpr std::uint8_t ZONING_MODE = 2;

}  // namespace

ReadSEPZoning::ReadSEPZoning() : Core::DeviceOperation(PHASES_ON_REQUEST) {}

ReadSEPZoning::~ReadSEPZoning() = default;

Common::string ReadSEPZoning::getName() const
{
    return Common::string(Interface::ConfigMod::SEP::OPERATION_READ_SEP_ZONING);
}

int ReadSEPZoning::getKind() const
{
    return KIND_READ;
}

Common::shared_ptr<Core::Filter> ReadSEPZoning::pFilterImpl() const
{
    return sepFeatureFilter(true);
}

Core::OperationReturn ReadSEPZoning::visit(Schema::SEP& device)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    std::uint8_t reply[::ReadSEPZoning::LENGTH] = {};
    ::ReadSEPZoning read(reply);
    if (!sendCommandPublishStatus(read, static_cast<SCSIDevice&>(device), result))
        return result;
    const bool zoned = reply[0] == ZONING_MODE && reply[1] == 0;
    device.publishAttribute(Core::AttributePair(
        Interface::ConfigMod::SEP::ATTR_NAME_ENABLE_SEP_ZONING,
        Core::AttributeValue(zoned ? Interface::ConfigMod::SEP::ATTR_VALUE_ENABLE_SEP_ZONING_TRUE
                                   : Interface::ConfigMod::SEP::ATTR_VALUE_ENABLE_SEP_ZONING_FALSE)));
    return result;
}

WriteSetSEPZoning::WriteSetSEPZoning() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteSetSEPZoning::~WriteSetSEPZoning() = default;

Common::string WriteSetSEPZoning::getName() const
{
    return Common::string(Interface::ConfigMod::SEP::OPERATION_WRITE_SET_SEP_ZONING);
}

int WriteSetSEPZoning::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteSetSEPZoning::pFilterImpl() const
{
    return sepFeatureFilter(true);
}

Common::shared_ptr<Core::Capability> WriteSetSEPZoning::buildCapabilities(Common::shared_ptr<Core::Device> device)
{
    static const char* const VALUES[] = {Interface::ConfigMod::SEP::ATTR_VALUE_ENABLE_SEP_ZONING_TRUE,
                                         Interface::ConfigMod::SEP::ATTR_VALUE_ENABLE_SEP_ZONING_FALSE};
    Common::string current(Interface::ConfigMod::SEP::ATTR_VALUE_ENABLE_SEP_ZONING_FALSE);
    if (device && device->hasAttribute(Interface::ConfigMod::SEP::ATTR_NAME_ENABLE_SEP_ZONING))
        current = device->getValueString(Interface::ConfigMod::SEP::ATTR_NAME_ENABLE_SEP_ZONING);
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    root->publishCapability(Settings::enumerationClass(Interface::ConfigMod::SEP::ATTR_NAME_ENABLE_SEP_ZONING, VALUES,
                                                       2, Interface::ConfigMod::SEP::ATTR_VALUE_ENABLE_SEP_ZONING_TRUE,
                                                       current));
    return root;
}

Core::OperationReturn WriteSetSEPZoning::visit(Schema::SEP& device)
{
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    if (!hasArgument(Interface::ConfigMod::SEP::ATTR_NAME_ENABLE_SEP_ZONING)) {
        setArgumentStatus(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                          Interface::ConfigMod::SEP::ATTR_NAME_ENABLE_SEP_ZONING, result);
        return result;
    }
    const Common::string wanted = getArgumentString(Interface::ConfigMod::SEP::ATTR_NAME_ENABLE_SEP_ZONING);
    const bool on = wanted == Interface::ConfigMod::SEP::ATTR_VALUE_ENABLE_SEP_ZONING_TRUE;
    if (!on && wanted != Interface::ConfigMod::SEP::ATTR_VALUE_ENABLE_SEP_ZONING_FALSE) {
        setArgumentStatus(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                          Interface::ConfigMod::SEP::ATTR_NAME_ENABLE_SEP_ZONING, result);
        return result;
    }
    ::WriteSEPZoning write(on);
    // The processor shows the new setting only once the processor took it.
    if (sendCommandPublishStatus(write, static_cast<SCSIDevice&>(device), result))
        device.publishAttribute(
            Core::AttributePair(Interface::ConfigMod::SEP::ATTR_NAME_ENABLE_SEP_ZONING, Core::AttributeValue(wanted)));
    return result;
}

}  // namespace Operations
