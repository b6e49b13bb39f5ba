#include "commands/vexmar_library.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <string>

namespace {

using InitStatusEntry = std::uint32_t (*)();
using OpenObjectEntry = std::uint32_t (*)(void*, std::uint32_t, void**, std::uint32_t, std::uint32_t);
using CloseObjectEntry = std::uint32_t (*)(void*);
using EnumObjectEntry = std::uint32_t (*)(void*, std::uint32_t, std::uint32_t, void**, std::uint32_t, std::uint32_t);
using GetObjectInfoEntry = std::uint32_t (*)(void*, std::uint32_t, std::uint32_t, void*, std::uint32_t*);
using SetObjectInfoEntry = std::uint32_t (*)(void*, std::uint32_t, std::uint32_t, const void*, std::uint32_t*);
using ControlObjectEntry = std::uint32_t (*)(void*, std::uint32_t, std::uint32_t, void*, std::uint32_t*, void*,
                                             std::uint32_t);
using UnregisterObjectEntry = std::uint32_t (*)(void*, void*);
using RegisterObjectEntry = std::uint32_t (*)(void*, void*, void*, void*);
using LockObjectEntry = std::uint32_t (*)(void*, void*, void*);
using GetVersionEntry = std::uint32_t (*)(char*, std::uint32_t);
using OptionEntry = std::uint32_t (*)(std::uint32_t, std::uint32_t*, std::uint32_t);
using SupportsEVsEntry = std::uint32_t (*)();

// The entry-point table, all null at start, in binding order.
struct EntryPoints {
    InitStatusEntry initStatus = nullptr;
    OpenObjectEntry openObject = nullptr;
    CloseObjectEntry closeObject = nullptr;
    EnumObjectEntry enumObject = nullptr;
    GetObjectInfoEntry getObjectInfo = nullptr;
    SetObjectInfoEntry setObjectInfo = nullptr;
    ControlObjectEntry controlObject = nullptr;
    UnregisterObjectEntry unregisterObject = nullptr;
    RegisterObjectEntry registerObject = nullptr;
    LockObjectEntry lockObject = nullptr;
    LockObjectEntry unlockObject = nullptr;
    GetVersionEntry getVersion = nullptr;
    OptionEntry option = nullptr;
    SupportsEVsEntry supportsEVs = nullptr;
};

EntryPoints g_entries;
std::string g_loadFailure;

// The loader's own message for the call that just failed.
void noteLoadFailure() {
    const char* message = dlerror();
    g_loadFailure = message != nullptr ? message : "the loader gave no reason";
}

// Looks one entry up and stores the result, null included; true when found.
template <typename Entry>
bool bind(void* library, const char* name, Entry& slot) {
    slot = reinterpret_cast<Entry>(dlsym(library, name));
    return slot != nullptr;
}

void bindTable() {
    // The library stays open for the life of the process: its handles and
    // entries are used until exit.
    void* library = dlopen(VexmarLibrary::FILE_NAME, RTLD_LAZY);
    if (library == nullptr) {
        noteLoadFailure();
        return;
    }
    // Required entries in a fixed order, stopping at the first that is
    // missing; those bound before it stay bound.
    const bool required = bind(library, "VexmarInitStatus", g_entries.initStatus) &&
                          bind(library, "VexmarOpenObject", g_entries.openObject) &&
                          bind(library, "VexmarCloseObject", g_entries.closeObject) &&
                          bind(library, "VexmarEnumObject", g_entries.enumObject) &&
                          bind(library, "VexmarGetObjectInfo", g_entries.getObjectInfo) &&
                          bind(library, "VexmarSetObjectInfo", g_entries.setObjectInfo) &&
                          bind(library, "VexmarControlObject", g_entries.controlObject) &&
                          bind(library, "VexmarUnregisterObject", g_entries.unregisterObject) &&
                          bind(library, "VexmarRegisterObject", g_entries.registerObject) &&
                          bind(library, "VexmarLockObject", g_entries.lockObject) &&
                          bind(library, "VexmarUnlockObject", g_entries.unlockObject);
    if (!required) {
        noteLoadFailure();
        return;
    }
    g_loadFailure.clear();
    // A missing optional entry stays null and is no error.
    bind(library, "VexmarGetVersion", g_entries.getVersion);
    bind(library, "VexmarOption", g_entries.option);
    bind(library, "VexmarSupportsEVs", g_entries.supportsEVs);
}

}  // namespace

std::uint32_t VexmarLibrary::load() {
    if (!isBound()) bindTable();
    return g_entries.initStatus != nullptr ? g_entries.initStatus() : STATUS_NOT_LOADED;
}

bool VexmarLibrary::isBound() { return g_entries.unlockObject != nullptr; }

const char* VexmarLibrary::loadFailure() { return g_loadFailure.c_str(); }

// The required entries are forwarded only while the whole table is bound: a
// library that lacks one of them is of another make or version, and no
// command is sent through the entries it does have.

std::uint32_t VexmarLibrary::closeObject(void* handle) {
    if (!isBound()) return STATUS_NOT_BOUND;
    return g_entries.closeObject(handle);
}

namespace {

// The first request the library refused since the last forgetRefusedRequests:
// its kind in the top byte (REFUSED_INFORMATION, REFUSED_ENUMERATION or
// REFUSED_OPEN), the information class or object type in the next three, the
// status in the low half; 0 while none was refused. Event threads ask too, so the first one is
// taken by exchange.
std::atomic<std::uint64_t> g_firstRefusal{0};
constexpr std::uint64_t REFUSED_INFORMATION = 1;
constexpr std::uint64_t REFUSED_ENUMERATION = 2;
constexpr std::uint64_t REFUSED_OPEN = 3;
constexpr unsigned KIND_SHIFT = 56;
constexpr unsigned WHAT_SHIFT = 32;
constexpr std::uint64_t WHAT_MASK = 0xFFFFFF;

void noteRefusal(std::uint64_t kind, std::uint32_t what, std::uint32_t status) {
    std::uint64_t none = 0;
    g_firstRefusal.compare_exchange_strong(
        none, (kind << KIND_SHIFT) | ((std::uint64_t{what} & WHAT_MASK) << WHAT_SHIFT) | status);
}

}  // namespace

std::uint32_t VexmarLibrary::openObject(void* parent, std::uint32_t type, void** handle, std::uint32_t reserved1,
                                        std::uint32_t reserved2) {
    if (!isBound()) return STATUS_NOT_BOUND;
    const std::uint32_t status = g_entries.openObject(parent, type, handle, reserved1, reserved2);
    // A library that opens nothing refuses every listing after it; the open
    // is the refusal that says why.
    if (status != STATUS_SUCCESS) noteRefusal(REFUSED_OPEN, type, status);
    return status;
}

std::uint32_t VexmarLibrary::enumObject(void* parent, std::uint32_t childType, std::uint32_t index, void** child,
                                        std::uint32_t reserved1, std::uint32_t reserved2) {
    if (!isBound()) return STATUS_NOT_BOUND;
    const std::uint32_t status = g_entries.enumObject(parent, childType, index, child, reserved1, reserved2);
    // The end of a list answers "no such object"; anything else hides a child.
    if (status != STATUS_SUCCESS && status != STATUS_NO_SUCH_OBJECT) noteRefusal(REFUSED_ENUMERATION, childType, status);
    return status;
}

void VexmarLibrary::forgetRefusedRequests() { g_firstRefusal.store(0); }

std::string VexmarLibrary::firstRefusedRequest() {
    const std::uint64_t refusal = g_firstRefusal.load();
    if (refusal == 0) return std::string();
    const auto what = static_cast<unsigned>((refusal >> WHAT_SHIFT) & WHAT_MASK);
    const auto status = static_cast<unsigned>(refusal & 0xFFFFFFFFu);
    char text[96];
    if ((refusal >> KIND_SHIFT) == REFUSED_ENUMERATION)
        std::snprintf(text, sizeof text, "an enumeration of objects of type 0x%02X, status 0x%08X", what, status);
    else if ((refusal >> KIND_SHIFT) == REFUSED_OPEN)
        std::snprintf(text, sizeof text, "to open an object of type 0x%02X, status 0x%08X", what, status);
    else
        std::snprintf(text, sizeof text, "a request for information: information class 0x%02X, status 0x%08X", what,
                      status);
    return text;
}

std::uint32_t VexmarLibrary::getObjectInfo(void* handle, std::uint32_t infoClass, std::uint32_t reserved,
                                           void* buffer, std::uint32_t* length) {
    if (!isBound()) return STATUS_NOT_BOUND;
    const std::uint32_t status = g_entries.getObjectInfo(handle, infoClass, reserved, buffer, length);
    if (status != STATUS_SUCCESS) noteRefusal(REFUSED_INFORMATION, infoClass, status);
    return status;
}

std::uint32_t VexmarLibrary::setObjectInfo(void* handle, std::uint32_t infoClass, std::uint32_t reserved,
                                           const void* buffer, std::uint32_t* length) {
    if (!isBound()) return STATUS_NOT_BOUND;
    return g_entries.setObjectInfo(handle, infoClass, reserved, buffer, length);
}

std::uint32_t VexmarLibrary::controlObject(void* handle, std::uint32_t code, std::uint32_t mode, void* request,
                                           std::uint32_t* requestLength, void* reserved1, std::uint32_t reserved2) {
    if (!isBound()) return STATUS_NOT_BOUND;
    return g_entries.controlObject(handle, code, mode, request, requestLength, reserved1, reserved2);
}

std::uint32_t VexmarLibrary::unregisterObject(void* argument1, void* argument2) {
    if (!isBound()) return STATUS_NOT_BOUND;
    return g_entries.unregisterObject(argument1, argument2);
}

std::uint32_t VexmarLibrary::registerObject(void* argument1, void* argument2, void* argument3, void* argument4) {
    if (!isBound()) return STATUS_NOT_BOUND;
    return g_entries.registerObject(argument1, argument2, argument3, argument4);
}

std::uint32_t VexmarLibrary::lockObject(void* argument1, void* argument2, void* argument3) {
    if (!isBound()) return STATUS_NOT_BOUND;
    return g_entries.lockObject(argument1, argument2, argument3);
}

std::uint32_t VexmarLibrary::unlockObject(void* argument1, void* argument2, void* argument3) {
    if (!isBound()) return STATUS_NOT_BOUND;
    return g_entries.unlockObject(argument1, argument2, argument3);
}

bool VexmarLibrary::getVersion(char* buffer, std::uint32_t size) {
    return g_entries.getVersion != nullptr && g_entries.getVersion(buffer, size) != 0;
}

std::uint32_t VexmarLibrary::option(std::uint32_t number, std::uint32_t* value, std::uint32_t set) {
    if (g_entries.option == nullptr) return STATUS_NOT_BOUND;
    return g_entries.option(number, value, set);
}

std::uint32_t VexmarLibrary::supportsEVs() {
    if (g_entries.supportsEVs == nullptr) return STATUS_NOT_BOUND;
    return g_entries.supportsEVs();
}
