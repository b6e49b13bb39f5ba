#include "operations/flash/flash_background_activity.h"

#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "interface/flash_mod/array_controller.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/operation_return.h"
#include "operations/flash_support.h"
#include "schema/controller_status_filters.h"

namespace QorlCapability = Interface::QORLMod::Capability;

namespace Operations {

namespace {

using Capability = Common::shared_ptr<Core::Capability>;

constexpr std::uint32_t HOT_PLUG_DISABLED = 1;
constexpr std::uint32_t FLASH_BACKGROUND_ACTIVITY_HOT_PLUG_UNCHANGED = 0;

class WriteBackgroundActivityFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result = FilterIsVirtualStateCacheEmpty().apply(device);
        if (!result.isAvailable())
            return result;
        return FilterControllerStatus().apply(device);
    }
};

Capability stringClass(const char* name)
{
    return Capability(
        new CapabilityClass(Core::AttributeValue(name),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_ACTION_ABSOLUTE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED)));
}

Capability instance(const char* value, bool isDefault)
{
    return Capability(new CapabilityInstance(Core::AttributeValue(value), isDefault, false));
}

}  // namespace

WriteBackgroundActivity::WriteBackgroundActivity() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteBackgroundActivity::~WriteBackgroundActivity() = default;

Common::string WriteBackgroundActivity::getName() const
{
    return Common::string(Interface::FlashMod::ArrayController::OPERATION_WRITE_SET_BACKGROUND_ACTIVITY_STATE);
}

int WriteBackgroundActivity::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteBackgroundActivity::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteBackgroundActivityFilter());
}

Common::shared_ptr<Core::Capability> WriteBackgroundActivity::buildCapabilities(Common::shared_ptr<Core::Device>)
{
    Capability state = stringClass(Interface::FlashMod::ArrayController::ATTR_NAME_BACKGROUND_ACTIVITY_STATE);
    state->publishCapability(
        instance(Interface::FlashMod::ArrayController::ATTR_VALUE_BACKGROUND_ACTIVITY_STATE_ENABLE, false));
    state->publishCapability(
        instance(Interface::FlashMod::ArrayController::ATTR_VALUE_BACKGROUND_ACTIVITY_STATE_DISABLE, false));
    Capability hotPlug = stringClass(Interface::FlashMod::ArrayController::ATTR_NAME_DISABLE_HOTPLUG_EVENTS);
    hotPlug->publishCapability(
        instance(Interface::FlashMod::ArrayController::ATTR_VALUE_DISABLE_HOTPLUG_EVENTS_TRUE, true));
    hotPlug->publishCapability(
        instance(Interface::FlashMod::ArrayController::ATTR_VALUE_DISABLE_HOTPLUG_EVENTS_FALSE, false));
    Capability root(new Core::Capability());
    root->publishCapability(state);
    root->publishCapability(hotPlug);
    return root;
}

Core::OperationReturn WriteBackgroundActivity::visit(Schema::ArrayController& controller)
{
    Core::OperationReturn result;
    if (!hasArgument(Interface::FlashMod::ArrayController::ATTR_NAME_BACKGROUND_ACTIVITY_STATE))
        return FlashSupport::argumentResult(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                                            Interface::FlashMod::ArrayController::ATTR_NAME_BACKGROUND_ACTIVITY_STATE);
    std::uint32_t hotPlug = HOT_PLUG_DISABLED;
    if (hasArgument(Interface::FlashMod::ArrayController::ATTR_NAME_DISABLE_HOTPLUG_EVENTS))
        hotPlug = hasArgumentWithValue(Interface::FlashMod::ArrayController::ATTR_NAME_DISABLE_HOTPLUG_EVENTS,
                                       Interface::FlashMod::ArrayController::ATTR_VALUE_DISABLE_HOTPLUG_EVENTS_TRUE)
                      ? HOT_PLUG_DISABLED
                      : FLASH_BACKGROUND_ACTIVITY_HOT_PLUG_UNCHANGED;
    // A refused pause or resume is reported: a caller that believes the
    // controller paused (or running again) when it is not would act on a
    // state the controller is not in. So is a state text that names neither
    // value, which would otherwise succeed having done nothing.
    if (hasArgumentWithValue(Interface::FlashMod::ArrayController::ATTR_NAME_BACKGROUND_ACTIVITY_STATE,
                             Interface::FlashMod::ArrayController::ATTR_VALUE_BACKGROUND_ACTIVITY_STATE_DISABLE)) {
        NoTransferControllerCommand<PauseBackgroundActivityTrait> pause;
        pause.m_parameter = hotPlug;
        sendCommandPublishStatus(pause, static_cast<BMICDevice&>(controller), result);
    } else if (hasArgumentWithValue(
                   Interface::FlashMod::ArrayController::ATTR_NAME_BACKGROUND_ACTIVITY_STATE,
                   Interface::FlashMod::ArrayController::ATTR_VALUE_BACKGROUND_ACTIVITY_STATE_ENABLE)) {
        NoTransferControllerCommand<ResumeBackgroundActivityTrait> resume;
        resume.m_parameter = hotPlug;
        sendCommandPublishStatus(resume, static_cast<BMICDevice&>(controller), result);
    } else {
        return FlashSupport::argumentResult(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_INVALID,
                                            Interface::FlashMod::ArrayController::ATTR_NAME_BACKGROUND_ACTIVITY_STATE);
    }
    return result;
}

}  // namespace Operations
