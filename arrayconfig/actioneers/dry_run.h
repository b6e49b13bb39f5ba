// The check a controller's sections pass before the run first writes to it:
// before its clear, in every run that clears (Configure, Auto-configure,
// Reconfigure), and in a Configure run that clears nothing, before its first
// creation. The controller as that clear would leave it, or as it is, is
// staged in the device tree, and the run's own steps for those sections run
// dry on it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "actioneers/actioneer.h"
#include "actioneers/dry_scope.h"
#include "commands/send_fuse.h"
#include "schema/stage_mark.h"
#include "script/error_collector.h"

// The controller staged in the device tree: as the clear leaves it (no
// logical drive, no array but one the clear keeps, every drive of another
// array unassigned), or as it is. The run
// makes a new array and its spares in the tree alone until its first logical
// drive is written, so on the stage they run as the run's own steps and send
// nothing; staging sends nothing either. When the stage ends the tree is read
// again from the controller, and what the steps made on the stage that the
// controller does not hold is taken from the tree: every later step meets the
// controller as it is.
class ControllerStage {
public:
    // As it is, the controller keeps its configuration and presentation
    // state on the stage; the rest holds alike.
    explicit ControllerStage(ActioneerDevice section, StageStart start = StageStart::CLEARED);
    ~ControllerStage();
    ControllerStage(const ControllerStage&) = delete;
    ControllerStage& operator=(const ControllerStage&) = delete;

    // The operations the controller offers are those of the staged tree, and
    // the count the numbering goes by moves with the logical drives the stage
    // makes and clears: the tree's logical drives, and those the controller
    // counts that the tree lists as none of them (a remote logical drive).
    void refresh();
    // The controller cleared again where it stands, as a later section's
    // ClearConfigurationWithDataLoss= YES clears it.
    void clear();
    // The presentation state a change would leave, as the tree keeps it.
    void setPresentation(const std::string& state);
    // Whether the storage system lists no host yet though on the stage it
    // holds a logical drive: one that held none reported none, and the run
    // meets them once it has made its drives. Such a box has nothing a clear
    // could lose. While the stage holds none, no host is listed either, and
    // the steps meet none, as the run does.
    bool hostsUnseen() const { return m_hostsUnseen && m_hostsSought; }
    // Whether the stage holds the controller's presentation state: a box
    // that holds no logical drive publishes none, which as it is no stage
    // can stand for.
    bool presentationKnown() const { return m_presentationKnown; }

private:
    // The arrays and logical drives taken from the tree, their drives
    // unassigned.
    void unhangConfiguration();
    // The box's hosts taken out of the tree or put back as the stage's box
    // seeks them or not; true where the tree changed.
    bool followHostDiscovery();

    ActioneerDevice m_section;
    ActioneerDevice m_root;
    // The unique ids of the arrays and logical drives the tree held as the
    // stage was made: any other one the reading at its end keeps was made
    // on the stage (an array without a logical drive stands in the tree
    // alone, as a run's new array does until its first drive is written).
    std::vector<std::string> m_held;
    // The attributes the stage publishes on the controller and its system
    // (their count of logical drives, their presentation state) as they
    // were, put back as it ends, before the reading: a reading that does not
    // read them again finds them as the controller holds them.
    std::vector<std::pair<ActioneerDevice, std::pair<std::string, std::string>>> m_published;
    // For each device that publishes a count of logical drives, how many of
    // those it counted the tree did not list as logical drives as the stage
    // was made: the run numbers by the controller's count, which holds them.
    std::vector<std::pair<ActioneerDevice, unsigned long long>> m_countedBeyondTree;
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
    // Whether the stage's box seeks its hosts: the discovery of its
    // initiators is refused where it holds no logical drive, and a reading
    // after the refusal lists none. The hosts it held, taken out of the tree
    // while it seeks none and put back when it does again, or as the stage
    // ends.
    bool m_hostsSought = true;
    std::vector<std::pair<ActioneerDevice, ActioneerDevice>> m_unsoughtHosts;  // (holder, host)
};

// One check of a run's sections ahead of their clear or their first write, as
// a read-only transaction is: while it lives the actioneer's steps run dry
// (CActioneer::dry), on the controller staged as the clear leaves it or as it
// is, writing to the check's own error collector, with the send layer's fuse held so that a step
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
    // What the check comes before, which its internal errors name.
    StageStart m_start;
    std::size_t m_refusedSends = 0;
    std::size_t m_refusedReads = 0;
    std::size_t m_refusedControllerReads = 0;
    // Held before the stage is made, which must send nothing either, and
    // released before its end reads the controller again as the run will
    // meet it: the member before the stage, let go in the destructor's body.
    std::optional<SendFuse::Hold> m_fuse;
    ControllerStage m_stage;
};
