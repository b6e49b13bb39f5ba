// What a run's steps ask of the check that runs them dry ahead of a clear,
// while it lives (CActioneer::dry): the controller is staged as the clear and
// the earlier steps leave it, and a step that would change it changes the
// stage instead. The check itself (DryRun) owns the stage and puts back what
// the run had as it ends; the steps see only this.
#pragma once

#include <string>

#include "common/pointers.h"
#include "core/device.h"

// A storage system's drives and logical drives hang below the system, beside
// its array controllers: the stage of such a section is the system's tree.
Common::shared_ptr<Core::Device> stageRoot(const Common::shared_ptr<Core::Device>& section);

class DryScope {
public:
    // The dry form of a reading of the controller: the stage's tree listed
    // again, its operations and its count of logical drives.
    virtual void readAgain() const = 0;
    // The dry form of a clear: the stage cleared where it stands.
    virtual void clearStage() = 0;
    // The dry form of a change of the presentation state.
    virtual void setPresentation(const std::string& state) = 0;
    // The hosts of a box that lists none yet are the run's to meet: the
    // steps that name one leave it to the run.
    virtual bool hostsUnseen() const = 0;
    // A new array of the section: its logical drives are made in the tree
    // alone, and nothing is sent for them.
    virtual void stageArray(const Common::shared_ptr<Core::Device>& array) = 0;

protected:
    // Never deleted through this interface: the check that implements it is
    // a scope of its own.
    ~DryScope() = default;
};
