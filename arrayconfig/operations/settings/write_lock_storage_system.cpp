/*
 * Sends a controller one request to take or release its configuration lock and records the answer
 * on the storage system. Both operations are thin shells around exchangeLock, which picks the
 * request word, sends a sense command and has lockStateOf turn the reply word into a lock state
 * attribute. The filter of the unlock operation reads that same attribute, so what one exchange
 * publishes governs whether a release is offered next.
 */
#include "operations/settings/write_lock_storage_system.h"

#include "commands/bmic_traits.h"
#include "commands/controller_commands.h"
#include "commands/scsi_status.h"
#include "core/attributes.h"
#include "interface/config_mod/storage_system.h"
#include "interface/config_mod/unavailable_operation_reason.h"
#include "interface/qorl_mod/operation_return.h"

namespace Operations {

namespace {

constexpr std::uint32_t TAKE_LOCK = 0x80002400;
constexpr std::uint32_t RELEASE_LOCK = 0x80000000;
// Replies are compared as whole values, not tested as bits, so a reply of 5 matches none of them.
constexpr std::uint32_t REPLY_GRANTED = 1;
constexpr std::uint32_t REPLY_HELD_OTHER = 4;
constexpr std::uint32_t REPLY_ALREADY_HELD = 8;

// A successful result means that the command went through, not that the lock was obtained: when a
// take request is answered with 4, the result is still success and only the published state tells
// the caller that another host holds the lock.
Core::OperationReturn exchangeLock(Schema::StorageSystem& device, bool lock)
{
    Core::OperationReturn result(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    SenseControllerCommand<LockManagementTrait> command;
    command.m_parameter = lock ? TAKE_LOCK : RELEASE_LOCK;
    // The lock is the controller's own state at this moment, never a cached answer.
    command.setBypassCacheLookup(true);
    // After a failed command the payload is not read, and the lock state published earlier stays
    // as it was.
    if (!sendCommandPublishStatus(command, device, result))
        return result;
    // A null state publishes nothing, so a reply outside the known codes leaves the previous
    // attribute in place.
    if (const char* state = WriteLockStorageSystem::lockStateOf(lock, command.payload()->dwLock))
        Core::AttributePublisher::publishAttribute(
            device, Core::AttributePair(Interface::ConfigMod::StorageSystem::ATTR_NAME_LOCK_STATE,
                                        Core::AttributeValue(state)));
    return result;
}

class WriteUnlockStorageSystemFilter : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override
    {
        Core::FilterReturn result;
        // Locked by another host, locked by none and no lock state at all give the same
        // unavailable reason.
        if (!device->hasAttributeWithValue(Interface::ConfigMod::StorageSystem::ATTR_NAME_LOCK_STATE,
                                           Interface::ConfigMod::StorageSystem::ATTR_VALUE_LOCK_STATE_LOCKED_BY_THIS))
            result.setUnavailableReason(
                Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_LOCKED_BY_THIS);
        return result;
    }
};

}  // namespace

const char* WriteLockStorageSystem::lockStateOf(bool lock, std::uint32_t reply)
{
    // This answer means the same for both requests, so it is tested without looking at the
    // direction.
    if (reply == REPLY_HELD_OTHER)
        return Interface::ConfigMod::StorageSystem::ATTR_VALUE_LOCK_STATE_LOCKED_BY_OTHER;
    // Taking a lock this host already holds counts as holding it. The same reply of 8 to a release
    // request matches no case and ends in null.
    if (lock && (reply == REPLY_GRANTED || reply == REPLY_ALREADY_HELD))
        return Interface::ConfigMod::StorageSystem::ATTR_VALUE_LOCK_STATE_LOCKED_BY_THIS;
    if (!lock && reply == REPLY_GRANTED)
        return Interface::ConfigMod::StorageSystem::ATTR_VALUE_LOCK_STATE_LOCKED_BY_NONE;
    return nullptr;
}

WriteLockStorageSystem::WriteLockStorageSystem() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteLockStorageSystem::~WriteLockStorageSystem() = default;

Common::string WriteLockStorageSystem::getName() const
{
    return Common::string(Interface::ConfigMod::StorageSystem::OPERATION_WRITE_LOCK_STORAGE_SYSTEM);
}

int WriteLockStorageSystem::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteLockStorageSystem::pFilterImpl() const
{
    // Anyone may ask for the lock; the controller decides.
    return Common::shared_ptr<Core::Filter>(new Core::NullFilter());
}

Core::OperationReturn WriteLockStorageSystem::visit(Schema::StorageSystem& device)
{
    return exchangeLock(device, true);
}

WriteUnlockStorageSystem::WriteUnlockStorageSystem() : Core::DeviceOperation(PHASES_FIRST_PASSES) {}

WriteUnlockStorageSystem::~WriteUnlockStorageSystem() = default;

Common::string WriteUnlockStorageSystem::getName() const
{
    return Common::string(Interface::ConfigMod::StorageSystem::OPERATION_WRITE_UNLOCK_STORAGE_SYSTEM);
}

int WriteUnlockStorageSystem::getKind() const
{
    return KIND_WRITE;
}

Common::shared_ptr<Core::Filter> WriteUnlockStorageSystem::pFilterImpl() const
{
    return Common::shared_ptr<Core::Filter>(new WriteUnlockStorageSystemFilter());
}

Core::OperationReturn WriteUnlockStorageSystem::visit(Schema::StorageSystem& device)
{
    return exchangeLock(device, false);
}

}  // namespace Operations
