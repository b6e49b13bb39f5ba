#pragma once
#include <optional>

#include "bmic_commands.h"
#include "json_values.h"

// Firmware for the parts behind an array controller: its cache module and
// the carriers of its drives (0x6C), and its I2C NVRAM devices (0x46, 0x65
// per bus). Images are of the stand-in's test format with a magic of their
// own (docs/controller-parts.md); the version they carry is kept in the state file.
namespace StandIn::ModuleFlash {

inline constexpr char CACHE_MODULE_MAGIC[] = "KVCMIMG1";
inline constexpr char CARRIER_MAGIC[] = "KVDCIMG1";

// The command when this file answers it; nullopt to leave it to the general
// dispatcher (an NVRAM command this file only checked, any other opcode).
std::optional<BmicResult> execute(Json& domain, Json& head, const BmicCall& call);

}  // namespace StandIn::ModuleFlash
