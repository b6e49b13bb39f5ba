// What a run's steps ask of the check that runs them dry ahead of a clear or
// of the first write, while it lives (CActioneer::dry): the controller is
// staged as the clear, or as it is, and the earlier steps leave it, and a step that would change it changes the
// stage instead. The check itself (DryRun) owns the stage and puts back what
// the run had as it ends; the steps see only this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/pointers.h"
#include "core/device.h"
#include "core/operation_return.h"

// A storage system's drives and logical drives hang below the system, beside
// its array controllers: the stage of such a section is the system's tree.
Common::shared_ptr<Core::Device> stageRoot(const Common::shared_ptr<Core::Device>& section);

// An array that a clear of the controller keeps: it holds a logical drive
// the clear does not delete (a remote volume's, which another controller
// owns), and the controller numbers it again among the arrays it keeps.
struct KeptArray {
    Common::shared_ptr<Core::Device> array;
    // Its number once the clear has run.
    std::uint16_t number = 0;
    // The logical drives it keeps, zero-based.
    std::vector<std::uint16_t> units;
    // Its data drives and spares, which it keeps too.
    std::vector<Common::shared_ptr<Core::Device>> drives;
};
// The arrays a clear of the section's controller keeps, in the order it
// leaves them numbered, by the clear's own rule of what it deletes.
std::vector<KeptArray> arraysTheClearKeeps(const Common::shared_ptr<Core::Device>& section);

// What a step's operation does to the stage where a dry run reaches its send
// (CActioneer::send), in place of the send.
class StageEffect {
public:
    // None: the step has no dry form, and a dry run refuses its send.
    StageEffect() = default;
    StageEffect(std::nullptr_t) {}
    // The change the operation would make, made on the stage; it returns the
    // result the step goes on with, as the operation's would be.
    template <typename Apply,
              typename = std::enable_if_t<std::is_invocable_r_v<Core::OperationReturn, Apply&>>>
    StageEffect(Apply apply) : m_apply(std::move(apply))
    {
    }
    // An operation that works in the device tree alone and sends nothing
    // there (an array made in this run, its spares, and on an array made on
    // the stage its logical drives): dry it runs as it is, the send fuse
    // behind it.
    static StageEffect inTreeAlone()
    {
        StageEffect effect;
        effect.m_inTreeAlone = true;
        return effect;
    }

    bool runsInTreeAlone() const { return m_inTreeAlone; }
    bool given() const { return static_cast<bool>(m_apply); }
    Core::OperationReturn apply() const { return m_apply(); }

private:
    std::function<Core::OperationReturn()> m_apply;
    bool m_inTreeAlone = false;
};

// How a check's stage starts: the controller as the clear would leave it, or,
// for a run that clears nothing, as it is, with what it holds.
enum class StageStart { CLEARED, AS_IT_IS };

class DryScope {
public:
    // The dry form of a clear: the stage cleared where it stands.
    virtual void clearStage() = 0;
    // The dry form of a change of the presentation state.
    virtual void setPresentation(const std::string& state) = 0;
    // The hosts of a box that lists none yet are the run's to meet: the
    // steps that name one leave it to the run.
    virtual bool hostsUnseen() const = 0;
    // Whether the stage holds the presentation state: as it is, a box that
    // holds no logical drive publishes none, and the steps that go by it
    // leave it to the run.
    virtual bool presentationKnown() const = 0;
    // A send reached with no effect on the stage, which is refused unsent:
    // the check fails for it as for a request the send fuse refused.
    virtual void refuseSend() = 0;
    // What a refused reading would have read: a device the stage does not
    // hold, or the staged controller itself from the hardware, which the
    // stage stands for.
    enum class RefusedRead { OFF_THE_STAGE, PAST_THE_STAGE };
    // A reading refused unread: the check fails for it too.
    virtual void refuseRead(RefusedRead read) = 0;

protected:
    // Never deleted through this interface: the check that implements it is
    // a scope of its own.
    ~DryScope() = default;
};
