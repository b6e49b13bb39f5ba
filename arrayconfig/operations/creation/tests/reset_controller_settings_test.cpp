// The controller-settings reset: which of its six settings operations run,
// in which order, with which arguments, and whose result it returns. The
// operations are stand-ins offered on a test device class; each case says
// which of them the controller offers and which one fails.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/attributes.h"
#include "core/capability.h"
#include "core/device_operation.h"
#include "core/operation_registry.h"
#include "interface/config_mod/array_controller.h"
#include "interface/config_mod/storage_system.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/storage_system.h"
#include "operations/creation/reset_controller_settings.h"
#include "testing/test_schema.h"

namespace reset_controller_settings_test {

namespace {

using Capability = Common::shared_ptr<Core::Capability>;

const char* const STEPS[] = {
    Interface::ConfigMod::StorageSystem::OPERATION_WRITE_SET_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE,
    Interface::ConfigMod::StorageSystem::OPERATION_WRITE_SET_DRIVE_WRITE_CACHE,
    Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_SSP_STATE,
    Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS,
    Interface::ConfigMod::StorageSystem::OPERATION_WRITE_MANAGE_ADVANCED_CONTROLLER_PARAMETERS,
    Interface::ConfigMod::ArrayController::OPERATION_WRITE_SET_SPARE_MODE,
};
// The one argument each stand-in offers, with its default value: what a
// completion sets.
const char DEFAULTED[] = "ATTR_NAME_DEFAULTED";
const char DETAIL[] = "ATTR_NAME_STEP_DETAIL";

// What the case lets the controller offer and which step fails; what the
// steps saw when they ran.
std::set<std::string> g_offered;
std::string g_failing;
std::vector<std::string> g_performed;

// A controller class of this test alone: the registry keeps one class
// list per type text.
class ResetTarget;
const char RESET_TARGET_TYPE[] = "ATTR_VALUE_TYPE_RESET_TEST_CONTROLLER";

class VisitorResetTarget {
public:
    virtual ~VisitorResetTarget() = default;
    virtual Core::OperationReturn visit(ResetTarget& device) = 0;
};

class ResetTarget : public Common::CloneableInherit<Core::DeviceComposite, Common::shared_ptr<Core::Device>, ResetTarget>,
                    public DeviceOperationRegistry<ResetTarget> {
public:
    ResetTarget()
    {
        publishAttribute(Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE, RESET_TARGET_TYPE));
    }
    ResetTarget(const ResetTarget& other) : CloneableInherit(other), DeviceOperationRegistry<ResetTarget>(other) {}

    bool isSameDevice(const Core::Device* other) const override { return other == this; }
    Common::string buildUniqueId() const override { return "RESET-TARGET"; }
    Core::OperationReturn accept(Core::VisitorDevice* visitor) override
    {
        auto* own = dynamic_cast<VisitorResetTarget*>(visitor);
        if (own == nullptr)
            return Core::OperationReturn("ATTR_VALUE_STATUS_PERFORM_NOT_REACHABLE");
        return own->visit(*this);
    }
};

// A settings operation that records its run with its arguments, as
// "name[argument=value,...]".
template <int Step>
class SettingsStep : public VisitorResetTarget, public Core::DeviceOperation {
public:
    SettingsStep() : Core::DeviceOperation(7) {}
    Common::string getName() const override { return STEPS[Step]; }
    int getKind() const override { return 1; }
    Core::OperationReturn visit(ResetTarget&) override
    {
        std::string record = std::string(STEPS[Step]) + "[";
        for (auto argument = this->argumentsBegin(); argument != this->argumentsEnd(); ++argument)
            record += std::string(argument->second.first.c_str()) + "=" +
                      this->getArgumentString(argument->second.first).c_str() + ",";
        g_performed.push_back(record + "]");
        if (g_failing == STEPS[Step]) {
            Core::OperationReturn failed(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE);
            failed.publishAttribute(Core::AttributePair(DETAIL, Core::AttributeValue(STEPS[Step])));
            return failed;
        }
        return Core::OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    }
    Capability buildCapabilities(Common::shared_ptr<Core::Device>) override
    {
        Capability root(new Core::Capability());
        Capability cls(new CapabilityClass(
            Core::AttributeValue(DEFAULTED),
            Core::AttributeValue(Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_TYPE_STRING),
            Core::AttributeValue(Interface::QORLMod::Capability::ATTR_VALUE_CARDINALITY_SINGLE),
            Core::AttributeValue(Interface::QORLMod::Capability::ATTR_VALUE_ACTION_ABSOLUTE),
            Core::AttributeValue(Interface::QORLMod::Capability::ATTR_VALUE_INSTANCE_RANGE_CLOSED)));
        cls->publishCapability(Capability(new CapabilityInstance(Core::AttributeValue("DEFAULT"), true, false)));
        root->publishCapability(cls);
        return root;
    }
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;
};

class OfferedFilter : public Core::Filter {
public:
    explicit OfferedFilter(const char* name) : m_name(name) {}
    Core::FilterReturn apply(Common::shared_ptr<Core::Device>) override
    {
        Core::FilterReturn result;
        if (!g_offered.count(m_name))
            result.setUnavailableReason("ATTR_VALUE_UNAVAILABLE_REASON_NOT_SUPPORTED");
        return result;
    }

private:
    const char* m_name;
};

template <int Step>
Common::shared_ptr<Core::Filter> SettingsStep<Step>::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new OfferedFilter(STEPS[Step]));
}

template <int Step>
void offer(const char* type)
{
    Core::OperationRegistry::registerCreator(type, new DeviceOperationCreator<SettingsStep<Step>>());
    Core::OperationRegistry::enableOperation(type, STEPS[Step]);
}

void registerSteps()
{
    static const bool registered = [] {
        const char* type = RESET_TARGET_TYPE;
        DeviceOperationRegistry<ResetTarget> registration(type);
        offer<0>(type);
        offer<1>(type);
        offer<2>(type);
        offer<3>(type);
        offer<4>(type);
        offer<5>(type);
        return true;
    }();
    (void)registered;
}

std::string completed(int step)
{
    return std::string(STEPS[step]) + "[" + DEFAULTED + "=DEFAULT,]";
}

TEST(ResetControllerSettings, StepsRunInOrderUntilTheFirstFailure)
{
    registerSteps();
    const std::string writeCache = std::string(STEPS[1]) + "[" +
                                   Interface::StorageMod::StorageSystem::ATTR_NAME_DRIVE_WRITE_CACHE + "=" +
                                   Interface::StorageMod::StorageSystem::ATTR_VALUE_DRIVE_WRITE_CACHE_DISABLED + ",]";
    const std::string ssp = std::string(STEPS[2]) + "[" + Interface::StorageMod::StorageSystem::ATTR_NAME_SSP_STATE +
                            "=" + Interface::StorageMod::StorageSystem::ATTR_VALUE_SSP_STATE_DISABLED + ",]";
    struct Row {
        const char* name;
        std::vector<int> offered;
        int failing;  // -1: none
        std::vector<std::string> performed;
        const char* failedStep;  // whose result is returned; null: SUCCESS
        Operations::PresentationOnReset presentation = Operations::PresentationOnReset::TurnOff;
    };
    const Row rows[] = {
        {"nothing offered", {}, -1, {}, nullptr},
        {"all six offered", {0, 1, 2, 3, 4, 5}, -1,
         {completed(0), writeCache, ssp, completed(3), completed(4), completed(5)}, nullptr},
        // An array controller offers the drive write cache, the parameters
        // and the spare mode.
        {"an array controller's four", {1, 3, 4, 5}, -1, {writeCache, completed(3), completed(4), completed(5)},
         nullptr},
        {"the drive write cache fails", {0, 1, 2, 3, 4, 5}, 1, {completed(0), writeCache}, STEPS[1]},
        {"a step not offered is no failure", {1, 3, 4, 5}, 3, {writeCache, completed(3)}, STEPS[3]},
        {"the spare mode's failure is not reported", {0, 1, 2, 3, 4, 5}, 5,
         {completed(0), writeCache, ssp, completed(3), completed(4), completed(5)}, nullptr},
        // After a first logical drive presentation stays as it was; the
        // other steps run as ever.
        {"presentation kept", {0, 1, 2, 3, 4, 5}, -1,
         {completed(0), writeCache, completed(3), completed(4), completed(5)}, nullptr,
         Operations::PresentationOnReset::Keep},
        {"presentation kept, a later step fails", {0, 1, 2, 3, 4, 5}, 3, {completed(0), writeCache, completed(3)},
         STEPS[3], Operations::PresentationOnReset::Keep},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        g_offered.clear();
        for (int step : row.offered)
            g_offered.insert(STEPS[step]);
        g_failing = row.failing < 0 ? "" : STEPS[row.failing];
        g_performed.clear();
        TestSchema::ScopedRoot root;
        Common::shared_ptr<Core::Device> controller(new ResetTarget());
        root->publishDevice(controller);
        // The controller lists the operations it offers as a discovery would.
        Core::Device::ReenumeratePredicate listing;
        (void)controller->reenumerate(listing);
        const Core::OperationReturn result = Operations::resetControllerSettings(controller, row.presentation);
        EXPECT_EQ(g_performed, row.performed);
        if (row.failedStep == nullptr) {
            EXPECT_TRUE(result.isSuccess());
        } else {
            EXPECT_EQ(result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS),
                      Common::string(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE));
            EXPECT_EQ(result.getValueString(DETAIL), Common::string(row.failedStep));
        }
    }
}

}  // namespace

}  // namespace reset_controller_settings_test
