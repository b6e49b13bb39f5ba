// The check a controller's sections pass before their clear, in every run
// that clears (Configure, Auto-configure, Reconfigure), and the controller as
// that clear would leave it, staged in the device tree, on which the run's
// own steps for those sections run dry.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "actioneers/actioneer.h"
#include "actioneers/dry_scope.h"
#include "commands/send_fuse.h"
#include "schema/stage_mark.h"
#include "script/error_collector.h"

// The controller as the clear leaves it, staged in the device tree: no array,
// no logical drive, every drive of an array unassigned. The run makes a new
// array and its spares in the tree alone until its first logical drive is
// written, so on the stage they run as the run's own steps and send nothing;
// staging sends nothing either. When the stage ends the tree is read again
// from the controller, and every later step meets the controller as it is.
class ControllerStage {
public:
    // As it is, the controller keeps its configuration and presentation
    // state on the stage; the rest holds alike.
    explicit ControllerStage(ActioneerDevice section, StageStart start = StageStart::CLEARED);
    ~ControllerStage();
    ControllerStage(const ControllerStage&) = delete;
    ControllerStage& operator=(const ControllerStage&) = delete;

    // The operations the controller offers are those of the staged tree, and
    // the count the numbering goes by is that of its logical drives, not the
    // one the controller reports.
    void refresh() const;
    // The controller cleared again where it stands, as a later section's
    // ClearConfigurationWithDataLoss= YES clears it.
    void clear();
    // The presentation state a change would leave, as the tree keeps it.
    void setPresentation(const std::string& state);
    // Whether the storage system lists no host yet: one that holds no
    // logical drive reports none, and the run meets them once it has made
    // its drives. Such a box has nothing a clear could lose.
    bool hostsUnseen() const { return m_hostsUnseen; }
    // Whether the stage holds the controller's presentation state: a box
    // that holds no logical drive publishes none, which as it is no stage
    // can stand for.
    bool presentationKnown() const { return m_presentationKnown; }

private:
    // The arrays and logical drives taken from the tree, their drives
    // unassigned.
    void unhangConfiguration();

    ActioneerDevice m_section;
    ActioneerDevice m_root;
    // Held once the stage stands and let go before its end reads the
    // controller again: an operation's re-reads on the stage are its
    // listing, and the arrays made on it stand in the tree alone.
    std::optional<Schema::StageMark> m_mark;
    // The presentation state and the devices that carry it; none where the
    // controller has no presentation.
    std::string m_presentation;
    std::vector<ActioneerDevice> m_presentationHolders;
    bool m_hostsUnseen = false;
    bool m_presentationKnown = true;
};

// One check of a run's sections ahead of their clear, as a read-only
// transaction is: while it lives the actioneer's steps run dry (CActioneer::
// dry), on the controller staged as the clear leaves it, writing to the
// check's own error collector, with the send layer's fuse held so that a step
// that forgot its dry form is refused instead of writing. It owns the stage,
// the collector and the actioneer's state of a run, which it puts back on
// every way out; the arrays made on its stage leave the stage with it.
class DryRun : public DryScope {
public:
    DryRun(CActioneer& actioneer, const ScriptControllerSection& record, StageStart start = StageStart::CLEARED);
    ~DryRun();
    DryRun(const DryRun&) = delete;
    DryRun& operator=(const DryRun&) = delete;

    // The steps' collector: of it only the errors move to the run's as the
    // check ends; a warning is the run's to give when it meets the line.
    CError& errors() { return m_errors; }

    // What the steps ask of the scope (DryScope).
    void clearStage() override { m_stage.clear(); }
    void setPresentation(const std::string& state) override { m_stage.setPresentation(state); }
    bool hostsUnseen() const override { return m_stage.hostsUnseen(); }
    bool presentationKnown() const override { return m_stage.presentationKnown(); }
    void refuseSend() override { ++m_refusedSends; }
    void refuseRead(RefusedRead read) override
    {
        ++(read == RefusedRead::OFF_THE_STAGE ? m_refusedReads : m_refusedControllerReads);
    }

    // False, with an internal error entry made, when a step sent a request
    // that may change the controller, which the fuse refused, or reached its
    // send with no effect on the stage: a step without its dry form; or
    // when a step read again a device the stage does not hold, or read the
    // staged controller from the hardware, which was refused unread.
    bool sentNothing();

private:
    CActioneer& m_actioneer;
    // The actioneer's state of a run, put back as the check ends; a run's
    // own state is the run's to keep.
    CError* m_runErrors;
    std::vector<std::string> m_createdArrays;

    CError m_errors;
    std::size_t m_refusedSends = 0;
    std::size_t m_refusedReads = 0;
    std::size_t m_refusedControllerReads = 0;
    // Held before the stage is made, which must send nothing either, and
    // released before its end reads the controller again as the run will
    // meet it: the member before the stage, let go in the destructor's body.
    std::optional<SendFuse::Hold> m_fuse;
    ControllerStage m_stage;
};
