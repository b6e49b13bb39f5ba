// The exported entry points of the stand-in, with the signatures and the C
// calling convention the program's binding calls them with. Nothing but these
// leaves the library; an exception never crosses into the caller.
#include <cstdint>
#include <exception>
#include <new>

#include "library.h"
#include "status_codes.h"

// C linkage keeps the exported names unmangled, and default visibility exports them even when the
// build hides symbols by default.
#define KRNVXM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Runs one library call and turns a standard exception into a status code. The instance is fetched
// inside the try block, so an exception raised while getting it is caught as well.
template <typename Call>
std::uint32_t guarded(Call call) {
    try {
        return call(StandIn::Library::instance());
    } catch (const std::exception&) {
        return StandIn::Status::INVALID_PARAMETER;
    }
}

}  // namespace

KRNVXM_EXPORT std::uint32_t VexmarInitStatus() {
    return guarded([](StandIn::Library& library) { return library.initStatus(); });
}

KRNVXM_EXPORT std::uint32_t VexmarOpenObject(void* parent, std::uint32_t type, void** handle, std::uint32_t,
                                             std::uint32_t) {
    // Capturing by reference is sound because `guarded` runs the lambda before this function
    // returns. The two unnamed parameters are ignored and stand only to match the caller's
    // signature.
    return guarded([&](StandIn::Library& library) { return library.openObject(parent, type, handle); });
}

KRNVXM_EXPORT std::uint32_t VexmarCloseObject(void* handle) {
    return guarded([&](StandIn::Library& library) { return library.closeObject(handle); });
}

KRNVXM_EXPORT std::uint32_t VexmarEnumObject(void* parent, std::uint32_t type, std::uint32_t index, void** child,
                                             std::uint32_t, std::uint32_t) {
    return guarded([&](StandIn::Library& library) { return library.enumObject(parent, type, index, child); });
}

KRNVXM_EXPORT std::uint32_t VexmarGetObjectInfo(void* handle, std::uint32_t infoClass, std::uint32_t, void* buffer,
                                                std::uint32_t* length) {
    // The unnamed third parameter is not passed on, so it has no effect on the answer.
    return guarded([&](StandIn::Library& library) { return library.getObjectInfo(handle, infoClass, buffer, length); });
}

KRNVXM_EXPORT std::uint32_t VexmarSetObjectInfo(void* handle, std::uint32_t infoClass, std::uint32_t,
                                                const void* buffer, std::uint32_t* length) {
    return guarded([&](StandIn::Library& library) { return library.setObjectInfo(handle, infoClass, buffer, length); });
}

KRNVXM_EXPORT std::uint32_t VexmarControlObject(void* handle, std::uint32_t code, std::uint32_t mode, void* request,
                                                std::uint32_t* requestLength, void*, std::uint32_t) {
    // The last two parameters are ignored; `request` and `requestLength` are the only buffer and
    // length handed to the library.
    return guarded(
        [&](StandIn::Library& library) { return library.controlObject(handle, code, mode, request, requestLength); });
}

// Reads none of its pointers: only the name of the call reaches the library. The unregister, lock
// and unlock entries work the same way.
KRNVXM_EXPORT std::uint32_t VexmarRegisterObject(void*, void*, void*, void*) {
    return guarded([](StandIn::Library& library) { return library.accept("register"); });
}

KRNVXM_EXPORT std::uint32_t VexmarUnregisterObject(void*, void*) {
    return guarded([](StandIn::Library& library) { return library.accept("unregister"); });
}

KRNVXM_EXPORT std::uint32_t VexmarLockObject(void*, void*, void*) {
    return guarded([](StandIn::Library& library) { return library.accept("lock"); });
}

#ifndef KRNVXM_OMIT_UNLOCK_OBJECT
// Defining the macro around this entry leaves the symbol out, which gives a library that a caller
// cannot resolve it from.
KRNVXM_EXPORT std::uint32_t VexmarUnlockObject(void*, void*, void*) {
    return guarded([](StandIn::Library& library) { return library.accept("unlock"); });
}
#endif

#ifndef KRNVXM_OMIT_OPTIONAL_ENTRIES
// Non-zero when the buffer received the version text.
KRNVXM_EXPORT std::uint32_t VexmarGetVersion(char* buffer, std::uint32_t size) {
    // Does not go through `guarded`, because zero is the failure answer here, while `guarded`
    // would return a status code that a caller could take for success.
    try {
        return StandIn::Library::instance().getVersion(buffer, size);
    } catch (const std::exception&) {
        return 0;
    }
}

KRNVXM_EXPORT std::uint32_t VexmarOption(std::uint32_t option, std::uint32_t* value, std::uint32_t set) {
    return guarded([&](StandIn::Library& library) { return library.option(option, value, set); });
}

KRNVXM_EXPORT std::uint32_t VexmarSupportsEVs() {
    return guarded([](StandIn::Library& library) { return library.supportsEVs(); });
}
#endif
