// System-ROM environment variables through the driver-information library: its
// optional support entry decides whether the system has them, and each read or
// write is one control call 0x8003 with no object handle and the 24-byte
// request record. The requests go to the library itself, never through the
// command cache, which keeps controller replies only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/rom_variables.h"

class LibraryRomVariables : public Common::RomVariableStore {
public:
    using SupportsEntry = std::uint32_t (*)();
    using ControlEntry = std::uint32_t (*)(void* handle, std::uint32_t code, std::uint32_t mode, void* request,
                                           std::uint32_t* requestLength, void* reserved1, std::uint32_t reserved2);

    // The library binding's entries unless a test hands in its own.
    LibraryRomVariables();
    LibraryRomVariables(SupportsEntry supports, ControlEntry control);

    // Any answer but "entry not bound" (0x80000004) means the variables exist:
    // a library without the optional entry has none, and nothing is sent.
    bool supportsVariables() override;
    Common::RomStatus read(const char* name, void* data, size_t length) override;
    Common::RomStatus write(const char* name, const void* data, size_t length) override;

private:
    Common::RomStatus send(const char* name, void* data, size_t length, std::uint32_t mode);

    SupportsEntry m_supports;
    ControlEntry m_control;
};

// Makes the library the process's ROM-variable store, unless one is already in
// place. The store lives until exit.
void installLibraryRomVariables();
