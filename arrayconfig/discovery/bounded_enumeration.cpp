#include "discovery/bounded_enumeration.h"

#include "commands/command_cache.h"
#include "commands/vexmar_library.h"

namespace Operations::BoundedEnumeration {

void forEachChild(std::uint32_t rootType, std::uint32_t childType, const std::function<void(void* child)>& child)
{
    if (VexmarLibrary::load() != VexmarLibrary::STATUS_SUCCESS)
        return;
    void* root = nullptr;
    if (CacheMod::openObject(nullptr, rootType, &root, 0, 0) != VexmarLibrary::STATUS_NO_SUCH_OBJECT) {
        std::uint32_t failures = 0;
        for (std::uint32_t index = 0; index < MAX_INDEX && failures < MAX_CONSECUTIVE_FAILURES; ++index) {
            void* found = nullptr;
            const std::uint32_t status = CacheMod::enumObject(root, childType, index, &found, 0, 0);
            if (status == VexmarLibrary::STATUS_NO_SUCH_OBJECT || status == VexmarLibrary::STATUS_NOT_BOUND)
                break;
            if (status != VexmarLibrary::STATUS_SUCCESS) {
                ++failures;
                continue;
            }
            failures = 0;
            child(found);
        }
    }
    VexmarLibrary::closeObject(root);
}

} // namespace Operations::BoundedEnumeration
