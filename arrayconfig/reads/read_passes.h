// The kind and the re-enumeration passes that the read operations register
// with: a read is of kind 0, and its pass mask says in which passes of a
// re-enumeration it runs.
#ifndef ARRAYCONFIG_READS_READ_PASSES_H
#define ARRAYCONFIG_READS_READ_PASSES_H

namespace Operations::ReadPasses {

inline constexpr int READ_KIND = 0;
// Runs in no re-enumeration pass: only when performed by name.
inline constexpr int NO_PASS = 0;
// Bits 0 and 1: the discover-and-read pass; bit 2: the association pass.
inline constexpr int DISCOVER_AND_READ_PASSES = 7;
// Bits 0 and 1: the discovery-and-read pass; bit 3: the late read pass.
inline constexpr int FIRST_AND_LATE_PASSES = 15;

}  // namespace Operations::ReadPasses

#endif
