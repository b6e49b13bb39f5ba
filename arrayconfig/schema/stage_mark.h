// The mark of a controller staged in the device tree, as a clear would leave
// it or as it is, for a check that runs a run's own steps before it writes.
#ifndef ARRAYCONFIG_SCHEMA_STAGE_MARK_H
#define ARRAYCONFIG_SCHEMA_STAGE_MARK_H

#include <functional>

#include "common/pointers.h"
#include "core/device.h"

namespace Schema {

// The stage that stands for the controller (with its configuration taken out
// of the tree, as a clear would leave it, or as it is) lies above the
// operations, which meet it only through this mark: the stage holds one on
// its root for as long as it lives, and an operation that configures a
// controller below that root reads it. Its re-reads of the controller, and
// those of the steps above, are then the stage's own listing of the tree (a
// read would bring back the arrays and logical drives a clear is to take, or
// drop those the steps made on the stage, and the stage alone knows what the
// tree must say of the controller, its count of logical drives and its
// presentation state), and the arrays made there are on the stage, so that
// their spares and logical drives are made in the tree alone and nothing is
// sent.
//
// State that lives for one check, as the send fuse's hold is: the root is
// marked while the object lives.
class StageMark {
public:
    typedef std::function<void()> Listing;

    // The stage's root marked, with the listing that stands for a read of
    // the controller.
    StageMark(const Common::shared_ptr<Core::Device>& root, Listing listing);
    // The mark taken off: no array made below the root while it stood is on
    // the stage any more, and a logical drive the run makes on one later is
    // written to the controller.
    ~StageMark();
    StageMark(const StageMark&) = delete;
    StageMark& operator=(const StageMark&) = delete;

    // Whether the device is the root of a marked stage or lies below one.
    static bool holds(const Common::shared_ptr<Core::Device>& device);
    // On a marked stage, its listing run in place of a read of the device's
    // controller, and true; false, with nothing done, elsewhere.
    static bool relist(const Common::shared_ptr<Core::Device>& device);

private:
    Common::shared_ptr<Core::Device> m_root;
};

}  // namespace Schema

#endif
