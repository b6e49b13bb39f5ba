#include "commands/handle_iterator.h"

#include <cstring>

#include "commands/command_cache.h"
#include "commands/vexmar_library.h"
#include "commands/vexmar_records.h"

void VQHandleIterator::add(void* const& handle) { m_handles.push_back(handle); }

VQHandleIterator::iterator VQHandleIterator::begin() const { return m_handles.begin(); }

VQHandleIterator::iterator VQHandleIterator::end() const { return m_handles.end(); }

void VQHandleIterator::enumerate(void* parent, std::uint32_t type, std::uint32_t firstIndex, const AcceptStep& accept) {
    std::uint32_t consecutiveFailures = 0;
    for (std::uint32_t index = firstIndex;; ++index) {
        void* child = nullptr;
        const std::uint32_t status = CacheMod::enumObject(parent, type, index, &child, 0, 0);
        if (status == VexmarLibrary::STATUS_SUCCESS) {
            consecutiveFailures = 0;
            accept(child);
            continue;
        }
        if (status == VexmarLibrary::STATUS_NO_SUCH_OBJECT || status == VexmarLibrary::STATUS_NOT_BOUND) return;
        if (++consecutiveFailures >= MAX_CONSECUTIVE_FAILURES) return;
    }
}

void VQHandleIterator::enumerateRoot(std::uint32_t rootType, const AcceptStep& accept) {
    if (VexmarLibrary::load() != VexmarLibrary::STATUS_SUCCESS) return;
    void* root = nullptr;
    const std::uint32_t status = CacheMod::openObject(nullptr, rootType, &root, 0, 0);
    // Any other failure still lists below whatever handle the call left
    // behind: the library's answers decide what is found.
    if (status != VexmarLibrary::STATUS_NO_SUCH_OBJECT) enumerate(root, VexmarObjectType::HOST_DEVICE, 0, accept);
    VexmarLibrary::closeObject(root);
}

void VQHandleIterator::refreshRoots() {
    for (const std::uint32_t rootType : {VexmarObjectType::ROOT_ARRAY_CONTROLLERS, VexmarObjectType::ROOT_HOST_DEVICES}) {
        void* root = nullptr;
        CacheMod::openObject(nullptr, rootType, &root, 0, 0);
        VexmarLibrary::closeObject(root);
    }
}

bool VQHandleIterator::readInfo(void* handle, std::uint32_t infoClass, void* record, std::uint32_t size) {
    std::memset(record, 0, size);
    std::uint32_t length = size;
    return CacheMod::getObjectInfo(handle, infoClass, 0, record, &length) == VexmarLibrary::STATUS_SUCCESS;
}

void VQHandleIterator::enumerateObjectNumbers(void* parent, std::uint32_t type,
                                              const std::function<void(void*, std::uint32_t)>& accept) {
    refreshRoots();
    if (VexmarLibrary::load() != VexmarLibrary::STATUS_SUCCESS) return;
    enumerate(parent, type, 0, [&](void* child) {
        VexmarObjectNumber number{};
        if (readInfo(child, VexmarInfoClass::OBJECT_NUMBER, number)) accept(child, number.number);
    });
}
