#include "schema/stage_mark.h"

#include <iterator>
#include <utility>
#include <vector>

namespace Schema {

namespace {

struct Marked {
    Core::Device* root;
    StageMark::Listing listing;
};

// One check runs at a time, its stage marked while it lives; the list is
// empty outside a check.
std::vector<Marked>& markedStages()
{
    static std::vector<Marked> stages;
    return stages;
}

// The marked stage the device belongs to: its own root or one above it; of
// two marks on one root, the later.
const Marked* stageOf(const Common::shared_ptr<Core::Device>& device)
{
    const std::vector<Marked>& stages = markedStages();
    for (Common::shared_ptr<Core::Device> at = device; at; at = at->getParent())
        for (auto stage = stages.rbegin(); stage != stages.rend(); ++stage)
            if (stage->root == at.get())
                return &*stage;
    return nullptr;
}

}  // namespace

StageMark::StageMark(const Common::shared_ptr<Core::Device>& root, Listing listing) : m_root(root)
{
    markedStages().push_back({root.get(), std::move(listing)});
}

StageMark::~StageMark()
{
    std::vector<Marked>& stages = markedStages();
    for (auto stage = stages.rbegin(); stage != stages.rend(); ++stage)
        if (stage->root == m_root.get()) {
            stages.erase(std::next(stage).base());
            break;
        }
}

bool StageMark::holds(const Common::shared_ptr<Core::Device>& device)
{
    return stageOf(device) != nullptr;
}

bool StageMark::relist(const Common::shared_ptr<Core::Device>& device)
{
    const Marked* stage = stageOf(device);
    if (stage == nullptr)
        return false;
    // A copy: a listing that marked a stage of its own would move the list
    // under the call.
    const Listing listing = stage->listing;
    if (listing)
        listing();
    return true;
}

}  // namespace Schema
