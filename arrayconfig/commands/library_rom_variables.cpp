#include "commands/library_rom_variables.h"

#include <limits>

#include "commands/send_fuse.h"
#include "commands/vexmar_library.h"
#include "commands/vexmar_requests.h"

// The fuse reads a ROM variable request as the control call's other requests.
static_assert(Common::ROM_VARIABLE_CONTROL_CODE == VexmarControl::ROM_VARIABLE);
static_assert(Common::ROM_VARIABLE_MODE_READ == VexmarControl::MODE_READ);

LibraryRomVariables::LibraryRomVariables() : LibraryRomVariables(&VexmarLibrary::supportsEVs, &VexmarLibrary::controlObject) {}

LibraryRomVariables::LibraryRomVariables(SupportsEntry supports, ControlEntry control)
    : m_supports(supports), m_control(control) {}

bool LibraryRomVariables::supportsVariables() { return m_supports() != VexmarLibrary::STATUS_NOT_BOUND; }

Common::RomStatus LibraryRomVariables::read(const char* name, void* data, size_t length) {
    return send(name, data, length, Common::ROM_VARIABLE_MODE_READ);
}

Common::RomStatus LibraryRomVariables::write(const char* name, const void* data, size_t length) {
    // The library only reads the buffer of a write; the record has one
    // pointer type for both directions.
    return send(name, const_cast<void*>(data), length, Common::ROM_VARIABLE_MODE_WRITE);
}

Common::RomStatus LibraryRomVariables::send(const char* name, void* data, size_t length, std::uint32_t mode) {
    // The record carries 32 bits of length: a longer buffer would be cut to
    // another size without anyone noticing, so it is refused unsent.
    if (length > std::numeric_limits<std::uint32_t>::max()) return Common::RomStatus::Failed;
    Common::RomVariableRequest request{name, data, static_cast<std::uint32_t>(length), 0};
    // The library may write the request length back; the caller's length
    // stays what it was.
    std::uint32_t requestLength = sizeof request;
    if (SendFuse::refusesControl(Common::ROM_VARIABLE_CONTROL_CODE, mode, &request, requestLength))
        return Common::RomStatus::Failed;
    const std::uint32_t status =
        m_control(nullptr, Common::ROM_VARIABLE_CONTROL_CODE, mode, &request, &requestLength, nullptr, 0);
    return status == VexmarLibrary::STATUS_SUCCESS ? Common::RomStatus::Success : Common::RomStatus::Failed;
}

void installLibraryRomVariables() {
    static LibraryRomVariables store;
    if (Common::romVariableStore() == nullptr) Common::setRomVariableStore(&store);
}
