#include "operations/maintenance/write_modify_ris.h"

#include <cstring>

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "interface/config_mod/physical_drive.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/operation_return.h"
#include "operations/settings_support.h"
#include "schema/filters/controller_feature_filters.h"
#include "schema/owning_controller.h"

namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace Operations {

namespace {

constexpr std::uint16_t NON_SAS_ADDRESS_BIAS = 0x80;
// Parameter modes of the monitoring commands.
constexpr std::uint8_t MODE_SENSE_STATISTICS = 0x02;
constexpr std::uint8_t MODE_WRITE_STATISTICS = 0x08;
constexpr std::uint8_t MODE_ERASE = 0x10;
constexpr std::uint8_t MODE_RESET_ALL = 0x84;
// The predictive-failure mark is kept in both statistics records.
constexpr std::uint8_t RECORD_SELECTORS[] = {0, 1};

class WriteClearSmartTripInRISFilter : public Core::Filter {
public:
    explicit WriteClearSmartTripInRISFilter(const WriteModifyRIS* operation) : m_operation(operation) {}
    Core::FilterReturn apply(Common::shared_ptr<Core::Device>) override { return Core::FilterReturn(); }

private:
    [[maybe_unused]] const WriteModifyRIS* m_operation;
};

Core::OperationReturn modifyRisFailure()
{
    return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_FAILURE);
}

Core::OperationReturn resetStatistics(Schema::PhysicalDrive& drive, std::uint8_t mode, bool withNotice)
{
    CHAR_PAYLOAD block{};
    if (withNotice)
        std::memcpy(block.sDatax, WriteModifyRIS::RESET_NOTICE, WriteModifyRIS::RESET_NOTICE_LENGTH);
    ResetMNPStatistics reset(block, WriteModifyRIS::driveAddress(drive), 0, mode);
    BMICDevice& access = drive;
    return reset.execute(access) ? Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_SUCCESS) : modifyRisFailure();
}

}  // namespace

const char WriteModifyRIS::RESET_NOTICE[] =
    "HOST REQUEST: RESET ALL MONITOR AND PERFORMANCE STATISTICS OF THIS DRIVE.       ";
static_assert(sizeof(WriteModifyRIS::RESET_NOTICE) == WriteModifyRIS::RESET_NOTICE_LENGTH + 1);

WriteModifyRIS::WriteModifyRIS() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteModifyRIS::~WriteModifyRIS() = default;

Common::string WriteModifyRIS::getName() const
{
    return Common::string(Interface::ConfigMod::PhysicalDrive::OPERATION_WRITE_MODIFY_RIS);
}

int WriteModifyRIS::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteModifyRIS::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteClearSmartTripInRISFilter(this));
}

Common::shared_ptr<Core::Capability> WriteModifyRIS::buildCapabilities(Common::shared_ptr<Core::Device>)
{
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    Settings::CapabilityPtr options =
        Settings::argumentClass(Interface::ConfigMod::PhysicalDrive::ATTR_NAME_MODIFY_RIS_OPTIONS,
                                Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_STRING, true);
    Settings::addInstance(*options,
                          Interface::ConfigMod::PhysicalDrive::ATTR_VALUE_MODIFY_RIS_OPTIONS_RESET_ALL_MNP_STATISTICS,
                          false, false);
    Settings::addInstance(
        *options, Interface::ConfigMod::PhysicalDrive::ATTR_VALUE_MODIFY_RIS_OPTIONS_CLEAR_PREDICTIVE_FAIL, true, true);
    Settings::addInstance(
        *options, Interface::ConfigMod::PhysicalDrive::ATTR_VALUE_MODIFY_RIS_OPTIONS_SET_PREDICTIVE_FAIL, false, false);
    Settings::addInstance(*options, Interface::ConfigMod::PhysicalDrive::ATTR_VALUE_MODIFY_RIS_OPTIONS_ERASE_MNP_DATA,
                          false, false);
    root->publishCapability(options);
    return root;
}

std::uint16_t WriteModifyRIS::driveAddress(Schema::PhysicalDrive& drive)
{
    Common::shared_ptr<Core::Device> parent = drive.getParent();
    Common::shared_ptr<Core::Device> owner = parent ? findOwningController(parent) : parent;
    FilterSASControllerFeatures sas;
    const bool sasFeatures = owner && sas.apply(owner).isAvailable();
    return static_cast<std::uint16_t>(drive.getDriveIndex() + (sasFeatures ? 0 : NON_SAS_ADDRESS_BIAS));
}

Core::OperationReturn WriteModifyRIS::markPredictiveFailure(Schema::PhysicalDrive& drive, std::uint32_t mark)
{
    BMICDevice& access = drive;
    const std::uint16_t address = driveAddress(drive);
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    for (std::uint8_t selector : RECORD_SELECTORS) {
        if (!result.isSuccess())
            break;
        SenseMNPStatistics sense(SENSE_MNP_STATISTICS{}, address, selector, MODE_SENSE_STATISTICS);
        // The first read after a selector change may still answer the
        // record selected before; only the second one counts.
        sense.execute(access);
        if (!sense.execute(access))
            return modifyRisFailure();
        SENSE_MNP_STATISTICS record = *sense.payload();
        record.dwPredictiveFailureErrors = mark;
        SetMNPStatistics set(record, address, selector, MODE_WRITE_STATISTICS);
        if (!set.execute(access))
            result = modifyRisFailure();
        // Closes the write on the controller's side whatever it answered.
        sense.m_parameterByte1 = MODE_WRITE_STATISTICS;
        sense.execute(access);
    }
    return result;
}

Core::OperationReturn WriteModifyRIS::visit(Schema::PhysicalDrive& device)
{
    if (!hasArgument(Interface::ConfigMod::PhysicalDrive::ATTR_NAME_MODIFY_RIS_OPTIONS))
        return Core::OperationReturn(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING);
    const Common::string option = getArgumentString(Interface::ConfigMod::PhysicalDrive::ATTR_NAME_MODIFY_RIS_OPTIONS);
    if (option == Interface::ConfigMod::PhysicalDrive::ATTR_VALUE_MODIFY_RIS_OPTIONS_RESET_ALL_MNP_STATISTICS)
        return resetStatistics(device, MODE_RESET_ALL, true);
    if (option == Interface::ConfigMod::PhysicalDrive::ATTR_VALUE_MODIFY_RIS_OPTIONS_CLEAR_PREDICTIVE_FAIL)
        return markPredictiveFailure(device, 0);
    if (option == Interface::ConfigMod::PhysicalDrive::ATTR_VALUE_MODIFY_RIS_OPTIONS_SET_PREDICTIVE_FAIL)
        return markPredictiveFailure(device, 1);
    if (option == Interface::ConfigMod::PhysicalDrive::ATTR_VALUE_MODIFY_RIS_OPTIONS_ERASE_MNP_DATA)
        return resetStatistics(device, MODE_ERASE, false);
    Core::OperationReturn result(QorlReturn::ATTR_VALUE_STATUS_SUCCESS);
    setArgumentStatus(QorlReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                      Interface::ConfigMod::PhysicalDrive::ATTR_NAME_MODIFY_RIS_OPTIONS, result);
    return result;
}

}  // namespace Operations
