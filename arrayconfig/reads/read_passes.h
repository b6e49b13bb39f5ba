// The kind and the re-enumeration passes that the read operations register
// with: their pass mask says in which passes of a re-enumeration they run.
#ifndef ARRAYCONFIG_READS_READ_PASSES_H
#define ARRAYCONFIG_READS_READ_PASSES_H

#include "core/device_operation.h"

namespace Operations::ReadPasses {

inline constexpr int READ_KIND = Core::DeviceOperation::KIND_READ;
// Runs in no re-enumeration pass: only when performed by name.
inline constexpr int NO_PASS = Core::DeviceOperation::PHASES_ON_REQUEST;
// The discover-and-read pass and the association pass.
inline constexpr int DISCOVER_AND_READ_PASSES = Core::DeviceOperation::PHASES_FIRST_PASSES;
// Those and the late read pass.
inline constexpr int FIRST_AND_LATE_PASSES =
    Core::DeviceOperation::PHASES_FIRST_PASSES | Core::DeviceOperation::PHASE_LATE_READ_PASS;

}  // namespace Operations::ReadPasses

#endif
